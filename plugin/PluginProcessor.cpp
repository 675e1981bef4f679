#include "plugin/PluginProcessor.h"

#include "dsp/SampleGuard.h"
#include "plugin/ProductInfo.h"
#include "ui/editor/PluginEditor.h"

#include <cmath>
#include <thread>

namespace
{
const juce::String presetFileExtension { "qvhkp" };
const juce::String defaultPresetPath { "ZUZU Vozo Voruze.qvhkp" };
constexpr int numDspParameters = 10;

const juce::NormalisableRange<float> unitRange { 0.0f, 1.0f, 0.00001f };

std::unique_ptr<ParameterInfo> describe (const juce::AudioParameterBool& parameter)
{
    auto info = std::make_unique<ParameterInfo>();
    info->index = parameter.getParameterIndex();
    info->name = parameter.getName (1024);
    info->numSteps = 0;
    info->isDiscrete = false;
    info->value = HKDistortion::isOnValue (static_cast<const juce::AudioProcessorParameter&> (parameter).getValue()) ? 1.0f : 0.0f;
    return info;
}

std::unique_ptr<ParameterInfo> describe (const juce::AudioParameterChoice& parameter)
{
    auto info = std::make_unique<ParameterInfo>();
    info->index = parameter.getParameterIndex();
    info->name = parameter.getName (1024);
    info->numSteps = parameter.choices.size() - 1;
    info->isDiscrete = true;
    const float normalised = static_cast<const juce::AudioProcessorParameter&> (parameter).getValue();
    info->value = std::nearbyint (parameter.getNormalisableRange().convertFrom0to1 (normalised));
    return info;
}

std::unique_ptr<ParameterInfo> describe (const juce::AudioParameterFloat& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    auto info = std::make_unique<ParameterInfo>();
    info->index = parameter.getParameterIndex();
    info->name = parameter.getName (1024);
    info->numSteps = (int) juce::jmax (range.start, range.end);
    info->isDiscrete = false;
    info->value = parameter.get();
    return info;
}

// The effect hears of a parameter's every new value from inside its
// setValue, before JUCE calls the parameter's listeners. JUCE calls those
// under the parameter's listener lock, which the audio thread takes for every
// change a process call brings; a change made on another thread may wait for
// a model that is being prepared, and must not wait under that lock.
template <typename Base, typename Value>
class ObservedParameter final : public Base
{
public:
    template <typename... Args>
    explicit ObservedParameter (VorlakeHalvendrickAudioProcessor& owner, Args&&... args)
        : Base (std::forward<Args> (args)...), owner_ (owner)
    {
    }

private:
    void valueChanged (Value) override
    {
        owner_.parameterValueSet (this->getParameterIndex());
    }

    VorlakeHalvendrickAudioProcessor& owner_;
};

using ObservedBool = ObservedParameter<juce::AudioParameterBool, bool>;
using ObservedFloat = ObservedParameter<juce::AudioParameterFloat, float>;
using ObservedChoice = ObservedParameter<juce::AudioParameterChoice, int>;

// How deep this thread is in bulk replacements (see ReplacementScope).
thread_local int replacementDepth = 0;

// Program values are normalised; a host that reports something else must not
// get it into a program, where the patch writer would have to encode it.
float toNormalised (float value) noexcept
{
    return std::isnan (value) ? 0.0f : juce::jlimit (0.0f, 1.0f, value);
}

// Audio that passes the effect by: every finite sample as it came, a NaN or
// an infinity as silence.
void silenceNonFinite (juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        SampleGuard::apply (buffer.getWritePointer (channel), buffer.getNumSamples(), SampleGuard::finiteLimit);
}
} // namespace

float ParameterInfo::getNormalisedValue() const noexcept
{
    if (numSteps < 0)
        return 0.0f;
    if (numSteps == 0)
        return value;
    if (isDiscrete)
        return value / ((float) numSteps + 0.000001f);
    return value / (float) numSteps;
}

