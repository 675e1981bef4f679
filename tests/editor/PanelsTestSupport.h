#pragma once

#include "EditorTestSupport.h"
#include "plugin/PluginProcessor.h"
#include "plugin/ProductInfo.h"
#include "ui/editor/PresetList.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace PanelsTest
{
using Processor = VorlakeHalvendrickAudioProcessor;
using Editor = VorlakeHalvendrickAudioProcessorEditor;
using EditorTest::EditorPtr;
using EditorTest::openEditor;

inline juce::File userFolder()
{
    return getUserPresetFolder (true);
}

using Top = Quorvi::Vorlake::Panel::Top<Processor, Editor>;
using PresetList = Quorvi::List::Preset<Processor, Editor>;
using PresetMenu = Quorvi::Vorlake::Menu::Preset<Processor, Editor>;

// Every test starts from an empty preset folder in the scratch home, no
// settings file and no factory presets.
inline void resetUserFolder()
{
    EditorTest::scratchHome();
    userFolder().setReadOnly (false, false);
    EditorTest::resetScratchFolders();
    ASSERT_TRUE (userFolder().createDirectory());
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

inline void pump (int milliseconds)
{
    EditorTest::pumpMessages (milliseconds);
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
// A processor over an empty preset folder, and its editor once opened.
class PanelsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetUserFolder();
        processor = std::make_unique<Processor>();
    }

    void TearDown() override
    {
        editor.reset();
        waitUntilNoModal();
        processor.reset();
        userFolder().setReadOnly (false, false);
    }

    // The processor keeps one editor: the last one is closed first.
    Editor& reopenEditor()
    {
        editor.reset();
        editor = openEditor (*processor);
        return *editor;
    }

    Top& top() { return *editor->topPanel_; }
    PresetList& list() { return *editor->topPanel_->presetList_; }
    PresetMenu& menu() { return *editor->topPanel_->presetMenu_; }

    std::unique_ptr<Processor> processor;
    EditorPtr editor;
};
} // namespace PanelsTest
