#include "HostCommands.h"
#include "HostedPlugin.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const juce::File bundle { VH_BUNDLE_PATH };
constexpr double rate = 48000.0;

// A folder of its own under the system's temporary folder, removed afterwards.
// A name of its own: ctest runs these tests in parallel processes, and two
// that picked the same free name would delete each other's files.
struct ScratchFolder
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("vh_host_test_" + juce::Uuid().toString(), "", false);

    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::String path (const juce::String& name) const { return folder.getChildFile (name).getFullPathName(); }
};

void writeWav (const juce::String& path, const juce::AudioBuffer<float>& audio)
{
    const juce::File file (path);
    file.deleteFile();
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned int) audio.getNumChannels(), 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

juce::AudioBuffer<float> readWav (const juce::String& path)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (path)));
    juce::AudioBuffer<float> audio;

    if (reader != nullptr)
    {
        audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    }

    return audio;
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
    juce::AudioBuffer<float> input (2, (int) (0.25 * rate));
    fillTestSignal (input, rate);
    writeWav (scratch.path ("in.wav"), input);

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
    juce::AudioBuffer<float> input (2, (int) (0.5 * rate));
    fillTestSignal (input, rate);
    writeWav (scratch.path ("in.wav"), input);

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
                                "1e9:gain=0.5", "0.1:nothing=0.5", "0.1:gain=2", "0.1:gain=", "0.1:gain=nan" })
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
