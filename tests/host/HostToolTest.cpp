#include "../common/BadSamples.h"
#include "HostCommands.h"
#include "HostTestFiles.h"
#include "HostedPlugin.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace HostTestFiles;

namespace
{
const juce::File bundle { VH_BUNDLE_PATH };
constexpr double rate = 48000.0;

void writeWav (const juce::String& path, const juce::AudioBuffer<float>& audio)
{
    HostTestFiles::writeWav (path, audio, rate);
}

juce::AudioBuffer<float> sine (double seconds, double frequency, float amplitude)
{
    juce::AudioBuffer<float> audio (2, (int) (seconds * rate));
    const double step = juce::MathConstants<double>::twoPi * frequency / rate;

    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            audio.setSample (ch, i, amplitude * (float) std::sin (step * i));

    return audio;
}

float peak (const juce::AudioBuffer<float>& audio, double fromSeconds, double toSeconds)
{
    const int from = (int) (fromSeconds * rate);
    const int to = juce::jmin (audio.getNumSamples(), (int) (toSeconds * rate));
    float largest = 0.0f;

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = from; i < to; ++i)
            largest = juce::jmax (largest, std::abs (audio.getSample (ch, i)));

    return largest;
}

bool allFinite (const juce::AudioBuffer<float>& audio)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (audio.getSample (ch, i)))
                return false;

    return true;
}

// The test signal as in.wav in the scratch folder.
juce::AudioBuffer<float> writeTestSignal (const ScratchFolder& scratch, double seconds)
{
    juce::AudioBuffer<float> input (2, (int) (seconds * rate));
    fillTestSignal (input, rate);
    writeWav (scratch.path ("in.wav"), input);
    return input;
}

int render (const ScratchFolder& scratch, const juce::String& out, juce::StringArray options)
{
    juce::StringArray args { bundle.getFullPathName(), scratch.path ("in.wav"), scratch.path (out) };
    args.addArray (options);
    return HostCommands::render (args);
}
} // namespace

// Settling before the audio costs the same at every block size, so that the
// tool is usable at the smallest and the largest blocks hosts use.
TEST (HostTool, TimesAndRendersAtEveryBlockSize)
{
    ScratchFolder scratch;
    const auto input = writeTestSignal (scratch, 0.25);

    for (const auto* block : { "1", "7", "4096" })
    {
        SCOPED_TRACE (juce::String ("block ") + block);
        EXPECT_EQ (HostCommands::time ({ bundle.getFullPathName(), "--seconds", "0.05", "--block", block,
                                         "--param", "oversampling=1" }),
                   0);

        ASSERT_EQ (render (scratch, "out.wav", { "--block", block, "--param", "oversampling=1" }), 0);
        const auto output = readWav (scratch.path ("out.wav"));
        ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
        EXPECT_TRUE (allFinite (output));
        EXPECT_GT (peak (output, 0.0, 0.25), 0.01f);
    }
}

// Once settled, the effect's output hardly depends on how the host cuts the
// audio into blocks.
TEST (HostTool, RenderAtBlockSizeOneMatchesBlockSize512)
{
    ScratchFolder scratch;
    const auto input = writeTestSignal (scratch, 0.5);

    const juce::StringArray settings { "--param", "oversampling=1", "--param", "gain=0.7" };
    auto single = settings, large = settings;
    single.addArray ({ "--block", "1" });
    large.addArray ({ "--block", "512" });
    ASSERT_EQ (render (scratch, "one.wav", single), 0);
    ASSERT_EQ (render (scratch, "large.wav", large), 0);

    const auto a = readWav (scratch.path ("one.wav"));
    const auto b = readWav (scratch.path ("large.wav"));
    ASSERT_EQ (a.getNumSamples(), input.getNumSamples());
    ASSERT_EQ (b.getNumSamples(), input.getNumSamples());
    EXPECT_GT (peak (b, 0.0, 0.5), 0.01f);

    float largest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

    EXPECT_LE (largest, 1.0e-6f);
}

