#pragma once

#include "dsp/DiodeTable.h"
#include "dsp/DspBase.h"
#include "dsp/OversamplingAlignment.h"
#include "dsp/SmoothVolumeFx.h"
#include "models/ModelChains.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

// The whole distortion effect: input volume, one of three model chains (with a
// crossfade when the model changes), dry/wet against a delay-aligned dry copy
// (ramped when it moves), an on/off switch with fades, and the oversampling
// factor, which is changed behind a fade to silence and re-prepared on the
// message thread.
//
// What is heard is dry * input + wet * (audible * effect): the switch's fade
// (wet against dry, towards the foot switch unless the host bypasses) and the
// silence fade of a factor change (audible) are independent, each with its own
// length, and any new transition carries on from the gains that play, so
// transitions may overlap in any order without a step.
//
// Threads: the block operations run on the audio thread; setParameter and
// parameterChanged on whatever thread changes a parameter; timerCallback on the
// message thread. Everything they share is atomic. Operations that start a
// transition do not write the audio thread's fade state directly: they post a
// request that the next block takes over as a whole, so that no fade step of a
// running block can overwrite it. Threads that prepare or settle a model hold
// the control flag among themselves and claim the model (membersBusy_) against
// the audio thread, which never waits: a block that would need a claimed model
// is held (its fades stand still and it plays their dry share). A model that
// may be heard again meanwhile (the rest pass, a preparation at rest) is
// claimed only while it is at rest, never under its sound. A parameter change
// made on the audio thread inside the host's process call (host automation;
// see ProcessCallScope) never waits for the control flag either: it is
// recorded and applied by whoever holds the flag next, except a model change,
// whose preparation the timer's next tick makes while the active model plays
// on. When the host renders offline nothing waits for the timer, and the audio
// thread may wait: see setNonRealtime.
//
// Once the fade to bypass has ended the models are at rest: cleared, and
// nothing of them heard until the effect is switched on again. A change made
// then is taken at once (a knob's new coefficients, a new model, the input
// volume and dry/wet without their ramps), so that the effect fades in at the
// settings in force as if they had been chosen before it was switched off.
class HKDistortion final : public ModuleModel,
                           private juce::Timer
{
public:
    enum ParameterIndex
    {
        onBypassIndex = 0,
        inputVolumeIndex,
        modelIndex,
        gainIndex,
        lowIndex,
        midIndex,
        highIndex,
        levelIndex,
        dryWetIndex,
        oversamplingIndex,
        numParameterIndices
    };

    HKDistortion();
    ~HKDistortion() override;

    // How a normalised on/off value is heard: on from one half up, as the host
    // and JUCE's boolean parameter read it. Anything that stores or reports
    // the switch follows this rule.
    static constexpr bool isOnValue (float value) noexcept { return value >= 0.5f; }

    HKDistortion (const HKDistortion&) = delete;
    HKDistortion& operator= (const HKDistortion&) = delete;

    // DspBase
    void setSampleRate (float rate) override;
    void clear() override;
    void suspend() override;
    void initialise() override;
    void update() override;

    // FxModuleBase, audio thread only.
    void processStereo (float* left, float* right, int numSamples) override;
    void processMono (float* samples, int numSamples) override;

    // FxBase
    void setParameter (int index, float value) override;
    void parameterChanged (int index) override;
    float getDefaultValue (int index) override;
    const char* getParameterName (int index) override;
    void setMaximumBlockSize (int numSamples, bool reallocate) override;
    void allocateBuffers (int numSamples, bool reallocate) override;
    void applyAllParameters() override;

    // Direct setters that bypass the parameter array.
    void setOnRequested (bool on);
    void setInputGain (float gain);
    void setDryWet (float value);
    void setRequestedModel (int index);
    void setRequestedOversampling (int index);

    // The host's own bypass, told by the audio thread before every block: it
    // fades the effect out and in as the foot switch does, independently of
    // it; the effect is heard only when switched on and not host-bypassed.
    void setHostBypassed (bool bypassed) noexcept { hostBypassed_.store (bypassed, std::memory_order_relaxed); }

    // Whether the host renders offline (export, bounce, freeze): told before
    // every block and when the host sets up processing. Offline, changes are
    // made at once on whatever thread brings them, and the work that the timer
    // would do later is done at the start of the block where it is due, on
    // the audio thread, which may wait for it: the result then depends on the
    // audio alone, never on the wall clock or on the message thread.
    void setNonRealtime (bool offline) noexcept { nonRealtime_.store (offline, std::memory_order_release); }

    // Marks the calling thread as the one running the host's process call
    // until the scope ends. Host automation arrives on it before the audio,
    // and a change made there neither waits nor prepares while the host plays
    // in real time; a change made on any other thread may. Scopes nest.
    class ProcessCallScope
    {
    public:
        explicit ProcessCallScope (HKDistortion& effect) noexcept
            : effect_ (effect), previous_ (effect.processThread_.exchange (juce::Thread::getCurrentThreadId()))
        {
        }

        ~ProcessCallScope() { effect_.processThread_.store (previous_); }

        ProcessCallScope (const ProcessCallScope&) = delete;
        ProcessCallScope& operator= (const ProcessCallScope&) = delete;

    private:
        HKDistortion& effect_;
        juce::Thread::ThreadID previous_;
    };

    // The same for a host's process call that begins and ends in other calls.
    void processCallStarted() noexcept { processThread_.store (juce::Thread::getCurrentThreadId()); }
    void processCallEnded() noexcept { processThread_.store (nullptr); }

    bool isInProcessCall() const noexcept { return processThread_.load() == juce::Thread::getCurrentThreadId(); }

    // Does what the timer's next tick would do, now, on the calling thread: a
    // control thread, never the audio thread. For a host or test that turns
    // the message loop itself.
    void runTimerTick() { timerCallback(); }

    // For tests: called on a control thread while it holds a claim of the
    // models against the audio thread, so that a block can run inside that
    // window. Set it while no control thread runs.
    void setClaimHook (std::function<void()> hook) { claimHook_ = std::move (hook); }

    // The followed input peak (0..1) for the level meter; any thread.
    float getPeakLevel() const noexcept { return peakLevel_.load (std::memory_order_relaxed); }

    // Written by the audio thread after every sample, read by the editor.
    std::atomic<float> peakLevel_ { 0.0f };

private:
    // The timer runs for as long as the effect exists (started at construction
    // or the first preparation); the audio thread only raises tickRequested_,
    // and a tick without a request does nothing.
    void timerCallback() override;
    void requestTick() noexcept;
    void ensureTimerRunning();

    // Transitions and deferred work (control threads).
    void startBypassFade();
    void startOversamplingChange();
    void startModelCrossfade();
    void restartModel (int model);
    void settleModel (int model);
    void updateGainStage (int model);
    void updateToneStack (int model);
    void updateLevelStage (int model);
    void applyChange (int index);
    void makeOwedModelChange();
    bool finishDeferredWork (bool silent);
    void finishDeferredWorkNow();
    void oweRestPass() noexcept;
    void refreshAtRest (int model);

    // The control flag (see the class comment).
    bool tryAcquireControl() noexcept;
    void acquireControl() noexcept;
    void releaseControl();
    void applyPendingChanges();
    void applyPendingStageUpdates();

    class ControlScope
    {
    public:
        explicit ControlScope (HKDistortion& owner) : owner_ (owner) { owner_.acquireControl(); }
        ~ControlScope() { owner_.releaseControl(); }

        ControlScope (const ControlScope&) = delete;
        ControlScope& operator= (const ControlScope&) = delete;

    private:
        HKDistortion& owner_;
    };

    // Block processing (audio thread).
    template <int NumChannels>
    void processChannels (float* const* channels, int numSamples);
    template <int NumChannels>
    void processEffect (float* const* channels, int numSamples);
    template <int NumChannels>
    void runModel (int model, float* const* channels, int numSamples);
    template <int NumChannels>
    void runAlignment (float* const* dry, int numSamples);
    template <int NumChannels>
    void runModelAlongsideAlignment (int model, float* const* channels, float* const* dry, int numSamples);
    void takeTransitionRequests();
    void startQueuedCrossfade() noexcept;
    void publishLiveModels() noexcept;
    bool isBypassed() const noexcept { return switchFade_.restsAt (false); }
    bool isEffectHeard() const noexcept { return ! isBypassed() && ! silenceFade_.restsAt (false); }
    void noteSilence() noexcept;
    void comeToRest() noexcept;
    void takeSettingsAtOnce() noexcept;
    unsigned membersNeeded() const noexcept;
    void clearIdleMembers();
    void setTransitionLengths() noexcept;

    // A linear fade between two gains that add up to one: the one moving
    // towards its end steps by `step` per sample, the other follows, and one
    // sample after the moving gain has reached or passed its end both take
    // their end values. A new direction carries on from the gains as they are.
    struct Fade
    {
        float in = 0.0f, out = 1.0f, step = 1.0f;
        bool rising = false;

        void advance() noexcept;
        bool restsAt (bool high) const noexcept
        {
            return rising == high && (high ? in == 1.0f && out == 0.0f : out == 1.0f && in == 0.0f);
        }
        void jumpTo (bool high) noexcept;
    };

    // Requests posted to the audio thread (see the class comment); merged so
    // that a later request overrides the parts it sets.
    struct TransitionRequest
    {
        enum Silence : std::uint32_t { keepSilence = 0, fadeToSilence = 1, fadeInFromSilence = 2 };

        bool hasSwitch = false;
        bool on = false;
        Silence silence = keepSilence;
        bool crossfade = false;
        int crossfadeTarget = 0;

        std::uint64_t pack() const noexcept;
        static TransitionRequest unpack (std::uint64_t bits) noexcept;
        static std::uint64_t merge (std::uint64_t earlier, std::uint64_t later) noexcept;
    };
    void postTransition (const TransitionRequest& request) noexcept;

    // Claims the members a preparation touches against the audio thread;
    // waits for a block that uses them to end. A claim made only while the
    // models are at rest (atRestOnly) holds if they still are once no block
    // runs, and then keeps them there; once they are heard again the audio
    // thread ignores it, and it holds nothing (held() false).
    class ScopedClaim
    {
    public:
        ScopedClaim (HKDistortion& owner, unsigned members, bool atRestOnly = false);
        ~ScopedClaim();

        bool held() const noexcept { return held_; }

        ScopedClaim (const ScopedClaim&) = delete;
        ScopedClaim& operator= (const ScopedClaim&) = delete;

    private:
        HKDistortion& owner_;
        unsigned members_;
        bool atRestOnly_;
        bool held_ = true;
    };
    bool isBlockHeldOff (unsigned needed) const noexcept;
    template <int NumChannels>
    void holdBlock (float* const* channels, int numSamples) const noexcept;

    static constexpr unsigned memberBit (int model) noexcept
    {
        return (model >= 0 && model < 3) ? (1u << model) : 0u;
    }
    static constexpr unsigned alignmentBit = 1u << 3;
    static constexpr unsigned inputVolumeBit = 1u << 4;
    static constexpr unsigned allMembers = 0x1fu;

    MDMAllStages mdm_;
    MGMAllStages mgm_;
    MSMAllStages msm_;

    std::atomic<bool> onRequested_ { false };
    std::atomic<bool> onCurrent_ { false };

    std::unique_ptr<float[]> fadeBufferLeft_, fadeBufferRight_;

    // The fades are owned by the audio thread once processing runs;
    // applyAllParameters sets them while the host does not process. Switch:
    // in = wet (the effect), out = dry (the untouched input). Silence: in =
    // audible, out = silent.
    Fade switchFade_, silenceFade_;
    bool footOn_ = false;
    std::atomic<bool> hostBypassed_ { false };
    // Lengths in samples at the current rate: the on/off fade, the silence
    // fades of a factor change, and the model crossfade and dry/wet ramp.
    std::atomic<int> switchLength_ { 1 }, silenceLength_ { 1 }, crossfadeLength_ { 1 };
    SmoothVolumeFx inputVolume_;
    float peakRelease_ = 0.0f;

    OversamplingAlignment alignment_;
    std::unique_ptr<float[]> dryBufferLeft_, dryBufferRight_;
    std::atomic<float> dryWet_ { 1.0f };
    // The dry/wet share in use (audio thread): it ramps to the latest value
    // over crossfadeLength_ samples.
    float mix_ = 1.0f, mixTarget_ = 1.0f, mixDelta_ = 0.0f;
    int mixRemaining_ = 0;

    std::atomic<int> requestedModel_ { 0 };
    std::atomic<int> targetModel_ { -1 };
    std::atomic<int> activeModel_ { 0 };
    bool crossfading_ = false;
    int crossfadeModel_ = 0;
    // A model that a running crossfade hands over to when it ends (or -1).
    int queuedModel_ = -1;
    float oldModelGain_ = 1.0f;
    float newModelGain_ = 0.0f;
    float crossfadeStep_ = 1.0f;
    // The models the audio thread plays or has queued, one bit each: a model
    // change prepares only a model outside them.
    std::atomic<unsigned> liveModels_ { 1u };
    std::unique_ptr<float[]> crossfadeBufferLeft_, crossfadeBufferRight_;
    int bufferSize_ = 0;

    std::atomic<int> requestedOversampling_ { 0 };
    std::atomic<int> appliedOversampling_ { -1 };
    std::atomic<bool> silenceReached_ { false };
    // The rest pass is owed: the target model cleared, its knobs' latest
    // coefficients taken and settled, if it is still at rest when it runs.
    std::atomic<bool> settlePending_ { false };
    // The models are at rest (see the class comment). Written by the audio
    // thread, and by applyAllParameters while the host does not process; a
    // control thread that acts on it reads it again under a claim of the
    // model it touches, which the audio thread then leaves alone.
    std::atomic<bool> modelsAtRest_ { false };
    std::atomic<bool> settled_ { false };
    std::atomic<bool> switching_ { false };
    // An oversampling change waits for its restart.
    std::atomic<bool> restartOwed_ { false };
    // Deferred work waits for the next tick.
    std::atomic<bool> tickRequested_ { false };
    // A model change made in a process call waits for its preparation.
    std::atomic<bool> modelChangeOwed_ { false };
    // There is a timer to run deferred work.
    std::atomic<bool> timerStarted_ { false };
    // The host renders offline (see setNonRealtime).
    std::atomic<bool> nonRealtime_ { false };
    // The thread running the host's process call, if any (see ProcessCallScope).
    std::atomic<juce::Thread::ThreadID> processThread_ { nullptr };

    std::atomic<std::uint64_t> pendingTransitions_ { 0 };
    std::atomic<unsigned> membersInUse_ { 0 };
    std::atomic<unsigned> membersBusy_ { 0 };
    // Members claimed only while the models are at rest (see ScopedClaim).
    std::atomic<unsigned> membersBusyAtRest_ { 0 };
    std::atomic<bool> controlHeld_ { false };
    // One bit per parameter index whose change is still to be applied.
    std::atomic<unsigned> pendingChanges_ { 0 };

    std::function<void()> claimHook_;

    DiodeTable diodeTableA_, diodeTableB_;
};
