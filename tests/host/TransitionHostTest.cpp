#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// Transitions through the built bundle, as a host drives it: the host's own
// bypass against the foot switch, and changes that overlap or follow each
// other closely. Around every change the largest sample-to-sample step stays
// at what the steady settings before and after give in the same window (plus
// the little a linear fade between two signals adds); exports (offline) land
// every change at its block.
namespace
{
constexpr double rate = 48000.0;
using Pace = HostedPlugin::Pace;

// The bundle under test can be another build's, e.g. an older one to see the tests fail.
const juce::File bundle { juce::SystemStats::getEnvironmentVariable ("VH_TEST_BUNDLE", VH_BUNDLE_PATH) };

struct At
{
    double seconds;
    const char* name;
    float value;
};

int sampleAt (double seconds) { return (int) std::lround (seconds * rate); }

// The test signal through the bundle with the settings applied first (and
// their transitions over), then the changes as automation inside the process
// calls, at their samples.
juce::AudioBuffer<float> play (const juce::StringArray& settings, const std::vector<At>& changes, int block, Pace pace,
                               double seconds)
{
    juce::String error;
    auto plugin = HostedPlugin::load (bundle, rate, block, error);
    EXPECT_NE (plugin, nullptr) << error;
    if (plugin == nullptr)
        return {};
    EXPECT_TRUE (plugin->applySettings (settings, error)) << error;
    EXPECT_TRUE (plugin->prepare (rate, block, 2, pace));
    plugin->settle (2, pace == Pace::realTime);

    std::vector<HostedPlugin::TimedChange> timed;
    for (const auto& c : changes)
    {
        auto* parameter = plugin->findParameter (c.name);
        EXPECT_NE (parameter, nullptr) << c.name;
        timed.push_back ({ sampleAt (c.seconds), HostedPlugin::TimedChange::Kind::automation, parameter, c.value, 0 });
    }

    juce::AudioBuffer<float> audio (2, sampleAt (seconds));
    fillTestSignal (audio, rate);
    plugin->play (audio, timed, pace == Pace::realTime ? HostedPlugin::pacedSecondsAfterChange : 0.0);
    return audio;
}

juce::AudioBuffer<float> input (double seconds)
{
    juce::AudioBuffer<float> audio (2, sampleAt (seconds));
    fillTestSignal (audio, rate);
    return audio;
}

float largestStep (const juce::AudioBuffer<float>& audio, double from, double to)
{
    float largest = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = juce::jmax (1, sampleAt (from)); i < juce::jmin (audio.getNumSamples(), sampleAt (to)); ++i)
            largest = juce::jmax (largest, std::abs (audio.getSample (ch, i) - audio.getSample (ch, i - 1)));
    return largest;
}

// The first sample in [from, to) where the two differ, or -1.
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, double from, double to)
{
    for (int i = sampleAt (from); i < juce::jmin (a.getNumSamples(), sampleAt (to)); ++i)
        for (int ch = 0; ch < 2; ++ch)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return i;
    return -1;
}

int longestSilence (const juce::AudioBuffer<float>& audio)
{
    int longest = 0, run = 0;
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        run = audio.getSample (0, i) == 0.0f && audio.getSample (1, i) == 0.0f ? run + 1 : 0;
        longest = juce::jmax (longest, run);
    }
    return longest;
}

constexpr float fadeAllowance = 0.01f;

juce::String settingOf (const char* name, float value) { return juce::String (name) + "=" + juce::String (value); }
} // namespace

// The host's bypass, for each model at 1x and 8x: exported, it sounds exactly
// as the foot switch does at the same moments (the same fade, the same
// return); once faded out the output is the input. Live, its steps stay at
// the foot switch's.
TEST (HostBypass, FadesAsTheFootSwitchDoes)
{
    const double length = 1.6, off = 0.5, on = 1.1;
    const auto dry = input (length);

    for (auto pace : { Pace::offline, Pace::realTime })
        for (int model = 0; model < 3; ++model)
            for (int factor : { 0, 3 })
            {
                if (pace == Pace::realTime && (model != 1 || factor != 3))
                    continue;

                const juce::StringArray settings { settingOf ("type", 0.5f * (float) model),
                                                   settingOf ("oversampling", (float) factor / 3.0f) };
                const auto label = juce::String (pace == Pace::offline ? "offline" : "live") + ", model "
                                 + juce::String (model) + ", factor " + juce::String (factor);
                const auto host = play (settings, { { off, "Bypass", 1.0f }, { on, "Bypass", 0.0f } }, 128, pace, length);
                const auto foot = play (settings, { { off, "onBypass", 0.0f }, { on, "onBypass", 1.0f } }, 128, pace, length);

                EXPECT_EQ (firstDifference (host, dry, off + 0.006, on), -1) << label << ": the input once faded out";
                if (pace == Pace::offline)
                {
                    EXPECT_EQ (firstDifference (host, foot, 0.0, length), -1) << label;
                    continue;
                }

                for (double at : { off, on })
                    EXPECT_LE (largestStep (host, at - 0.01, at + 0.02), largestStep (foot, at - 0.01, at + 0.02) + fadeAllowance)
                        << label << " at " << at << " s";
            }
}

