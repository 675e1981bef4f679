// A host's change reaches the processor by two paths: inside the process call
// on the audio thread, and as the host's copy on another thread at a moment of
// its own. Offline, where the change lands must not depend on which path
// brings it first; in real time the audio thread hands program changes over.

#include "PluginTestSupport.h"
#include "../common/ProgramChangeCount.h"
#include "../common/ThreadWaits.h"


#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

using namespace PluginTest;

namespace
{
constexpr int blockSize = 256;
constexpr int numBlocks = 40;
constexpr int changeBlock = 4;

// Records, for every single change the effect hears of, whether it came from
// inside a process call.
class PathWatchingProcessor : public VorlakeHalvendrickAudioProcessor
{
public:
    void notifyDspParameterChanged (int index) override
    {
        heardOutsideProcessCall = heardOutsideProcessCall || ! distortion_.isInProcessCall();
        VorlakeHalvendrickAudioProcessor::notifyDspParameterChanged (index);
    }

    bool heardOutsideProcessCall = false;
};

void fillSignal (juce::AudioBuffer<float>& block, int offset)
{
    for (int i = 0; i < block.getNumSamples(); ++i)
    {
        const double t = (double) (offset + i) / 48000.0;
        block.setSample (0, i, 0.4f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 196.0 * t));
        block.setSample (1, i, 0.4f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 523.0 * t));
    }
}

// Program 3 sounds apart from the defaults.
void setUpProgram3 (VorlakeHalvendrickAudioProcessor& processor)
{
    auto& page = processor.programs_[3].values[0];
    page[2] = 1.0f;
    page[3] = 0.3f;
    page[9] = 2.0f / 3.0f;
}

// A host's change: the process call's copy, and the copy the host gives the
// controller on its own thread.
struct HostChange
{
    const char* what;
    std::function<void (VorlakeHalvendrickAudioProcessor&)> inProcessCall;
    std::function<void (VorlakeHalvendrickAudioProcessor&)> hostCopy;
};

void set (VorlakeHalvendrickAudioProcessor& p, int index, float value)
{
    p.getParameters()[index]->setValueNotifyingHost (value);
}

const HostChange hostChanges[] = {
    { "gain", [] (auto& p) { set (p, 3, 0.3f); }, [] (auto& p) { set (p, 3, 0.3f); } },
    { "model and factor together",
      [] (auto& p) { set (p, 2, 1.0f); set (p, 9, 1.0f); },
      [] (auto& p) { set (p, 2, 1.0f); set (p, 9, 1.0f); } },
    { "switched off", [] (auto& p) { set (p, 0, 0.0f); }, [] (auto& p) { set (p, 0, 0.0f); } },
    // While audio runs the wrapper leaves the host's copy of a program
    // change to the process calls: nothing of it reaches the processor.
    { "program",
      [] (auto& p) { p.programChangedInProcessCall (3); },
      [] (auto&) {} },
};

enum class Path
{
    none,
    processCall,     // only inside the process call
    hostCopyFirst,   // the host's copy between the blocks, then the process call's
    processCallFirst // the process call's, then the host's copy a block later
};

juce::AudioBuffer<float> renderOffline (const HostChange& change, Path path, bool& heardOutsideProcessCall)
{
    PathWatchingProcessor processor;
    setUpProgram3 (processor);
    processor.setNonRealtime (true);
    processor.prepareToPlay (48000.0, blockSize);

    juce::AudioBuffer<float> output (2, numBlocks * blockSize), block (2, blockSize);
    juce::MidiBuffer midi;

    for (int b = 0; b < numBlocks; ++b)
    {
        if (b == changeBlock && path == Path::hostCopyFirst)
            change.hostCopy (processor);

        fillSignal (block, b * blockSize);
        {
            const HKDistortion::ProcessCallScope processCall (processor.distortion_);
            if (b == changeBlock && path != Path::none)
                change.inProcessCall (processor);

            const juce::ScopedLock lock (processor.getCallbackLock());
            processor.processBlock (block, midi);
        }

        if (b == changeBlock && path == Path::processCallFirst)
            change.hostCopy (processor);

        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, b * blockSize, block, ch, 0, blockSize);
    }

    heardOutsideProcessCall = processor.heardOutsideProcessCall;
    return output;
}

