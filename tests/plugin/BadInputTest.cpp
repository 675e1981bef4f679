/*
 * Feeds one bad sample (NaN, an infinity or a huge finite value) through the whole processor. The
 * rendered output is compared with renders of the clean signal and of the same signal with that
 * sample zeroed. Cases vary the oversampling factor, model, dry/wet, mono or stereo, and on/off or
 * host-bypass fades. render builds a fresh processor per run so runs differ only in their input,
 * and bitIdentical demands byte-equal output. The second test drives an unprepared processor and a
 * host-bypassed stretch, where non-finite input must leave as silence.
 */
#include "../common/BadSamples.h"
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace BadSamples;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
// 76800 samples, exactly 150 blocks of 512, so every block is full.
constexpr int length = (int) (1.6 * rate);
// The bad sample lies inside the fade that a switch at the start of
// switchBlock starts (2048 samples at 48 kHz).
constexpr int switchBlock = 9;
// Block 9 starts at sample 4608, so the bad sample is at 5008, 400 samples into the fade.
constexpr int badIndex = switchBlock * blockSize + 400;
// A switch off or the host's bypass ends here.
constexpr int backOnBlock = 40;

// none keeps onBypass_ at 1 throughout. switchingOn starts it at 0 and sets 1 at switchBlock.
// switchingOffAndOnAgain sets 0 at switchBlock and 1 at backOnBlock. hostBypassingAndBack sends
// blocks switchBlock to backOnBlock - 1 through processBlockBypassed.
enum class Fade
{
    none,
    switchingOn,
    switchingOffAndOnAgain,
    hostBypassingAndBack
};

struct Case
{
    Bad bad;
    // Oversampling exponent: render sets the parameter to factor / 3, and describe prints 1 <<
    // factor, so factor 3 prints 8x.
    int factor;
    // 0, 1 or 2, set as type_ values 0, 0.5 and 1.
    int model;
    float dryWet;
    int channels;
    // Matters only with two channels: the bad sample then goes into both, otherwise into channel 0
    // alone.
    bool bothChannels;
    Fade fade;
};

std::string describe (const Case& c)
{
    // Indexed by Fade's numeric value, so this order must follow the enum's.
    static const char* fades[] = { "steady", "switching on", "switching off and on", "host bypassing and back" };
    return std::string (nameOf (c.bad)) + " at " + std::to_string (1 << c.factor) + "x, model "
           + std::to_string (c.model) + ", dry/wet " + std::to_string (c.dryWet) + ", "
           + (c.channels == 1 ? "mono" : (c.bothChannels ? "both channels" : "left channel")) + ", "
           + fades[(int) c.fade];
}

using Channels = std::vector<std::vector<float>>;

Channels testSignal (int channels)
{
    Channels signal ((size_t) channels, std::vector<float> ((size_t) length));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            signal[(size_t) c][(size_t) i] = signalAt (c, i, rate);
    return signal;
}

void setValue (juce::RangedAudioParameter* parameter, float value) { parameter->setValueNotifyingHost (value); }

// An offline render through the processor at full gain and input volume, so
// that the order of the blocks alone decides the output.
Channels render (const Case& c, const Channels& input)
{
    // A fresh processor per render, so a clean run and a damaged run start from the same state and
    // differ only in their input.
    VorlakeHalvendrickAudioProcessor processor;
    if (c.channels == 1)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        EXPECT_TRUE (processor.setBusesLayout (mono));
    }

    processor.setNonRealtime (true);
    // Starts at 0 only for switchingOn; the block loop changes it at switchBlock for switchingOn
    // and switchingOffAndOnAgain.
    setValue (processor.onBypass_, c.fade == Fade::switchingOn ? 0.0f : 1.0f);
    setValue (processor.inputVol_, 1.0f);
    setValue (processor.type_, 0.5f * (float) c.model);
    setValue (processor.gain_, 1.0f);
    setValue (processor.dryWet_, c.dryWet);
    setValue (processor.oversampling_, (float) c.factor / 3.0f);
    processor.prepareToPlay (rate, blockSize);

    // The output starts as a copy of the input, and each block is processed in place and written
    // back over it.
    Channels output = input;
    juce::AudioBuffer<float> buffer (c.channels, blockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block * blockSize < length; ++block)
    {
        if (block == switchBlock && (c.fade == Fade::switchingOn || c.fade == Fade::switchingOffAndOnAgain))
            setValue (processor.onBypass_, c.fade == Fade::switchingOn ? 1.0f : 0.0f);
        if (block == backOnBlock && c.fade == Fade::switchingOffAndOnAgain)
            setValue (processor.onBypass_, 1.0f);

        const int start = block * blockSize;
        const int n = std::min (blockSize, length - start);
        // Resized without reallocating; n falls below blockSize only for a short last block.
        buffer.setSize (c.channels, n, false, false, true);
        for (int ch = 0; ch < c.channels; ++ch)
            buffer.copyFrom (ch, 0, output[(size_t) ch].data() + start, n);

        {
            // Held around each block, as a host holds the processor's callback lock.
            const juce::ScopedLock lock (processor.getCallbackLock());
            if (c.fade == Fade::hostBypassingAndBack && block >= switchBlock && block < backOnBlock)
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);
        }

        for (int ch = 0; ch < c.channels; ++ch)
            std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n, output[(size_t) ch].begin() + start);
    }
    return output;
}