juce::String ProgramSlot::getPresetPath (int page) const
{
    const std::lock_guard<std::mutex> lock (pathLock_);
    return presetPath_[page == 1 ? 1 : 0];
}

void ProgramSlot::setPresetPath (int page, const juce::String& path)
{
    const std::lock_guard<std::mutex> lock (pathLock_);
    presetPath_[page == 1 ? 1 : 0] = path;
}

VorlakeHalvendrickAudioProcessor::VorlakeHalvendrickAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      presetExtension_ (presetFileExtension)
{
    using Float = ObservedFloat;
    using Choice = ObservedChoice;

    onBypass_ = addHostParameter (std::make_unique<ObservedBool> (*this, juce::ParameterID { "TVHK_000000" }, "onBypass", true));
    inputVol_ = addHostParameter (std::make_unique<Float> (*this, juce::ParameterID { "TVHK_000010" }, "inputVol", unitRange, 0.5f));
    type_ = addHostParameter (std::make_unique<Choice> (*this, juce::ParameterID { "TVHK_000100" }, "type",
                                                        juce::StringArray { "DRVE", "GVNR", "SHRD" }, 1));
    gain_ = addHostParameter (std::make_unique<Float> (*this, juce::ParameterID { "TVHK_000200" }, "gain", unitRange, 0.799f));
    low_ = addHostParameter (std::make_unique<Float> (*this, juce::ParameterID { "TVHK_000300" }, "low", unitRange, 0.783f));
    mid_ = addHostParameter (std::make_unique<Float> (*this, juce::ParameterID { "TVHK_000400" }, "mid", unitRange, 0.663f));
    high_ = addHostParameter (std::make_unique<Float> (*this, juce::ParameterID { "TVHK_000500" }, "high", unitRange, 0.673f));
    level_ = addHostParameter (std::make_unique<Float> (*this, juce::ParameterID { "TVHK_000600" }, "level", unitRange, 0.418f));
    dryWet_ = addHostParameter (std::make_unique<Float> (*this, juce::ParameterID { "TVHK_000700" }, "dryWet", unitRange, 1.0f));
    oversampling_ = addHostParameter (std::make_unique<Choice> (*this, juce::ParameterID { "TVHK_000710" }, "oversampling",
                                                                juce::StringArray { "1 x", "2 x", "4 x", "8 x" }, 0));

    initialiseDefaultPrograms();
}

VorlakeHalvendrickAudioProcessor::~VorlakeHalvendrickAudioProcessor()
{
    owedWorkThread_.stop();
    refreshOwed_.store (false, std::memory_order_relaxed);

    for (auto* parameter : getParameters())
        parameter->removeListener (this);
}

VorlakeHalvendrickAudioProcessor::OwedWorkThread::OwedWorkThread (VorlakeHalvendrickAudioProcessor& owner)
    : owner_ (owner), thread_ ([this] { run(); })
{
}

void VorlakeHalvendrickAudioProcessor::OwedWorkThread::stop()
{
    {
        const std::lock_guard<std::mutex> lock (lock_);
        stopping_ = true;
    }

    wake_.notify_all();

    if (thread_.joinable())
        thread_.join();
}

// The audio thread only raises flags, so this looks for work every 20 ms,
// well within what a person notices.
void VorlakeHalvendrickAudioProcessor::OwedWorkThread::run()
{
    std::unique_lock<std::mutex> lock (lock_);

    while (! wake_.wait_for (lock, std::chrono::milliseconds (20), [this] { return stopping_; }))
    {
        lock.unlock();
        owner_.finishOwedWork();
        lock.lock();
    }
}

VorlakeHalvendrickAudioProcessor::ReplacementScope::ReplacementScope (VorlakeHalvendrickAudioProcessor& owner)
    : owner_ (owner), outermost_ (replacementDepth++ == 0)
{
    // Decided once, before the lock: a thread that holds the lock never
    // waits for the audio thread, which may wait for the lock offline.
    const bool offline = owner_.isNonRealtime();

    if (outermost_ && ! offline)
    {
        owner_.holdSuspension();
        suspended_ = true;
    }

    owner_.replacementLock_.lock();

    if (outermost_)
        owner_.refreshAtNextBlock_ = offline;
}

