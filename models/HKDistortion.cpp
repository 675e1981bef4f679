#include "models/HKDistortion.h"

#include "dsp/NonRealtimeSection.h"
#include "dsp/SampleGuard.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
constexpr const char* parameterNames[] = { "OnBypass", "InputVolume", "ChannelType", "Gain", "Low",
                                           "Mid", "High", "Level", "DryWet", "Oversampling" };
constexpr float defaultValues[] = { 1.0f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.0f };
constexpr int numEffectParameters = 10;

// Beyond any real rate; keeps the float-to-int conversions defined.
constexpr double maximumLength = 1.0e8;

bool isParameterIndex (int index) noexcept
{
    return index >= 0 && index < numEffectParameters;
}

// Normalised values are 0..1; anything else (NaN included) is pulled into
// that range so that the decodings below stay defined.
float normalised (float value) noexcept
{
    if (! (value >= 0.0f))
        return 0.0f;
    return std::min (value, 1.0f);
}

// The rounding of the index decodings: to nearest, ties to even.
int roundHalfEven (float product) noexcept
{
    return (int) std::nearbyint ((double) product);
}

// Transition lengths, truncated towards zero; at least one sample so that the
// step 1 / length stays finite.
int transitionLength (double samples) noexcept
{
    if (! (samples >= 1.0))
        return 1;
    return (int) std::min (samples, maximumLength);
}

int settlingSamples (float rate) noexcept
{
    const float samples = rate * 0.35f;
    if (! (samples >= 0.0f))
        return 0;
    return (int) std::min ((double) samples, maximumLength);
}

void clearChannel (float* samples, int numSamples) noexcept
{
    std::fill (samples, samples + numSamples, 0.0f);
}

void copyChannel (const float* source, float* destination, int numSamples) noexcept
{
    std::copy (source, source + numSamples, destination);
}
} // namespace

//==============================================================================
std::uint64_t HKDistortion::TransitionRequest::pack() const noexcept
{
    const std::uint64_t target = (crossfadeTarget >= 0 && crossfadeTarget < 3) ? (std::uint64_t) crossfadeTarget : 7u;
    std::uint64_t bits = hasSwitch ? 1u : 0u;
    bits |= (std::uint64_t) (on ? 1u : 0u) << 1;
    bits |= (std::uint64_t) (silence & 3u) << 2;
    bits |= (std::uint64_t) (crossfade ? 1u : 0u) << 4;
    bits |= target << 5;
    return bits;
}

HKDistortion::TransitionRequest HKDistortion::TransitionRequest::unpack (std::uint64_t bits) noexcept
{
    TransitionRequest request;
    request.hasSwitch = (bits & 1u) != 0;
    request.on = ((bits >> 1) & 1u) != 0;
    request.silence = (Silence) ((bits >> 2) & 3u);
    request.crossfade = ((bits >> 4) & 1u) != 0;
    const auto target = (int) ((bits >> 5) & 7u);
    request.crossfadeTarget = target < 3 ? target : -1;
    return request;
}

std::uint64_t HKDistortion::TransitionRequest::merge (std::uint64_t earlier, std::uint64_t later) noexcept
{
    auto merged = unpack (earlier);
    const auto next = unpack (later);

    if (next.hasSwitch)
    {
        merged.hasSwitch = true;
        merged.on = next.on;
    }
    if (next.silence != keepSilence)
        merged.silence = next.silence;
    if (next.crossfade)
    {
        merged.crossfade = true;
        merged.crossfadeTarget = next.crossfadeTarget;
    }
    return merged.pack();
}

void HKDistortion::postTransition (const TransitionRequest& request) noexcept
{
    const auto bits = request.pack();
    auto pending = pendingTransitions_.load (std::memory_order_relaxed);
    while (! pendingTransitions_.compare_exchange_weak (pending, TransitionRequest::merge (pending, bits),
                                                        std::memory_order_release, std::memory_order_relaxed))
    {
    }
}

void HKDistortion::Fade::advance() noexcept
{
    float& moving = rising ? in : out;
    float& following = rising ? out : in;

    if (moving < 1.0f)
    {
        moving += step;
        following -= step;
    }
    else
    {
        moving = 1.0f;
        following = 0.0f;
    }
}

void HKDistortion::Fade::jumpTo (bool high) noexcept
{
    rising = high;
    in = high ? 1.0f : 0.0f;
    out = high ? 0.0f : 1.0f;
}

//==============================================================================
HKDistortion::ScopedClaim::ScopedClaim (HKDistortion& owner, unsigned members, bool atRestOnly)
    : owner_ (owner), members_ (members), atRestOnly_ (atRestOnly)
{
    // Pairs with the audio thread's store of membersInUse_ and load of
    // membersBusy_ (both sequentially consistent): either the block sees the
    // claim and leaves the members alone, or this waits until it has ended.
    if (! atRestOnly_)
    {
        owner_.membersBusy_.fetch_or (members_, std::memory_order_seq_cst);
        while ((owner_.membersInUse_.load (std::memory_order_seq_cst) & members_) != 0)
            std::this_thread::yield();
    }
    else
    {
        // Any block under way may end the rest (heard, it takes the settings),
        // whichever members it uses: wait for it, or give up once it has.
        owner_.membersBusyAtRest_.fetch_or (members_, std::memory_order_seq_cst);
        bool idle = false;
        while (! (idle = owner_.membersInUse_.load (std::memory_order_seq_cst) == 0)
               && owner_.modelsAtRest_.load (std::memory_order_seq_cst))
            std::this_thread::yield();
        held_ = idle && owner_.modelsAtRest_.load (std::memory_order_seq_cst);
    }

    if (owner_.claimHook_)
        owner_.claimHook_();

    if (! held_)
        owner_.membersBusyAtRest_.fetch_and (~members_, std::memory_order_release);
}