// The foot switch and the host's bypass in every order, each inside the
// other's fade or well after it, and the host's bypass during a factor change
// (fade-out, silence, fade-in) and a model crossfade: no step beyond the
// steady sounds, and the input once both have settled on bypassed.
TEST (HostBypass, CombinedWithOtherTransitionsNeverSteps)
{
    const double length = 2.0;
    const auto dry = input (length);
    const juce::StringArray settings { "type=0.5", "gain=0.8" };

    struct Case
    {
        const char* label;
        std::vector<At> changes;
        bool endsBypassed;
    };
    const Case cases[] = {
        { "bypass, switch off inside its fade, on, bypass off", { { 0.5, "Bypass", 1 }, { 0.502, "onBypass", 0 }, { 0.9, "onBypass", 1 }, { 0.902, "Bypass", 0 } }, false },
        { "switch off, bypass inside its fade, switch on", { { 0.5, "onBypass", 0 }, { 0.503, "Bypass", 1 }, { 0.9, "onBypass", 1 } }, true },
        { "bypass and switch off apart, bypass off first", { { 0.5, "Bypass", 1 }, { 0.6, "onBypass", 0 }, { 0.9, "Bypass", 0 }, { 0.95, "onBypass", 1 } }, false },
        { "bypass inside a factor change's fade-out", { { 0.5, "oversampling", 1 }, { 0.6, "Bypass", 1 } }, true },
        { "bypass around a factor change's silence", { { 0.5, "oversampling", 1 }, { 0.748, "Bypass", 1 }, { 0.8, "Bypass", 0 } }, false },
        { "bypass inside a factor change's fade-in", { { 0.5, "oversampling", 1 }, { 0.9, "Bypass", 1 } }, true },
        { "bypass inside a model crossfade", { { 0.5, "type", 1 }, { 0.52, "Bypass", 1 }, { 0.6, "Bypass", 0 } }, false },
    };

    for (int block : { 128, 512 })
    {
        float steadyStep = largestStep (dry, 0.3, length);
        for (const auto* setting : { "type=0.5", "type=1" })
            for (const auto* factor : { "oversampling=0", "oversampling=1" })
                steadyStep = juce::jmax (steadyStep, largestStep (play ({ setting, factor, "gain=0.8" }, {}, block, Pace::offline, length), 0.3, length));

        for (const auto& c : cases)
        {
            const auto label = juce::String (c.label) + ", block " + juce::String (block);
            const auto output = play (settings, c.changes, block, Pace::offline, length);
            EXPECT_LE (largestStep (output, 0.3, length), steadyStep + fadeAllowance) << label;
            if (c.endsBypassed)
            {
                EXPECT_EQ (firstDifference (output, dry, c.changes.back().seconds + 0.006, length), -1) << label;
            }
        }
    }
}

