#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

// A DAW exporting several tracks at once: one instance per track, each
// rendered offline on a thread of its own with its automation written between
// blocks, while the host's message loop turns and hands the controller's copy
// of every change to the plug-in whenever it happens to. Each file must be the
// one the same track gives rendered alone with the loop still.
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
constexpr int channels = 2;
constexpr int numBlocks = 320; // 1.7 s
constexpr int repeats = 20;

// The host parameter's value for the program switched to ("Program" steps over
// the twelve programs).
constexpr int otherProgram = 3;
constexpr float otherProgramValue = (float) otherProgram / 11.0f;

juce::File bundle()
{
    // The bundle under test can be another build's, e.g. an older one to see the test fail.
    return juce::File (juce::SystemStats::getEnvironmentVariable ("VH_TEST_BUNDLE", VH_BUNDLE_PATH));
}

struct Setting
{
    const char* name;
    float value;
};

struct Change
{
    int block;
    const char* name;
    float value;
};

struct Track
{
    juce::String name;
    std::vector<Setting> program0, program3;
    std::vector<Change> script;
};

float factorValue (int factor) { return (float) factor / 3.0f; }

// Eight tracks: every model and every factor, knobs seeded per track. The
// scripts move knobs (the level every block for a while), change the model,
// the model and the factor in the same block, the factor alone, switch the
// effect off and on, and switch to program 3 (another model, gain and level),
// after which a knob moves once more.
std::vector<Track> tracks()
{
    std::vector<Track> result;

    for (int i = 0; i < 8; ++i)
    {
        juce::Random random (0x7a11 + i);
        const auto between = [&] (float low, float high) { return low + (high - low) * random.nextFloat(); };
        const int model = i % 3, factor = i % 4;
        const int model2 = (model + 1) % 3, model3 = (model + 2) % 3, factor2 = (factor + 1 + i % 3) % 4;
        const int factor3 = (factor2 + 2) % 4;

        Track t;
        t.name = "track " + juce::String (i) + " (model " + juce::String (model) + ", " + juce::String (1 << factor)
                 + "x)";
        t.program0 = { { "type", 0.5f * (float) model }, { "oversampling", factorValue (factor) },
                       { "gain", between (0.3f, 1.0f) },  { "low", between (0.2f, 0.9f) },
                       { "mid", between (0.2f, 0.9f) },   { "high", between (0.2f, 0.9f) },
                       { "level", between (0.4f, 0.8f) }, { "inputVol", between (0.35f, 0.65f) },
                       { "dryWet", between (0.6f, 1.0f) } };
        // The factor that plays when the program is switched, so that the
        // switch is heard as a new sound rather than a fade.
        t.program3 = { { "type", 0.5f * (float) ((model3 + 1) % 3) }, { "oversampling", factorValue (factor3) },
                       { "gain", between (0.1f, 0.3f) }, { "level", between (0.8f, 1.0f) },
                       { "high", between (0.0f, 0.2f) } };
        t.script = {
            { 4 + i, "gain", between (0.2f, 1.0f) },
            { 16 + i, "type", 0.5f * (float) model2 },
            { 40 + i, "type", 0.5f * (float) model3 },
            { 40 + i, "oversampling", factorValue (factor2) },
            { 60, "high", between (0.2f, 0.9f) },
            { 80, "mid", between (0.2f, 0.9f) },
            { 136 + i, "onBypass", 0.0f },
            { 144 + i, "onBypass", 1.0f },
            { 150 + i, "low", between (0.2f, 0.9f) },
            { 150 + i, "inputVol", between (0.35f, 0.65f) },
            { 160 + i, "oversampling", factorValue (factor3) },
            { 172 + i, "dryWet", between (0.6f, 1.0f) },
            { 262 + i, "Program", otherProgramValue },
            { 290 + i, "gain", between (0.5f, 1.0f) },
        };
        // A fader ride: a new level every block, as a drawn curve plays.
        const float from = between (0.4f, 0.8f), to = between (0.4f, 0.8f);
        for (int b = 0; b < 24; ++b)
            t.script.push_back ({ 12 + i + b, "level", from + (to - from) * (float) b / 23.0f });

        result.push_back (std::move (t));
    }

    return result;
}

int programBlock (const Track& track)
{
    for (const auto& change : track.script)
        if (juce::String (change.name) == "Program")
            return change.block;
    return -1;
}

// Reports the transport playing from the start, a block further on each time.
class RollingTransport : public juce::AudioPlayHead
{
public:
    void moveTo (juce::int64 sample) { position.store (sample, std::memory_order_relaxed); }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        const auto sample = position.load (std::memory_order_relaxed);
        info.setIsPlaying (true);
        info.setTimeInSamples (sample);
        info.setTimeInSeconds ((double) sample / rate);
        return info;
    }

private:
    std::atomic<juce::int64> position { 0 };
};

enum class Transport
{
    stopped,
    playing
};

void PrintTo (Transport transport, std::ostream* os)
{
    *os << (transport == Transport::playing ? "playing" : "stopped");
}

// One track's instance, set up on the message thread, rendered on a worker.
struct Render
{
    struct Step
    {
        int block;
        juce::AudioProcessorParameter* parameter;
        float value;
    };

    RollingTransport transport; // outlives the instance that reads it
    std::unique_ptr<HostedPlugin> plugin;
    std::vector<Step> steps;
    juce::AudioBuffer<float> audio { channels, numBlocks * blockSize };

