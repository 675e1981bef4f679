/*
 * Loads a VST3 plug-in from a bundle and drives it as a test host does: it finds the plug-in's
 * classes, instantiates the first, applies "name=value" parameter settings, fixes the main bus
 * layout and prepares it, then processes audio in place in blocks no larger than the prepared
 * size. play splits the audio at each timed change. Automation is written straight into the
 * parameter on the audio side, while edits and program switches are handed to the message thread.
 * Except in offlineOnMessageThread, the audio runs on its own thread while the caller serves those
 * hand-overs through MessageThreadHandOver. QueuedAutomationWatch counts host writes that land
 * over queued automation, and that count is kept for queuedAutomationOverwritten. prepare must
 * succeed before process, play or settle, because processBlockAt works inside the scratch buffer
 * sized there.
 */
#include "HostedPlugin.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// found is empty either when the bundle is missing or when the format finds no class, and error is
// set only in those cases, so callers test emptiness rather than the error text.
juce::OwnedArray<juce::PluginDescription> HostedPlugin::describe (const juce::File& bundle, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;

    if (! bundle.exists())
    {
        error = "no such bundle: " + bundle.getFullPathName();
        return found;
    }

    juce::VST3PluginFormat format;
    format.findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
        error = "no VST3 plug-in class in " + bundle.getFullPathName();

    return found;
}

std::unique_ptr<HostedPlugin> HostedPlugin::load (const juce::File& bundle, double sampleRate, int blockSize,
                                                  juce::String& error)
{
    auto found = describe (bundle, error);

    if (found.isEmpty())
        return {};

    juce::VST3PluginFormat format;
    // Only the first class is instantiated, even when the bundle holds several.
    auto instance = format.createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);

    if (instance == nullptr)
    {
        // The format may leave error empty on failure; filling it here means a null return always
        // carries a message.
        if (error.isEmpty())
            error = "the plug-in did not instantiate";
        return {};
    }

    // The description is copied by value, because found owns the original and is destroyed on
    // return.
    return std::make_unique<HostedPlugin> (std::move (instance), *found.getFirst());
}

HostedPlugin::HostedPlugin (std::unique_ptr<juce::AudioPluginInstance> instance, juce::PluginDescription description)
    : plugin (std::move (instance)), desc (std::move (description))
{
}

HostedPlugin::~HostedPlugin()
{
    // release calls releaseResources only if the plug-in is still prepared, so destroying an
    // unprepared host does nothing to the plug-in.
    release();
}

juce::AudioProcessorParameter* HostedPlugin::findParameter (const juce::String& name) const
{
    // This is a linear, exact-match scan, so the first of several parameters with the same name
    // wins.
    for (auto* p : plugin->getParameters())
        if (p->getName (1024) == name)
            return p;

    return nullptr;
}

bool HostedPlugin::parseSetting (const juce::String& setting, juce::AudioProcessorParameter*& parameter, float& value,
                                 juce::String& error) const
{
    const auto name = setting.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto text = setting.fromFirstOccurrenceOf ("=", false, false).trim();

    // For example, "Drive = 0.75" gives the name "Drive" and the text "0.75". A value such as
    // "0.5dB" fails the character test, and a setting with no '=' or with nothing after it is
    // refused before any lookup.
    if (! setting.contains ("=") || name.isEmpty() || ! text.containsOnly ("0123456789.+-eE") || text.isEmpty())
    {
        error = "malformed parameter setting '" + setting + "' (expected name=normalised value)";
        return false;
    }

    parameter = findParameter (name);

    if (parameter == nullptr)
    {
        error = "no parameter named '" + name + "'";
        return false;
    }

    value = text.getFloatValue();

    // The bounds are inclusive, so 1.0 passes while 1.01 and -0.1 are refused.
    if (! (value >= 0.0f && value <= 1.0f))
    {
        error = "value of '" + name + "' outside 0..1";
        return false;
    }

    return true;
}