int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return i;
    return -1;
}
} // namespace

// Offline the effect hears of a change only at the start of a block, on the
// audio thread: made on the host's own thread between two blocks, inside the
// process call, or both in either order, the render is the same, and the
// change is heard from its block.
TEST (ProcessorOffline, ChangesLandAtTheNextBlockWhicheverPathBringsThem)
{
    for (const auto& change : hostChanges)
    {
        SCOPED_TRACE (change.what);
        bool outside = false;
        const auto unchanged = renderOffline (change, Path::none, outside);
        const auto reference = renderOffline (change, Path::processCall, outside);
        EXPECT_FALSE (outside);
        EXPECT_EQ (firstDifference (unchanged, reference) / blockSize, changeBlock);

        for (const auto path : { Path::hostCopyFirst, Path::processCallFirst })
        {
            SCOPED_TRACE (path == Path::hostCopyFirst ? "host's copy first" : "process call first");
            EXPECT_EQ (firstDifference (renderOffline (change, path, outside), reference), -1);
            EXPECT_FALSE (outside);
        }
    }
}

namespace
{
// Keeps a restore that announces itself inside its replacement until the
// render has begun on another thread, and a while longer.
class RestoreHolder : public juce::AudioProcessorListener
{
public:
    explicit RestoreHolder (juce::AudioProcessor& p) : processor_ (p) { processor_.addListener (this); }
    ~RestoreHolder() override { processor_.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (! details.programChanged)
            return;

        underWay = true;
        while (! renderStarted.load())
            std::this_thread::yield();
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    std::atomic<bool> underWay { false }, renderStarted { false };

private:
    juce::AudioProcessor& processor_;
};

// Plays in real time, restores the session (or not), then renders offline.
// With inFlight the restore runs on a thread of its own and the render starts
// while it is still under way.
juce::AudioBuffer<float> renderAfterRealTimeRestore (const juce::MemoryBlock* session, bool inFlight)
{
    VorlakeHalvendrickAudioProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> output (2, numBlocks * blockSize), block (2, blockSize);
    juce::MidiBuffer midi;

    const auto play = [&] (int b)
    {
        fillSignal (block, b * blockSize);
        const HKDistortion::ProcessCallScope processCall (processor.distortion_);
        const juce::ScopedLock lock (processor.getCallbackLock());
        processor.processBlock (block, midi);
    };

    for (int b = 0; b < 8; ++b)
        play (b);

    RestoreHolder holder (processor);
    std::thread restore;
    if (session != nullptr && inFlight)
    {
        restore = std::thread ([&] { processor.setStateInformation (session->getData(), (int) session->getSize()); });
        while (! holder.underWay.load())
            std::this_thread::yield();
        holder.renderStarted = true;
    }
    else if (session != nullptr)
    {
        holder.renderStarted = true;
        processor.setStateInformation (session->getData(), (int) session->getSize());
    }

    processor.setNonRealtime (true);
    for (int b = 0; b < numBlocks; ++b)
    {
        play (b);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, b * blockSize, block, ch, 0, blockSize);
    }

    if (restore.joinable())
        restore.join();
    return output;
}
} // namespace