// A timed change that cannot be read stops the render before anything is
// written, with the usage error code.
TEST (HostTool, RenderRefusesMalformedTimedChanges)
{
    ScratchFolder scratch;
    writeWav (scratch.path ("in.wav"), sine (0.25, 1000.0, 0.5f));

    for (const auto* change : { "0.1gain=0.5", "x:gain=0.5", ":gain=0.5", "-0.1:gain=0.5", "0.25:gain=0.5",
                                "1e9:gain=0.5", "0.1:nothing=0.5", "0.1:gain=2", "0.1:gain=", "0.1:gain=nan",
                                "0.1:program=12", "0.1:program=-1", "0.1:program=x", "0.1:program=" })
    {
        SCOPED_TRACE (change);
        EXPECT_EQ (render (scratch, "out.wav", { "--at", change }), 2);
        EXPECT_FALSE (juce::File (scratch.path ("out.wav")).exists());
    }
}

// A change of the oversampling factor fades to silence, re-prepares the model
// and fades back in: nothing in it may be louder than the steady sound.
class HostToolTransitions : public testing::TestWithParam<int>
{
};

TEST_P (HostToolTransitions, FactorChangesAreNoLouderThanTheSteadySound)
{
    const int model = GetParam();
    ScratchFolder scratch;
    // A 5 kHz sine at -6 dBFS; the factor changes at 0.5 s, and the transition
    // (a quarter second each way plus the wait for the plug-in's timer) is
    // over well before 1.5 s.
    writeWav (scratch.path ("in.wav"), sine (2.0, 5000.0, 0.5012f));
    const auto factorValue = [] (int index) { return juce::String ((float) index / 3.0f); };

    for (int from = 0; from < 4; ++from)
    {
        for (int to = 0; to < 4; ++to)
        {
            if (from == to)
                continue;

            SCOPED_TRACE (juce::String (1 << from) + "x -> " + juce::String (1 << to) + "x");
            ASSERT_EQ (render (scratch, "out.wav",
                               { "--block", "512", "--param", "type=" + juce::String (0.5f * (float) model),
                                 "--param", "gain=0.9", "--param", "oversampling=" + factorValue (from),
                                 "--at", "0.5:oversampling=" + factorValue (to) }),
                       0);

            const auto output = readWav (scratch.path ("out.wav"));
            ASSERT_EQ (output.getNumSamples(), (int) (2.0 * rate));
            EXPECT_TRUE (allFinite (output));

            const float before = peak (output, 0.2, 0.5);
            const float after = peak (output, 1.5, 2.0);
            const float during = peak (output, 0.5, 1.5);
            EXPECT_GT (after, 0.5f * before) << "the sound comes back at the new factor";
            EXPECT_LE (during, juce::Decibels::decibelsToGain (1.0f) * juce::jmax (before, after))
                << "steady peaks " << before << " and " << after << ", transition peak " << during;
        }
    }
}

std::string modelName (const testing::TestParamInfo<int>& info)
{
    const char* names[] = { "DRVE", "GVNR", "SHRD" };
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P (Models, HostToolTransitions, testing::Values (0, 1, 2), modelName);

//==============================================================================
// Offline, as a DAW exports: the host's offline mode, as fast as it goes, no
// message loop during the audio. Every change lands where the automation puts
// it, and the file is the same every time.
namespace
{
int longestZeroRun (const juce::AudioBuffer<float>& audio, int& startOut)
{
    int longest = 0, run = 0;
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        bool zero = true;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            zero = zero && audio.getSample (ch, i) == 0.0f;
        run = zero ? run + 1 : 0;
        if (run > longest)
        {
            longest = run;
            startOut = i - run + 1;
        }
    }
    return longest;
}

int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
        for (int ch = 0; ch < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++ch)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return i;
    return -1;
}

juce::StringArray offline (juce::StringArray options, const char* where = "thread")
{
    options.addArray ({ "--offline", where, "--block", "512" });
    return options;
}
} // namespace

// A model change at 2 s: up to that sample the file is the one without it;
// from that block on the crossfade is heard.
TEST (HostToolOffline, ModelChangeLandsAtItsBlock)
{
    ScratchFolder scratch;
    writeTestSignal (scratch, 3.0);

    for (const char* factor : { "0", "1" })
    {
        SCOPED_TRACE (juce::String ("oversampling=") + factor);
        const juce::StringArray settings { "--param", "type=0", "--param", juce::String ("oversampling=") + factor };
        auto changed = settings;
        changed.addArray ({ "--at", "2.0:type=1" });
        ASSERT_EQ (render (scratch, "steady.wav", offline (settings)), 0);
        ASSERT_EQ (render (scratch, "changed.wav", offline (changed)), 0);

        const int at = firstDifference (readWav (scratch.path ("steady.wav")), readWav (scratch.path ("changed.wav")));
        EXPECT_GE (at, (int) (2.0 * rate));
        EXPECT_LT (at, (int) (2.0 * rate) + 16);
    }
}