// Settings are applied in order and the loop stops at the first bad one; settings already applied
// stay applied.
bool HostedPlugin::applySettings (const juce::StringArray& settings, juce::String& error)
{
    for (const auto& setting : settings)
    {
        juce::AudioProcessorParameter* p = nullptr;
        float value = 0.0f;

        if (! parseSetting (setting, p, value, error))
            return false;

        p->setValueNotifyingHost (value);
    }

    return true;
}

bool HostedPlugin::prepare (double sampleRate, int blockSize, int channels, Pace paceToUse)
{
    // Releasing first means preparing again never leaves the previous preparation unreleased, and
    // a failed layout leaves the plug-in unprepared.
    release();
    pace = paceToUse;

    const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);
    auto layout = plugin->getBusesLayout();

    // A plug-in without a main input or main output bus cannot be given the symmetric layout, so
    // it is refused.
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        return false;

    layout.inputBuses.getReference (0) = set;
    layout.outputBuses.getReference (0) = set;

    // The plug-in may reject the channel count; prepare then returns false with prepared still
    // false.
    if (! plugin->setBusesLayout (layout))
        return false;

    // The processing mode travels with the set-up and with every process call.
    plugin->setNonRealtime (pace != Pace::realTime);
    // The rate is set before prepareToPlay, and play later reads it back through getSampleRate.
    plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);
    // The scratch buffer gets as many channels as the wider side, so with 2 inputs and 4 outputs
    // processBlock sees 4 channels of blockSize samples.
    scratch.setSize (juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), blockSize);
    preparedBlockSize = blockSize;
    prepared = true;
    return true;
}

void HostedPlugin::release()
{
    if (prepared)
        plugin->releaseResources();

    prepared = false;
}

void HostedPlugin::process (juce::AudioBuffer<float>& buffer, int pumpMs)
{
    jassert (prepared);

    // For example, 1000 samples with a block size of 256 are processed as 256, 256, 256 and 232.
    for (int start = 0; start < buffer.getNumSamples(); start += preparedBlockSize)
    {
        processBlockAt (buffer, start, juce::jmin (preparedBlockSize, buffer.getNumSamples() - start));

        if (pumpMs > 0)
            pumpMessages (pumpMs);
    }
}

namespace
{
// Work the audio thread hands to the message thread between two blocks; the
// audio thread waits until it is done.
class MessageThreadHandOver
{
public:
    // Audio thread.
    void request (std::vector<HostedPlugin::TimedChange> changes)
    {
        // Only one request is ever outstanding: the audio thread publishes its batch, wakes the
        // server, and then blocks until serve clears hasRequest.
        std::unique_lock<std::mutex> lock (mutex);
        pending = std::move (changes);
        hasRequest = true;
        woken.notify_all();
        woken.wait (lock, [this] { return ! hasRequest; });
    }

    void finish()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        finished = true;
        woken.notify_all();
    }

    // Message thread: does what is asked for, and waits at most waitMs for a
    // request. False once the audio has finished.
    template <typename Work>
    bool serve (Work&& work, int waitMs)
    {
        std::unique_lock<std::mutex> lock (mutex);
        // With a wait of 0 this only checks the predicate, so a real-time server returns at once
        // and can go on turning the message loop.
        woken.wait_for (lock, std::chrono::milliseconds (waitMs), [this] { return hasRequest || finished; });

        if (hasRequest)
        {
            // The work runs while the mutex is held; the requester is blocked in request anyway.
            work (pending);
            hasRequest = false;
            woken.notify_all();
        }

        // The audio thread calls finish only after its last request has been served, so no batch
        // is lost when this returns false.
        return ! finished;
    }

private:
    std::mutex mutex;
    std::condition_variable woken;
    std::vector<HostedPlugin::TimedChange> pending;
    bool hasRequest = false, finished = false;
};

