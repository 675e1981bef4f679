#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "plugin/ProductInfo.h"
#include "ui/editor/Dialogs.h"
#include "ui/widgets/Buttons.h"

#include <memory>
#include <optional>

// Fills menu with the preset files of folder that match wildcard: first one
// sub-menu per sub-folder (when includeSubfolders), then the folder's own
// files, each group in natural order ignoring case. Item ids run on from
// counter across sub-folders, and files receives the files in item order.
// Every real folder is visited once, so a link back to a parent ends the walk.
juce::PopupMenu scanPresetFolder (juce::PopupMenu& menu,
                                  juce::File folder,
                                  int& counter,
                                  juce::String wildcard,
                                  juce::Array<juce::File>& files,
                                  bool includeSubfolders);

namespace Quorvi::PresetFiles
{
// No preset is near this size; anything larger is not read at all.
constexpr juce::int64 maxBytes = 1 << 20;

// The bytes of a regular, readable file no larger than maxBytes; nothing for
// anything else (a fifo or device under a preset name would block a read).
std::optional<juce::MemoryBlock> readBytes (const juce::File& file);

// The file as a patch document, through the processor's own well-formedness
// check; nothing when it is not a readable, well-formed document.
template <typename Processor>
std::unique_ptr<juce::XmlElement> read (const juce::File& file)
{
    if (const auto bytes = readBytes (file))
        return Processor::parsePresetText (bytes->getData(), bytes->getSize());

    return {};
}

juce::File userFolder();

// The current program's slot, whatever index the host left in currentProgram_.
template <typename Processor>
auto& currentSlot (Processor& processor)
{
    const int program = juce::jlimit (0, (int) processor.programs_.size() - 1,
                                      processor.currentProgram_.load (std::memory_order_relaxed));
    return processor.programs_[(size_t) program];
}

template <typename Processor>
juce::String activePresetPath (Processor& processor)
{
    const auto& slot = currentSlot (processor);
    return slot.getPresetPath (slot.activePage());
}

template <typename Processor>
void setActivePresetPath (Processor& processor, const juce::String& path)
{
    auto& slot = currentSlot (processor);
    slot.setPresetPath (slot.activePage(), path);
}

// After the page's values changed: the editor refreshes its controls and the
// host its display.
template <typename Processor>
void announcePageChange (Processor& processor)
{
    processor.controlsNeedUpdate_.store (true, std::memory_order_release);
    processor.presetStateChanged_.store (true, std::memory_order_release);
    processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withLatencyChanged (true)
                                                                               .withParameterInfoChanged (true)
                                                                               .withProgramChanged (true));
}
} // namespace Quorvi::PresetFiles

namespace Quorvi::List
{
template <typename Processor, typename Editor>
class Preset : public juce::Component
{
public:
    class ComboBox : public juce::ComboBox
    {
    public:
        explicit ComboBox (Preset& owner) : juce::ComboBox (juce::String()), owner_ (&owner) {}

        void mouseDown (const juce::MouseEvent& e) override
        {
            // The popup shows the folder as it is now, not as it was at the last scan.
            owner_->refreshPresetList();
            juce::ComboBox::mouseDown (e);
        }

    private:
        Preset* owner_;
    };

    Preset (Processor& processor, Editor& editor) : processor_ (&processor), editor_ (&editor)
    {
        comboBox_ = std::make_unique<ComboBox> (*this);
        comboBox_->setJustificationType (juce::Justification::centred);
        comboBox_->setBufferedToImage (true);
        addAndMakeVisible (*comboBox_);

        addNavigationButton (std::make_unique<Quorvi::Button::Prev>(), -1);
        addNavigationButton (std::make_unique<Quorvi::Button::Next>(), 1);

        comboBox_->onChange = [this]
        {
            const int index = comboBox_->getSelectedItemIndex();
            loadPresetAtIndex (index);
            updateNavigationButtons (index);
        };

        refreshPresetList();
    }

    void resized() override
    {
        auto r = getLocalBounds();
        r = { r.getX(), r.getY() + 3, r.getWidth(), juce::jmax (0, r.getHeight() - 6) };
        comboBox_->setBounds (r);

        r.removeFromRight (juce::jmin (6, r.getWidth()));
        auto buttons = r.removeFromRight (juce::jmin (24, r.getWidth()));
        navigationButtons_[0]->setBounds (buttons.removeFromLeft (juce::jmin (12, buttons.getWidth())));
        navigationButtons_[1]->setBounds (buttons.removeFromLeft (juce::jmin (12, buttons.getWidth())));
    }