// 1x to 8x at 1 s: a quarter second's fade to silence, silence for at most the
// rest of that block, then the fade back in; the sound comes back.
TEST (HostToolOffline, FactorChangeIsSilentForAtMostTheRestOfABlock)
{
    ScratchFolder scratch;
    writeTestSignal (scratch, 2.5);

    for (const char* where : { "thread", "message" })
    {
        SCOPED_TRACE (where);
        ASSERT_EQ (render (scratch, "out.wav", offline ({ "--param", "type=0", "--at", "1.0:oversampling=1" }, where)), 0);
        const auto output = readWav (scratch.path ("out.wav"));

        int start = 0;
        const int longest = longestZeroRun (output, start);
        EXPECT_LE (longest, 512 + 1) << "from " << start;
        EXPECT_NEAR ((double) start / rate, 1.25, 0.02);
        EXPECT_GT (peak (output, 2.0, 2.5), 0.5f * peak (output, 0.5, 1.0));
    }
}

// Model, factor, switch, knob and program automation (to a program at another
// factor), three times over, mostly at 8x so that the render takes several of
// the plug-in's timer periods: two offline renders on an audio thread and one
// on the message thread give the same file.
TEST (HostToolOffline, RendersAreTheSameEveryTime)
{
    ScratchFolder scratch;
    constexpr double length = 18.0;
    writeTestSignal (scratch, length);

    const std::pair<double, const char*> script[] = {
        { 0.7, "gain=0.3" },        { 1.0, "type=1" },     { 1.5, "oversampling=0.666667" }, { 2.2, "high=0.9" },
        { 2.5, "onBypass=0" },      { 2.6, "type=0.5" },   { 3.0, "onBypass=1" },            { 3.4, "oversampling=1" },
        { 3.45, "type=0" },         { 4.0, "onBypass=0" }, { 4.05, "oversampling=0.333333" }, { 4.5, "onBypass=1" },
        { 5.0, "oversampling=1" },  { 5.5, "level=0.8" },  { 5.75, "Program=0.2727273" },
    };
    juce::StringArray automation { "--param", "type=0", "--param", "oversampling=1" };
    for (double offset = 0.0; offset < length - 6.0; offset += 6.0)
        for (const auto& [seconds, setting] : script)
            automation.addArray ({ "--at", juce::String (offset + seconds) + ":" + setting });

    ASSERT_EQ (render (scratch, "a.wav", offline (automation)), 0);
    ASSERT_EQ (render (scratch, "b.wav", offline (automation)), 0);
    ASSERT_EQ (render (scratch, "c.wav", offline (automation, "message")), 0);

    const auto a = readWav (scratch.path ("a.wav"));
    EXPECT_EQ (firstDifference (a, readWav (scratch.path ("b.wav"))), -1);
    EXPECT_EQ (firstDifference (a, readWav (scratch.path ("c.wav"))), -1);
    EXPECT_TRUE (allFinite (a));
    EXPECT_GT (peak (a, length - 0.5, length), 0.01f);
}

//==============================================================================
// Programs switched on the message thread while an audio thread plays, as a
// host's program list does: after each switch the host's parameters show the
// program's values, the switch disturbs the audio only at the switch, and an
// edit made right after a switch is kept, shown and heard.
namespace
{
struct ProgramValues
{
    float type, oversampling, gain, high, level;
};

// Program 0: DRVE 1x, gain 0.2, level 0.5; program 1: SHRD 8x, gain, high and level at 1.
const ProgramValues programValues[] = { { 0.0f, 0.0f, 0.2f, 0.673f, 0.5f }, { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f } };

juce::String differencesFrom (HostedPlugin& plugin, ProgramValues expected)
{
    juce::StringArray wrong;
    const auto check = [&] (const char* name, float value, int steps)
    {
        const float shown = plugin.findParameter (name)->getValue();
        const bool same = steps > 0 ? juce::roundToInt (shown * (float) steps) == juce::roundToInt (value * (float) steps)
                                    : std::abs (shown - value) <= 1.0e-4f;
        if (! same)
            wrong.add (juce::String (name) + " " + juce::String (shown, 6) + " (program " + juce::String (value, 6) + ")");
    };
    check ("type", expected.type, 2);
    check ("oversampling", expected.oversampling, 3);
    check ("gain", expected.gain, 0);
    check ("high", expected.high, 0);
    check ("level", expected.level, 0);
    check ("onBypass", 1.0f, 1);
    return wrong.joinIntoString (", ");
}
} // namespace