VorlakeHalvendrickAudioProcessor::ReplacementScope::~ReplacementScope()
{
    owner_.replacementLock_.unlock();

    if (suspended_)
        owner_.releaseSuspension();

    --replacementDepth;
}

// Two threads that replace values one after the other keep processing
// suspended until both are done. The framework's own suspension takes the
// callback lock, which the host's audio thread holds around every block: a
// replacing thread that is handed that lock but not yet running would keep
// the next block waiting. Here only the replacing thread waits, for the block
// under way to end; the blocks meanwhile play silence.
void VorlakeHalvendrickAudioProcessor::holdSuspension()
{
    const std::lock_guard<std::mutex> lock (suspensionLock_);
    if (suspensionHolds_++ != 0)
        return;

    // Pairs with processBlock's store of blockRunning_ and load of
    // blocksSuspended_ (all sequentially consistent): either the block sees the
    // suspension, or this sees the block and waits for its end.
    blocksSuspended_.store (true, std::memory_order_seq_cst);
    while (blockRunning_.load (std::memory_order_seq_cst))
        std::this_thread::yield();
}

void VorlakeHalvendrickAudioProcessor::releaseSuspension()
{
    const std::lock_guard<std::mutex> lock (suspensionLock_);
    if (--suspensionHolds_ == 0)
        blocksSuspended_.store (false, std::memory_order_release);
}

template <typename Parameter>
Parameter* VorlakeHalvendrickAudioProcessor::addHostParameter (std::unique_ptr<Parameter> parameter)
{
    auto* raw = parameter.get();
    addParameter (parameter.release());
    parameterInfos_.add (describe (*raw).release());
    raw->addListener (this);
    return raw;
}

const juce::String VorlakeHalvendrickAudioProcessor::getName() const
{
    return "Vorlake Halvendrick";
}

void VorlakeHalvendrickAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    blockSize_ = samplesPerBlock;
    const bool grown = samplesPerBlock > maxBlockSize_;
    if (grown)
        maxBlockSize_ = samplesPerBlock;

    const std::lock_guard<std::recursive_mutex> lock (replacementLock_);
    distortion_.setSampleRate ((float) sampleRate);
    distortion_.setMaximumBlockSize (blockSize_, grown);
    refreshDsp();
    playedInRealTime_.store (false, std::memory_order_relaxed);
    // Publishes the prepared effect to the audio thread.
    isPrepared_.store (true, std::memory_order_release);
}

void VorlakeHalvendrickAudioProcessor::releaseResources() {}

void VorlakeHalvendrickAudioProcessor::reset()
{
    programChangeUnannounced_.store (false, std::memory_order_relaxed);
}

void VorlakeHalvendrickAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, false);
}

void VorlakeHalvendrickAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, true);
}