// Watches the host's parameters for a value it reads back from the plug-in
// and writes while automation queued for the next process call waits there or
// is being made. The audio thread opens the window before it queues and closes
// it once the call returns; a read-back reaches the parameter's listeners
// right after it stores. Listeners hear only the message thread's writes.
class QueuedAutomationWatch final : private juce::AudioProcessorParameter::Listener
{
public:
    // One Watched is kept per distinct automated parameter; listeners are attached only once the
    // list is complete.
    explicit QueuedAutomationWatch (const std::vector<HostedPlugin::TimedChange>& changes)
    {
        for (const auto& change : changes)
            if (change.kind == HostedPlugin::TimedChange::Kind::automation && change.parameter != nullptr
                && find (change.parameter) == nullptr)
                watched.push_back (std::make_unique<Watched> (change.parameter));

        for (auto& w : watched)
            w->parameter->addListener (this);
    }

    ~QueuedAutomationWatch() override
    {
        for (auto& w : watched)
            w->parameter->removeListener (this);
    }

    // Audio thread, before it queues the value.
    void queueing (const juce::AudioProcessorParameter* parameter, float value)
    {
        if (auto* w = find (parameter))
        {
            // The value is stored before the window opens, so a listener that sees the window open
            // also sees the queued value.
            w->value.store (value);
            w->open.store (true);
        }
    }

    // Audio thread, once the process call is made.
    void callMade()
    {
        for (auto& w : watched)
            w->open.store (false);
    }

    // Message thread: while the returned guard lives, the host makes its own
    // edits and switches, which replace queued automation on purpose.
    [[nodiscard]] juce::ScopedValueSetter<bool> hostActs() { return { acting, true }; }

    int overwritten() const noexcept { return count.load(); }

private:
    // Watched holds atomics that cannot be moved, so each one lives behind a unique_ptr; the
    // vector can grow and the pointers that find returns stay valid.
    struct Watched
    {
        explicit Watched (juce::AudioProcessorParameter* p) : parameter (p) {}
        juce::AudioProcessorParameter* parameter;
        std::atomic<float> value { 0.0f };
        std::atomic<bool> open { false };
    };

    Watched* find (const juce::AudioProcessorParameter* parameter) const
    {
        for (auto& w : watched)
            if (w->parameter == parameter)
                return w.get();
        return nullptr;
    }

    void parameterValueChanged (int index, float newValue) override
    {
        // Writes made while hostActs is alive are the host's own edits and switches, so they are
        // not counted.
        if (acting)
            return;

        for (auto& w : watched)
            if (w->parameter->getParameterIndex() == index && w->open.load() && newValue != w->value.load())
                ++count;
    }

    void parameterGestureChanged (int, bool) override {}

    std::vector<std::unique_ptr<Watched>> watched;
    std::atomic<int> count { 0 };
    bool acting = false;
};
} // namespace