TEST (HostToolPrograms, SwitchesWhilePlayingShowTheirValuesAndKeepEdits)
{
    constexpr int block = 128;
    juce::String error;
    auto plugin = HostedPlugin::load (bundle, rate, block, error);
    ASSERT_NE (plugin, nullptr) << error;
    ASSERT_TRUE (plugin->prepare (rate, block, 2));

    // Program 0 is set up first, then program 1, and the session is saved and
    // reopened, as a user's is: the choices come back as a session stores them
    // (n / (steps + 0.000001), which the host may send back as they are).
    const auto set = [&] (const char* name, float value) { plugin->findParameter (name)->setValueNotifyingHost (value); };
    set ("type", 0.0f);
    set ("oversampling", 0.0f);
    set ("gain", 0.2f);
    set ("level", 0.5f);
    plugin->instance().setCurrentProgram (1);
    for (const auto* name : { "type", "oversampling", "gain", "high", "level" })
        set (name, 1.0f);
    juce::MemoryBlock session;
    plugin->instance().getStateInformation (session);
    plugin->instance().setStateInformation (session.getData(), (int) session.getSize());
    pumpMessages (100);

    // Then the host switches between them while it plays, and at the last
    // switch the gain is set at once.
    using Kind = HostedPlugin::TimedChange::Kind;
    const auto at = [] (double seconds) { return (int) (seconds * rate); };
    const double switches[] = { 0.5, 1.5, 2.5, 3.5 };
    std::vector<HostedPlugin::TimedChange> changes;
    for (size_t i = 0; i < std::size (switches); ++i)
        changes.push_back ({ at (switches[i]), Kind::program, nullptr, 0.0f, (int) (i % 2) });
    changes.push_back ({ at (switches[3]), Kind::edit, plugin->findParameter ("gain"), 0.3f, 0 });

    juce::AudioBuffer<float> audio (2, at (4.5));
    fillTestSignal (audio, rate);
    juce::StringArray shown;
    plugin->play (audio, changes, HostedPlugin::pacedSecondsAfterChange, true, [&] (const HostedPlugin::TimedChange& c)
    {
        auto expected = programValues[c.program];
        if (c.sample == at (switches[3]))
            expected.gain = 0.3f;
        const auto wrong = differencesFrom (*plugin, expected);
        if (wrong.isNotEmpty())
            shown.add ("after the switch at " + juce::String ((double) c.sample / rate) + " s: " + wrong);
    });

    EXPECT_TRUE (shown.isEmpty()) << shown.joinIntoString ("\n");

    // A switch plays as the changes it is made of: here a factor change, whose
    // silence ends well before the next switch, and nothing else goes silent.
    for (size_t i = 0; i < std::size (switches); ++i)
    {
        const int from = at (switches[i]), to = i + 1 < std::size (switches) ? at (switches[i + 1]) : audio.getNumSamples();
        juce::AudioBuffer<float> stretch (audio.getArrayOfWritePointers(), 2, from, to - from);
        int start = 0;
        const int silence = longestZeroRun (stretch, start);
        EXPECT_LT (silence, at (0.5)) << "after the switch at " << switches[i] << " s, from " << (double) (from + start) / rate << " s";
        EXPECT_LT (start + silence, to - from - at (0.3)) << "after the switch at " << switches[i] << " s";
    }

    // The edit is stored in program 1: a session saved now reopens with it.
    juce::MemoryBlock state;
    plugin->instance().getStateInformation (state);
    auto reopened = HostedPlugin::load (bundle, rate, block, error);
    ASSERT_NE (reopened, nullptr) << error;
    ASSERT_TRUE (reopened->prepare (rate, block, 2));
    reopened->instance().setStateInformation (state.getData(), (int) state.getSize());
    pumpMessages (100);
    EXPECT_EQ (reopened->instance().getCurrentProgram(), 1);
    EXPECT_EQ (differencesFrom (*reopened, { 1.0f, 1.0f, 0.3f, 1.0f, 1.0f }), "");

    // And heard: once the factor change and the model's crossfade are over,
    // it sounds as program 1 with that gain.
    juce::AudioBuffer<float> reference (2, audio.getNumSamples());
    fillTestSignal (reference, rate);
    reopened->play (reference);
    double error2 = 0.0, energy = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = at (4.2); i < audio.getNumSamples(); ++i)
        {
            const double d = audio.getSample (ch, i) - reference.getSample (ch, i);
            error2 += d * d;
            energy += (double) reference.getSample (ch, i) * reference.getSample (ch, i);
        }
    EXPECT_LT (10.0 * std::log10 (juce::jmax (1.0e-30, error2) / energy), -60.0);
}

