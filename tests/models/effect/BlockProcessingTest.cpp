#include "EffectTestSupport.h"

#include "dsp/OversamplingAlignment.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>

using namespace effecttest;

namespace
{
bool bitIdentical (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}
} // namespace

TEST (HKDistortionBlocks, BlocksPassUntouchedBeforeTheFirstApplyAndWhileBypassed)
{
    const auto input = stereoSignal (4096, 1);

    HKDistortion unprepared;
    unprepared.setSampleRate (44100.0f);
    unprepared.setMaximumBlockSize (512, true);
    auto before = input;
    processStereo (unprepared, before, 512);
    EXPECT_TRUE (bitIdentical (before.left, input.left));
    EXPECT_TRUE (bitIdentical (before.right, input.right));

    auto values = defaultValues();
    values[0] = 0.0f;
    for (int model = 0; model < 3; ++model)
    {
        values[2] = modelValue (model);
        values[9] = oversamplingValue (3);
        auto effect = makeEffect (values);
        auto bypassed = input;
        processStereo (*effect, bypassed, 512);
        EXPECT_TRUE (bitIdentical (bypassed.left, input.left)) << "model " << model;
        EXPECT_TRUE (bitIdentical (bypassed.right, input.right)) << "model " << model;

        auto mono = input.left;
        processMono (*effect, mono, 333);
        EXPECT_TRUE (bitIdentical (mono, input.left)) << "model " << model;
    }
}

// At dry/wet 0 the output is the dry copy after the alignment filter, which
// at 2x to 8x delays and band-limits it like the oversampled model path.
TEST (HKDistortionBlocks, FullyDryOutputIsTheAlignedInput)
{
    const auto input = stereoSignal (3000, 2);

    for (int factor = 0; factor < 4; ++factor)
    {
        auto values = defaultValues();
        values[8] = 0.0f;
        values[9] = oversamplingValue (factor);
        auto effect = makeEffect (values);

        auto output = input;
        processStereo (*effect, output, 256);

        OversamplingAlignment reference;
        reference.setSampleRate (44100.0f);
        reference.setFactorIndex (factor);
        reference.reset();
        reference.update();
        auto expected = input;
        reference.processStereo (expected.left.data(), expected.right.data(), (int) expected.left.size());

        EXPECT_EQ (firstMismatch (output.left, expected.left), -1) << "factor " << factor;
        EXPECT_EQ (firstMismatch (output.right, expected.right), -1) << "factor " << factor;
        const bool unchanged = bitIdentical (output.left, input.left);
        EXPECT_EQ (unchanged, factor == 0) << "factor " << factor;
    }
}

// Null test: the stereo path with equal channels is the mono path, through
// every model and factor and across an on/off fade.
TEST (HKDistortionBlocks, StereoWithEqualChannelsMatchesMono)
{
    const auto input = testSignal (6000, 3, 0.8f);

    for (int model = 0; model < 3; ++model)
    {
        for (int factor : { 0, 3 })
        {
            auto values = defaultValues();
            values[2] = modelValue (model);
            values[9] = oversamplingValue (factor);
            values[8] = 0.7f;
            auto stereoEffect = makeEffect (values);
            auto monoEffect = makeEffect (values);

            Stereo stereo { input, input };
            auto mono = input;
            for (int start = 0; start < 6000; start += 500)
            {
                if (start == 2000)
                {
                    change (*stereoEffect, 0, 0.0f);
                    change (*monoEffect, 0, 0.0f);
                }
                if (start == 3000)
                {
                    change (*stereoEffect, 0, 1.0f);
                    change (*monoEffect, 0, 1.0f);
                }
                stereoEffect->processStereo (stereo.left.data() + start, stereo.right.data() + start, 500);
                monoEffect->processMono (mono.data() + start, 500);
            }

            EXPECT_TRUE (bitIdentical (stereo.left, mono)) << "model " << model << " factor " << factor;
            EXPECT_TRUE (bitIdentical (stereo.right, mono)) << "model " << model << " factor " << factor;
        }
    }
}