HKDistortion::ScopedClaim::~ScopedClaim()
{
    if (! atRestOnly_)
        owner_.membersBusy_.fetch_and (~members_, std::memory_order_release);
    else if (held_)
        owner_.membersBusyAtRest_.fetch_and (~members_, std::memory_order_release);
}

//==============================================================================
bool HKDistortion::tryAcquireControl() noexcept
{
    return ! controlHeld_.exchange (true, std::memory_order_seq_cst);
}

void HKDistortion::acquireControl() noexcept
{
    for (int attempt = 0; ! tryAcquireControl(); ++attempt)
    {
        // A settling pass holds the flag for milliseconds.
        if (attempt < 64)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for (std::chrono::microseconds (100));
    }
}

// Applies what other threads recorded while the flag was held, then lets go.
// A change recorded just as the flag is let go is seen either here (the
// sequentially consistent load after the store) or by its recorder's attempt
// to take the flag.
void HKDistortion::releaseControl()
{
    do
    {
        applyPendingChanges();
        controlHeld_.store (false, std::memory_order_seq_cst);
    } while (pendingChanges_.load (std::memory_order_seq_cst) != 0 && tryAcquireControl());
}

void HKDistortion::applyPendingChanges()
{
    const unsigned changes = pendingChanges_.exchange (0, std::memory_order_acquire);
    for (int index = 0; index < numEffectParameters; ++index)
        if ((changes & (1u << index)) != 0)
            applyChange (index);
}

void HKDistortion::applyPendingStageUpdates()
{
    constexpr unsigned stageChanges = (1u << gainIndex) | (1u << lowIndex) | (1u << midIndex)
                                    | (1u << highIndex) | (1u << levelIndex);
    const unsigned changes = pendingChanges_.fetch_and (~stageChanges, std::memory_order_acquire) & stageChanges;
    for (int index = gainIndex; index <= levelIndex; ++index)
        if ((changes & (1u << index)) != 0)
            applyChange (index);
}

//==============================================================================
HKDistortion::HKDistortion()
{
    parameters = new float[numEffectParameters];
    name = "HKDistortion";
    numParameters = numEffectParameters;

    for (int i = 0; i < numEffectParameters; ++i)
        setParameter (i, defaultValues[i]);

    diodeTableA_ = makeDiodeTableA();
    diodeTableB_ = makeDiodeTableB();

    mdm_.setDiodeTableRange (diodeTableA_.minimum, diodeTableA_.maximum, diodeTableA_.size);
    mdm_.setDiodeTable (diodeTableA_.samples.data());
    mgm_.setDiodeTableRange (diodeTableA_.minimum, diodeTableA_.maximum, diodeTableA_.size);
    mgm_.setDiodeTable (diodeTableA_.samples.data());
    msm_.setDiodeTableRange (diodeTableB_.minimum, diodeTableB_.maximum, diodeTableB_.size);
    msm_.setDiodeTable (diodeTableB_.samples.data());

    setTransitionLengths();
    clear();
    initialise();
}

HKDistortion::~HKDistortion()
{
    stopTimer();
    // Waits for a timer callback or parameter operation still running; never
    // lets go, so that nothing recorded now is applied to a dying object.
    acquireControl();
    delete[] parameters;
    parameters = nullptr;
}

//==============================================================================
void HKDistortion::setSampleRate (float rate)
{
    if (! (rate > 0.0f) || ! std::isfinite (rate))
        return;

    ensureTimerRunning();
    const ControlScope control (*this);
    const ScopedClaim claim (*this, allMembers);
    sampleRate = rate;
    inputVolume_.setSampleRate (rate);
    mdm_.setSampleRate (rate);
    mgm_.setSampleRate (rate);
    msm_.setSampleRate (rate);
    alignment_.setSampleRate (rate);
    setTransitionLengths();
}

void HKDistortion::setTransitionLengths() noexcept
{
    switchLength_.store (transitionLength ((double) (sampleRate * 0.0045f)), std::memory_order_relaxed);
    silenceLength_.store (transitionLength ((double) sampleRate * 0.25), std::memory_order_relaxed);
    crossfadeLength_.store (rampLengthForSampleRate (sampleRate), std::memory_order_relaxed);
}

void HKDistortion::clear()
{
    const ControlScope control (*this);
    const ScopedClaim claim (*this, allMembers);
    inputVolume_.clear();
    mdm_.clear();
    mgm_.clear();
    msm_.clear();
    alignment_.clear();
}

void HKDistortion::initialise()
{
    ensureTimerRunning();
    const ControlScope control (*this);
    // Whoever initialises applies all parameters next.
    pendingChanges_.store (0, std::memory_order_relaxed);
    targetModel_.store (-1, std::memory_order_relaxed);
    appliedOversampling_.store (-1, std::memory_order_relaxed);

    const ScopedClaim claim (*this, allMembers);
    inputVolume_.initialise();
    mdm_.initialise();
    mgm_.initialise();
    msm_.initialise();
    alignment_.initialise();
}

void HKDistortion::suspend()
{
    clearIdleMembers();
    settlePending_.store (true, std::memory_order_release);
    requestTick();
}

void HKDistortion::update()
{
    const ControlScope control (*this);
    startBypassFade();
    startModelCrossfade();
    {
        const ScopedClaim claim (*this, inputVolumeBit);
        inputVolume_.update();
    }
    restartModel (targetModel_.load (std::memory_order_relaxed));
}