// Float WAV files holding NaN, infinities and +-FLT_MAX, rendered through the
// bundle offline at full gain and input volume: the tool reads and renders
// them, and the output is as through the processor (see ProcessorBadInput).
TEST (HostToolBadInput, FloatWavWithNaNAndInfinitiesRendersClean)
{
    using namespace BadSamples;

    struct Case
    {
        Bad bad;
        const char* type;
        const char* oversampling;
        const char* dryWet;
        bool bothChannels;
    };
    const Case cases[] = {
        { Bad::nan, "0", "0", "1", false },
        { Bad::plusInfinity, "0.5", "1", "0", true },
        { Bad::minusInfinity, "1", "1", "0.5", false },
        { Bad::plusMax, "0.5", "0", "1", true },
        { Bad::minusMax, "0", "1", "1", false },
    };

    ScratchFolder scratch;
    const int length = (int) (1.6 * rate);
    const int badIndex = 5000;
    juce::AudioBuffer<float> clean (2, length);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            clean.setSample (ch, i, signalAt (ch, i, rate));

    for (const auto& c : cases)
    {
        const auto label = juce::String (nameOf (c.bad)) + " type=" + c.type + " oversampling=" + c.oversampling
                           + " dryWet=" + c.dryWet + (c.bothChannels ? " both channels" : " left channel");
        SCOPED_TRACE (label);

        const juce::StringArray settings { "--param", "inputVol=1",     "--param", "gain=1",
                                           "--param", juce::String ("type=") + c.type,
                                           "--param", juce::String ("oversampling=") + c.oversampling,
                                           "--param", juce::String ("dryWet=") + c.dryWet };
        writeWav (scratch.path ("in.wav"), clean);
        ASSERT_EQ (render (scratch, "clean.wav", offline (settings)), 0);

        auto damaged = clean;
        const int hit = c.bothChannels ? 2 : 1;
        for (int ch = 0; ch < hit; ++ch)
            damaged.setSample (ch, badIndex, valueOf (c.bad));
        writeWav (scratch.path ("in.wav"), damaged);
        const auto written = readWav (scratch.path ("in.wav"));
        ASSERT_EQ (std::memcmp (written.getReadPointer (0), damaged.getReadPointer (0), (size_t) length * sizeof (float)), 0)
            << "the WAV file does not hold the bad sample";
        ASSERT_EQ (render (scratch, "damaged.wav", offline (settings)), 0);

        const auto damagedOut = readWav (scratch.path ("damaged.wav"));
        const auto cleanOut = readWav (scratch.path ("clean.wav"));
        ASSERT_EQ (damagedOut.getNumSamples(), length);
        ASSERT_EQ (cleanOut.getNumSamples(), length);

        for (int ch = 0; ch < 2; ++ch)
        {
            const std::vector<float> out (damagedOut.getReadPointer (ch), damagedOut.getReadPointer (ch) + length);
            const std::vector<float> reference (cleanOut.getReadPointer (ch), cleanOut.getReadPointer (ch) + length);
            if (ch < hit)
                expectRecovered (out, reference, badIndex, c.bad, rate, (label + ", channel " + juce::String (ch)).toStdString());
            else
                EXPECT_EQ (std::memcmp (out.data(), reference.data(), (size_t) length * sizeof (float)), 0)
                    << "the other channel changed";
        }
    }
}
