/*
 * Scripted automation is built here and played through a hosted plug-in while each process call is
 * measured. scriptedPlan turns the event table into a per-block plan: every block gets a gain
 * change that moves or holds by segment, scripted changes fall on their blocks, and some events
 * lengthen the pause. play cuts a buffer into blocks, applies each block's changes, and times
 * processBlock by wall clock, thread CPU and context switches. It runs either on the calling
 * thread, pumping messages between blocks, or on an audio thread while the caller pumps messages.
 * countChanges replays a plan to count real value changes.
 */
#include "Automation.h"

#include "../common/ThreadWaits.h"

#include <atomic>
#include <cmath>
#include <iterator>
#include <chrono>
#include <thread>

#include <time.h>

namespace
{
double cpuSecondsOfThisThread() noexcept
{
    // CPU seconds this thread has used; 0 when clock_gettime fails.
    timespec now {};
    return clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now) == 0 ? (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec : 0.0;
}

// A transport that stands still or plays, with nothing else to tell.
class Transport final : public juce::AudioPlayHead
{
public:
    explicit Transport (bool playing) : playing_ (playing) {}

    // Only the playing flag and a fixed tempo of 120 are set; every other position field stays
    // empty.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setIsPlaying (playing_);
        position.setBpm (120.0);
        return position;
    }

private:
    bool playing_;
};
} // namespace