//==============================================================================
void HKDistortion::setParameter (int index, float value)
{
    if (! isParameterIndex (index))
        return;

    // Any thread may set a value while another applies them all.
    float v = normalised (value);
    __atomic_store (parameters + index, &v, __ATOMIC_RELAXED);

    switch (index)
    {
        case onBypassIndex:     setOnRequested (isOnValue (v)); break;
        case inputVolumeIndex:  inputVolume_.setTargetGain (v + v); break;
        case modelIndex:        setRequestedModel (roundHalfEven (2.0f * v)); break;
        case gainIndex:         mdm_.setGain (v); mgm_.setGain (v); msm_.setGain (v); break;
        case lowIndex:          mdm_.setLow (v); mgm_.setLow (v); msm_.setLow (v); break;
        case midIndex:          mdm_.setMid (v); mgm_.setMid (v); msm_.setMid (v); break;
        case highIndex:         mdm_.setHigh (v); mgm_.setHigh (v); msm_.setHigh (v); break;
        case levelIndex:        mdm_.setLevel (v); mgm_.setLevel (v); msm_.setLevel (v); break;
        case dryWetIndex:       setDryWet (v); break;
        case oversamplingIndex: setRequestedOversampling (roundHalfEven (3.0f * v)); break;
        default: break;
    }
}

void HKDistortion::parameterChanged (int index)
{
    if (! isParameterIndex (index))
        return;

    // A thread outside the host's process call (the message thread, a host's
    // own thread) waits for a settling pass or restart to end, as the other
    // threads that prepare do, and applies its own change at once. So does the
    // audio thread while the host renders offline: the change is made between
    // two blocks as if made there on the message thread. In real time the
    // audio thread leaves its change to the holder of the control flag.
    const bool mayWait = ! isInProcessCall() || nonRealtime_.load (std::memory_order_acquire);

    // A model change prepares and settles the new model, milliseconds of work
    // that would stall host automation on the audio thread: in real time it is
    // owed to the timer's next tick there, and the active model plays on until
    // the new one is ready. Without a timer (no message loop) nothing would
    // ever run it, so it is made at once.
    if (index == modelIndex && ! mayWait && timerStarted_.load (std::memory_order_acquire))
    {
        modelChangeOwed_.store (true, std::memory_order_release);
        requestTick();
        return;
    }

    if (mayWait)
        acquireControl();

    pendingChanges_.fetch_or (1u << index, std::memory_order_seq_cst);

    if (! mayWait && ! tryAcquireControl())
        return;

    releaseControl();
}

void HKDistortion::applyChange (int index)
{
    const int target = targetModel_.load (std::memory_order_relaxed);

    switch (index)
    {
        case onBypassIndex:     startBypassFade(); break;
        case modelIndex:        startModelCrossfade(); break;
        case gainIndex:         updateGainStage (target); oweRestPass(); break;
        case lowIndex:
        case midIndex:
        case highIndex:         updateToneStack (target); oweRestPass(); break;
        case levelIndex:        updateLevelStage (target); oweRestPass(); break;
        case oversamplingIndex: startOversamplingChange(); break;
        default: break;
    }
}

float HKDistortion::getDefaultValue (int index)
{
    return isParameterIndex (index) ? defaultValues[index] : 0.0f;
}

const char* HKDistortion::getParameterName (int index)
{
    return isParameterIndex (index) ? parameterNames[index] : "";
}

void HKDistortion::setOnRequested (bool on)
{
    onRequested_.store (on, std::memory_order_relaxed);
}

void HKDistortion::setInputGain (float gain)
{
    inputVolume_.setTargetGain (gain);
}

void HKDistortion::setDryWet (float value)
{
    dryWet_.store (value, std::memory_order_relaxed);
}

void HKDistortion::setRequestedModel (int index)
{
    requestedModel_.store (index, std::memory_order_relaxed);
}

// The oversamplers and the alignment filter are given the index just before
// they are next prepared (restartModel, startModelCrossfade): a new index is
// only heard from then on anyway, and so only the preparing thread writes
// their fields.
void HKDistortion::setRequestedOversampling (int index)
{
    requestedOversampling_.store (index, std::memory_order_relaxed);
}

//==============================================================================
void HKDistortion::setMaximumBlockSize (int numSamples, bool reallocate)
{
    maximumBlockSize = numSamples;
    allocateBuffers (numSamples, reallocate);
}

void HKDistortion::allocateBuffers (int numSamples, bool reallocate)
{
    const int n = std::max (numSamples, 0);

    // Arrays too small for n are grown even when not asked to.
    if (reallocate || n > bufferSize_)
    {
        for (auto* buffer : { &fadeBufferLeft_, &fadeBufferRight_, &crossfadeBufferLeft_,
                              &crossfadeBufferRight_, &dryBufferLeft_, &dryBufferRight_ })
            buffer->reset (new float[(size_t) std::max (n, 1)]);
        bufferSize_ = n;
    }

    for (auto* buffer : { &fadeBufferLeft_, &fadeBufferRight_, &crossfadeBufferLeft_,
                          &crossfadeBufferRight_, &dryBufferLeft_, &dryBufferRight_ })
        clearChannel (buffer->get(), n);
}