TEST (HKDistortionBlocks, MeterFollowsTheLouderChannelAndReleases)
{
    auto effect = makeEffect (defaultValues());
    const float release = std::exp (-1000.0f / (200.0f * 44100.0f));

    // Full scale on the right channel alone.
    std::vector<float> left (64, 0.0f), right (64, 0.0f);
    right[10] = -1.0f;
    right[20] = 3.0f;
    left[30] = 0.25f;
    effect->processStereo (left.data(), right.data(), 31);
    // Sample 30: 0.25 is below the peak, which falls by one release step.
    const float afterPeak = [&] {
        float p = 1.0f;
        for (int i = 21; i <= 30; ++i)
            p *= release;
        return p;
    }();
    EXPECT_FLOAT_EQ (effect->getPeakLevel(), afterPeak);
    EXPECT_EQ (effect->getPeakLevel(), effect->peakLevel_.load());

    // A new peak is taken within the sample.
    std::vector<float> one { 0.75f }, other { 0.0f };
    auto loud = makeEffect (defaultValues());
    loud->processStereo (one.data(), other.data(), 1);
    EXPECT_EQ (loud->getPeakLevel(), 0.75f);

    // Input volume 0 silences the input once its ramp is over, and the meter
    // decays to exactly 0, passing below 2e-8 for one sample only.
    auto quiet = makeEffect (defaultValues());
    std::vector<float> pulse (1, 0.5f), zero (1, 0.0f);
    quiet->processStereo (pulse.data(), zero.data(), 1);
    change (*quiet, 1, 0.0f);
    const std::vector<float> loudInput ((size_t) rampLengthForSampleRate (44100.0f), 0.9f);
    Stereo ramp { loudInput, loudInput };
    processStereo (*quiet, ramp, 512);
    float previous = quiet->getPeakLevel();
    bool reachedZero = false;
    for (int i = 0; i < 44100 * 5 && ! reachedZero; ++i)
    {
        std::vector<float> l (1, 0.9f), r (1, 0.9f);
        quiet->processStereo (l.data(), r.data(), 1);
        const float level = quiet->getPeakLevel();
        EXPECT_LE (level, previous);
        if (previous < 2e-8f)
        {
            EXPECT_EQ (level, 0.0f);
        }
        reachedZero = level == 0.0f;
        previous = level;
    }
    EXPECT_TRUE (reachedZero);

    // Bypassed, the meter stands still at its last value.
    auto held = makeEffect (defaultValues());
    change (*held, 0, 0.0f);
    std::vector<float> l (400, 0.6f), r (400, 0.0f);
    held->processStereo (l.data(), r.data(), 400);
    const float afterFade = held->getPeakLevel();
    EXPECT_GT (afterFade, 0.5f);
    std::vector<float> silence (400, 0.0f), loudest (400, 1.0f);
    held->processStereo (silence.data(), loudest.data(), 400);
    EXPECT_EQ (held->getPeakLevel(), afterFade);
}

// A block longer than the prepared maximum grows the buffers first and is
// processed exactly as if the effect had been prepared for it.
TEST (HKDistortionBlocks, OverLongBlockIsProcessedAfterReallocation)
{
    const auto input = stereoSignal (8192, 4);
    auto values = defaultValues();
    values[8] = 0.6f;
    values[9] = oversamplingValue (1);

    auto small = makeEffect (values, 44100.0f, 64);
    auto large = makeEffect (values, 44100.0f, 8192);

    auto a = input, b = input;
    processStereo (*small, a, 4096, 0, 8192);
    processStereo (*large, b, 4096, 0, 8192);

    EXPECT_EQ (small->getMaximumBlockSize(), 4096);
    EXPECT_TRUE (bitIdentical (a.left, b.left));
    EXPECT_TRUE (bitIdentical (a.right, b.right));
}

// Silence after loud input: no output sample is ever subnormal, and the tail
// dies away far below anything audible. It does not reach exact zeros: the
// diode curve maps 0 to 3.4e-8, and the DC this feeds the DC-blocking stages
// leaves a rounding residue of about 1e-33 to 1e-30 (in MDM and MGM once
// their slow 1 Hz low cut has settled, after about three minutes).
TEST (HKDistortionBlocks, SilenceAfterLoudInputDiesAwayWithoutSubnormals)
{
    volatile float tiny = FLT_MIN;
    ASSERT_NE (tiny * 0.5f, 0.0f) << "denormals are flushed; the test would prove nothing";

    struct Case
    {
        int model, factor, seconds;
        float bound;
    };
    const Case cases[] = { { 0, 0, 200, 1.0e-28f }, { 1, 0, 200, 1.0e-28f }, { 2, 0, 30, 1.0e-28f },
                           { 2, 3, 30, 1.0e-28f }, { 0, 3, 20, 1.0e-6f } };

    for (const auto& c : cases)
    {
        auto values = defaultValues();
        values[2] = modelValue (c.model);
        values[9] = oversamplingValue (c.factor);
        values[3] = 1.0f;
        const int blockSize = 1024;
        auto effect = makeEffect (values, 44100.0f, blockSize);

        auto loud = stereoSignal (4096, 5);
        for (auto* channel : { &loud.left, &loud.right })
            for (auto& s : *channel)
                s *= 2.5f;
        processStereo (*effect, loud, blockSize);

        std::vector<float> l ((size_t) blockSize), r ((size_t) blockSize);
        int subnormals = 0;
        float lastBlockPeak = 0.0f;
        for (int block = 0; block < 44100 * c.seconds / blockSize; ++block)
        {
            std::fill (l.begin(), l.end(), 0.0f);
            std::fill (r.begin(), r.end(), 0.0f);
            effect->processStereo (l.data(), r.data(), blockSize);
            lastBlockPeak = 0.0f;
            for (int i = 0; i < blockSize; ++i)
            {
                for (float s : { l[(size_t) i], r[(size_t) i] })
                {
                    subnormals += std::fpclassify (s) == FP_SUBNORMAL ? 1 : 0;
                    lastBlockPeak = std::max (lastBlockPeak, std::abs (s));
                }
            }
        }
        EXPECT_EQ (subnormals, 0) << "model " << c.model << " factor " << c.factor;
        EXPECT_LE (lastBlockPeak, c.bound) << "model " << c.model << " factor " << c.factor;
    }
}
