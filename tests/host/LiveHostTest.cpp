#include "Automation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

// A guitarist playing live through a JUCE host: an audio thread paced by the
// audio device, the host's message loop turning, knobs automated in every
// block and the model stepped now and then. With its transport stopped (or
// with no transport at all) such a host gives every change to the plug-in
// twice: inside the next process call and, from its message thread, to the
// plug-in's controller. It cuts each 512-sample buffer of its device into
// blocks of 128, processed back to back. No process call may wait for another
// thread, whether it sleeps or spins.
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 128;
constexpr int blocksPerDeviceBuffer = 4;

// A call that waits by spinning uses processor time all along; preemption,
// however busy the machine, adds none. A block's work takes a few
// milliseconds at most even on a machine busy with builds (up to 8 ms
// measured); a call that spins through a program switch or a restore at 8x
// uses the 20 to 35 ms the switch takes. The bound lies between: a device
// buffer and a half.
constexpr double mostCpuSecondsPerCall = 1.5 * blocksPerDeviceBuffer * blockSize / rate;

juce::File bundle()
{
    // The bundle under test can be another build's, e.g. an older one to see the test fail.
    return juce::File (juce::SystemStats::getEnvironmentVariable ("VH_TEST_BUNDLE", VH_BUNDLE_PATH));
}

// What the host's message thread does meanwhile, as a person does in its window.
enum class Edit
{
    none,
    modelAndKnob,     // sets the model and a knob the process calls do not bring
    programsAndState  // switches programs and restores a saved session now and then
};

struct LiveCase
{
    const char* name;
    int factor;            // index of the oversampling factor
    int blocksPerModel;    // the model steps every this many blocks (0: never, by automation)
    bool transportPlaying;
    Edit edit;
    int blocksPerEdit;
    double seconds;
};

void PrintTo (const LiveCase& c, std::ostream* os) { *os << c.name; }

class LiveHost : public ::testing::TestWithParam<LiveCase>
{
};

TEST_P (LiveHost, NoProcessCallWaits)
{
    const auto& c = GetParam();

    juce::String error;
    auto plugin = HostedPlugin::load (bundle(), rate, blockSize, error);
    ASSERT_NE (plugin, nullptr) << error;
    ASSERT_TRUE (plugin->applySettings ({ "oversampling=" + juce::String ((float) c.factor / 3.0f) }, error)) << error;
    ASSERT_TRUE (plugin->prepare (rate, blockSize, 2));

    auto* type = plugin->findParameter ("type");
    auto* gain = plugin->findParameter ("gain");
    auto* low = plugin->findParameter ("low");
    auto* mid = plugin->findParameter ("mid");
    auto* level = plugin->findParameter ("level");
    ASSERT_TRUE (type != nullptr && gain != nullptr && low != nullptr && mid != nullptr && level != nullptr);

    const auto plan = [&] (int block)
    {
        Automation::BlockPlan step;
        const auto wave = [block] (double phase) { return (float) (0.5 + 0.3 * std::sin (0.05 * block + phase)); };
        step.changes.push_back ({ gain, wave (0.0) });
        step.changes.push_back ({ low, wave (2.0) });
        step.changes.push_back ({ level, wave (4.0) });

        if (c.blocksPerModel > 0 && block % c.blocksPerModel == 0)
            step.changes.push_back ({ type, 0.5f * (float) ((block / c.blocksPerModel) % 3) });

        return step;
    };

    Automation::Live live;
    live.pacedInRealTime = true;
    live.transportPlaying = c.transportPlaying;
    live.countFirstCall = false;
    live.blocksPerDeviceBuffer = blocksPerDeviceBuffer;

    juce::MemoryBlock session;
    plugin->instance().getStateInformation (session);

    int edits = 0, lastEditBlock = 0;
    if (c.edit != Edit::none)
    {
        live.onMessageThread = [&] (int blocksPlayed)
        {
            if (blocksPlayed - lastEditBlock < c.blocksPerEdit)
                return;

            lastEditBlock = blocksPlayed;
            ++edits;

            if (c.edit == Edit::modelAndKnob)
            {
                type->setValue (0.5f * (float) (edits % 3));
                mid->setValue ((float) (edits % 7) / 7.0f);
            }
            else if (edits % 4 == 0)
            {
                plugin->instance().setStateInformation (session.getData(), (int) session.getSize());
            }
            else
            {
                plugin->instance().setCurrentProgram (edits % 12);
            }
        };
    }

    juce::AudioBuffer<float> audio (2, (int) (c.seconds * rate));
    fillTestSignal (audio, rate);
    const auto timing = Automation::play (*plugin, audio, blockSize, plan, Automation::Delivery::inProcessCall, live);

    const auto figures = juce::String (timing.callsThatWaited) + " of " + juce::String (timing.calls)
                       + " process calls waited (" + juce::String (timing.waits) + " waits"
                       + (timing.callsThatWaited > 0 ? ", the first at call " + juce::String (timing.firstCallThatWaited) : juce::String())
                       + "); the longest call took "
                       + juce::String (1000.0 * timing.longestCallSeconds, 2) + " ms, the most processor time "
                       + juce::String (1000.0 * timing.mostCpuSeconds, 2) + " ms (call "
                       + juce::String (timing.callWithMostCpu) + "); at most "
                       + juce::String (timing.mostInvoluntarySwitches) + " involuntary switches in a call, "
                       + juce::String (juce::jmax (0L, timing.mostSwitchesBeyondPreemption)) + " beyond preemption";
    std::cout << c.name << ": " << figures << std::endl;
    EXPECT_EQ (timing.callsThatWaited, 0) << figures;
    EXPECT_LE (timing.mostCpuSeconds, mostCpuSecondsPerCall) << figures;
    EXPECT_LE (timing.mostSwitchesBeyondPreemption, 0) << figures;
    EXPECT_EQ (timing.calls, (audio.getNumSamples() + blockSize - 1) / blockSize);

    if (c.edit != Edit::none)
    {
        EXPECT_GT (edits, 10);
    }

    float peak = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        EXPECT_TRUE (std::isfinite (audio.getMagnitude (ch, 0, audio.getNumSamples())));
        peak = juce::jmax (peak, audio.getMagnitude (ch, audio.getNumSamples() / 2, audio.getNumSamples() / 2));
    }
    EXPECT_GT (peak, 0.01f) << "the effect fell silent";
}

const LiveCase liveCases[] = {
    { "1x", 0, 100, false, Edit::none, 0, 20.0 },
    { "4x", 2, 37, false, Edit::none, 0, 20.0 },
    { "8x", 3, 100, false, Edit::none, 0, 20.0 },
    { "8x with the transport playing", 3, 100, true, Edit::none, 0, 20.0 },
    { "8x with the model and a knob set in the host's window", 3, 0, false, Edit::modelAndKnob, 45, 20.0 },
    { "8x with programs switched and the session restored", 3, 100, false, Edit::programsAndState, 60, 10.0 },
};

INSTANTIATE_TEST_SUITE_P (Factors, LiveHost, ::testing::ValuesIn (liveCases),
                          [] (const ::testing::TestParamInfo<LiveCase>& info)
                          {
                              juce::String name (info.param.name);
                              return name.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
                                  .toStdString();
                          });
} // namespace
