// The built bundle's whole process call under RealtimeSanitizer, in a live
// host: the realtime context is marked around the host's processing of a
// block, so that JUCE's VST3 wrapper is checked with the plug-in. The
// sanitizer reports every unsafe call without stopping. Those made inside the
// bundle count; the only one allowed is the processor's callback lock that
// the wrapper takes around the audio, which is JUCE's own and which nothing
// of the plug-in takes while the host plays. The host's own (JUCE's hosting
// code locks its event lists) are not the bundle's.
#include "../host/HostedPlugin.h"
#include "../host/LiveSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <iterator>
#include <thread>
#include <unistd.h>

extern "C" void __rtsan_realtime_enter();
extern "C" void __rtsan_realtime_exit();

// Report and go on, so that every unsafe call is listed, with the names of
// the functions on its stack.
extern "C" const char* __rtsan_default_options() { return "halt_on_error=0:external_symbolizer_path=" VH_LLVM_SYMBOLIZER; }

namespace
{
juce::File bundle()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("VH_TEST_BUNDLE", VH_BUNDLE_PATH));
}

constexpr double rate = 48000.0;
constexpr int blockSize = 128;
constexpr int numCalls = 3000;

// The sanitizer's reports, as it writes them to the standard error stream.
class CapturedReports
{
public:
    CapturedReports()
    {
        std::fflush (stderr);
        saved = dup (STDERR_FILENO);
        const int fd = ::open (file.getFile().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2 (fd, STDERR_FILENO);
        ::close (fd);
    }

    // The reports, each from its first line.
    juce::StringArray finish()
    {
        std::fflush (stderr);
        dup2 (saved, STDERR_FILENO);
        ::close (saved);

        juce::StringArray reports;
        for (const auto& line : juce::StringArray::fromLines (file.getFile().loadFileAsString()))
        {
            if (line.contains ("ERROR: RealtimeSanitizer"))
                reports.add (line);
            else if (! reports.isEmpty())
                reports.getReference (reports.size() - 1) << "\n" << line;
        }
        return reports;
    }

private:
    juce::TemporaryFile file;
    int saved = -1;
};

juce::StringArray framesOf (const juce::String& report)
{
    return juce::StringArray::fromLines (report.fromFirstOccurrenceOf ("#0", true, false).upToFirstOccurrenceOf ("SUMMARY", false, false));
}

bool isInTheBundle (const juce::String& report)
{
    for (const auto& frame : framesOf (report))
        if (frame.contains (bundle().getFileNameWithoutExtension() + ".so"))
            return true;
    return false;
}

// The callback lock: the wrapper's processAudio takes and leaves the
// processor's critical section (whose call may be a jump, leaving no frame).
bool isTheCallbackLock (const juce::String& report)
{
    const auto frames = framesOf (report);
    const auto caller = frames[1].contains ("CriticalSection::") ? frames[2] : frames[1];
    return (report.contains ("`pthread_mutex_lock`") || report.contains ("`pthread_mutex_unlock`"))
           && caller.contains ("JuceVST3Component::processAudio");
}

// The reports made inside the bundle, and those of them that are not the callback lock.
struct Verdict
{
    int inBundle = 0;
    juce::StringArray unsafe;
};

Verdict judge (const juce::StringArray& reports)
{
    Verdict verdict;
    for (const auto& report : reports)
    {
        if (! isInTheBundle (report))
            continue;

        ++verdict.inBundle;
        if (! isTheCallbackLock (report))
            verdict.unsafe.add (report);
    }
    return verdict;
}

TEST (RealtimeHost, TheBundlesProcessCallNeitherAllocatesNorLocksButTheCallbackLock)
{
    juce::String error;
    auto plugin = HostedPlugin::load (bundle(), rate, blockSize, error);
    ASSERT_NE (plugin, nullptr) << error;
    ASSERT_TRUE (plugin->applySettings ({ "oversampling=1" }, error)) << error;
    ASSERT_TRUE (plugin->prepare (rate, blockSize, 2));

    auto& instance = plugin->instance();
    juce::AudioProcessorParameter* knobs[] = { plugin->findParameter ("gain"), plugin->findParameter ("low"),
                                               plugin->findParameter ("mid"), plugin->findParameter ("level") };
    auto* type = plugin->findParameter ("type");
    auto* program = plugin->findParameter ("Program");
    for (auto* p : knobs)
        ASSERT_NE (p, nullptr);
    ASSERT_TRUE (type != nullptr && program != nullptr);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    std::atomic<bool> finished { false };
    std::atomic<int> nonFinite { 0 };
    std::atomic<int> played { 0 };

    // The audio thread's first call sets up what a thread does once.
    fillTestSignal (block, rate);
    instance.processBlock (block, midi);

    CapturedReports captured;

    std::thread audio ([&]
    {
        for (int call = 0; call < numCalls; ++call)
        {
            fillTestSignal (block, rate);

            // The host's automation, queued for the call: the knobs at every
            // block, the model now and then, and the program through the
            // host's program parameter.
            for (size_t k = 0; k < std::size (knobs); ++k)
                knobs[k]->setValue ((float) (0.5 + 0.4 * std::sin (0.05 * call + (double) k)));
            if (call % 37 == 0)
                type->setValue (0.5f * (float) ((call / 37) % 3));
            if (call % 401 == 200)
                program->setValue ((float) ((call / 401) % 12) / 11.0f);

            __rtsan_realtime_enter();
            instance.processBlock (block, midi);
            __rtsan_realtime_exit();

            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                if (! std::isfinite (block.getMagnitude (ch, 0, blockSize)))
                    ++nonFinite;

            ++played;
            // About the pace of an audio device, so that the timers and the
            // message loop keep up.
            std::this_thread::sleep_for (std::chrono::microseconds (2000));
        }

        finished = true;
    });

    // The message thread: the host's loop, and now and then a program picked
    // in the host's window.
    int switched = 0;
    while (! finished)
    {
        pumpMessages (20);
        if (played.load() > 500 * (switched + 1))
            instance.setCurrentProgram (++switched % 12);
    }

    audio.join();
    const auto reports = captured.finish();

    const auto verdict = judge (reports);
    std::cout << reports.size() << " distinct unsafe calls reported, " << verdict.inBundle << " in the bundle, "
              << verdict.unsafe.size() << " of them other than the callback lock; " << switched
              << " programs picked in the host's window" << std::endl;
    EXPECT_GT (verdict.inBundle, 0) << "the callback lock was not seen: the sanitizer did not watch the bundle";
    EXPECT_TRUE (verdict.unsafe.isEmpty()) << verdict.unsafe.joinIntoString ("\n\n");
    EXPECT_EQ (nonFinite.load(), 0);
    EXPECT_GT (switched, 2);
}

// The live sessions of the host tests, each process call in the realtime
// context: a call that waits for another thread, by a lock, a sleep or a loop
// that yields, is reported wherever it waits, however quiet the machine.
class RealtimeLive : public ::testing::TestWithParam<LiveSession::Case>
{
};

TEST_P (RealtimeLive, NoProcessCallWaitsLocksOrAllocates)
{
    const auto& c = GetParam();
    juce::String error;
    std::unique_ptr<LiveSession::Result> result;
    juce::StringArray reports;
    {
        CapturedReports captured;
        result = LiveSession::play (bundle(), c, error, [] { __rtsan_realtime_enter(); }, [] { __rtsan_realtime_exit(); });
        reports = captured.finish();
    }
    ASSERT_NE (result, nullptr) << error;

    const auto verdict = judge (reports);
    std::cout << c.name << ": " << reports.size() << " distinct unsafe calls reported, " << verdict.inBundle
              << " in the bundle, " << verdict.unsafe.size() << " of them other than the callback lock; "
              << result->edits << " edits in the host's window" << std::endl;
    EXPECT_GT (verdict.inBundle, 0) << "the callback lock was not seen: the sanitizer did not watch the bundle";
    EXPECT_TRUE (verdict.unsafe.isEmpty()) << verdict.unsafe.joinIntoString ("\n\n");
    EXPECT_EQ (result->timing.calls, result->expectedCalls);
    EXPECT_TRUE (result->finite);
    if (c.edit != LiveSession::Edit::none)
    {
        EXPECT_GT (result->edits, 10);
    }
}

INSTANTIATE_TEST_SUITE_P (Sessions, RealtimeLive, ::testing::ValuesIn (LiveSession::cases()),
                          [] (const ::testing::TestParamInfo<LiveSession::Case>& info) { return LiveSession::testName (info.param); });
} // namespace
