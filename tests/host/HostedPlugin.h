#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// One VST3 plug-in loaded from a bundle path and driven the way a host drives
// it: fixed bus layout, prepare, blocks of audio, parameters found by name.
class HostedPlugin
{
public:
    // Describes every plug-in class in the bundle; empty with an error when none loads.
    static juce::OwnedArray<juce::PluginDescription> describe (const juce::File& bundle, juce::String& error);

    // The first plug-in class of the bundle, or null with an error.
    static std::unique_ptr<HostedPlugin> load (const juce::File& bundle, double sampleRate, int blockSize,
                                               juce::String& error);

    HostedPlugin (std::unique_ptr<juce::AudioPluginInstance> instance, juce::PluginDescription description);
    ~HostedPlugin();

    juce::AudioPluginInstance& instance() noexcept              { return *plugin; }
    const juce::PluginDescription& description() const noexcept { return desc; }

    juce::AudioProcessorParameter* findParameter (const juce::String& name) const;

    // Reads a "name=value" setting with a normalised value; false with an error
    // when it is malformed or names no parameter.
    bool parseSetting (const juce::String& setting, juce::AudioProcessorParameter*& parameter, float& value,
                       juce::String& error) const;

    // Applies "name=value" settings with normalised values; false with an error
    // naming the first setting that is malformed or names no parameter.
    bool applySettings (const juce::StringArray& settings, juce::String& error);

    // Sets a main bus layout of `channels` in and out, then prepares.
    bool prepare (double sampleRate, int blockSize, int channels);
    void release();

    // Processes the buffer in place in blocks of at most the prepared size. With
    // pumpMs > 0 the message loop runs that long after every block, so that the
    // plug-in's deferred work proceeds as it would in a running host.
    void process (juce::AudioBuffer<float>& buffer, int pumpMs = 0);

    // A parameter change at a sample of the audio.
    struct TimedChange
    {
        int sample = 0;
        juce::AudioProcessorParameter* parameter = nullptr;
        float value = 0.0f;
    };

    // Processes the buffer in place in blocks of at most the prepared size; a
    // block ends at each change, so that the change reaches the plug-in with the
    // block that starts at its sample. The message loop runs once per 10 ms of
    // audio rather than after every block, so that the host's own cost does not
    // grow as the blocks shrink. For pacedSeconds of audio from the start and
    // from each change, the audio goes no faster than real time: work that the
    // plug-in defers to its timers (which run in real time) then lands at the
    // audio time it would in a running host.
    void processInAudioTime (juce::AudioBuffer<float>& buffer, std::vector<TimedChange> changes = {},
                             double pacedSeconds = 0.0, bool pacedFromStart = false);

    // Runs a second of silence through the plug-in so that the transitions that
    // the settings just applied start (fades, work waiting for the plug-in's
    // timers) are over before the audio that counts; in real time when
    // transitionsPending, else as fast as the plug-in goes.
    void settle (int channels, bool transitionsPending);

    // The real-time stretch that follows a change.
    static constexpr double pacedSecondsAfterChange = 1.0;

private:
    void processBlockAt (juce::AudioBuffer<float>& buffer, int start, int numSamples);

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::PluginDescription desc;
    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer midi;
    int preparedBlockSize = 0;
    bool prepared = false;
};

// A sine at 110 Hz with white noise, loud enough to drive a distortion hard;
// the same for every run.
void fillTestSignal (juce::AudioBuffer<float>& buffer, double sampleRate);

// Runs the message loop for a while; the plug-in's timers and the host's
// parameter hand-over both ride on it.
void pumpMessages (int milliseconds);