void VorlakeHalvendrickAudioProcessor::process (juce::AudioBuffer<float>& buffer, bool hostBypassed)
{
    const HKDistortion::ProcessCallScope processCall (distortion_);
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int bufferChannels = buffer.getNumChannels();
    const int numInputs = getTotalNumInputChannels();
    const int numOutputs = juce::jmin (getTotalNumOutputChannels(), bufferChannels);

    for (int channel = numInputs; channel < numOutputs; ++channel)
        buffer.clear (channel, 0, numSamples);

    if (! isPrepared_.load (std::memory_order_acquire))
    {
        silenceNonFinite (buffer);
        return;
    }

    blockRunning_.store (true, std::memory_order_seq_cst);
    const juce::ScopeGuard blockEnded { [this] { blockRunning_.store (false, std::memory_order_release); } };

    const bool offline = isNonRealtime();

    // In real time a replacement under way mutes the block (host-bypassed, it
    // passes the input, as the host expects). Offline the block waits for it
    // below, also for one begun while the host still played in real time, so
    // that an export never starts with silence that depends on timing.
    if ((! offline && blocksSuspended_.load (std::memory_order_seq_cst)) || isSuspended())
    {
        if (hostBypassed)
            silenceNonFinite (buffer);
        else
            for (int channel = 0; channel < numOutputs; ++channel)
                buffer.clear (channel, 0, numSamples);
        return;
    }

    distortion_.setHostBypassed (hostBypassed);

    if (offline)
    {
        // Offline the audio thread may wait: for a replacement under way on
        // another thread, whose values this block then starts with. An
        // offline render (an export) that follows playback starts from the
        // state a fresh preparation gives: the slowest states of the circuits
        // take far longer than any pause to settle, so otherwise the file
        // would depend on how long the effect idled before it.
        const std::lock_guard<std::recursive_mutex> lock (replacementLock_);

        if (playedInRealTime_.load (std::memory_order_relaxed))
        {
            refreshDsp();
        }
        else
        {
            if (refreshOwed_.exchange (false, std::memory_order_acq_rel))
            {
                std::array<float, HKDistortion::numParameterIndices> values;
                for (size_t k = 0; k < values.size(); ++k)
                    values[k] = refreshValues_[k].load (std::memory_order_relaxed);
                refreshDspWith (values);
            }

            applyOwedChanges();
        }
    }
    else
    {
        applyOwedChanges();
    }

    playedInRealTime_.store (! offline, std::memory_order_relaxed);

    if (bufferChannels < 1)
        return;

    if (numInputs > 1 && bufferChannels > 1)
    {
        distortion_.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
        return;
    }

    distortion_.processMono (buffer.getWritePointer (0), numSamples);

    if (numOutputs > 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);
}

double VorlakeHalvendrickAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool VorlakeHalvendrickAudioProcessor::acceptsMidi() const { return false; }
bool VorlakeHalvendrickAudioProcessor::producesMidi() const { return false; }
bool VorlakeHalvendrickAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* VorlakeHalvendrickAudioProcessor::createEditor()
{
    return new VorlakeHalvendrickAudioProcessorEditor (*this);
}

bool VorlakeHalvendrickAudioProcessor::hasEditor() const { return true; }
int VorlakeHalvendrickAudioProcessor::getNumPrograms() { return numPrograms; }
int VorlakeHalvendrickAudioProcessor::getCurrentProgram() { return currentProgram_.load (std::memory_order_relaxed); }

void VorlakeHalvendrickAudioProcessor::setCurrentProgram (int index)
{
    if ((unsigned int) index >= (unsigned int) numPrograms)
        return;

    const ReplacementScope scope (*this);
    currentProgram_.store (index, std::memory_order_relaxed);
    applyActivePage();

    controlsNeedUpdate_.store (true, std::memory_order_relaxed);
    presetNameNeedsUpdate_.store (true, std::memory_order_relaxed);
    presetStateChanged_.store (true, std::memory_order_relaxed);
}

const juce::String VorlakeHalvendrickAudioProcessor::getProgramName (int index)
{
    if ((unsigned int) index >= (unsigned int) numPrograms)
        return {};

    const auto& slot = programs_[(size_t) index];
    return getUserPresetFolder (false).getChildFile (slot.getPresetPath (slot.activePage())).getFileNameWithoutExtension();
}

// Program names follow the preset files.
void VorlakeHalvendrickAudioProcessor::changeProgramName (int, const juce::String&) {}

bool VorlakeHalvendrickAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    const bool outputUsable = output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
    return outputUsable && layouts.getMainInputChannelSet() == output;
}

// The wrapper tells this before every process call (and when the host sets
// up processing): offline, the effect does its deferred work at the block.
void VorlakeHalvendrickAudioProcessor::setNonRealtime (bool isNonRealtime) noexcept
{
    AudioProcessor::setNonRealtime (isNonRealtime);
    distortion_.setNonRealtime (isNonRealtime);
}

void VorlakeHalvendrickAudioProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    if (! juce::isPositiveAndBelow (parameterIndex, parameterInfos_.size()))
        return;

    storeParameterValue (parameterIndex, newValue);
    presetStateChanged_.store (true, std::memory_order_relaxed);
}

void VorlakeHalvendrickAudioProcessor::parameterGestureChanged (int, bool) {}

void VorlakeHalvendrickAudioProcessor::programChangedInProcessCall (int program) noexcept
{
    if ((unsigned int) program >= (unsigned int) numPrograms || program == currentProgram_.load (std::memory_order_relaxed))
        return;

    currentProgram_.store (program, std::memory_order_relaxed);

    // A choice's stored value rounds to the choice in force: no change.
    for (int k = 0; k < parameterInfos_.size(); ++k)
        if (const float value = getProgramValue (k); valueAsHeld (k, value) != getParameterAt (k)->getValue())
            replaceParameterValue (k, value);

    controlsNeedUpdate_.store (true, std::memory_order_relaxed);
    presetNameNeedsUpdate_.store (true, std::memory_order_relaxed);
    presetStateChanged_.store (true, std::memory_order_relaxed);
    programChangeUnannounced_.store (true, std::memory_order_release);
}

void VorlakeHalvendrickAudioProcessor::parameterChangedInProcessCall (int index, float value) noexcept
{
    replaceParameterValue (index, value);
}

// No block is under way or can start before this returns: the effect is
// refreshed as a whole, so that the next block plays the value from its
// first sample.
void VorlakeHalvendrickAudioProcessor::parameterChangedWithoutAudio (int index, float value)
{
    // A host may switch processing on and play on another thread at once.
    const ReplacementScope scope (*this);
    replaceParameterValue (index, value);
    refreshAfterReplacement();
}

// The owed-work thread.
void VorlakeHalvendrickAudioProcessor::finishOwedWork()
{
    if (isNonRealtime())
        return;

    if (programChangeUnannounced_.exchange (false, std::memory_order_acquire))
        updateHostDisplay (ChangeDetails().withProgramChanged (true));

    // A replacement made offline whose block never came.
    if (refreshOwed_.load (std::memory_order_acquire))
    {
        const ReplacementScope scope (*this);
        if (! refreshAtNextBlock_ && refreshOwed_.load (std::memory_order_acquire))
            refreshDspIfPrepared();
    }
}

// The bookkeeping of a change, under JUCE's listener lock or in a process
// call: it never waits.
void VorlakeHalvendrickAudioProcessor::storeParameterValue (int index, float value)
{
    if (! juce::isPositiveAndBelow (index, parameterInfos_.size()))
        return;

    // The value is stored unless the parameter already holds a newer one from
    // another thread, whose own call stores it. A process call's change and
    // another thread's may be booked at once: whichever finds the parameter
    // changed after its store stores what the parameter then holds, so that
    // the program ends with the value that plays.
    auto* parameter = getParameterAt (index);
    const float given = valueAsHeld (index, value);
    const float held = parameter->getValue();
    if (held == held && given == given && held != given)
        return;

    // An on/off value is kept as 0 or 1, decided as the effect hears it: the
    // host may send anything in between, and the saved state must reload as
    // what was playing.
    const auto toStored = [&] (float v)
    {
        const float normalised = toNormalised (v);
        return parameterInfos_[index]->numSteps == 0 ? (HKDistortion::isOnValue (normalised) ? 1.0f : 0.0f) : normalised;
    };

    auto& slot = programs_[(size_t) currentProgram_.load (std::memory_order_relaxed)];
    auto& stored = slot.values[(size_t) slot.activePage()][(size_t) index];
    stored.store (toStored (value), std::memory_order_relaxed);

    if (const float now = parameter->getValue(); now == now && given == given && now != given)
        stored.store (toStored (now), std::memory_order_relaxed);

    controlsNeedUpdate_.store (true, std::memory_order_relaxed);
}