//==============================================================================
void HKDistortion::applyAllParameters()
{
    ensureTimerRunning();
    const ControlScope control (*this);
    // Superseded: every stored value is applied below, and the restart
    // prepares and settles the model. Left owed, a settling pass would run
    // again or not depending on whether a tick came first.
    pendingChanges_.store (0, std::memory_order_relaxed);
    modelChangeOwed_.store (false, std::memory_order_relaxed);
    settlePending_.store (false, std::memory_order_relaxed);

    for (int i = 0; i < numEffectParameters; ++i)
    {
        float value;
        __atomic_load (parameters + i, &value, __ATOMIC_RELAXED);
        setParameter (i, value);
    }

    const int model = requestedModel_.load (std::memory_order_relaxed);
    activeModel_.store (model, std::memory_order_relaxed);
    targetModel_.store (model, std::memory_order_relaxed);

    restartModel (model);

    // The restart prepared the requested factor: a notification of that
    // same factor (a host echoing the value back) is no change.
    appliedOversampling_.store (requestedOversampling_.load (std::memory_order_relaxed), std::memory_order_relaxed);

    // The fade state below replaces whatever the restart asked for.
    pendingTransitions_.store (0, std::memory_order_relaxed);

    peakLevel_.store (0.0f, std::memory_order_relaxed);
    peakRelease_ = std::exp (-1000.0f / (200.0f * sampleRate));

    const bool on = onRequested_.load (std::memory_order_relaxed);
    onCurrent_.store (on, std::memory_order_relaxed);
    footOn_ = on;
    setTransitionLengths();
    switchFade_.jumpTo (on && ! hostBypassed_.load (std::memory_order_relaxed));
    switchFade_.step = 1.0f / (float) switchLength_.load (std::memory_order_relaxed);
    silenceFade_.jumpTo (true);
    silenceFade_.step = 1.0f / (float) silenceLength_.load (std::memory_order_relaxed);
    // Bypassed from the start, the freshly prepared models are at rest.
    modelsAtRest_.store (switchFade_.restsAt (false), std::memory_order_relaxed);

    mix_ = mixTarget_ = dryWet_.load (std::memory_order_relaxed);
    mixRemaining_ = 0;

    silenceReached_.store (false, std::memory_order_relaxed);
    crossfading_ = false;
    crossfadeModel_ = model;
    queuedModel_ = -1;

    liveModels_.store (memberBit (model), std::memory_order_relaxed);
}

//==============================================================================
void HKDistortion::startBypassFade()
{
    const bool on = onRequested_.load (std::memory_order_relaxed);
    if (onCurrent_.load (std::memory_order_relaxed) == on)
        return;

    TransitionRequest request;
    request.hasSwitch = true;
    request.on = on;
    postTransition (request);

    onCurrent_.store (on, std::memory_order_relaxed);
}

// A change while an earlier one still owes its restart adds nothing: that
// restart prepares the latest factor, after the one fade to silence already
// under way (or the silence reached). Only once the model has been restarted
// does a new change fade out again, from the gains that play.
void HKDistortion::startOversamplingChange()
{
    const int requested = requestedOversampling_.load (std::memory_order_relaxed);
    if (appliedOversampling_.load (std::memory_order_relaxed) == requested)
        return;

    appliedOversampling_.store (requested, std::memory_order_relaxed);
    requestTick();

    if (restartOwed_.load (std::memory_order_relaxed))
        return;

    silenceReached_.store (false, std::memory_order_relaxed);
    restartOwed_.store (true, std::memory_order_release);

    // Nothing heard of the model (switched off, host-bypassed): the audio
    // thread finds the silence at once, and the restart runs at the next tick.
    TransitionRequest request;
    request.silence = TransitionRequest::fadeToSilence;
    postTransition (request);
}

// Any thread, the audio thread included: starting a timer there would take the
// framework's timer lock, so the timer keeps running and this only asks it.
void HKDistortion::requestTick() noexcept
{
    tickRequested_.store (true, std::memory_order_release);
}

// Construction and preparation only, never the audio thread. In a VST3 host
// these may run on a host thread while the framework's message thread is its
// own, so any such thread may start the timer; the ticks run on the message
// thread. Without a message manager no tick could come: a later preparation
// starts it once there is one.
void HKDistortion::ensureTimerRunning()
{
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr && ! isTimerRunning())
    {
        startTimerHz (10);
        timerStarted_.store (true, std::memory_order_release);
    }
}

void HKDistortion::timerCallback()
{
    // Nothing asked for: the usual tick ends here.
    if (! tickRequested_.load (std::memory_order_relaxed))
        return;

    // Offline, the blocks do this work where it is due; the request stays for
    // when the host plays in real time again.
    if (nonRealtime_.load (std::memory_order_acquire))
        return;

    // Taken before the work (and as the latest request, with what it
    // publishes), so that a request made while the work runs is kept for the
    // next tick.
    if (! tickRequested_.exchange (false, std::memory_order_acquire))
        return;

    const ControlScope control (*this);
    makeOwedModelChange();
    finishDeferredWork (silenceReached_.load (std::memory_order_acquire));

    // Still waiting for the fade to silence to end, whatever else this tick
    // did: ask again, or the restart would wait for another change.
    if (restartOwed_.load (std::memory_order_relaxed))
        requestTick();
}

// Audio thread, offline, at the start of a block and outside it: changes still
// recorded by other threads, then what the realtime path leaves to the timer.
void HKDistortion::finishDeferredWorkNow()
{
    const ControlScope control (*this);
    applyPendingChanges();
    makeOwedModelChange();

    // A fade to silence that has ended in the last block owes its restart now:
    // its silence lasts the rest of that block only.
    takeTransitionRequests();
    finishDeferredWork (! isEffectHeard());
}

// First, so that a restart owed at the same time prepares the model this
// selects, as when both changes are made on the message thread. The latest
// requested model wins; one back to the target owes nothing.
void HKDistortion::makeOwedModelChange()
{
    if (modelChangeOwed_.exchange (false, std::memory_order_acquire))
        startModelCrossfade();
}

// Under the control flag: the restart owed after an oversampling change once
// nothing of the model is heard (silent), or the rest pass. Answers whether
// there was any.
bool HKDistortion::finishDeferredWork (bool silent)
{
    const int target = targetModel_.load (std::memory_order_relaxed);

    if (silent && restartOwed_.load (std::memory_order_acquire))
    {
        silenceReached_.store (false, std::memory_order_relaxed);
        // The restart prepares and settles the model afresh.
        settlePending_.store (false, std::memory_order_relaxed);
        restartModel (target);
        return true;
    }

    if (settlePending_.exchange (false, std::memory_order_acq_rel))
    {
        refreshAtRest (target);
        return true;
    }

    return false;
}

