#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "models/HKDistortion.h"
#include "plugin/ProcessCallHooks.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

// What the processor knows of one host parameter: the patch document keys a
// value by name and encodes it by the step count.
struct ParameterInfo
{
    int index = 0;
    juce::String name;
    int numSteps = 0;
    bool isDiscrete = false;
    float value = 0.0f; // in the parameter's own units

    float getNormalisedValue() const noexcept;
};

// One host program: two settings pages, each with its preset path and its ten
// normalised values. The values are atomics because a parameter change writes
// them on whatever thread makes it while the state writer reads them on
// another. The paths are replaced by state restores and preset loads while a
// host may ask for program names on another thread: they are read and
// written under a lock of their own.
struct ProgramSlot
{
    static constexpr int numPages = 2;
    static constexpr int numValues = 10;

    std::atomic<int> activeChannel { 0 };
    std::array<std::array<std::atomic<float>, numValues>, numPages> values {};

    // The active page as a usable index, whatever was written into activeChannel.
    int activePage() const noexcept { return activeChannel.load (std::memory_order_relaxed) == 1 ? 1 : 0; }

    juce::String getPresetPath (int page) const;
    void setPresetPath (int page, const juce::String& path);

private:
    mutable std::mutex pathLock_;
    juce::String presetPath_[numPages];
};

class VorlakeHalvendrickAudioProcessor : public juce::AudioProcessor,
                                         public juce::AudioProcessorParameter::Listener,
                                         public ProcessCallHooks
{
public:
    static constexpr int numPrograms = 12;

    // Answers of loadPatchXml.
    enum PatchResult
    {
        patchNotLoaded = 0,
        presetApplied = 1,
        otherProduct = 2,
        newerPresetVersion = 4,
        stateRestored = 5
    };

    VorlakeHalvendrickAudioProcessor();
    ~VorlakeHalvendrickAudioProcessor() override;

    using AudioProcessor::processBlock;
    using AudioProcessor::processBlockBypassed;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    // The VST3 wrapper calls this when the host switches processing off: a
    // program change still to be announced is not announced afterwards.
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    // The host's bypass ("Bypass", which JUCE adds and calls this for) fades
    // the effect out and back in as the foot switch does.
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void setNonRealtime (bool isNonRealtime) noexcept override;

    // A parameter's change reaches the processor twice. The effect hears of
    // it from inside the parameter's setValue (parameterValueSet), on the
    // thread that sets it, before JUCE takes the parameter's listener lock;
    // the program's bookkeeping runs in the listener, under that lock, and
    // never waits. A change that a process call brings takes no such lock:
    // the wrapper hands it to parameterChangedInProcessCall, which does both.
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    void parameterValueSet (int index);

    void processCallStarted() noexcept override { distortion_.processCallStarted(); }
    void processCallEnded() noexcept override { distortion_.processCallEnded(); }
    // The switch is made at once, at its block, offline and in real time: the
    // program's values that differ from those in force change as automation
    // does, each with its own transition. The host hears of it later, from
    // the owed-work thread (see finishOwedWork).
    void programChangedInProcessCall (int program) noexcept override;
    void parameterChangedInProcessCall (int index, float value) noexcept override;
    void parameterChangedWithoutAudio (int index, float value) override;

    void storeParameterValue (int index, float value);
    void refreshDsp();
    void refreshDspIfPrepared();
    // The effect hears of a single change only while it is ready; virtual so
    // that a test can watch which changes get through.
    virtual void notifyDspParameterChanged (int index);
    juce::String getParameterInfoName (int index) const;
    float getDefaultNormalisedValue (int index) const;

    // Programs and pages.
    void initialiseDefaultPrograms();
    float getProgramValue (int index) const;
    void setParameterValueNotifyingHost (int index, float value);
    void copyChannel (int from, int to);

    // Replacing many parameter values at once (program change, page switch,
    // preset load, state restore), inside a ReplacementScope: each value set
    // with the bookkeeping of a change, the effect refreshed as a whole, then
    // the host told of every new value together. Telling it value by value
    // would let a host that calls from a thread other than the plug-in's
    // message thread hear them only with a later process call, after and over
    // any edit made in between.
    void beginValueReplacement();
    void replaceParameterValue (int index, float value);
    void endValueReplacement();
    // The current program's active page into the parameters, as above.
    void applyActivePage();
    // The editor's page switch: the page made active, then applied as above.
    void switchPage (int page);

    // Patch documents.
    std::unique_ptr<juce::XmlElement> createPatchXml (bool singlePreset) const;
    std::unique_ptr<juce::XmlElement> createCurrentProgramXml() const;
    void addValueElements (juce::XmlElement& parent, int program, int page) const;
    void addValueElement (juce::XmlElement& parent, int program, int page, int index, int numSteps, bool isDiscrete) const;
    int loadPatchXml (const juce::XmlElement* document, bool singlePreset);
    // A preset file's document applied to the current program's active page,
    // which takes the file's path in the same replacement, before the host is
    // told: a host that reads the program name then gets the new one. A
    // document that is not applied leaves name and values as they were.
    int loadPresetFile (const juce::XmlElement* document, const juce::String& path);
    void applyValueElements (const juce::XmlElement* first);
    void storeValueElements (const juce::XmlElement* first, int program, int page);
    bool differsFromPatchXml (const juce::XmlElement* document) const;
    bool loadCurrentProgramXml (const juce::XmlElement* document);
    void findPatchValue (const juce::XmlElement& element, int& numStepsOut, float& valueOut) const;

    // Parses a host state block, or the bytes of a preset file; malformed
    // text gives no document.
    static std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes);
    static std::unique_ptr<juce::XmlElement> parsePresetText (const void* data, size_t numBytes);

    static const juce::String productIdentifier;

    int blockSize_ = 512;
    int maxBlockSize_ = 0;
    std::atomic<int> currentProgram_ { 0 };
    std::array<ProgramSlot, numPrograms> programs_;
    juce::OwnedArray<ParameterInfo> parameterInfos_;

    juce::AudioParameterBool* onBypass_ = nullptr;
    juce::AudioParameterFloat* inputVol_ = nullptr;
    juce::AudioParameterChoice* type_ = nullptr;
    juce::AudioParameterFloat* gain_ = nullptr;
    juce::AudioParameterFloat* low_ = nullptr;
    juce::AudioParameterFloat* mid_ = nullptr;
    juce::AudioParameterFloat* high_ = nullptr;
    juce::AudioParameterFloat* level_ = nullptr;
    juce::AudioParameterFloat* dryWet_ = nullptr;
    juce::AudioParameterChoice* oversampling_ = nullptr;

    std::atomic<bool> isPrepared_ { false };
    std::atomic<bool> dspReady_ { false };
    // The last block the effect processed was played in real time (see processBlock).
    std::atomic<bool> playedInRealTime_ { false };
    HKDistortion distortion_;
    std::atomic<float> uiScale_ { 1.0f };
    std::atomic<bool> settingsVisible_ { false };
    std::atomic<bool> presetStateChanged_ { false };
    std::atomic<bool> controlsNeedUpdate_ { false };
    std::atomic<bool> presetNameNeedsUpdate_ { false };
    juce::String presetExtension_;