void HostedPlugin::play (juce::AudioBuffer<float>& buffer, std::vector<TimedChange> changes, double pacedSeconds,
                         bool pacedFromStart, const std::function<void (const TimedChange&)>& afterSwitch)
{
    jassert (prepared);
    // The sort is stable, so changes at the same sample keep the order the caller gave them.
    std::stable_sort (changes.begin(), changes.end(), [] (const auto& a, const auto& b) { return a.sample < b.sample; });

    const double rate = plugin->getSampleRate();
    const int total = buffer.getNumSamples();
    const bool realTime = pace == Pace::realTime;
    // The clock is checked about every 10 ms of audio, for example every 480 samples at 48 kHz.
    const int checkInterval = juce::jmax (1, juce::roundToInt (rate * 0.01));
    const auto pacedLength = (juce::int64) (pacedSeconds * rate);
    QueuedAutomationWatch watch (changes);
    // The guard stores the count on every return path, including the early return for
    // offlineOnMessageThread.
    const juce::ScopeGuard counted { [&] { overwritten = watch.overwritten(); } };

    // Automation never reaches a batch, so the else branch handles only edits; both kinds run
    // under hostActs so the watch ignores them.
    const auto onMessageThread = [this, &watch] (const std::vector<TimedChange>& batch)
    {
        const auto acting = watch.hostActs();
        for (const auto& change : batch)
        {
            if (change.kind == TimedChange::Kind::program)
                plugin->setCurrentProgram (change.program);
            else
                change.parameter->setValueNotifyingHost (change.value);
        }
    };

    const auto run = [&] (const std::function<void (std::vector<TimedChange>)>& handOver)
    {
        // Where the current real-time stretch began, in samples and in wall time.
        juce::int64 paceStart = 0, paceEnd = pacedFromStart ? pacedLength : -1;
        double paceStartMs = juce::Time::getMillisecondCounterHiRes();
        int sinceLastCheck = 0;
        size_t next = 0;

        for (int start = 0; start < total;)
        {
            std::vector<TimedChange> batch;

            for (; next < changes.size() && changes[next].sample <= start; ++next)
            {
                const auto& change = changes[next];

                // Off the message thread the host only queues the value: it
                // reaches the plug-in with the next process call.
                if (change.kind == TimedChange::Kind::automation)
                {
                    watch.queueing (change.parameter, change.value);
                    change.parameter->setValue (change.value);
                }
                else
                    batch.push_back (change);

                // A change after the previous stretch has ended restarts both clocks; one inside
                // the stretch only extends its end. For example, with 48000 paced samples and
                // changes at 0 and 10000, one stretch runs from 0 to 58000.
                if (start >= paceEnd)
                {
                    paceStart = start;
                    paceStartMs = juce::Time::getMillisecondCounterHiRes();
                }

                paceEnd = start + pacedLength;
            }

            if (! batch.empty())
                handOver (std::move (batch));

            // Every change at or before start has been consumed, so the next change lies after
            // start and n is at least 1. For example, with a block size of 512 and the next change
            // at 300, the block is 300 samples.
            int n = juce::jmin (preparedBlockSize, total - start);

            if (next < changes.size())
                n = juce::jmin (n, changes[next].sample - start);

            processBlockAt (buffer, start, n);
            watch.callMade();
            start += n;
            sinceLastCheck += n;

            // Pacing is skipped when offline, past the stretch, or between checks, but the last
            // block is always checked.
            if (! realTime || start > paceEnd || (sinceLastCheck < checkInterval && start < total))
                continue;

            sinceLastCheck = 0;
            const double audioMs = (double) (start - paceStart) * 1000.0 / rate;
            const double wallMs = juce::Time::getMillisecondCounterHiRes() - paceStartMs;

            // The audio is slept ahead to match the wall clock: 500 ms of audio after 420 ms of
            // wall time sleeps 80 ms.
            if (audioMs > wallMs)
                std::this_thread::sleep_for (std::chrono::microseconds ((juce::int64) (1000.0 * (audioMs - wallMs))));
        }
    };

    if (pace == Pace::offlineOnMessageThread)
    {
        // Everything runs on the calling thread here, and afterSwitch is never called in this
        // mode.
        run (onMessageThread);
        playOnAfterExport (changes);
        return;
    }

    MessageThreadHandOver handOver;
    std::thread audio ([&]
    {
        run ([&] (std::vector<TimedChange> batch) { handOver.request (std::move (batch)); });
        // finish comes after run returns, which ends the serve loop below.
        handOver.finish();
    });

    // Switches whose read-back is still to come, with how many read-backs the
    // host had before each: one is served once the host has read the values
    // again since, however long the plug-in and the host's message loop take.
    ProgramChangeCount hostReads (*plugin);
    std::vector<std::pair<int, TimedChange>> readBacks;
    const auto serveReadBacks = [&]
    {
        // Switches are served in order; each waits until the read count has passed the value it
        // recorded before its switch.
        while (! readBacks.empty() && hostReads.count.load() > readBacks.front().first)
        {
            afterSwitch (readBacks.front().second);
            readBacks.erase (readBacks.begin());
        }
    };

    const auto work = [&] (const std::vector<TimedChange>& batch)
    {
        // The count is read before the switch, so a read-back that the switch itself triggers is
        // enough to serve it.
        const int readsBefore = hostReads.count.load();
        onMessageThread (batch);

        if (realTime && afterSwitch)
            for (const auto& change : batch)
                if (change.kind == TimedChange::Kind::program)
                    readBacks.push_back ({ readsBefore, change });
    };

    // Offline the message thread only waits for the audio thread's requests.
    while (handOver.serve (work, realTime ? 0 : 100))
    {
        if (! realTime)
            continue;

        pumpMessages (1);
        serveReadBacks();
    }

    audio.join();

    // After the audio ends, read-backs get up to about 5 seconds (500 turns of 10 ms) of message
    // loop.
    for (int waited = 0; ! readBacks.empty() && waited < 5000; waited += 10)
    {
        pumpMessages (10);
        serveReadBacks();
    }

    // Any switch whose read-back never came still gets its afterSwitch, so each program switch in
    // real time is reported exactly once.
    for (const auto& r : readBacks)
        afterSwitch (r.second);

    if (! realTime)
        playOnAfterExport (changes);
}