    void refreshPresetList()
    {
        const auto wildcard = "*." + processor_->presetExtension_;

        presetFiles_.clearQuick();
        comboBox_->clear (juce::dontSendNotification);

        int counter = 0;
        scanPresetFolder (*comboBox_->getRootMenu(), PresetFiles::userFolder(), counter, wildcard, presetFiles_, true);

        comboBox_->setSelectedItemIndex (indexOfPreset (PresetFiles::activePresetPath (*processor_)), juce::dontSendNotification);

        updateNavigationButtons (comboBox_->getSelectedItemIndex());
        updateModifiedMarker();
    }

    int indexOfPreset (const juce::String& path) const
    {
        const auto folder = PresetFiles::userFolder();
        const int index = presetFiles_.indexOf (folder.getChildFile (path));

        if (index >= 0)
            return index;

        return presetFiles_.indexOf (folder.getChildFile ("Init." + processor_->presetExtension_));
    }

    void showPresetName (const juce::String& path)
    {
        const int index = indexOfPreset (path);
        const auto name = juce::isPositiveAndBelow (index, presetFiles_.size())
                              ? presetFiles_.getReference (index).getFileNameWithoutExtension()
                              : juce::String();
        comboBox_->setText (name, juce::dontSendNotification);
    }

    void updateModifiedMarker()
    {
        const int index = indexOfPreset (PresetFiles::activePresetPath (*processor_));
        const auto file = listedFile (index);

        // A file removed since the last scan keeps its item as it is; the next scan drops it.
        if (file == juce::File())
            return;

        const auto document = PresetFiles::read<Processor> (file);
        const auto name = file.getFileNameWithoutExtension();

        if (processor_->differsFromPatchXml (document.get()))
        {
            comboBox_->changeItemText (index + 1, name + "*");
            comboBox_->setText (name + "*", juce::dontSendNotification);
        }
        else if (comboBox_->getText() != name)
        {
            comboBox_->changeItemText (index + 1, name);
            comboBox_->setText (name, juce::dontSendNotification);
        }
    }

    void loadPresetAtIndex (int index)
    {
        auto& p = *processor_;
        const auto file = listedFile (index);

        // The page takes the file's path inside the load, and only when the
        // file is applied; the host is told afterwards, so that whatever it
        // reads then is the preset in force.
        const int result = file == juce::File() ? Processor::patchNotLoaded
                                                : p.loadPresetFile (PresetFiles::read<Processor> (file).get(), file.getFullPathName());
        PresetFiles::announcePageChange (p);

        if (file == juce::File())
            return;

        if (result == Processor::newerPresetVersion)
            showNewerPresetVersionMessage (file.getFileName());
        else if (result != Processor::presetApplied)
            showNotAPresetMessage (file.getFileName());
    }

    void updateNavigationButtons (int index)
    {
        const int numItems = comboBox_->getNumItems();
        auto* previous = navigationButtons_[0];
        auto* next = navigationButtons_[1];

        if (index != 0 && numItems == index + 1)
        {
            next->setEnabled (false);
            previous->setEnabled (true);
            return;
        }

        previous->setEnabled (index != 0);
        next->setEnabled (true);
    }

    Processor* processor_;
    Editor* editor_;
    juce::OwnedArray<juce::Button> navigationButtons_;
    juce::Array<juce::File> presetFiles_;
    std::unique_ptr<ComboBox> comboBox_;

private:
    // The listed file at index while it still exists; none otherwise.
    juce::File listedFile (int index) const
    {
        const auto file = presetFiles_[index];
        return file.existsAsFile() ? file : juce::File();
    }

    void addNavigationButton (std::unique_ptr<juce::Button> button, int step)
    {
        auto* b = navigationButtons_.add (std::move (button));
        addAndMakeVisible (b);
        b->onClick = [this, step]
        {
            const int index = indexOfPreset (PresetFiles::activePresetPath (*processor_));
            comboBox_->setSelectedItemIndex (index + step, juce::sendNotificationAsync);
        };
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Preset)
};
} // namespace Quorvi::List