private:
    // One bulk replacement at a time, whatever threads the host and the
    // editor call from. In real time the outermost scope suspends processing
    // before it takes the lock; offline nothing is suspended and the effect
    // is brought up to date by the next block (see processBlock), so that
    // where a change lands never depends on another thread's timing.
    class ReplacementScope
    {
    public:
        explicit ReplacementScope (VorlakeHalvendrickAudioProcessor& owner);
        ~ReplacementScope();

        ReplacementScope (const ReplacementScope&) = delete;
        ReplacementScope& operator= (const ReplacementScope&) = delete;

    private:
        VorlakeHalvendrickAudioProcessor& owner_;
        bool outermost_ = false;
        bool suspended_ = false;
    };

    // A thread of the processor's own that finishes what the audio thread
    // owes but may not do itself, every 20 ms. It is joined before
    // anything it calls is destroyed: nothing scheduled outlives the
    // processor, and no host's message loop is needed.
    class OwedWorkThread
    {
    public:
        explicit OwedWorkThread (VorlakeHalvendrickAudioProcessor& owner);
        ~OwedWorkThread() { stop(); }
        void stop();

    private:
        void run();

        VorlakeHalvendrickAudioProcessor& owner_;
        std::mutex lock_;
        std::condition_variable wake_;
        bool stopping_ = false;
        std::thread thread_;
    };

    void process (juce::AudioBuffer<float>& buffer, bool hostBypassed);
    void holdSuspension();
    void releaseSuspension();
    void refreshDspWith (const std::array<float, HKDistortion::numParameterIndices>& values);
    void refreshAfterReplacement();
    void applyOwedChanges();
    void finishOwedWork();

    template <typename Parameter>
    Parameter* addHostParameter (std::unique_ptr<Parameter> parameter);

    juce::AudioProcessorParameter* getParameterAt (int index) const;
    float valueAsHeld (int index, float value) const;
    int findParameterByName (const juce::String& name) const;
    float decodeValueElement (const juce::XmlElement& element, const ParameterInfo& info) const;
    // A preset file's document applied; the page takes path when one is given.
    int applyPresetDocument (const juce::XmlElement& document, const juce::String* path);

    std::recursive_mutex replacementLock_;
    // Set by the outermost ReplacementScope (under the lock): offline, the
    // effect is refreshed by the next block instead of by the replacement.
    bool refreshAtNextBlock_ = false;
    std::mutex suspensionLock_;
    int suspensionHolds_ = 0;
    // The suspension the blocks see, and whether a block is under way (see
    // holdSuspension).
    std::atomic<bool> blocksSuspended_ { false };
    std::atomic<bool> blockRunning_ { false };
    // A program change a process call made, of which the host is still to
    // hear. Offline it waits until the host plays in real time again: a host
    // may write the values it reads back over automation it has queued.
    std::atomic<bool> programChangeUnannounced_ { false };
    // Offline, parameter changes (one bit per index) and a refresh as a whole
    // that the next block gives the effect.
    std::atomic<unsigned> owedChanges_ { 0 };
    std::atomic<bool> refreshOwed_ { false };
    // The values that replacement left, for that refresh: changes made after
    // it are heard as changes.
    std::array<std::atomic<float>, HKDistortion::numParameterIndices> refreshValues_ {};
    // Last: started once everything it reads exists, stopped first.
    OwedWorkThread owedWorkThread_ { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlakeHalvendrickAudioProcessor)
};