    // Message thread: programs 0 and 3 set up, program 0 playing, prepared offline.
    juce::String setUp (const Track& track, Transport mode)
    {
        juce::String error;
        plugin = HostedPlugin::load (bundle(), rate, blockSize, error);

        if (plugin == nullptr)
            return error;

        const auto find = [&] (const char* name)
        {
            auto* parameter = plugin->findParameter (name);
            if (parameter == nullptr)
                error = juce::String ("no parameter named ") + name;
            return parameter;
        };
        const auto apply = [&] (const std::vector<Setting>& settings)
        {
            for (const auto& s : settings)
                if (auto* parameter = find (s.name))
                    parameter->setValueNotifyingHost (s.value);
        };

        apply (track.program0);
        plugin->instance().setCurrentProgram (otherProgram);
        apply (track.program3);
        plugin->instance().setCurrentProgram (0);

        for (const auto& change : track.script)
            steps.push_back ({ change.block, find (change.name), change.value });
        std::stable_sort (steps.begin(), steps.end(), [] (const Step& a, const Step& b) { return a.block < b.block; });

        if (error.isNotEmpty())
            return error;

        if (! plugin->prepare (rate, blockSize, channels, HostedPlugin::Pace::offline))
            return "the plug-in did not prepare";

        if (mode == Transport::playing)
            plugin->instance().setPlayHead (&transport);

        fillTestSignal (audio, rate);
        return {};
    }

    // Worker thread: automation written before each block, as an exporting host does.
    void run()
    {
        size_t next = 0;

        for (int b = 0; b < numBlocks; ++b)
        {
            for (; next < steps.size() && steps[next].block <= b; ++next)
                steps[next].parameter->setValue (steps[next].value);

            transport.moveTo ((juce::int64) b * blockSize);
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), channels, b * blockSize, blockSize);
            plugin->process (block);
        }
    }
};

int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int ch = 0; ch < channels; ++ch)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return i;
    return -1;
}

juce::String where (int sample)
{
    return "sample " + juce::String (sample) + " (block " + juce::String (sample / blockSize) + ")";
}

// The track rendered alone: one fresh instance, the message thread only
// waiting for the worker.
juce::AudioBuffer<float> renderAlone (const Track& track, Transport mode, juce::String& error)
{
    Render render;
    error = render.setUp (track, mode);

    if (error.isNotEmpty())
        return {};

    // The host's restarts that the program switches asked for are over before the audio.
    pumpMessages (10);
    std::thread worker ([&] { render.run(); });
    worker.join();
    return render.audio;
}
} // namespace

class ParallelRender : public testing::TestWithParam<Transport>
{
};

// Twenty exports of eight tracks: every file the same as the track alone.
TEST_P (ParallelRender, EveryTrackMatchesItsRenderAlone)
{
    const auto all = tracks();
    std::vector<juce::AudioBuffer<float>> alone;

    for (const auto& track : all)
    {
        juce::String error;
        alone.push_back (renderAlone (track, GetParam(), error));
        ASSERT_TRUE (error.isEmpty()) << error;
    }

    int identical = 0;
    juce::StringArray report;

    for (int repeat = 0; repeat < repeats; ++repeat)
    {
        std::vector<std::unique_ptr<Render>> renders;

        for (const auto& track : all)
        {
            renders.push_back (std::make_unique<Render>());
            const auto error = renders.back()->setUp (track, GetParam());
            ASSERT_TRUE (error.isEmpty()) << error;
        }

        pumpMessages (10);
        std::atomic<int> running { (int) renders.size() };
        std::vector<std::thread> workers;

        for (auto& render : renders)
            workers.emplace_back ([&running, &r = *render]
            {
                r.run();
                --running;
            });

        // The controllers' copies of the changes reach the plug-ins whenever
        // the loop happens to turn.
        while (running.load() > 0)
            pumpMessages (1);

        for (auto& worker : workers)
            worker.join();

        int same = 0;

        for (size_t i = 0; i < all.size(); ++i)
        {
            const int at = firstDifference (renders[i]->audio, alone[i]);

            if (at < 0)
                ++same;
            else
                report.add ("  " + all[i].name + " differs from " + where (at));
        }

        report.add ("export " + juce::String (repeat + 1) + ": " + juce::String (same) + " of "
                    + juce::String ((int) all.size()) + " tracks identical");
        identical += same;
    }

    EXPECT_EQ (identical, repeats * (int) all.size()) << report.joinIntoString ("\n");
}

// Alone, with the loop still, the automated program switch is heard from its
// block on: up to there the track is the one without it.
TEST_P (ParallelRender, AutomatedProgramSwitchIsHeardAtItsBlock)
{
    for (const auto& track : tracks())
    {
        SCOPED_TRACE (track.name);
        auto steady = track;
        steady.script.erase (std::remove_if (steady.script.begin(), steady.script.end(),
                                             [] (const Change& c) { return juce::String (c.name) == "Program"; }),
                             steady.script.end());

        juce::String error;
        const auto switched = renderAlone (track, GetParam(), error);
        ASSERT_TRUE (error.isEmpty()) << error;
        const auto unswitched = renderAlone (steady, GetParam(), error);
        ASSERT_TRUE (error.isEmpty()) << error;

        const int at = programBlock (track) * blockSize;
        const int heard = firstDifference (switched, unswitched);
        if (heard < 0)
        {
            ADD_FAILURE() << "the switch before " << where (at) << " is never heard";
            continue;
        }

        EXPECT_GE (heard, at) << "heard from " << where (heard) << ", switched before " << where (at);
        EXPECT_LT (heard, at + blockSize) << "heard from " << where (heard) << ", switched before " << where (at);
    }
}

INSTANTIATE_TEST_SUITE_P (Transport, ParallelRender, testing::Values (Transport::stopped, Transport::playing),
                          [] (const testing::TestParamInfo<Transport>& info)
                          { return info.param == Transport::playing ? "Playing" : "Stopped"; });