// A knob changed at rest: the rest pass makes the model as if the new setting
// had been chosen before the effect was switched off.
void HKDistortion::oweRestPass() noexcept
{
    if (modelsAtRest_.load (std::memory_order_acquire))
    {
        settlePending_.store (true, std::memory_order_release);
        requestTick();
    }
}

// The rest pass: cleared, its knobs' latest coefficients, settled. Clearing
// first makes it the same however often it runs. A model heard again since
// (switched on before this ran) plays on as it is: settling it under the
// sound would be a jump.
void HKDistortion::refreshAtRest (int model)
{
    const ScopedClaim claim (*this, memberBit (model), true);
    if (! claim.held())
        return;

    switch (model)
    {
        case 0: mdm_.clear(); mdm_.takeCoefficientsAtOnce(); break;
        case 1: mgm_.clear(); mgm_.takeCoefficientsAtOnce(); break;
        case 2: msm_.clear(); msm_.takeCoefficientsAtOnce(); break;
        default: break;
    }

    settleModel (model);
}

void HKDistortion::restartModel (int model)
{
    const int factorIndex = requestedOversampling_.load (std::memory_order_relaxed);
    {
        const ScopedClaim claim (*this, memberBit (model) | alignmentBit | inputVolumeBit);

        inputVolume_.snapToTarget();

        switch (model)
        {
            case 0: mdm_.setFactorIndex (factorIndex); mdm_.prepare(); break;
            case 1: mgm_.setFactorIndex (factorIndex); mgm_.prepare(); break;
            case 2: msm_.setFactorIndex (factorIndex); msm_.prepare(); break;
            default: break;
        }

        alignment_.setFactorIndex (factorIndex);
        alignment_.clear();
        alignment_.update();

        settleModel (model);
    }

    // Knob changes recorded while the model was prepared are heard from the fade-in on.
    applyPendingStageUpdates();

    // The factor prepared here is in force: a notification of it is no change.
    appliedOversampling_.store (factorIndex, std::memory_order_relaxed);

    const bool on = onRequested_.load (std::memory_order_relaxed);
    onCurrent_.store (on, std::memory_order_relaxed);

    TransitionRequest request;
    request.hasSwitch = true;
    request.on = on;
    request.silence = TransitionRequest::fadeInFromSilence;
    postTransition (request);

    silenceReached_.store (false, std::memory_order_relaxed);
    restartOwed_.store (false, std::memory_order_relaxed);
}

void HKDistortion::settleModel (int model)
{
    settled_.store (false, std::memory_order_release);

    const int n = settlingSamples (sampleRate);
    const auto settle = [n] (auto& chain)
    {
        for (int i = 0; i < n; ++i)
        {
            double left = 0.0, right = 0.0;
            chain.processOversampledStereoSample (&left, &right);
        }
    };

    switch (model)
    {
        case 0: settle (mdm_); break;
        case 1: settle (mgm_); break;
        case 2: settle (msm_); break;
        default: break;
    }

    settled_.store (true, std::memory_order_release);
}

void HKDistortion::startModelCrossfade()
{
    const int requested = requestedModel_.load (std::memory_order_relaxed);
    if (targetModel_.load (std::memory_order_relaxed) == requested)
        return;

    TransitionRequest request;
    request.crossfade = true;
    request.crossfadeTarget = requested;

    // A model that the audio thread plays (either side of a running
    // crossfade) or has queued is not prepared again under it: the audio
    // thread turns the crossfade back towards it, or keeps or drops the
    // queued one, from the gains that play. Its stages pick up knob moves
    // made while it was not the target. At rest nothing plays: the model
    // is prepared afresh whatever it was, and the audio thread takes it at once.
    const bool live = (liveModels_.load (std::memory_order_acquire) & memberBit (requested)) != 0;
    if (live && ! modelsAtRest_.load (std::memory_order_acquire))
    {
        targetModel_.store (requested, std::memory_order_relaxed);
        postTransition (request);
        updateGainStage (requested);
        updateToneStack (requested);
        updateLevelStage (requested);
        return;
    }

    switching_.store (true, std::memory_order_release);
    targetModel_.store (requested, std::memory_order_relaxed);

    {
        // A live model is claimed only while it is at rest: heard again since,
        // it plays on.
        const ScopedClaim claim (*this, memberBit (requested), live);
        const int factorIndex = requestedOversampling_.load (std::memory_order_relaxed);

        if (claim.held())
        {
            switch (requested)
            {
                case 0: mdm_.setFactorIndex (factorIndex); mdm_.initialiseAndPrepare(); break;
                case 1: mgm_.setFactorIndex (factorIndex); mgm_.initialiseAndPrepare(); break;
                case 2: msm_.setFactorIndex (factorIndex); msm_.initialiseAndPrepare(); break;
                default: break;
            }

            settleModel (requested);
        }
        else
        {
            updateGainStage (requested);
            updateToneStack (requested);
            updateLevelStage (requested);
        }
    }

    applyPendingStageUpdates();
    postTransition (request);
    switching_.store (false, std::memory_order_release);
}

void HKDistortion::updateGainStage (int model)
{
    switch (model)
    {
        case 0: mdm_.updateGainStage(); break;
        case 1: mgm_.updateGainStage(); break;
        case 2: msm_.updateGainStage(); break;
        default: break;
    }
}

void HKDistortion::updateToneStack (int model)
{
    switch (model)
    {
        case 0: mdm_.updateToneStack(); break;
        case 1: mgm_.updateToneStack(); break;
        case 2: msm_.updateToneStack(); break;
        default: break;
    }
}

