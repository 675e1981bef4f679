#pragma once

#include "tests/widgets/FakeAudioDevices.h"
#include "ui/widgets/AudioDeviceSelector.h"

#include <memory>
#include <vector>

namespace DeviceSettingsTest
{

// A device manager that knows only the fake device types.
struct Rig
{
    explicit Rig (bool withDuplexType = false, int inputs = 2, int outputs = 2)
    {
        manager.addAudioDeviceType (FakeAudio::makeSeparateType());
        if (withDuplexType)
            manager.addAudioDeviceType (FakeAudio::makeDuplexType());
        manager.initialise (inputs, outputs, nullptr, false);
    }

    // Change messages arrive asynchronously; tests deliver them at once.
    void deliverChanges() { manager.dispatchPendingMessages(); }

    juce::AudioDeviceManager manager;
};

template <typename T>
void collect (juce::Component& root, std::vector<T*>& found)
{
    for (auto* child : root.getChildren())
    {
        if (auto* match = dynamic_cast<T*> (child))
            found.push_back (match);
        collect (*child, found);
    }
}

template <typename T>
std::vector<T*> findAll (juce::Component& root)
{
    std::vector<T*> found;
    collect (root, found);
    return found;
}

// Captions: the labels attached to a control (a combo box's own text label is not one).
inline std::vector<juce::Label*> captions (juce::Component& root)
{
    std::vector<juce::Label*> found;
    for (auto* label : findAll<juce::Label> (root))
        if (label->getAttachedComponent() != nullptr)
            found.push_back (label);
    return found;
}

inline juce::Label* labelWithText (juce::Component& root, const juce::String& text)
{
    for (auto* label : captions (root))
        if (label->getText() == text)
            return label;
    return nullptr;
}

inline juce::TextButton* buttonWithText (juce::Component& root, const juce::String& text)
{
    for (auto* button : findAll<juce::TextButton> (root))
        if (button->getButtonText() == text)
            return button;
    return nullptr;
}

// The control that the label with this caption is attached to.
template <typename T>
T* controlOf (juce::Component& root, const juce::String& caption)
{
    auto* label = labelWithText (root, caption);
    return label != nullptr ? dynamic_cast<T*> (label->getAttachedComponent()) : nullptr;
}

inline Quorvi::AudioDeviceSettingsPanel* panelOf (juce::Component& root)
{
    auto panels = findAll<Quorvi::AudioDeviceSettingsPanel> (root);
    return panels.size() == 1 ? panels.front() : nullptr;
}

inline Quorvi::SimpleDeviceManagerInputLevelMeter* meterOf (juce::Component& root)
{
    auto meters = findAll<Quorvi::SimpleDeviceManagerInputLevelMeter> (root);
    return meters.size() == 1 ? meters.front() : nullptr;
}

} // namespace DeviceSettingsTest
