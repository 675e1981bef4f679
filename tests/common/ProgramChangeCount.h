#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// How often a processor has announced a program change since this was made:
// on a plug-in, how often it told its host; on a host's plug-in instance, how
// often the host read every value again.
class ProgramChangeCount : public juce::AudioProcessorListener
{
public:
    explicit ProgramChangeCount (juce::AudioProcessor& processor) : processor_ (processor) { processor_.addListener (this); }
    ~ProgramChangeCount() override { processor_.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.programChanged)
            ++count;
    }

    std::atomic<int> count { 0 };

private:
    juce::AudioProcessor& processor_;
};