bool bitIdentical (const std::vector<float>& a, const std::vector<float>& b)
{
    // memcmp compares bit patterns, so -0 against 0, or two NaNs with different payloads, count as
    // different; this is stricter than ==.
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}
} // namespace

// One bad input sample: the output stays finite, the channel that got it
// plays on as if the sample had been silence (after a huge finite one, as
// after any loud transient), and the other channel is untouched.
TEST (ProcessorBadInput, OneBadSampleNeitherLeaksNorLingers)
{
    constexpr auto nan = Bad::nan;
    constexpr auto plusInf = Bad::plusInfinity;
    constexpr auto minusInf = Bad::minusInfinity;
    constexpr auto plusMax = Bad::plusMax;
    constexpr auto minusMax = Bad::minusMax;
    constexpr auto steady = Fade::none;
    constexpr auto on = Fade::switchingOn;
    constexpr auto offAndOn = Fade::switchingOffAndOnAgain;
    constexpr auto hostBypass = Fade::hostBypassingAndBack;

    const Case cases[] = {
        // bad       factor model dry/wet ch  both   fade
        { nan,       0,     0,    1.0f,   2,  false, steady },
        { plusInf,   0,     1,    1.0f,   2,  false, steady },
        { minusInf,  0,     2,    1.0f,   2,  true,  steady },
        { plusMax,   0,     0,    1.0f,   2,  false, steady },
        { minusMax,  0,     1,    1.0f,   1,  false, steady },
        { nan,       0,     2,    0.0f,   1,  false, steady },
        { nan,       0,     1,    0.5f,   2,  true,  steady },
        { nan,       3,     0,    0.0f,   2,  false, steady },
        { plusInf,   3,     1,    1.0f,   2,  false, steady },
        { minusInf,  3,     2,    0.5f,   1,  false, steady },
        { nan,       3,     1,    1.0f,   2,  true,  steady },
        { plusMax,   3,     2,    1.0f,   2,  true,  steady },
        { minusMax,  3,     0,    0.0f,   2,  false, steady },
        { plusMax,   3,     1,    0.5f,   1,  false, steady },
        { nan,       0,     0,    1.0f,   2,  false, on },
        { plusInf,   3,     2,    0.5f,   2,  false, offAndOn },
        { minusInf,  3,     1,    1.0f,   1,  false, on },
        { plusMax,   0,     2,    1.0f,   2,  true,  on },
        { nan,       3,     0,    0.5f,   2,  true,  offAndOn },
        { nan,       3,     1,    0.5f,   2,  false, hostBypass },
        { plusMax,   0,     0,    1.0f,   1,  false, hostBypass },
    };

    for (const auto& c : cases)
    {
        const auto label = describe (c);
        SCOPED_TRACE (label);

        const auto clean = testSignal (c.channels);
        auto damaged = clean;
        auto silenced = clean;
        // The number of channels, counted from 0, that carry the bad sample.
        const int hit = c.bothChannels ? c.channels : 1;
        for (int ch = 0; ch < hit; ++ch)
        {
            damaged[(size_t) ch][(size_t) badIndex] = valueOf (c.bad);
            silenced[(size_t) ch][(size_t) badIndex] = 0.0f;
        }

        const auto cleanOutput = render (c, clean);
        const auto damagedOutput = render (c, damaged);
        // The silenced render is needed only for non-finite values. A huge finite sample need not
        // act like silence, only be recovered from.
        const auto silencedOutput = isFinite (c.bad) ? Channels {} : render (c, silenced);

        for (int ch = 0; ch < c.channels; ++ch)
        {
            const auto& out = damagedOutput[(size_t) ch];
            if (ch >= hit)
            {
                // A channel without the bad sample must match the clean render byte for byte, so
                // nothing crosses between channels.
                EXPECT_TRUE (bitIdentical (out, cleanOutput[(size_t) ch])) << "the other channel changed";
                continue;
            }

            expectRecovered (out, cleanOutput[(size_t) ch], badIndex, c.bad, rate, label + ", channel " + std::to_string (ch));
            if (! isFinite (c.bad))
            {
                EXPECT_TRUE (bitIdentical (out, silencedOutput[(size_t) ch])) << "not as if the sample had been silence";
            }
        }
    }
}