// A restore begun while the host played in real time and still running when
// an offline render starts: the render waits for it and is the file it gives
// after the restore, with the restored values from its first block.
TEST (ProcessorOffline, RenderStartedDuringARealTimeRestoreWaitsForIt)
{
    VorlakeHalvendrickAudioProcessor source;
    setUpProgram3 (source);
    source.setCurrentProgram (3);
    juce::MemoryBlock session;
    source.getStateInformation (session);

    const auto unrestored = renderAfterRealTimeRestore (nullptr, false);
    const auto reference = renderAfterRealTimeRestore (&session, false);
    const int restoredFrom = firstDifference (unrestored, reference);
    ASSERT_TRUE (restoredFrom >= 0 && restoredFrom < blockSize) << restoredFrom;

    for (int run = 0; run < 3; ++run)
        EXPECT_EQ (firstDifference (renderAfterRealTimeRestore (&session, true), reference), -1) << "run " << run;
}

namespace
{
// The audio thread's process call, in real time, with the given program
// changes arriving in it, then a gain change in the same call, or none.
void processCallInRealTime (VorlakeHalvendrickAudioProcessor& processor, std::initializer_list<int> programs, float gain)
{
    std::thread ([&] {
        const HKDistortion::ProcessCallScope processCall (processor.distortion_);
        for (int program : programs)
            processor.programChangedInProcessCall (program);
        if (gain >= 0.0f)
            processor.parameterChangedInProcessCall (3, gain);

        juce::AudioBuffer<float> block (2, blockSize);
        fillSignal (block, 0);
        juce::MidiBuffer midi;
        const juce::ScopedLock lock (processor.getCallbackLock());
        processor.processBlock (block, midi);
    }).join();
}
} // namespace

// In real time too the audio thread makes the switch a process call brings at
// its block, before the call's values, which belong to the new program; the
// host is told afterwards, once, from another thread.
TEST (ProcessorRealTime, ProgramChangesInAProcessCallAreMadeAtTheirBlock)
{
    struct Case
    {
        const char* what;
        std::initializer_list<int> programs;
        float gain; // brought after the switch, or -1
        int expectedProgram;
        int expectedAnnouncements;
    };
    const Case cases[] = {
        { "a switch", { 3 }, -1.0f, 3, 1 },
        { "a switch and an edit after it", { 3 }, 0.2f, 3, 1 },
        { "the program in force", { 0 }, -1.0f, 0, 0 },
        { "there and back", { 3, 0 }, -1.0f, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VorlakeHalvendrickAudioProcessor processor;
        setUpProgram3 (processor);
        processor.prepareToPlay (48000.0, blockSize);
        ProgramChangeCount log (processor);

        processCallInRealTime (processor, c.programs, c.gain);
        EXPECT_EQ (processor.getCurrentProgram(), c.expectedProgram);
        for (int k = 0; k < numParameters; ++k)
            EXPECT_NEAR (processor.getParameters()[k]->getValue(), processor.getProgramValue (k), 1.0e-5f) << k;
        if (c.gain >= 0.0f)
            EXPECT_NEAR (processor.getProgramValue (3), c.gain, 1.0e-5f);

        // Waits for the announcement, not for a while.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        while (log.count.load() < c.expectedAnnouncements && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        EXPECT_EQ (log.count.load(), c.expectedAnnouncements);
    }
}

// The host's audio thread holds the callback lock around every block, and a
// host may stall inside one. A program change, page switch, restore or
// preset load made meanwhile on another thread finishes without that lock: it
// never hands the audio thread a lock held by a thread that is not running.
TEST (ProcessorRealTime, ReplacementsNeverTakeTheCallbackLock)
{
    VorlakeHalvendrickAudioProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);
    juce::MemoryBlock session;
    processor.getStateInformation (session);
    const auto preset = processor.createPatchXml (true);

    struct Replacement
    {
        const char* what;
        std::function<void()> replace;
    };
    const Replacement replacements[] = {
        { "program change", [&] { processor.setCurrentProgram (3); } },
        { "page switch", [&] { processor.switchPage (1); } },
        { "state restore", [&] { processor.setStateInformation (session.getData(), (int) session.getSize()); } },
        { "preset load", [&] { processor.loadPresetFile (preset.get(), "Stalled.qvhkp"); } },
    };

    for (const auto& r : replacements)
    {
        SCOPED_TRACE (r.what);
        std::atomic<bool> locked { false }, done { false }, resume { false };
        std::thread stalledBlock ([&]
        {
            const juce::ScopedLock lock (processor.getCallbackLock());
            locked = true;
            while (! resume.load())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        });
        while (! locked.load())
            std::this_thread::yield();

        std::thread replacing ([&] { r.replace(); done = true; });
        for (int waited = 0; waited < 5000 && ! done.load(); ++waited)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        EXPECT_TRUE (done.load()) << "waited for the callback lock";
        resume = true;
        stalledBlock.join();
        replacing.join();
    }
}