// Changes that overlap or follow closely, exported at two block sizes and
// live: model changes in a row, dry/wet moves during crossfades, factor
// changes in a row. No step beyond the steady settings; the silence of
// factor changes in a row no longer than a single change's.
TEST (HostTransitions, ChangesInARowNeverStep)
{
    const double length = 1.6;

    struct Case
    {
        const char* label;
        std::vector<At> changes;
        std::vector<juce::StringArray> steady; // the settings each part of the render holds
    };
    const Case cases[] = {
        { "models 1, 2, 0, 20 ms apart", { { 0.5, "type", 1.0f }, { 0.52, "type", 0.0f } }, { { "type=0.5" }, { "type=1" }, { "type=0" } } },
        { "models 1, 0, back within 30 ms", { { 0.5, "type", 0.0f }, { 0.53, "type", 0.5f } }, { { "type=0.5" }, { "type=0" } } },
        { "dry/wet 1 to 0 during a model crossfade", { { 0.5, "type", 1.0f }, { 0.51, "dryWet", 0.0f } },
          { { "type=0.5" }, { "type=1", "dryWet=0" }, { "type=0.5", "dryWet=0" } } },
        { "dry/wet 0 to 1 during a knob crossfade", { { 0.5, "dryWet", 0.0f }, { 0.7, "gain", 1.0f }, { 0.705, "dryWet", 1.0f } },
          { { "type=0.5" }, { "type=0.5", "dryWet=0" }, { "type=0.5", "gain=1" } } },
        { "1x, 8x, 1x", { { 0.5, "oversampling", 1.0f }, { 0.75, "oversampling", 0.0f } },
          { { "type=0.5" }, { "type=0.5", "oversampling=1" } } },
        { "1x, 8x, 2x, 4x", { { 0.3, "oversampling", 1.0f }, { 0.4, "oversampling", 1.0f / 3.0f }, { 0.56, "oversampling", 2.0f / 3.0f } },
          { { "type=0.5" }, { "type=0.5", "oversampling=1" }, { "type=0.5", "oversampling=0.333333" }, { "type=0.5", "oversampling=0.666667" } } },
        { "1x, 8x, the switch off in the fade-out", { { 0.5, "oversampling", 1.0f }, { 0.6, "onBypass", 0.0f } }, { { "type=0.5" }, { "type=0.5", "oversampling=1" } } },
    };

    for (auto pace : { Pace::offline, Pace::realTime })
        for (int block : { 128, 512 })
        {
            if (pace == Pace::realTime && block != 512)
                continue;

            for (const auto& c : cases)
            {
                const auto label = juce::String (c.label) + (pace == Pace::offline ? ", offline" : ", live") + ", block "
                                 + juce::String (block);
                float steadyStep = 0.0f;
                for (const auto& s : c.steady)
                    steadyStep = juce::jmax (steadyStep, largestStep (play (s, {}, block, Pace::offline, length), 0.3, length));
                steadyStep = juce::jmax (steadyStep, largestStep (input (length), 0.3, length));

                const auto output = play ({ "type=0.5" }, c.changes, block, pace, length);
                EXPECT_LE (largestStep (output, 0.3, length), steadyStep + fadeAllowance) << label;

                // One factor change alone is silent for at most the rest of a
                // block offline, and for at most a timer period or so live.
                const int silence = longestSilence (output);
                EXPECT_LE (silence, pace == Pace::offline ? block : sampleAt (0.2)) << label;
            }
        }
}

// Live, the switch or the host's bypass off and on again a few ms apart, the
// factor changed just after: the factor change's silence ends at a timer
// tick (well within half a second, however late the message thread runs; the
// fault this guards against stayed silent to the end), and the output comes
// back to the steady sound of the final settings.
TEST (HostTransitions, OffAndOnThenAFactorChangeComesBackLive)
{
    const double length = 2.4, off = 0.738291667;
    const auto dry = input (length);

    for (int block : { 128, 1024 })
    {
        const auto before = play ({ "type=0" }, {}, block, Pace::offline, length);
        const auto after = play ({ "type=0", "oversampling=0.6666667" }, {}, block, Pace::offline, length);
        const float steadyStep = juce::jmax (largestStep (before, off - 0.01, length), largestStep (after, off - 0.01, length),
                                             largestStep (dry, off - 0.01, length));

        for (const auto* name : { "onBypass", "Bypass" })
            for (int gapMs : { 5, 17, 50 })
            {
                const float offValue = juce::String (name) == "Bypass" ? 1.0f : 0.0f;
                const double on = off + gapMs / 1000.0;
                const auto label = juce::String (name) + " off and on " + juce::String (gapMs) + " ms apart, block "
                                 + juce::String (block);
                const auto output = play ({ "type=0" },
                                          { { off, name, offValue }, { on, name, 1.0f - offValue },
                                            { on + 0.0013125, "oversampling", 0.6666667f } },
                                          block, Pace::realTime, length);

                EXPECT_LE (longestSilence (output), sampleAt (0.5)) << label;
                EXPECT_LE (largestStep (output, off - 0.01, length), steadyStep + fadeAllowance) << label;

                float difference = 0.0f;
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = sampleAt (length - 0.25); i < sampleAt (length); ++i)
                        difference = juce::jmax (difference, std::abs (output.getSample (ch, i) - after.getSample (ch, i)));
                EXPECT_LT (difference, 1.0e-3f) << label << ": the final settings' sound at the end";
            }
    }
}