// Blocks the effect does not play, before preparation and while the host
// bypasses the plug-in: a NaN or an infinity comes out as silence, every
// finite sample as it came in, and the effect plays on afterwards as if the
// bypassed blocks had held silence in place of the bad samples.
TEST (ProcessorBadInput, UnplayedBlocksPassFiniteSamplesAndSilenceTheRest)
{
    // Besides NaN, the infinities and the extremes, a denormal and a negative zero, which are
    // finite and must pass as they are.
    const float bad[] = { valueOf (Bad::nan), valueOf (Bad::plusInfinity), valueOf (Bad::minusInfinity),
                          valueOf (Bad::plusMax), valueOf (Bad::minusMax), 1.0e-40f, -0.0f };
    const auto withBadSamples = [&bad] (juce::AudioBuffer<float>& buffer, bool silenced)
    {
        for (int i = 0; i < (int) std::size (bad); ++i)
        {
            const float value = silenced && ! std::isfinite (bad[i]) ? 0.0f : bad[i];
            // Sample i goes to channel i % 2 at index 7 + 31 i, so the seven land at 7, 38, ...,
            // 193, alternating channels within one block.
            buffer.setSample (i % 2, 7 + 31 * i, value);
        }
    };
    const auto fill = [] (juce::AudioBuffer<float>& buffer, int block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, signalAt (ch, block * blockSize + i, rate));
    };

    {
        VorlakeHalvendrickAudioProcessor unprepared;
        juce::AudioBuffer<float> buffer (2, blockSize), expected (2, blockSize);
        fill (buffer, 0);
        withBadSamples (buffer, false);
        fill (expected, 0);
        withBadSamples (expected, true);
        juce::MidiBuffer midi;
        // Before prepareToPlay, the block must come back equal to the input with only NaN and
        // infinities zeroed, compared byte for byte.
        unprepared.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (buffer.getReadPointer (ch), expected.getReadPointer (ch), blockSize * sizeof (float)), 0)
                << "before preparation, channel " << ch;
    }

    // Bad block 30 lies inside the bypassed blocks 20 to 39, and the 40 blocks after the bypass
    // show how the effect plays on.
    constexpr int bypassFrom = 20, badBlock = 30, bypassTo = 40, end = 80;
    Channels outputs[2];
    // Run 0 carries the bad samples and run 1 the same blocks with non-finite ones zeroed; the two
    // outputs must end identical.
    for (int silenced = 0; silenced < 2; ++silenced)
    {
        VorlakeHalvendrickAudioProcessor processor;
        processor.setNonRealtime (true);
        setValue (processor.gain_, 1.0f);
        // The same oversampling setting that render uses for factor 3.
        setValue (processor.oversampling_, 1.0f);
        processor.prepareToPlay (rate, blockSize);

        auto& output = outputs[silenced];
        output.assign (2, std::vector<float> ((size_t) (end * blockSize)));
        juce::AudioBuffer<float> buffer (2, blockSize), input (2, blockSize);
        juce::MidiBuffer midi;
        for (int block = 0; block < end; ++block)
        {
            fill (buffer, block);
            if (block == badBlock)
                withBadSamples (buffer, silenced == 1);
            // Kept before processing, since the block is processed in place.
            input.makeCopyOf (buffer);

            const juce::ScopedLock lock (processor.getCallbackLock());
            if (block >= bypassFrom && block < bypassTo)
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + blockSize,
                           output[(size_t) ch].begin() + block * blockSize);

            // In the silenced run the bypassed block must pass unchanged, with the finite
            // extremes, denormal and negative zero included.
            if (block == badBlock && silenced == 1)
            {
                for (int ch = 0; ch < 2; ++ch)
                    EXPECT_EQ (std::memcmp (buffer.getReadPointer (ch), input.getReadPointer (ch), blockSize * sizeof (float)), 0)
                        << "a bypassed block changed, channel " << ch;
            }
        }
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (countNonFinite (outputs[0][(size_t) ch]), 0) << "channel " << ch;
        // Byte equality over all 80 blocks, including the played blocks after the bypass, so the
        // bad samples must leave no trace in the effect's state.
        EXPECT_TRUE (bitIdentical (outputs[0][(size_t) ch], outputs[1][(size_t) ch])) << "channel " << ch;
    }
}
