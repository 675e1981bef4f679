#pragma once

#include "ui/editor/PluginEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace EditorTest
{
using Editor = VorlakeHalvendrickAudioProcessorEditor;
using Processor = VorlakeHalvendrickAudioProcessor;

// The scratch home the test runner set up; every test aborts without one.
juce::File scratchHome();

// Points the factory-preset folder into the scratch home and removes what a
// previous test left there: the settings file, the user and factory presets.
void resetScratchFolders();

juce::File factoryFolder();
juce::File userPresetFolder();

struct EditorDeleter
{
    void operator() (Editor* editor) const;
};
using EditorPtr = std::unique_ptr<Editor, EditorDeleter>;

// Opens the editor the way a host does, through the processor.
EditorPtr openEditor (Processor& processor);

// Counts the parameter changes that a host would hear of.
class HostNotifications : public juce::AudioProcessorListener
{
public:
    explicit HostNotifications (juce::AudioProcessor& processor);
    ~HostNotifications() override;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    int count() const { return count_; }
    int lastIndex() const { return lastIndex_; }
    float lastValue() const { return lastValue_; }
    void reset() { count_ = 0; lastIndex_ = -1; lastValue_ = -1.0f; }

private:
    juce::AudioProcessor& processor_;
    int count_ = 0;
    int lastIndex_ = -1;
    float lastValue_ = -1.0f;
};

// Runs the message loop for a while, so that posted clicks and async work happen.
void pumpMessages (int milliseconds);

juce::Image snapshot (juce::Component& component, float scale = 1.0f);

// True when the image has more than one colour: something was drawn.
bool hasContent (const juce::Image& image);

void writeSettingsFile (const juce::String& text);
void writeSettingsBytes (const void* data, size_t size);
} // namespace EditorTest