// What the parameter of that index holds once given the value: a float or a
// choice rounds it to its own steps; the switch keeps it as it is.
float VorlakeHalvendrickAudioProcessor::valueAsHeld (int index, float value) const
{
    auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (getParameterAt (index));
    return ranged != nullptr && parameterInfos_[index]->numSteps != 0 ? ranged->convertTo0to1 (ranged->convertFrom0to1 (value)) : value;
}

// From inside the parameter's setValue, before its listeners, on whatever
// thread set it: the effect is given the value, and a thread outside the
// host's process call may wait here for a model being prepared elsewhere.
void VorlakeHalvendrickAudioProcessor::parameterValueSet (int index)
{
    if (! juce::isPositiveAndBelow (index, numDspParameters))
        return;

    // Offline the effect hears of the change at the start of the next block,
    // on the audio thread, whichever thread made it: a host's copy of a change
    // that a process call brings may arrive at any moment, and must not move
    // it.
    if (isNonRealtime())
    {
        owedChanges_.fetch_or (1u << index, std::memory_order_acq_rel);
        return;
    }

    // The parameter's own value, which the framework has already snapped and limited.
    distortion_.setParameter (index, juce::jlimit (0.0f, 1.0f, getParameterAt (index)->getValue()));

    notifyDspParameterChanged (index);
}

// The audio thread, at the start of a block: changes owed from offline, in
// parameter order, each as the parameter now stands.
void VorlakeHalvendrickAudioProcessor::applyOwedChanges()
{
    const unsigned owed = owedChanges_.exchange (0, std::memory_order_acq_rel);

    for (int index = 0; index < numDspParameters; ++index)
    {
        if ((owed & (1u << index)) == 0)
            continue;

        distortion_.setParameter (index, juce::jlimit (0.0f, 1.0f, getParameterAt (index)->getValue()));
        notifyDspParameterChanged (index);
    }
}

void VorlakeHalvendrickAudioProcessor::refreshDsp()
{
    // Everything owed is superseded: every value is applied below.
    owedChanges_.store (0, std::memory_order_relaxed);
    refreshOwed_.store (false, std::memory_order_relaxed);

    std::array<float, HKDistortion::numParameterIndices> values;
    for (int index = 0; index < numDspParameters; ++index)
        values[(size_t) index] = getParameterAt (index)->getValue();

    refreshDspWith (values);
}

void VorlakeHalvendrickAudioProcessor::refreshDspWith (const std::array<float, HKDistortion::numParameterIndices>& values)
{
    distortion_.reset();

    for (int index = 0; index < numDspParameters; ++index)
        distortion_.setParameter (index, values[(size_t) index]);

    distortion_.applyAllParameters();
    dspReady_.store (true, std::memory_order_release);
}

void VorlakeHalvendrickAudioProcessor::refreshDspIfPrepared()
{
    if (isPrepared_.load (std::memory_order_acquire))
        refreshDsp();
}

void VorlakeHalvendrickAudioProcessor::notifyDspParameterChanged (int index)
{
    if (dspReady_.load (std::memory_order_acquire) && juce::isPositiveAndBelow (index, numDspParameters))
        distortion_.parameterChanged (index);
}

juce::String VorlakeHalvendrickAudioProcessor::getParameterInfoName (int index) const
{
    if (auto* info = parameterInfos_[index])
        return info->name;
    return {};
}

float VorlakeHalvendrickAudioProcessor::getDefaultNormalisedValue (int index) const
{
    if (auto* info = parameterInfos_[index])
        return info->getNormalisedValue();
    return 0.0f;
}

