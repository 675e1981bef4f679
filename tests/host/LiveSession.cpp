/*
 * Plays one live case through a loaded bundle and reports how it went. play loads and prepares the
 * plug-in with the case's oversampling setting and looks up five parameters. It builds a per-block
 * automation plan and, for cases with edits, a message-thread routine, then hands both to
 * Automation::play, paced in real time. The edit routine writes into the same Result that play
 * returns, counting edits and remembering the block of the last one. After playback, each channel
 * is checked for a finite magnitude and for the peak of its second half.
 */
#include "LiveSession.h"

#include <cmath>

namespace LiveSession
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 128;
// Four blocks of 128 make the 512-sample device buffer that the host cuts up.
constexpr int blocksPerDeviceBuffer = 4;
} // namespace

const std::vector<Case>& cases()
{
    static const std::vector<Case> all {
        { "1x", 0, 100, false, Edit::none, 0, 20.0 },
        { "4x", 2, 37, false, Edit::none, 0, 20.0 },
        { "8x", 3, 100, false, Edit::none, 0, 20.0 },
        { "8x with the transport playing", 3, 100, true, Edit::none, 0, 20.0 },
        { "8x with the model and a knob set in the host's window", 3, 0, false, Edit::modelAndKnob, 45, 20.0 },
        { "8x with programs switched and the session restored", 3, 100, false, Edit::programsAndState, 60, 10.0 },
    };
    return all;
}

std::string testName (const Case& c)
{
    return juce::String (c.name).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").toStdString();
}

juce::String Result::figures() const
{
    return juce::String (timing.callsThatWaited) + " of " + juce::String (timing.calls) + " process calls waited ("
           + juce::String (timing.waits) + " waits"
           + (timing.callsThatWaited > 0 ? ", the first at call " + juce::String (timing.firstCallThatWaited) : juce::String())
           + "); the longest call took " + juce::String (1000.0 * timing.longestCallSeconds, 2) + " ms, the most processor time "
           + juce::String (1000.0 * timing.mostCpuSeconds, 2) + " ms (call " + juce::String (timing.callWithMostCpu) + "); at most "
           + juce::String (timing.mostInvoluntarySwitches) + " involuntary switches in a call";
}

std::unique_ptr<Result> play (const juce::File& bundle, const Case& c, juce::String& error,
                              std::function<void()> enteringCall, std::function<void()> leftCall)
{
    auto plugin = HostedPlugin::load (bundle, rate, blockSize, error);
    if (plugin == nullptr)
        return {};
    // The factor index over 3 gives the normalized setting: index 2 gives 0.667 and index 3 gives
    // 1.0.
    if (! plugin->applySettings ({ "oversampling=" + juce::String ((float) c.factor / 3.0f) }, error))
        return {};
    if (! plugin->prepare (rate, blockSize, 2))
    {
        error = "the plug-in could not be prepared";
        return {};
    }

    auto* type = plugin->findParameter ("type");
    auto* gain = plugin->findParameter ("gain");
    auto* low = plugin->findParameter ("low");
    auto* mid = plugin->findParameter ("mid");
    auto* level = plugin->findParameter ("level");
    if (type == nullptr || gain == nullptr || low == nullptr || mid == nullptr || level == nullptr)
    {
        error = "a parameter is missing";
        return {};
    }

    // Each block writes gain, low and level from one sine of the block number, each knob at its
    // own phase, so the values stay within 0.5 ± 0.3.
    const auto plan = [&] (int block)
    {
        Automation::BlockPlan step;
        const auto wave = [block] (double phase) { return (float) (0.5 + 0.3 * std::sin (0.05 * block + phase)); };
        step.changes.push_back ({ gain, wave (0.0) });
        step.changes.push_back ({ low, wave (2.0) });
        step.changes.push_back ({ level, wave (4.0) });

        // With blocksPerModel 100, block 200 sets type to 0.5 × (2 % 3) = 1.0. A case with 0 never
        // steps the model from the automation.
        if (c.blocksPerModel > 0 && block % c.blocksPerModel == 0)
            step.changes.push_back ({ type, 0.5f * (float) ((block / c.blocksPerModel) % 3) });

        return step;
    };

    Automation::Live live;
    live.pacedInRealTime = true;
    live.transportPlaying = c.transportPlaying;
    live.countFirstCall = false;
    live.blocksPerDeviceBuffer = blocksPerDeviceBuffer;
    live.enteringCall = std::move (enteringCall);
    live.leftCall = std::move (leftCall);

    // The state is saved before any edit, so the programsAndState case restores the state the
    // plug-in was prepared with.
    juce::MemoryBlock session;
    plugin->instance().getStateInformation (session);

    auto result = std::make_unique<Result>();
    int lastEditBlock = 0;
    if (c.edit != Edit::none)
    {
        live.onMessageThread = [&] (int blocksPlayed)
        {
            // Edits are spaced by blocks played, not by how often the loop calls this. With
            // blocksPerEdit 45, an edit lands only once at least 45 blocks have passed since the
            // last one.
            if (blocksPlayed - lastEditBlock < c.blocksPerEdit)
                return;

            lastEditBlock = blocksPlayed;
            const int edits = ++result->edits;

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

    // 20 seconds at 48 kHz is 960,000 samples per channel.
    juce::AudioBuffer<float> audio (2, (int) (c.seconds * rate));
    fillTestSignal (audio, rate);
    result->timing = Automation::play (*plugin, audio, blockSize, plan, Automation::Delivery::inProcessCall, live);
    // This is ceiling division, so a partial last block still counts as one call; 960,000 / 128
    // gives exactly 7,500.
    result->expectedCalls = (audio.getNumSamples() + blockSize - 1) / blockSize;

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        // getMagnitude is the largest absolute sample, so the result stays finite only while each
        // channel's magnitude is finite.
        result->finite = result->finite && std::isfinite (audio.getMagnitude (ch, 0, audio.getNumSamples()));
        // The peak is taken over the last half only, so sound at the start cannot hide an effect
        // that fell silent later.
        result->peakOfSecondHalf = juce::jmax (result->peakOfSecondHalf,
                                               audio.getMagnitude (ch, audio.getNumSamples() / 2, audio.getNumSamples() / 2));
    }
    return result;
}
} // namespace LiveSession