void HKDistortion::updateLevelStage (int model)
{
    switch (model)
    {
        case 0: mdm_.updateLevelStage(); break;
        case 1: mgm_.updateLevelStage(); break;
        case 2: msm_.updateLevelStage(); break;
        default: break;
    }
}

//==============================================================================
void HKDistortion::processStereo (float* left, float* right, int numSamples)
{
    float* channels[2] = { left, right };
    processChannels<2> (channels, numSamples);
}

void HKDistortion::processMono (float* samples, int numSamples)
{
    float* channels[1] = { samples };
    processChannels<1> (channels, numSamples);
}

// Every request starts from the gains that play, whatever is under way.
void HKDistortion::takeTransitionRequests()
{
    const auto bits = pendingTransitions_.exchange (0, std::memory_order_acquire);
    const auto request = TransitionRequest::unpack (bits);

    // Before the switch: a restart or a factor change made while bypassed
    // is over before a switch-on that came with it fades in.
    if (request.silence != TransitionRequest::keepSilence)
    {
        const bool fadeIn = request.silence == TransitionRequest::fadeInFromSilence;
        if (isBypassed())
        {
            // Nothing of the model is heard: the silence fade is over at once.
            silenceFade_.jumpTo (fadeIn);
        }
        else
        {
            // A restart fades in from silence: its model is new.
            if (fadeIn)
                silenceFade_.jumpTo (false);
            silenceFade_.rising = fadeIn;
            silenceFade_.step = 1.0f / (float) silenceLength_.load (std::memory_order_relaxed);
        }
    }

    if (request.hasSwitch)
        footOn_ = request.on;

    const bool heardOn = footOn_ && ! hostBypassed_.load (std::memory_order_relaxed);
    if (switchFade_.rising != heardOn)
    {
        switchFade_.rising = heardOn;
        switchFade_.step = 1.0f / (float) switchLength_.load (std::memory_order_relaxed);
    }

    if (request.crossfade && request.crossfadeTarget >= 0 && modelsAtRest_.load (std::memory_order_relaxed))
    {
        // Nothing of the models is heard: the new one takes over at once.
        activeModel_.store (request.crossfadeTarget, std::memory_order_relaxed);
        crossfading_ = false;
        queuedModel_ = -1;
    }
    else if (request.crossfade)
    {
        const int model = request.crossfadeTarget;
        const int active = activeModel_.load (std::memory_order_relaxed);

        if (! crossfading_)
        {
            queuedModel_ = model == active ? -1 : model;
        }
        else if (model == crossfadeModel_)
        {
            queuedModel_ = -1;
        }
        else if (model == active)
        {
            // Back to the model the crossfade leaves: it turns round from the
            // mix that plays.
            activeModel_.store (crossfadeModel_, std::memory_order_relaxed);
            crossfadeModel_ = active;
            std::swap (oldModelGain_, newModelGain_);
            queuedModel_ = -1;
        }
        else
        {
            // A third model: heard once the running crossfade has ended.
            queuedModel_ = model;
        }
    }

    startQueuedCrossfade();
}

void HKDistortion::startQueuedCrossfade() noexcept
{
    if (! crossfading_ && queuedModel_ >= 0)
    {
        crossfadeModel_ = queuedModel_;
        queuedModel_ = -1;
        newModelGain_ = 0.0f;
        oldModelGain_ = 1.0f;
        crossfadeStep_ = 1.0f / (float) crossfadeLength_.load (std::memory_order_relaxed);
        crossfading_ = true;
    }

    publishLiveModels();
}

void HKDistortion::publishLiveModels() noexcept
{
    liveModels_.store (memberBit (activeModel_.load (std::memory_order_relaxed))
                           | (crossfading_ ? memberBit (crossfadeModel_) : 0u) | memberBit (queuedModel_),
                       std::memory_order_release);
}

// Once the silence fade has ended, an owed restart may run: nothing of the
// model is heard until the restart fades it in, even if the effect is switched
// on again before it runs.
void HKDistortion::noteSilence() noexcept
{
    if (silenceFade_.restsAt (false) && restartOwed_.load (std::memory_order_acquire))
    {
        silenceReached_.store (true, std::memory_order_release);
        requestTick();
    }
}

// Audio thread, once the fade to bypass has ended and the models are cleared:
// a model crossfade still under way ends, unheard, on the model it leads to.
void HKDistortion::comeToRest() noexcept
{
    if (crossfading_)
    {
        activeModel_.store (crossfadeModel_, std::memory_order_relaxed);
        crossfading_ = false;
    }
    if (queuedModel_ >= 0)
    {
        activeModel_.store (queuedModel_, std::memory_order_relaxed);
        queuedModel_ = -1;
    }
    oldModelGain_ = 1.0f;
    newModelGain_ = 0.0f;
    publishLiveModels();
    modelsAtRest_.store (true, std::memory_order_seq_cst);
}

// Audio thread, at the first block heard after rest, once it holds the
// members: what changed meanwhile is heard at once, without a ramp.
void HKDistortion::takeSettingsAtOnce() noexcept
{
    const auto take = [] (auto& chain) { chain.takeCoefficientsAtOnce(); };
    for (const int model : { activeModel_.load (std::memory_order_relaxed), crossfading_ ? crossfadeModel_ : -1 })
    {
        switch (model)
        {
            case 0: take (mdm_); break;
            case 1: take (mgm_); break;
            case 2: take (msm_); break;
            default: break;
        }
    }

    inputVolume_.snapToTarget();
    mix_ = mixTarget_ = dryWet_.load (std::memory_order_relaxed);
    mixRemaining_ = 0;
    modelsAtRest_.store (false, std::memory_order_seq_cst);
}