void VorlakeHalvendrickAudioProcessor::initialiseDefaultPrograms()
{
    currentProgram_.store (0, std::memory_order_relaxed);

    for (auto& slot : programs_)
    {
        slot.activeChannel.store (0, std::memory_order_relaxed);

        for (int page = 0; page < ProgramSlot::numPages; ++page)
        {
            slot.setPresetPath (page, defaultPresetPath);

            for (int k = 0; k < parameterInfos_.size(); ++k)
            {
                const float value = parameterInfos_[k]->getNormalisedValue();
                slot.values[(size_t) page][(size_t) k].store (value, std::memory_order_relaxed);
                getParameterAt (k)->setValue (value);
            }
        }
    }
}

float VorlakeHalvendrickAudioProcessor::getProgramValue (int index) const
{
    if (! juce::isPositiveAndBelow (index, parameterInfos_.size()))
        return 0.0f;

    const auto& slot = programs_[(size_t) currentProgram_.load (std::memory_order_relaxed)];
    return slot.values[(size_t) slot.activePage()][(size_t) index].load (std::memory_order_relaxed);
}

void VorlakeHalvendrickAudioProcessor::setParameterValueNotifyingHost (int index, float value)
{
    if (juce::isPositiveAndBelow (index, parameterInfos_.size()))
        getParameterAt (index)->setValueNotifyingHost (value);
}

void VorlakeHalvendrickAudioProcessor::copyChannel (int from, int to)
{
    if (! juce::isPositiveAndBelow (from, ProgramSlot::numPages) || ! juce::isPositiveAndBelow (to, ProgramSlot::numPages))
        return;

    const std::lock_guard<std::recursive_mutex> lock (replacementLock_);

    auto& slot = programs_[(size_t) currentProgram_.load (std::memory_order_relaxed)];
    for (size_t k = 0; k < ProgramSlot::numValues; ++k)
        slot.values[(size_t) to][k].store (slot.values[(size_t) from][k].load (std::memory_order_relaxed),
                                           std::memory_order_relaxed);
}

juce::AudioProcessorParameter* VorlakeHalvendrickAudioProcessor::getParameterAt (int index) const
{
    return getParameters()[index];
}

// Inside a ReplacementScope.
void VorlakeHalvendrickAudioProcessor::beginValueReplacement()
{
    dspReady_.store (false, std::memory_order_relaxed);
}

// The parameter takes the value (and gives it to the effect) without telling
// its listeners; the listener's bookkeeping runs here instead (stored into
// the active page, the editor's flags raised).
void VorlakeHalvendrickAudioProcessor::replaceParameterValue (int index, float value)
{
    if (auto* parameter = getParameterAt (index))
    {
        parameter->setValue (value);
        parameterValueChanged (index, value);
    }
}

void VorlakeHalvendrickAudioProcessor::endValueReplacement()
{
    refreshAfterReplacement();

    // The VST3 wrapper answers a program change by giving its controller the
    // values in force and asking the host to read them all again.
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

// Inside a ReplacementScope: offline the next block refreshes the effect, so
// that a block under way on another thread is never touched.
void VorlakeHalvendrickAudioProcessor::refreshAfterReplacement()
{
    if (refreshAtNextBlock_)
    {
        // The values as the replacement leaves them; the changes it made
        // one by one are part of them.
        for (int k = 0; k < numDspParameters; ++k)
            refreshValues_[(size_t) k].store (getParameterAt (k)->getValue(), std::memory_order_relaxed);
        owedChanges_.store (0, std::memory_order_relaxed);
        refreshOwed_.store (true, std::memory_order_release);
    }
    else
    {
        refreshDspIfPrepared();
    }
}

void VorlakeHalvendrickAudioProcessor::applyActivePage()
{
    const ReplacementScope scope (*this);
    beginValueReplacement();

    for (int k = 0; k < parameterInfos_.size(); ++k)
        replaceParameterValue (k, getProgramValue (k));

    endValueReplacement();
}

void VorlakeHalvendrickAudioProcessor::switchPage (int page)
{
    const ReplacementScope scope (*this);
    programs_[(size_t) currentProgram_.load (std::memory_order_relaxed)].activeChannel.store (page, std::memory_order_relaxed);
    applyActivePage();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VorlakeHalvendrickAudioProcessor();
}