namespace
{
// Program 5 holds other settings, among them another model and factor;
// program 4 holds the defaults, as program 0 does.
const std::vector<std::pair<const char*, float>> programFive { { "type", 0.0f }, { "gain", 0.3f }, { "low", 0.4f },
                                                               { "level", 0.6f }, { "oversampling", 1.0f } };

juce::StringArray settingsOf (const std::vector<std::pair<const char*, float>>& values)
{
    juce::StringArray settings;
    for (const auto& v : values)
        settings.add (settingOf (v.first, v.second));
    return settings;
}

// Program 0 plays, then the host switches to `program` at `at` seconds: by
// automating the program parameter inside a process call, or from its window
// on its message thread.
juce::AudioBuffer<float> playSwitch (int program, double at, bool automated, int block, Pace pace, double seconds)
{
    juce::String error;
    auto plugin = HostedPlugin::load (bundle, rate, block, error);
    EXPECT_NE (plugin, nullptr) << error;
    if (plugin == nullptr)
        return {};

    auto& instance = plugin->instance();
    instance.setCurrentProgram (5);
    for (const auto& v : programFive)
        plugin->findParameter (v.first)->setValueNotifyingHost (v.second);
    instance.setCurrentProgram (0);
    EXPECT_TRUE (plugin->prepare (rate, block, 2, pace));
    plugin->settle (2, pace == Pace::realTime);

    using Kind = HostedPlugin::TimedChange::Kind;
    auto* programParameter = plugin->findParameter ("Program");
    EXPECT_NE (programParameter, nullptr);
    const auto change = automated ? HostedPlugin::TimedChange { sampleAt (at), Kind::automation, programParameter,
                                                                (float) program / (float) (instance.getNumPrograms() - 1), 0 }
                                  : HostedPlugin::TimedChange { sampleAt (at), Kind::program, nullptr, 0.0f, program };

    auto audio = input (seconds);
    plugin->play (audio, { change }, pace == Pace::realTime ? HostedPlugin::pacedSecondsAfterChange : 0.0);
    EXPECT_EQ (instance.getCurrentProgram(), program);
    return audio;
}

double residualDb (const juce::AudioBuffer<float>& heard, const juce::AudioBuffer<float>& reference, double from)
{
    double error = 0.0, energy = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = sampleAt (from); i < reference.getNumSamples(); ++i)
        {
            const double d = heard.getSample (ch, i) - reference.getSample (ch, i);
            error += d * d;
            energy += (double) reference.getSample (ch, i) * reference.getSample (ch, i);
        }
    return 10.0 * std::log10 (juce::jmax (1.0e-30, error) / juce::jmax (1.0e-30, energy));
}
} // namespace

// A program switch plays as the changes it is made of, each with its own
// transition, and nothing else: to a program that holds the same values it
// is not heard at all; to another one it steps no more than the steady
// sounds on either side, is silent no longer than its factor change alone,
// and settles on the new program's sound. The same whether the host automates
// the program parameter or switches from its window, exported or live.
TEST (HostPrograms, ASwitchPlaysAsTheChangesItIsMadeOf)
{
    const double length = 1.6, at = 0.5;
    constexpr int block = 512;
    const auto before = play ({}, {}, block, Pace::offline, length);
    const auto after = play (settingsOf (programFive), {}, block, Pace::offline, length);
    const float steadyStep = juce::jmax (largestStep (before, 0.3, length), largestStep (after, 0.3, length));

    for (auto pace : { Pace::offline, Pace::realTime })
        for (bool automated : { true, false })
        {
            const auto label = juce::String (pace == Pace::offline ? "offline" : "live")
                             + (automated ? ", automated" : ", from the host's window");

            const auto same = playSwitch (4, at, automated, block, pace, length);
            if (pace == Pace::offline)
            {
                EXPECT_EQ (firstDifference (same, before, 0.0, length), -1) << label << ": to the same values";
            }
            else
            {
                EXPECT_LE (largestStep (same, 0.3, length), largestStep (before, 0.3, length) + fadeAllowance) << label;
                EXPECT_EQ (longestSilence (same), 0) << label << ": to the same values";
            }

            const auto other = playSwitch (5, at, automated, block, pace, length);
            EXPECT_LE (largestStep (other, 0.3, length), steadyStep + fadeAllowance) << label << ": to other values";
            EXPECT_LE (longestSilence (other), pace == Pace::offline ? block : sampleAt (0.2)) << label;
            EXPECT_LT (residualDb (other, after, length - 0.3), -60.0) << label << ": settled on the new program";
        }
}
