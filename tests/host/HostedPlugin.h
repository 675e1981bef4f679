#pragma once

#include "../common/ProgramChangeCount.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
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

    // How the host runs the audio.
    enum class Pace
    {
        // An audio thread of its own, no faster than real time for a while
        // after each change; the message loop turns meanwhile, as in a DAW
        // that plays.
        realTime,
        // The host's offline processing mode (as a DAW exports, bounces or
        // freezes): an audio thread as fast as it goes, while the message
        // thread only waits for it, its loop still.
        offline,
        // The same with the blocks processed on the message thread itself.
        offlineOnMessageThread
    };

    // Sets a main bus layout of `channels` in and out and the processing
    // mode, then prepares.
    bool prepare (double sampleRate, int blockSize, int channels, Pace pace = Pace::realTime);
    void release();

    // Processes the buffer in place in blocks of at most the prepared size. With
    // pumpMs > 0 the message loop runs that long after every block, so that the
    // plug-in's deferred work proceeds as it would in a running host.
    void process (juce::AudioBuffer<float>& buffer, int pumpMs = 0);

    // A change at a sample of the audio, made before the block that starts there.
    struct TimedChange
    {
        enum class Kind
        {
            automation, // the value travels inside the block's process call, as a DAW plays automation
            edit,       // set on the message thread, as a person sets it in the host's window
            program     // the program switched on the message thread
        };

        int sample = 0;
        Kind kind = Kind::automation;
        juce::AudioProcessorParameter* parameter = nullptr;
        float value = 0.0f;
        int program = 0;
    };

    // Processes the buffer in place in blocks of at most the prepared size, at
    // the pace given to prepare; a block ends at each change. Edits and program
    // switches wait for the message thread. In real time, for pacedSeconds of
    // audio from the start and from each change the audio goes no faster than
    // real time: work that the plug-in defers to its timers (which run in real
    // time) then lands at the audio time it would in a running host; and
    // afterSwitch, if given, runs on the message thread a while after each
    // program switch, the loop having turned meanwhile.
    void play (juce::AudioBuffer<float>& buffer, std::vector<TimedChange> changes = {}, double pacedSeconds = 0.0,
               bool pacedFromStart = false, const std::function<void (const TimedChange&)>& afterSwitch = {});

    // Runs a second of silence through the plug-in so that the transitions that
    // the settings just applied start (fades, work waiting for the plug-in's
    // timers) are over before the audio that counts; in real time when
    // transitionsPending, else as fast as the plug-in goes.
    void settle (int channels, bool transitionsPending);

    // The real-time stretch that follows a change.
    static constexpr double pacedSecondsAfterChange = 1.0;

    // How often, in the last play, the host wrote a value it read back from
    // the plug-in over automation it had queued for its next process call,
    // before that call returned. JUCE's hosting does that when the plug-in
    // asks it to read its values again in that window: the read-back stores
    // into the very slot the call reads (the call then brings the value read
    // back), or, once the call has read it, leaves the host showing the value
    // the plug-in held before the call.
    int queuedAutomationOverwritten() const noexcept { return overwritten; }

private:
    void processBlockAt (juce::AudioBuffer<float>& buffer, int start, int numSamples);
    void playOnAfterExport (const std::vector<TimedChange>& changes);

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::PluginDescription desc;
    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer midi;
    int preparedBlockSize = 0;
    bool prepared = false;
    Pace pace = Pace::realTime;
    int overwritten = 0;
};

// A sine at 110 Hz with white noise, loud enough to drive a distortion hard;
// the same for every run.
void fillTestSignal (juce::AudioBuffer<float>& buffer, double sampleRate);

// Runs the message loop for a while; the plug-in's timers and the host's
// parameter hand-over both ride on it.
void pumpMessages (int milliseconds);