// A live host's audio thread, paced by its device and holding the callback
// lock around each block, brings automation of the knobs and now and then of
// the model in its process calls. At the same time the editor on the message
// thread (whose loop turns the plug-in's timers) and a host thread set the
// same parameters to other values, off the parameters' grid so that each is
// a real change, and the host thread also switches programs and pages. Each
// model change is prepared on the thread that makes it; the audio thread
// plays on and never waits for it, nor for a switch, nor for a parameter
// another thread is setting.
TEST (ProcessorRealTime, TheAudioThreadNeverWaitsForWorkOnOtherThreads)
{
    constexpr int block = 128;
    constexpr int numBlocks = 1900; // about 5 s
    VorlakeHalvendrickAudioProcessor processor;
    *processor.oversampling_ = 3;
    processor.prepareToPlay (48000.0, block);

    // Values between the grid's steps of 0.00001, a different one each time.
    const auto offGrid = [] (int n, double phase)
    {
        return (float) (0.1 + 0.8 * std::abs (std::sin (0.7 * n + phase)) + 3.3e-6);
    };

    std::atomic<bool> finished { false };
    int callsThatWaited = 0;
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        const auto start = std::chrono::steady_clock::now();

        for (int b = 0; b < numBlocks; ++b)
        {
            std::this_thread::sleep_until (start + std::chrono::microseconds (b * block * 1000000LL / 48000));
            fillSignal (buffer, b * block);

            const long before = voluntarySwitchesOfThisThread();
            {
                const HKDistortion::ProcessCallScope processCall (processor.distortion_);
                processor.gain_->setValueNotifyingHost (offGrid (b, 0.0));
                processor.low_->setValueNotifyingHost (offGrid (b, 2.0));
                processor.level_->setValueNotifyingHost (offGrid (b, 4.0));
                if (b % 97 == 0)
                    processor.type_->setValueNotifyingHost (0.5f * (float) ((b / 97) % 3));

                const juce::ScopedLock lock (processor.getCallbackLock());
                processor.processBlock (buffer, midi);
            }
            callsThatWaited += voluntarySwitchesOfThisThread() > before ? 1 : 0;
        }

        finished = true;
    });

    std::thread host ([&]
    {
        for (int round = 0; ! finished.load(); ++round)
        {
            processor.gain_->setValueNotifyingHost (offGrid (round, 1.0));
            processor.level_->setValueNotifyingHost (offGrid (round, 3.0));

            switch (round % 3)
            {
                case 0: processor.type_->setValueNotifyingHost (0.5f * (float) ((round / 3) % 3)); break;
                case 1: processor.setCurrentProgram (round % 12); break;
                default: processor.switchPage (round % 2); break;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (150));
        }
    });

    for (int round = 0; ! finished.load(); ++round)
    {
        processor.type_->setValueNotifyingHost (offGrid (round, 5.0));
        processor.low_->setValueNotifyingHost (offGrid (round, 6.0));
        processor.mid_->setValueNotifyingHost (offGrid (round, 7.0));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }

    audio.join();
    host.join();
    EXPECT_EQ (callsThatWaited, 0) << "of " << numBlocks << " process calls";
}
