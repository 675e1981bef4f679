#pragma once

#include "plugin/PluginProcessor.h"
#include "plugin/ProductInfo.h"
#include "ui/editor/TopPanel.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace PanelsTest
{
using Processor = VorlakeHalvendrickAudioProcessor;

// Stands in for the editor: what the panels reach through their editor pointer.
class TestEditor : public juce::AudioProcessorEditor
{
public:
    explicit TestEditor (Processor& processor) : juce::AudioProcessorEditor (processor), processor_ (&processor)
    {
        topPanel_ = std::make_unique<Quorvi::Vorlake::Panel::Top<Processor, TestEditor>> (processor, *this, TopPanelOptions {});
        addAndMakeVisible (*topPanel_);
        setSize (530, 650);
    }

    ~TestEditor() override
    {
        if (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);
    }

    void resized() override
    {
        topPanel_->setBounds (0, 0, 530, 30);
        if (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);
    }

    void saveSettings() { ++settingsSaved_; }

    Processor* processor_;
    int defaultWidth_ = 530;
    int defaultHeight_ = 650;
    int settingsSaved_ = 0;
    std::unique_ptr<Quorvi::Vorlake::Panel::Top<Processor, TestEditor>> topPanel_;
};

using Editor = TestEditor;
using Top = Quorvi::Vorlake::Panel::Top<Processor, Editor>;
using PresetList = Quorvi::List::Preset<Processor, Editor>;
using PresetMenu = Quorvi::Vorlake::Menu::Preset<Processor, Editor>;

inline juce::File userFolder()
{
    return getUserPresetFolder (true);
}

// Every test starts from an empty preset folder in the scratch home.
inline void resetUserFolder()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    ASSERT_TRUE (home.getChildFile (".vh-scratch-home").existsAsFile()) << "tests need the scratch home";
    auto folder = userFolder();
    folder.setReadOnly (false, false);
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());
}

inline juce::String presetText (Processor& processor)
{
    return processor.createPatchXml (true)->toString();
}

// A preset file holding the processor's active page, with the gain at gain
// when one is given.
inline juce::File writePreset (Processor& processor, const juce::File& file, float gain = -1.0f)
{
    auto& slot = processor.programs_[(size_t) processor.currentProgram_.load()];
    auto& value = slot.values[(size_t) slot.activePage()][3];
    const float kept = value.load();
    if (gain >= 0.0f)
        value.store (gain);
    file.getParentDirectory().createDirectory();
    file.replaceWithText (presetText (processor));
    value.store (kept);
    return file;
}

inline ProgramSlot& currentSlot (Processor& processor)
{
    return processor.programs_[(size_t) processor.currentProgram_.load()];
}

inline juce::String& activePath (Processor& processor)
{
    auto& slot = currentSlot (processor);
    return slot.presetPath[slot.activePage()];
}

inline void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Windows (menus, message boxes, the about dialog) need an X display.
inline bool haveDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr
           && juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

// Waits for the next modal component to appear.
inline juce::Component* waitForModal (int milliseconds = 2000)
{
    for (int waited = 0; waited < milliseconds; waited += 10)
    {
        if (auto* modal = juce::Component::getCurrentlyModalComponent())
            return modal;
        pump (10);
    }
    return nullptr;
}

inline void waitUntilNoModal (int milliseconds = 2000)
{
    for (int waited = 0; waited < milliseconds && juce::Component::getNumCurrentlyModalComponents() > 0; waited += 10)
        pump (10);
    pump (20);
}
} // namespace PanelsTest