// Audio thread, with membersInUse_ stored. At rest a claim made only then
// holds every member: a block heard under it would end the rest.
bool HKDistortion::isBlockHeldOff (unsigned needed) const noexcept
{
    if ((membersBusy_.load (std::memory_order_seq_cst) & needed) != 0)
        return true;
    return needed != 0 && modelsAtRest_.load (std::memory_order_seq_cst)
        && membersBusyAtRest_.load (std::memory_order_seq_cst) != 0;
}

// A block that may not use the effect: the fades stay where they are, and
// what it plays is their dry share, which continues the sound before it
// (nothing of the effect has been heard since the rest, or the preparation).
template <int NumChannels>
void HKDistortion::holdBlock (float* const* channels, int numSamples) const noexcept
{
    const float dry = switchFade_.out;
    if (dry != 1.0f)
        for (int c = 0; c < NumChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                channels[c][i] *= dry;
}

unsigned HKDistortion::membersNeeded() const noexcept
{
    if (! isEffectHeard())
        return 0u;

    return memberBit (activeModel_.load (std::memory_order_relaxed))
         | (crossfading_ ? memberBit (crossfadeModel_) : 0u)
         | alignmentBit | inputVolumeBit;
}

void HKDistortion::clearIdleMembers()
{
    // The audio thread's counterpart of ScopedClaim: members that a control
    // thread is preparing are left to it (their preparation clears them).
    membersInUse_.store (allMembers, std::memory_order_seq_cst);
    unsigned busy = membersBusy_.load (std::memory_order_seq_cst);
    if (modelsAtRest_.load (std::memory_order_seq_cst))
        busy |= membersBusyAtRest_.load (std::memory_order_seq_cst);

    if ((busy & inputVolumeBit) == 0) inputVolume_.clear();
    if ((busy & memberBit (0)) == 0) mdm_.clear();
    if ((busy & memberBit (1)) == 0) mgm_.clear();
    if ((busy & memberBit (2)) == 0) msm_.clear();
    if ((busy & alignmentBit) == 0) alignment_.clear();
}

template <int NumChannels>
void HKDistortion::processChannels (float* const* channels, int numSamples)
{
    for (int c = 0; c < NumChannels; ++c)
        if (channels[c] == nullptr)
            return;

    const int n = std::max (numSamples, 0);

    // Before anything reads the block: a NaN or an infinity passes, fades
    // and feeds the effect as silence.
    for (int c = 0; c < NumChannels; ++c)
        SampleGuard::apply (channels[c], n, SampleGuard::finiteLimit);

    if (nonRealtime_.load (std::memory_order_acquire))
        finishDeferredWorkNow();

    takeTransitionRequests();

    // settled_ is read again after switching_: a model change sets it before it
    // clears switching_, so a block that sees the change end sees it settled.
    const bool heard = isEffectHeard();
    if (! settled_.load (std::memory_order_acquire) && heard
        && ! switching_.load (std::memory_order_acquire) && ! settled_.load (std::memory_order_acquire))
    {
        holdBlock<NumChannels> (channels, n);
        return;
    }

    if (isBypassed() || (! heard && switchFade_.restsAt (true)))
    {
        // Nothing of the effect is heard: the block stays as delivered
        // (bypassed) or silent (muted), and the effect's own fades are over.
        silenceFade_.jumpTo (silenceFade_.rising);
        mix_ = mixTarget_ = dryWet_.load (std::memory_order_relaxed);
        mixRemaining_ = 0;
        noteSilence();
        if (! isBypassed())
            for (int c = 0; c < NumChannels; ++c)
                clearChannel (channels[c], n);
        return;
    }

    if (n > maximumBlockSize || n > bufferSize_)
    {
        [[maybe_unused]] NonRealtimeSection section;
        setMaximumBlockSize (n, true);
    }

    const unsigned needed = membersNeeded();
    membersInUse_.store (needed, std::memory_order_seq_cst);
    if (isBlockHeldOff (needed))
    {
        // A control thread is preparing what this block needs: it is held,
        // as while a settling pass runs.
        membersInUse_.store (0, std::memory_order_release);
        holdBlock<NumChannels> (channels, n);
        return;
    }

    if (heard && modelsAtRest_.load (std::memory_order_relaxed))
        takeSettingsAtOnce();

    if (switchFade_.restsAt (true) && silenceFade_.restsAt (true))
    {
        processEffect<NumChannels> (channels, n);
    }
    else
    {
        // dry * input + wet * (audible * effect), both fades moving on.
        float* fade[2] = { fadeBufferLeft_.get(), fadeBufferRight_.get() };
        for (int c = 0; c < NumChannels; ++c)
            copyChannel (channels[c], fade[c], n);

        if (heard)
            processEffect<NumChannels> (channels, n);
        else
            for (int c = 0; c < NumChannels; ++c)
                clearChannel (channels[c], n);

        auto switchFade = switchFade_;
        auto silenceFade = silenceFade_;
        for (int i = 0; i < n; ++i)
        {
            for (int c = 0; c < NumChannels; ++c)
                channels[c][i] = switchFade.out * fade[c][i] + switchFade.in * (silenceFade.in * channels[c][i]);

            switchFade.advance();
            silenceFade.advance();
        }
        switchFade_ = switchFade;
        silenceFade_ = silenceFade;

        // The fade to bypass has ended: the models are cleared and settled
        // while nothing of them is heard, and a fade to silence is over, as in
        // a bypassed block.
        const bool bypassed = isBypassed();
        if (bypassed)
            silenceFade_.jumpTo (silenceFade_.rising);

        noteSilence();

        if (bypassed)
        {
            suspend();
            comeToRest();
        }
    }

    membersInUse_.store (0, std::memory_order_release);
}

template <int NumChannels>
void HKDistortion::processEffect (float* const* channels, int n)
{
    // What the effect takes in is limited, so that its float stages stay
    // finite and its filters recover; a bypass passes every finite sample.
    for (int c = 0; c < NumChannels; ++c)
        SampleGuard::apply (channels[c], n, SampleGuard::effectLimit);

    float* dry[2] = { dryBufferLeft_.get(), dryBufferRight_.get() };

    for (int c = 0; c < NumChannels; ++c)
        copyChannel (channels[c], dry[c], n);

    if constexpr (NumChannels == 2)
        inputVolume_.processStereo (channels[0], channels[1], n);
    else
        inputVolume_.processMono (channels[0], n);

    float peak = peakLevel_.load (std::memory_order_relaxed);
    const float release = peakRelease_;
    for (int i = 0; i < n; ++i)
    {
        float magnitude = std::abs (channels[0][i]);
        if constexpr (NumChannels == 2)
            magnitude = std::max (magnitude, std::abs (channels[1][i]));
        const float v = std::min (1.0f, magnitude);

        if (v > peak)
        {
            peak = v;
        }
        else
        {
            peak = peak * release;
            if (peak < 2e-8f)
                peak = 0.0f;
        }
        peakLevel_.store (peak, std::memory_order_relaxed);
    }

    const int active = activeModel_.load (std::memory_order_relaxed);

    if (crossfading_)
    {
        runAlignment<NumChannels> (dry, n);

        float* target[2] = { crossfadeBufferLeft_.get(), crossfadeBufferRight_.get() };
        for (int c = 0; c < NumChannels; ++c)
            copyChannel (channels[c], target[c], n);

        runModel<NumChannels> (active, channels, n);
        runModel<NumChannels> (crossfadeModel_, target, n);

        float oldGain = oldModelGain_;
        float newGain = newModelGain_;
        const float step = crossfadeStep_;
        for (int i = 0; i < n; ++i)
        {
            for (int c = 0; c < NumChannels; ++c)
                channels[c][i] = oldGain * channels[c][i] + newGain * target[c][i];

            if (oldGain > 0.0f)
            {
                oldGain -= step;
                newGain += step;
            }
            else if (crossfading_)
            {
                activeModel_.store (crossfadeModel_, std::memory_order_relaxed);
                newGain = 1.0f;
                oldGain = 0.0f;
                crossfading_ = false;
            }
        }
        oldModelGain_ = oldGain;
        newModelGain_ = newGain;

        if (! crossfading_)
            publishLiveModels();
    }
    else
    {
        runModelAlongsideAlignment<NumChannels> (active, channels, dry, n);
    }

    // A new dry/wet value ramps from the share in use, from this block on.
    const float target = dryWet_.load (std::memory_order_relaxed);
    if (target != mixTarget_)
    {
        mixTarget_ = target;
        mixRemaining_ = crossfadeLength_.load (std::memory_order_relaxed);
        mixDelta_ = (target - mix_) / (float) mixRemaining_;
    }

    if (mixRemaining_ == 0)
    {
        const float wetShare = mix_;
        for (int c = 0; c < NumChannels; ++c)
            for (int i = 0; i < n; ++i)
                channels[c][i] = (1.0f - wetShare) * dry[c][i] + wetShare * channels[c][i];
        return;
    }

    float wetShare = mix_;
    int remaining = mixRemaining_;
    for (int i = 0; i < n; ++i)
    {
        for (int c = 0; c < NumChannels; ++c)
            channels[c][i] = (1.0f - wetShare) * dry[c][i] + wetShare * channels[c][i];

        if (remaining > 0)
            wetShare = --remaining == 0 ? mixTarget_ : wetShare + mixDelta_;
    }
    mix_ = wetShare;
    mixRemaining_ = remaining;
}

template <int NumChannels>
void HKDistortion::runModel (int model, float* const* channels, int n)
{
    const auto run = [channels, n] (auto& chain)
    {
        if constexpr (NumChannels == 2)
            chain.processStereo (channels[0], channels[1], n);
        else
            chain.processMono (channels[0], n);
    };

    switch (model)
    {
        case 0: run (mdm_); break;
        case 1: run (mgm_); break;
        case 2: run (msm_); break;
        default: break;
    }
}

template <int NumChannels>
void HKDistortion::runAlignment (float* const* dry, int n)
{
    if constexpr (NumChannels == 2)
        alignment_.processStereo (dry[0], dry[1], n);
    else
        alignment_.processMono (dry[0], n);
}

// The dry path's alignment and the model are independent; taking them sample
// by sample in turn lets the processor overlap their filter chains.
template <int NumChannels>
void HKDistortion::runModelAlongsideAlignment (int model, float* const* channels, float* const* dry, int n)
{
    const auto run = [this, channels, dry, n] (auto& chain)
    {
        chain.startCoefficientRamps();
        for (int i = 0; i < n; ++i)
        {
            if constexpr (NumChannels == 2)
            {
                alignment_.processStereo (dry[0] + i, dry[1] + i, 1);
                double left = (double) channels[0][i];
                double right = (double) channels[1][i];
                chain.processOversampledStereoSample (&left, &right);
                channels[0][i] = (float) left;
                channels[1][i] = (float) right;
            }
            else
            {
                alignment_.processMono (dry[0] + i, 1);
                double x = (double) channels[0][i];
                chain.processOversampledMonoSample (&x);
                channels[0][i] = (float) x;
            }
        }
    };

    switch (model)
    {
        case 0: run (mdm_); break;
        case 1: run (mgm_); break;
        case 2: run (msm_); break;
        default: runAlignment<NumChannels> (dry, n); break;
    }
}