// After an export a host's device plays on in real time, and only then is it
// asked to read again the values of a program switched during the export:
// one silent block in real time, then the read-back is waited for.
void HostedPlugin::playOnAfterExport (const std::vector<TimedChange>& changes)
{
    // A switch counts either as a program change or as a write to a parameter named "Program".
    const bool switched = std::any_of (changes.begin(), changes.end(), [] (const TimedChange& c)
    {
        return c.kind == TimedChange::Kind::program || (c.parameter != nullptr && c.parameter->getName (64) == "Program");
    });

    if (! switched)
        return;

    ProgramChangeCount readBack (*plugin);
    juce::AudioBuffer<float> silence (juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()),
                                      preparedBlockSize);
    silence.clear();
    plugin->setNonRealtime (false);
    // A single block of silence is processed in real-time mode on a thread of its own; the mode is
    // then set back to the offline mode that prepare gave.
    std::thread ([&] { processBlockAt (silence, 0, preparedBlockSize); }).join();
    plugin->setNonRealtime (true);

    // This waits until at least one read-back has arrived, for up to about 5 seconds.
    for (int waited = 0; readBack.count.load() == 0 && waited < 5000; waited += 10)
        pumpMessages (10);
}

void HostedPlugin::settle (int channels, bool transitionsPending)
{
    // The buffer is one second long at the plug-in's rate, for example 48000 samples at 48 kHz.
    juce::AudioBuffer<float> silence (channels, juce::roundToInt (plugin->getSampleRate()));
    silence.clear();
    // With transitionsPending the whole second is paced from the start in real time; otherwise
    // paceEnd stays at -1 and the second runs unpaced.
    play (silence, {}, transitionsPending ? pacedSecondsAfterChange : 0.0, transitionsPending);
}

void HostedPlugin::processBlockAt (juce::AudioBuffer<float>& buffer, int start, int n)
{
    const int channels = juce::jmin (buffer.getNumChannels(), plugin->getMainBusNumInputChannels());
    // The block wraps the scratch memory without allocating, so n must not exceed the prepared
    // block size.
    juce::AudioBuffer<float> block (scratch.getArrayOfWritePointers(), scratch.getNumChannels(), n);
    // Clearing first means channels beyond the input hold silence instead of the previous block's
    // output.
    block.clear();

    for (int ch = 0; ch < channels; ++ch)
        block.copyFrom (ch, 0, buffer, ch, start, n);

    // The MIDI buffer is cleared before each call so that events the plug-in left in it are not
    // fed back on the next block.
    midi.clear();
    plugin->processBlock (block, midi);

    // Only channels present in both buffers are copied back; any extra plug-in output channels are
    // dropped.
    for (int ch = 0; ch < juce::jmin (buffer.getNumChannels(), block.getNumChannels()); ++ch)
        buffer.copyFrom (ch, start, block, ch, 0, n);
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

void fillTestSignal (juce::AudioBuffer<float>& buffer, double sampleRate)
{
    // The fixed seed makes the noise identical on every run. Each channel draws its own noise over
    // the shared tone, so samples stay within ±0.55.
    juce::Random noise (0x5eed);
    // This is the phase step per sample; at 44100 Hz it is about 0.01567 radians.
    const double step = juce::MathConstants<double>::twoPi * 110.0 / sampleRate;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto tone = (float) (0.5 * std::sin (step * i));

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.setSample (ch, i, tone + 0.05f * (2.0f * noise.nextFloat() - 1.0f));
    }
}