namespace Automation
{
const std::vector<Event>& scriptedEvents()
{
    // A factor change while off (restarted during the stall), one while on
    // (fade to silence, restart on the message thread, fade in), and the
    // switch flipped back on while the settling pass after bypass runs. The
    // model changes at every factor, while off, muted or fading; each
    // prepares and settles a model on the timer. They fall where the factor
    // changes and the switch already leave work to the timer, and the last
    // returns to the model the check starts with.
    static const std::vector<Event> events {
        { 1.0, "onBypass", 0.0f, 0 },           { 1.05, "type", 0.0f, 0 },
        { 1.5, "oversampling", 1.0f, 300 },     { 1.5, "type", 1.0f, 300 },
        { 2.0, "onBypass", 1.0f, 0 },           { 3.0, "oversampling", 1.0f / 3.0f, 0 },
        { 3.05, "type", 0.0f, 0 },              { 4.2, "onBypass", 0.0f, 0 },
        { 4.25, "type", 1.0f, 0 },              { 4.35, "onBypass", 1.0f, 0 },
        { 5.0, "oversampling", 2.0f / 3.0f, 0 }, { 5.05, "type", 0.5f, 0 },
    };
    return events;
}

int blocksPerSegment (double sampleRate, int blockSize)
{
    // At least 2 blocks, so a segment has a moving half and a held half; for instance, 0.5 s at
    // 48000 Hz in 512-sample blocks gives 46.875, rounded to 47.
    return juce::jmax (2, juce::roundToInt (segmentSeconds * sampleRate / blockSize));
}

int blockAt (double seconds, double sampleRate, int blockSize)
{
    // Nearest block to a time: 1.0 s at 48000 Hz in 512-sample blocks is 93.75, so block 94, and
    // 1.05 s is 98.4, so block 98; events 0.05 s apart stay in separate blocks.
    return juce::roundToInt (seconds * sampleRate / blockSize);
}

float heldGain (int segment)
{
    static const float targets[] = { 0.2f, 0.8f, 0.35f, 0.95f, 0.1f, 0.65f, 0.5f };
    // Seven levels in turn, so segment 7 comes back to 0.2.
    return targets[segment % (int) std::size (targets)];
}

Plan scriptedPlan (HostedPlugin& plugin, double sampleRate, int blockSize, int paceMs, bool automate)
{
    auto* gain = plugin.findParameter ("gain");
    const int perSegment = blocksPerSegment (sampleRate, blockSize);
    // Length of one pass of the script in blocks; the plan repeats with this period, so every
    // event recurs in each pass.
    const int perScript = perSegment * juce::roundToInt (scriptSeconds / segmentSeconds);

    std::vector<std::pair<int, Change>> events;
    std::vector<int> pauses;
    for (const auto& e : scriptedEvents())
    {
        // A parameter name the plug-in lacks resolves to null; such events are skipped when the
        // plan runs.
        events.push_back ({ blockAt (e.seconds, sampleRate, blockSize), { plugin.findParameter (e.parameter), e.value } });
        pauses.push_back (e.pauseMs);
    }

    // Captured by value, so the plan stays usable after this function returns, though it still
    // points at the plug-in's parameters.
    return [=] (int block)
    {
        BlockPlan plan;
        plan.pauseMs = paceMs;

        // Without automation or without a gain parameter the plan only sets the pace, and the
        // scripted events are dropped as well.
        if (! automate || gain == nullptr)
            return plan;

        const int inScript = block % perScript;
        const int segment = inScript / perSegment;
        const int inSegment = inScript % perSegment;
        const float held = heldGain (segment);
        const float moving = held + 0.1f * (float) std::sin (0.7 * block);
        // In the first half of a segment the gain moves up to 0.1 either side of the held level,
        // clamped to 0..1 (0.95 held can reach 1 but not 1.05); in the second half it holds.
        plan.changes.push_back ({ gain, inSegment < perSegment / 2 ? juce::jlimit (0.0f, 1.0f, moving) : held });

        for (size_t i = 0; i < events.size(); ++i)
        {
            if (events[i].first == inScript && events[i].second.parameter != nullptr)
            {
                plan.changes.push_back (events[i].second);
                // An event's pause can only lengthen the block's pause, never cut it below the
                // pace.
                plan.pauseMs = juce::jmax (plan.pauseMs, pauses[i]);
            }
        }

        return plan;
    };
}

int countChanges (const Plan& plan, int numBlocks, juce::AudioProcessorParameter* parameter)
{
    // A null parameter counts nothing.
    if (parameter == nullptr)
        return 0;

    int count = 0;
    // Counting starts from the current value, so setting a value the parameter already has, or
    // repeating one, is not counted.
    float value = parameter->getValue();
    for (int block = 0; block < numBlocks; ++block)
        for (const auto& change : plan (block).changes)
            if (change.parameter == parameter && change.value != value)
            {
                value = change.value;
                ++count;
            }
    return count;
}

Timing play (HostedPlugin& plugin, juce::AudioBuffer<float>& buffer, int blockSize, const Plan& plan, Delivery delivery,
             const Live& live)
{
    auto& instance = plugin.instance();
    Timing timing;
    const bool onMessageThread = delivery == Delivery::betweenBlocksOnMessageThread;
    std::atomic<int> blocksPlayed { 0 };

    Transport transport (live.transportPlaying);
    instance.setPlayHead (&transport);
    // The play head is cleared on every way out, so the instance never keeps a pointer to this
    // local transport.
    const juce::ScopeGuard noTransport { [&instance] { instance.setPlayHead (nullptr); } };
    // jmax keeps a zero sample rate from dividing by zero; at 48000 Hz a 512-sample block lasts
    // about 10.7 ms.
    const double blockSeconds = blockSize / juce::jmax (1.0, instance.getSampleRate());

    const auto run = [&]
    {
        // processBlock uses one buffer for input and output, so the scratch buffer has the larger
        // of the two channel counts; each block works on a view of its first n samples.
        juce::AudioBuffer<float> scratch (juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()),
                                          blockSize);
        juce::MidiBuffer midi;
        const int channels = juce::jmin (buffer.getNumChannels(), instance.getMainBusNumInputChannels());
        const auto started = std::chrono::steady_clock::now();

        for (int start = 0, block = 0; start < buffer.getNumSamples(); start += blockSize, ++block)
        {
            // With real-time pacing the thread sleeps only before the first block of each device
            // buffer, until that block's due time; with 4 blocks per device buffer it waits before
            // blocks 0, 4, 8 and so on.
            if (live.pacedInRealTime && block % juce::jmax (1, live.blocksPerDeviceBuffer) == 0)
                std::this_thread::sleep_until (started + std::chrono::duration<double> (block * blockSeconds));

            const int n = juce::jmin (blockSize, buffer.getNumSamples() - start);
            juce::AudioBuffer<float> view (scratch.getArrayOfWritePointers(), scratch.getNumChannels(), n);
            // Cleared so that channels with no input, and whatever the last call left, start
            // silent.
            view.clear();

            for (int ch = 0; ch < channels; ++ch)
                view.copyFrom (ch, 0, buffer, ch, start, n);

            // Off the message thread the host only queues the value: it
            // reaches the plug-in with the next process call.
            const auto step = plan (block);
            for (const auto& change : step.changes)
                change.parameter->setValue (change.value);

            midi.clear();
            const long switchesBefore = voluntarySwitchesOfThisThread();
            const long preemptionsBefore = involuntarySwitchesOfThisThread();
            const double cpuBefore = cpuSecondsOfThisThread();
            // The first call counts toward CPU, preemption and wait figures only when
            // countFirstCall is set; calls, longest and total time always include it.
            const bool counted = block > 0 || live.countFirstCall;
            // The markers are called only when both callbacks are set.
            const bool marked = counted && live.enteringCall && live.leftCall;
            const auto before = juce::Time::getHighResolutionTicks();
            if (marked)
                live.enteringCall();
            instance.processBlock (view, midi);
            if (marked)
                live.leftCall();
            const auto seconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - before);
            if (counted)
            {
                const double cpu = cpuSecondsOfThisThread() - cpuBefore;
                const long switches = involuntarySwitchesOfThisThread() - preemptionsBefore;
                if (cpu > timing.mostCpuSeconds)
                {
                    timing.mostCpuSeconds = cpu;
                    timing.callWithMostCpu = block;
                }
                timing.mostInvoluntarySwitches = juce::jmax (timing.mostInvoluntarySwitches, switches);
            }
            // Voluntary context switches during the call, such as blocking on a lock or sleeping,
            // are what counts as a wait.
            const long waits = counted ? voluntarySwitchesOfThisThread() - switchesBefore : 0;
            timing.waits += waits;
            // The count is tested before it is incremented, so only the first waiting call is
            // recorded.
            if (waits > 0 && timing.callsThatWaited++ == 0)
                timing.firstCallThatWaited = block;
            ++timing.calls;
            timing.longestCallSeconds = juce::jmax (timing.longestCallSeconds, seconds);
            timing.totalSeconds += seconds;
            // Published for the message-thread callback, which is told how many blocks are
            // finished.
            blocksPlayed.store (block + 1);

            for (int ch = 0; ch < juce::jmin (buffer.getNumChannels(), view.getNumChannels()); ++ch)
                buffer.copyFrom (ch, start, view, ch, 0, n);

            // On the message thread, pumping for at least 1 ms lets queued messages and timers run
            // between blocks; on an audio thread a pause is only a sleep.
            if (onMessageThread)
                pumpMessages (juce::jmax (1, step.pauseMs));
            else if (step.pauseMs > 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (step.pauseMs));
        }
    };

    // Called on the message thread itself: the blocks run here and no audio thread is started.
    if (onMessageThread)
    {
        run();
        return timing;
    }

    std::atomic<bool> finished { false };
    std::thread audio ([&] {
        run();
        finished = true;
    });

    while (! finished)
    {
        // The calling thread pumps messages every 2 ms while the audio thread plays, so
        // message-thread work can run during playback; the loop ends once run has returned.
        pumpMessages (2);

        if (live.onMessageThread)
            live.onMessageThread (blocksPlayed.load());
    }

    // Joined before returning, because run holds references to locals of this function.
    audio.join();
    return timing;
}
} // namespace Automation
