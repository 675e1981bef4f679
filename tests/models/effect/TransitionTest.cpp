#include "EffectTestSupport.h"

#include "dsp/OversamplingAlignment.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>

using namespace effecttest;

namespace
{
// Per-sample (dry, wet) gains of a linear fade: each sample is mixed with the
// gains, then the moving gain steps until it has reached its end, one sample
// after which both take their end values.
struct Gains
{
    float dry, wet;
};

std::vector<Gains> fadeGains (float dry, float wet, float step, bool towardsWet, int numSamples)
{
    std::vector<Gains> gains;
    for (int i = 0; i < numSamples; ++i)
    {
        gains.push_back ({ dry, wet });
        if (towardsWet)
        {
            if (wet < 1.0f)
            {
                wet += step;
                dry -= step;
            }
            else
            {
                dry = 0.0f;
                wet = 1.0f;
            }
        }
        else
        {
            if (dry < 1.0f)
            {
                dry += step;
                wet -= step;
            }
            else
            {
                dry = 1.0f;
                wet = 0.0f;
            }
        }
    }
    return gains;
}

// dry * a + wet * b per sample, from `offset` on.
std::vector<float> mix (const std::vector<Gains>& gains, const std::vector<float>& a, const std::vector<float>& b,
                        int offset)
{
    std::vector<float> out (gains.size());
    for (size_t i = 0; i < gains.size(); ++i)
        out[i] = gains[i].dry * a[(size_t) offset + i] + gains[i].wet * b[(size_t) offset + i];
    return out;
}

std::vector<float> slice (const std::vector<float>& v, int offset, int length)
{
    return { v.begin() + offset, v.begin() + offset + length };
}

std::vector<float> aligned (const std::vector<float>& input, int factor, int offset)
{
    OversamplingAlignment alignment;
    alignment.setSampleRate (44100.0f);
    alignment.setFactorIndex (factor);
    alignment.reset();
    alignment.update();
    auto out = slice (input, offset, (int) input.size() - offset);
    alignment.processMono (out.data(), (int) out.size());
    return out;
}

// Samples until the gains have settled at their end values.
int fadeEnd (const std::vector<Gains>& gains, bool towardsWet)
{
    for (size_t i = 0; i < gains.size(); ++i)
        if (towardsWet ? gains[i].wet == 1.0f && gains[i].dry == 0.0f : gains[i].dry == 1.0f && gains[i].wet == 0.0f)
            return (int) i;
    return -1;
}
} // namespace

//==============================================================================
struct OnOffCase
{
    float sampleRate;
    int length;
    bool switchOn;
};

// Printed in test names and failures instead of a byte dump.
static void PrintTo (const OnOffCase& c, std::ostream* os)
{
    *os << (c.switchOn ? "on" : "off") << " at " << c.sampleRate << " Hz, " << c.length << " samples";
}

class HKDistortionOnOffFade : public ::testing::TestWithParam<OnOffCase>
{
};

// The on/off fade lasts sampleRate * 0.0045 samples (truncated in single
// precision) and mixes the untouched input against the processed signal,
// which an always-on twin provides.
TEST_P (HKDistortionOnOffFade, MixesInputAndProcessedOverTheFadeLength)
{
    const auto c = GetParam();
    const int n = 2048;
    const auto input = stereoSignal (n, 7);

    auto values = defaultValues();
    values[2] = modelValue (1);
    values[0] = 1.0f;
    auto processedTwin = makeEffect (values, c.sampleRate);
    values[0] = c.switchOn ? 0.0f : 1.0f;
    auto effect = makeEffect (values, c.sampleRate);

    auto processed = input;
    processStereo (*processedTwin, processed, 256);

    change (*effect, 0, c.switchOn ? 1.0f : 0.0f);
    auto output = input;
    processStereo (*effect, output, 256);

    const float step = 1.0f / (float) c.length;
    const auto gains = c.switchOn ? fadeGains (1.0f, 0.0f, step, true, n) : fadeGains (0.0f, 1.0f, step, false, n);
    EXPECT_EQ (firstMismatch (output.left, mix (gains, input.left, processed.left, 0)), -1);
    EXPECT_EQ (firstMismatch (output.right, mix (gains, input.right, processed.right, 0)), -1);

    // From the end of the fade on, the output is exactly the processed signal
    // or the input.
    const int end = fadeEnd (gains, c.switchOn);
    ASSERT_GE (end, c.length);
    ASSERT_LE (end, c.length + 2);
    const auto& settledTo = c.switchOn ? processed.left : input.left;
    EXPECT_EQ (firstMismatch (output.left, settledTo, end, n - end), -1);
    EXPECT_NE (firstMismatch (output.left, settledTo, end - 2, 1), -1);

    if (! c.switchOn)
    {
        // Bypassed from then on: later blocks pass bit for bit.
        auto later = stereoSignal (1024, 8);
        const auto original = later;
        processStereo (*effect, later, 256);
        EXPECT_EQ (firstMismatch (later.left, original.left), -1);
        pumpMessages (400); // the settling pass owed after the fade runs here
        processStereo (*effect, later, 256);
        EXPECT_EQ (firstMismatch (later.left, original.left), -1);
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, HKDistortionOnOffFade,
                          ::testing::Values (OnOffCase { 44100.0f, 198, true }, OnOffCase { 48000.0f, 215, true },
                                             OnOffCase { 96000.0f, 431, true }, OnOffCase { 44100.0f, 198, false },
                                             OnOffCase { 48000.0f, 215, false }),
                          [] (const auto& info) {
                              return std::string (info.param.switchOn ? "On" : "Off") + "At"
                                   + std::to_string ((int) info.param.sampleRate);
                          });

// Switching off halfway through the fade in reverses it from the current mix.
TEST (HKDistortionTransitions, ReversedFadeCarriesOnFromTheCurrentMix)
{
    const int n = 1024;
    const auto input = stereoSignal (n, 9);
    auto values = defaultValues();
    auto processedTwin = makeEffect (values);
    values[0] = 0.0f;
    auto effect = makeEffect (values);

    auto processed = input;
    processStereo (*processedTwin, processed, 100);

    auto output = input;
    change (*effect, 0, 1.0f);
    processStereo (*effect, output, 100, 0, 100);
    change (*effect, 0, 0.0f);
    processStereo (*effect, output, 100, 100, n - 100);

    const float step = 1.0f / 198.0f;
    auto gains = fadeGains (1.0f, 0.0f, step, true, 100);
    const auto back = fadeGains (gains.back().dry - step, gains.back().wet + step, step, false, n - 100);
    gains.insert (gains.end(), back.begin(), back.end());

    EXPECT_EQ (firstMismatch (output.left, mix (gains, input.left, processed.left, 0)), -1);
    EXPECT_EQ (firstMismatch (output.right, mix (gains, input.right, processed.right, 0)), -1);
}

//==============================================================================
// Oversampling change with the effect on: 11025 samples fading to silence,
// silence until the next timer tick after that, then 11025 samples fading in
// at the new factor. At dry/wet 0 the heard signal is the aligned dry copy,
// which a separate alignment filter reproduces for each factor.
TEST (HKDistortionTransitions, OversamplingChangeFadesThroughSilence)
{
    const int n = 44100;
    const auto input = testSignal (n, 10);
    auto values = defaultValues();
    values[8] = 0.0f;
    auto effect = makeEffect (values);

    change (*effect, 9, oversamplingValue (1));

    auto output = input;
    const int blockSize = 512;
    const int silentBlocks = 12000 / blockSize + 2;
    int position = 0;
    for (; position < silentBlocks * blockSize; position += blockSize)
        effect->processMono (output.data() + position, blockSize);

    const auto fadeOut = fadeGains (0.0f, 1.0f, 1.0f / 11025.0f, false, position);
    const std::vector<float> zeros ((size_t) n, 0.0f);
    EXPECT_EQ (firstMismatch (output, mix (fadeOut, zeros, input, 0)), -1);
    const int silenceFrom = fadeEnd (fadeOut, false);
    EXPECT_GE (silenceFrom, 11025);
    EXPECT_LE (silenceFrom, 11027);

    // Muted: silence, and the meter stands still, however long the wait.
    const float meter = effect->getPeakLevel();
    EXPECT_GT (meter, 0.0f);
    effect->processMono (output.data() + position, blockSize);
    position += blockSize;
    EXPECT_EQ (firstMismatch (output, zeros, silenceFrom, position - silenceFrom), -1);
    EXPECT_EQ (effect->getPeakLevel(), meter);

    pumpMessages (400);
    const int restart = position;
    for (; position < n; position += blockSize)
        effect->processMono (output.data() + position, std::min (blockSize, n - position));
    pumpMessages (400);

    const auto fadeIn = fadeGains (1.0f, 0.0f, 1.0f / 11025.0f, true, n - restart);
    const auto expected = mix (fadeIn, zeros, aligned (input, 1, restart), 0);
    EXPECT_EQ (firstMismatch (slice (output, restart, n - restart), expected), -1);
}

// With the effect off the output stays the input; the restart still happens
// at the next tick, as the factor of the aligned dry path shows once the
// effect is switched on.
TEST (HKDistortionTransitions, OversamplingChangeWhileOffLeavesTheInputAndRestartsAtTheTick)
{
    const int n = 4096;
    const auto input = testSignal (n, 11);
    auto values = defaultValues();
    values[0] = 0.0f;
    values[8] = 0.0f;
    auto effect = makeEffect (values);

    change (*effect, 9, oversamplingValue (2));
    auto output = input;
    effect->processMono (output.data(), 1024);
    pumpMessages (400);
    effect->processMono (output.data() + 1024, 1024);
    EXPECT_EQ (firstMismatch (output, input, 0, 2048), -1);

    change (*effect, 0, 1.0f);
    effect->processMono (output.data() + 2048, 2048);
    const auto gains = fadeGains (1.0f, 0.0f, 1.0f / 198.0f, true, 2048);
    const auto expected = mix (gains, slice (input, 2048, 2048), aligned (input, 2, 2048), 0);
    EXPECT_EQ (firstMismatch (slice (output, 2048, 2048), expected), -1);
}

// A second change before the restart arms the timer again and carries the
// fade to silence on from where it is; one restart follows, at the final
// factor.
TEST (HKDistortionTransitions, SecondOversamplingChangeBeforeTheRestart)
{
    const int n = 44100;
    const auto input = testSignal (n, 12);
    auto values = defaultValues();
    values[8] = 0.0f;
    auto effect = makeEffect (values);
    const std::vector<float> zeros ((size_t) n, 0.0f);

    auto output = input;
    change (*effect, 9, oversamplingValue (1));
    effect->processMono (output.data(), 4000);
    change (*effect, 9, oversamplingValue (3));
    effect->processMono (output.data() + 4000, 9000);

    const auto fadeOut = fadeGains (0.0f, 1.0f, 1.0f / 11025.0f, false, 13000);
    EXPECT_EQ (firstMismatch (slice (output, 0, 13000), mix (fadeOut, zeros, input, 0)), -1);

    // The first muted block lets the next tick restart the model.
    effect->processMono (output.data() + 13000, 512);
    EXPECT_EQ (firstMismatch (output, zeros, 13000, 512), -1);
    pumpMessages (400);

    const int restart = 13512;
    effect->processMono (output.data() + restart, n - restart);
    const auto fadeIn = fadeGains (1.0f, 0.0f, 1.0f / 11025.0f, true, n - restart);
    EXPECT_EQ (firstMismatch (slice (output, restart, n - restart), mix (fadeIn, zeros, aligned (input, 3, restart), 0)),
               -1);
}

//==============================================================================
// A model change prepares and settles the new model at once and crossfades
// from the playing model over rampLengthForSampleRate samples. Twins give
// the two models' outputs: one playing the old model all along, one started
// on the new model at the moment of the change.
struct CrossfadeCase
{
    float sampleRate;
    int length;
};

static void PrintTo (const CrossfadeCase& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz, " << c.length << " samples";
}

class HKDistortionCrossfade : public ::testing::TestWithParam<CrossfadeCase>
{
};

TEST_P (HKDistortionCrossfade, CrossfadesFromTheOldToTheNewModel)
{
    const auto c = GetParam();
    const int n = 3 * c.length;
    const auto input = stereoSignal (n + 512, 13);
    auto values = defaultValues();
    auto effect = makeEffect (values, c.sampleRate);
    auto oldTwin = makeEffect (values, c.sampleRate);

    auto output = input, oldModel = input;
    processStereo (*effect, output, 512, 0, 512);
    processStereo (*oldTwin, oldModel, 512);

    values[2] = modelValue (2);
    auto newTwin = makeEffect (values, c.sampleRate);
    auto newModel = input;
    processStereo (*newTwin, newModel, 512, 512, n);

    change (*effect, 2, modelValue (2));
    processStereo (*effect, output, 512, 512, n);

    const auto gains = fadeGains (1.0f, 0.0f, 1.0f / (float) c.length, true, n);
    EXPECT_EQ (firstMismatch (slice (output.left, 512, n), mix (gains, oldModel.left, newModel.left, 512)), -1);
    EXPECT_EQ (firstMismatch (slice (output.right, 512, n), mix (gains, oldModel.right, newModel.right, 512)), -1);
    const int end = fadeEnd (gains, true);
    EXPECT_GE (end, c.length);
    EXPECT_LE (end, c.length + 2);
}

INSTANTIATE_TEST_SUITE_P (Rates, HKDistortionCrossfade,
                          ::testing::Values (CrossfadeCase { 44100.0f, 2048 }, CrossfadeCase { 48000.0f, 2048 },
                                             CrossfadeCase { 96000.0f, 4096 }),
                          [] (const auto& info) { return "At" + std::to_string ((int) info.param.sampleRate); });

// A change during a crossfade starts from the mix that plays. Back to the
// model the crossfade leaves, it turns round and that model plays alone again
// once the gains are back; to a third model, the running crossfade ends first
// and the next one starts at the following block.
TEST (HKDistortionTransitions, ModelChangeDuringACrossfade)
{
    const int n = 8192;
    const int second = 1024, block = 512;
    const auto input = stereoSignal (n, 14);

    auto values = defaultValues();
    auto activeTwin = makeEffect (values);
    auto active = input;
    processStereo (*activeTwin, active, block);

    // Back to model 0: it has played throughout.
    {
        auto effect = makeEffect (values);
        auto output = input;
        change (*effect, 2, modelValue (1));
        processStereo (*effect, output, block, 0, second);
        change (*effect, 2, modelValue (0));
        processStereo (*effect, output, block, second, n - second);

        EXPECT_NE (firstMismatch (output.left, active.left, second, 1), -1) << "no jump back at the change";
        EXPECT_EQ (firstMismatch (output.left, active.left, 2 * second + 2, n - 2 * second - 2), -1);
        EXPECT_EQ (firstMismatch (output.right, active.right, 2 * second + 2, n - 2 * second - 2), -1);
    }

    // On to model 2: the crossfade to model 1 plays out, then model 1 fades
    // to model 2 from the block after its end.
    {
        auto singleTwin = makeEffect (values);
        values[2] = modelValue (1);
        auto model1Twin = makeEffect (values);
        values[2] = modelValue (2);
        auto model2Twin = makeEffect (values);
        values[2] = modelValue (0);
        auto effect = makeEffect (values);

        auto output = input, single = input, model1 = input, model2 = input;
        change (*singleTwin, 2, modelValue (1));
        processStereo (*singleTwin, single, block);
        processStereo (*model1Twin, model1, block);

        const int next = 5 * block;
        processStereo (*model2Twin, model2, block, next, n - next);

        change (*effect, 2, modelValue (1));
        processStereo (*effect, output, block, 0, second);
        change (*effect, 2, modelValue (2));
        processStereo (*effect, output, block, second, n - second);

        EXPECT_EQ (firstMismatch (output.left, single.left, 0, next), -1);
        const auto gains = fadeGains (1.0f, 0.0f, 1.0f / 2048.0f, true, n - next);
        EXPECT_EQ (firstMismatch (slice (output.left, next, n - next), mix (gains, model1.left, model2.left, next)), -1);
        EXPECT_EQ (firstMismatch (slice (output.right, next, n - next), mix (gains, model1.right, model2.right, next)), -1);
    }
}

//==============================================================================
// Right after the effect has been brought up to date as a whole (a program
// change), a host may send the values back with other floats that select the
// same thing: the switch on, the model and the factor in force. None of them
// is a change: the output stays that of an effect told nothing, at every factor.
TEST (HKDistortionTransitions, ValuesThatSelectWhatIsInForceChangeNothing)
{
    const int n = 24 * 512;
    const auto input = stereoSignal (n, 15);

    for (int factor = 0; factor < 4; ++factor)
    {
        auto values = defaultValues();
        values[2] = modelValue (2);
        values[9] = oversamplingValue (factor);
        auto effect = makeEffect (values, 48000.0f);
        auto twin = makeEffect (values, 48000.0f);

        change (*effect, 0, 0.75f);
        change (*effect, 2, 2.0f / (2.0f + 0.000001f));
        change (*effect, 9, (float) factor / (3.0f + 0.000001f));

        auto output = input, expected = input;
        processStereo (*effect, output, 512, 0, n / 2);
        processStereo (*twin, expected, 512, 0, n / 2);
        pumpMessages (250);
        processStereo (*effect, output, 512, n / 2, n / 2);
        processStereo (*twin, expected, 512, n / 2, n / 2);
        EXPECT_EQ (firstMismatch (output.left, expected.left), -1) << "factor " << factor;
    }
}

//==============================================================================
// The settling pass runs sampleRate * 0.35 samples of silence (15435 at
// 44100 Hz, 16800 at 48000 Hz) through the freshly prepared model: the first
// processed block matches a model settled by exactly that many samples.
TEST (HKDistortionTransitions, SettlingPassLength)
{
    struct Case
    {
        float sampleRate;
        int samples, factor;
    };
    const auto table = makeDiodeTableA();

    // At 1x one sample more or less of silence no longer shows in the output;
    // at 4x and 8x it does.
    for (const auto c : { Case { 44100.0f, 15435, 0 }, Case { 44100.0f, 15435, 2 }, Case { 48000.0f, 16800, 2 },
                          Case { 48000.0f, 16800, 3 } })
    {
        auto values = defaultValues();
        values[9] = oversamplingValue (c.factor);
        auto effect = makeEffect (values, c.sampleRate);
        auto output = stereoSignal (1024, 15);
        const auto input = output;
        processStereo (*effect, output, 1024);

        for (int extra : { -1, 0, 1 })
        {
            if (extra != 0 && c.factor == 0)
                continue;

            MDMAllStages model;
            model.setSampleRate (c.sampleRate);
            model.setDiodeTableRange (table.minimum, table.maximum, table.size);
            model.setDiodeTable (table.samples.data());
            for (auto setter : { &MDMAllStages::setGain, &MDMAllStages::setLow, &MDMAllStages::setMid,
                                 &MDMAllStages::setHigh, &MDMAllStages::setLevel })
                (model.*setter) (0.5f);
            model.setFactorIndex (c.factor);
            model.initialiseAndPrepare();
            for (int i = 0; i < c.samples + extra; ++i)
            {
                double l = 0.0, r = 0.0;
                model.processOversampledStereoSample (&l, &r);
            }
            auto expected = input;
            model.processStereo (expected.left.data(), expected.right.data(), 1024);

            const bool same = firstMismatch (output.left, expected.left) == -1
                           && firstMismatch (output.right, expected.right) == -1;
            EXPECT_EQ (same, extra == 0) << c.sampleRate << " Hz, factor " << c.factor << ", " << extra;
        }
    }
}

// Switched off while fading to silence for a new factor: the fade to bypass
// takes over, and once it has ended the next tick still restarts the model
// at the new factor, as the aligned dry path shows when the effect is heard
// again.
TEST (HKDistortionTransitions, OversamplingChangeSurvivesSwitchingOffDuringItsFade)
{
    const int n = 8192;
    const auto input = testSignal (n, 16);
    auto values = defaultValues();
    values[8] = 0.0f;
    auto effect = makeEffect (values);

    auto output = input;
    change (*effect, 9, oversamplingValue (2));
    effect->processMono (output.data(), 1000);
    change (*effect, 0, 0.0f);
    effect->processMono (output.data() + 1000, 1000);
    EXPECT_EQ (firstMismatch (output, input, 1500, 500), -1) << "bypassed after the fade";
    pumpMessages (400);

    change (*effect, 0, 1.0f);
    effect->processMono (output.data() + 2000, n - 2000);
    const auto gains = fadeGains (1.0f, 0.0f, 1.0f / 198.0f, true, n - 2000);
    const auto expected = mix (gains, slice (input, 2000, n - 2000), aligned (input, 2, 2000), 0);
    EXPECT_EQ (firstMismatch (slice (output, 2000, n - 2000), expected), -1);
}

// Switched off, the factor changed while the off fade still runs, and switched
// on again before that fade ends: the restart must not wait for a bypass that
// never comes. Once it has run and the fade-in is over, the heard (aligned
// dry) signal is that of the new factor.
TEST (HKDistortionTransitions, OversamplingChangeSurvivesSwitchingOffAndOnDuringTheOffFade)
{
    const int n = 44100;
    const int block = 512;
    const auto input = testSignal (n, 17);
    auto values = defaultValues();
    values[8] = 0.0f;
    auto effect = makeEffect (values);

    auto output = input;
    change (*effect, 0, 0.0f);
    effect->processMono (output.data(), 64);
    change (*effect, 9, oversamplingValue (3));
    change (*effect, 0, 1.0f);

    for (int start = 64; start < n; start += block)
    {
        effect->processMono (output.data() + start, std::min (block, n - start));
        pumpMessages (5);
    }

    // The alignment filter forgets its start within a few thousand samples.
    const auto at8x = aligned (input, 3, 0);
    const int tail = n - 4096;
    float difference = 0.0f, fromInput = 0.0f;
    for (int i = tail; i < n; ++i)
    {
        difference = std::max (difference, std::abs (output[(size_t) i] - at8x[(size_t) i]));
        fromInput = std::max (fromInput, std::abs (output[(size_t) i] - input[(size_t) i]));
    }
    EXPECT_LT (difference, 1.0e-6f);
    EXPECT_GT (fromInput, 1.0e-2f);
}

//==============================================================================
// A model change made off the message thread, as host automation delivered
// inside the process call arrives: the old model plays on, however many
// blocks pass, until the timer's tick has prepared and settled the new one;
// from the next block the crossfade runs as for a change made on the message
// thread. Changes faster than the tick coalesce into the latest; one back to
// the playing model cancels the change. At every factor.
struct AutomatedModelCase
{
    int factor;
    std::vector<int> models; // requested in turn, from the audio thread
    int heard;               // the model crossfaded to at the tick, or -1 for none
};

static void PrintTo (const AutomatedModelCase& c, std::ostream* os)
{
    *os << "factor " << c.factor << ", models";
    for (int m : c.models)
        *os << " " << m;
}

class HKDistortionAutomatedModel : public ::testing::TestWithParam<AutomatedModelCase>
{
};

TEST_P (HKDistortionAutomatedModel, OldModelPlaysUntilTheTickHasPreparedTheNewOne)
{
    const auto c = GetParam();
    constexpr float rate = 48000.0f;
    constexpr int block = 256;
    const int waiting = 12 * block, n = 3 * 2048 + waiting + block;
    const auto input = stereoSignal (n, 31);

    auto values = defaultValues();
    values[9] = oversamplingValue (c.factor);
    auto effect = makeEffect (values, rate, block);
    auto oldTwin = makeEffect (values, rate, block);

    auto output = input, oldModel = input;
    processStereo (*oldTwin, oldModel, block);

    // The audio thread: the changes inside the first block's process call,
    // then blocks with no tick in between.
    std::thread audio ([&] {
        const HKDistortion::ProcessCallScope processCall (*effect);
        for (int model : c.models)
            change (*effect, 2, modelValue (model));
        processStereo (*effect, output, block, 0, block + waiting);
    });
    audio.join();
    EXPECT_EQ (firstMismatch (output.left, oldModel.left, 0, block + waiting), -1);
    EXPECT_EQ (firstMismatch (output.right, oldModel.right, 0, block + waiting), -1);

    pumpMessages (250);

    const int from = block + waiting;
    auto expected = oldModel;
    if (c.heard >= 0)
    {
        values[2] = modelValue (c.heard);
        auto newTwin = makeEffect (values, rate, block);
        auto newModel = input;
        processStereo (*newTwin, newModel, block, from, n - from);
        const auto gains = fadeGains (1.0f, 0.0f, 1.0f / 2048.0f, true, n - from);
        expected.left = mix (gains, oldModel.left, newModel.left, from);
        expected.right = mix (gains, oldModel.right, newModel.right, from);
    }
    else
    {
        expected.left = slice (oldModel.left, from, n - from);
        expected.right = slice (oldModel.right, from, n - from);
    }

    processStereo (*effect, output, block, from, n - from);
    EXPECT_EQ (firstMismatch (slice (output.left, from, n - from), expected.left), -1);
    EXPECT_EQ (firstMismatch (slice (output.right, from, n - from), expected.right), -1);
}

INSTANTIATE_TEST_SUITE_P (
    Factors, HKDistortionAutomatedModel,
    ::testing::ValuesIn ([] {
        std::vector<AutomatedModelCase> cases;
        for (int factor = 0; factor < 4; ++factor)
        {
            cases.push_back ({ factor, { 2 }, 2 });
            cases.push_back ({ factor, { 1, 2, 1 }, 1 });
            cases.push_back ({ factor, { 2, 0 }, -1 });
        }
        return cases;
    }()),
    [] (const auto& info) {
        std::string name = "Factor" + std::to_string (info.param.factor) + "Models";
        for (int m : info.param.models)
            name += std::to_string (m);
        return name;
    });

//==============================================================================
// All five knobs automated at random every 10 ms at 4x and 8x, where the tone
// stacks' poles crowd towards z = 1: the output stays at the level of the
// model's steady sound, wherever the moves land. The ceilings are about 1.25
// to 1.6 times the loudest steady peak of each model on this signal over the
// knob grid {0, 0.5, 1} (DRVE 0.57, GVNR 0.64, SHRD 1.58).
TEST (HKDistortionKnobMoves, RandomAutomationStaysAtTheLevelOfTheSteadySound)
{
    constexpr float rate = 48000.0f;
    constexpr int block = 480; // 10 ms
    const int n = 3 * (int) rate;
    const auto input = stereoSignal (n, 41);
    const float ceiling[] = { 1.0f, 1.0f, 2.0f };

    for (int model = 0; model < 3; ++model)
    {
        for (int factor : { 2, 3 })
        {
            for (const std::uint32_t first : { 977u, 1954u, 2931u })
            {
                std::uint32_t seed = first;
                auto values = defaultValues();
                values[2] = modelValue (model);
                values[9] = oversamplingValue (factor);
                auto effect = makeEffect (values, rate, block);

                auto output = input;
                float peak = 0.0f;
                for (int start = 0; start < n; start += block)
                {
                    if (start >= block * 10)
                        for (int knob = 3; knob <= 7; ++knob)
                        {
                            seed = seed * 1664525u + 1013904223u;
                            change (*effect, knob, (float) (seed >> 8) / 16777215.0f);
                        }
                    processStereo (*effect, output, block, start, block);
                    for (int i = start; i < start + block; ++i)
                        peak = std::max ({ peak, std::abs (output.left[(size_t) i]), std::abs (output.right[(size_t) i]) });
                }

                EXPECT_LT (peak, ceiling[model]) << "model " << model << ", factor " << factor << ", seed " << first;
            }
        }
    }
}

//==============================================================================
// Transitions that overlap or follow each other closely, rendered offline
// (as an export: every change at its block, the deferred work done there, so
// the result is the same every time). Each starts from what plays: the
// largest sample-to-sample step around it stays at what the steady settings
// before and after give in the same window, plus the little a linear fade
// between two signals adds.
namespace
{
struct TimedChange
{
    int at; // sample; made before the block that holds it
    int index;
    float value;
};

// Mono renders process the left channel and copy it to the right.
Stereo renderOffline (const Values& values, const Stereo& input, const std::vector<TimedChange>& changes, int block,
                      float sampleRate = 48000.0f, bool mono = false)
{
    auto effect = makeEffect (values, sampleRate, block);
    effect->setNonRealtime (true);
    auto output = input;
    const int n = (int) input.left.size();
    for (int start = 0; start < n; start += block)
    {
        for (const auto& c : changes)
            if (c.at >= start && c.at < start + block)
                change (*effect, c.index, c.value);
        const int length = std::min (block, n - start);
        if (mono)
            effect->processMono (output.left.data() + start, length);
        else
            processStereo (*effect, output, block, start, length);
    }
    if (mono)
        output.right = output.left;
    return output;
}

Stereo slice (const Stereo& s, int offset, int length)
{
    return { slice (s.left, offset, length), slice (s.right, offset, length) };
}

float largestStep (const Stereo& s, int from, int to)
{
    float largest = 0.0f;
    for (int i = std::max (from, 1); i < std::min (to, (int) s.left.size()); ++i)
        largest = std::max ({ largest, std::abs (s.left[(size_t) i] - s.left[(size_t) i - 1]),
                              std::abs (s.right[(size_t) i] - s.right[(size_t) i - 1]) });
    return largest;
}

// The longest run of exact silence (both channels) in [from, to).
int longestSilence (const Stereo& s, int from, int to)
{
    int longest = 0, run = 0;
    for (int i = from; i < to; ++i)
    {
        run = s.left[(size_t) i] == 0.0f && s.right[(size_t) i] == 0.0f ? run + 1 : 0;
        longest = std::max (longest, run);
    }
    return longest;
}

// What a linear fade between two signals may add to their own steps: one
// gain step times the largest difference of full-scale signals.
constexpr float fadeAllowance = 0.01f;
} // namespace

// The same transitions as the host plays them live: each change inside the
// process call of the block that starts at it (blocks are cut there), the
// host's bypass told before every block, and the timer's work (model
// preparations, the restart of a factor change, the rest pass) done between
// two blocks at ticks every tickPeriod samples from tickPhase, on this thread,
// so that every interleaving the table names is certain. A tick `inside` a
// block runs on a thread of its own, and the block runs on another while the
// tick holds its first claim of the models (after it, if it makes none).
// There is one such tick for each block listed.
namespace
{
constexpr int hostBypass = -1; // a TimedChange index: the host's own bypass

struct Ticks
{
    int phase = 0, period = 4800;
    std::vector<int> inside {}; // the blocks that start at or after these samples
};

Stereo renderLive (const Values& values, const Stereo& input, const std::vector<TimedChange>& changes, int block,
                   Ticks ticks, float sampleRate = 48000.0f, bool mono = false)
{
    auto effect = makeEffect (values, sampleRate, block);
    auto output = input;
    const int n = (int) input.left.size();
    bool bypassed = false;
    int nextTick = ticks.phase;

    for (int start = 0; start < n;)
    {
        int end = std::min (start + block, n);
        for (const auto& c : changes)
            if (c.at > start && c.at < end)
                end = c.at;

        const auto runBlock = [&]
        {
            const HKDistortion::ProcessCallScope processCall (*effect);
            for (const auto& c : changes)
                if (c.at == start || (start == 0 && c.at < 0))
                {
                    if (c.index == hostBypass)
                        bypassed = c.value >= 0.5f;
                    else
                        change (*effect, c.index, c.value);
                }
            effect->setHostBypassed (bypassed);
            if (mono)
                effect->processMono (output.left.data() + start, end - start);
            else
                effect->processStereo (output.left.data() + start, output.right.data() + start, end - start);
        };

        if (! ticks.inside.empty() && start >= ticks.inside.front())
        {
            ticks.inside.erase (ticks.inside.begin());
            bool ran = false;
            effect->setClaimHook ([&]
            {
                if (! ran)
                {
                    ran = true;
                    std::thread (runBlock).join();
                }
            });
            std::thread ([&] { effect->runTimerTick(); }).join();
            effect->setClaimHook ({});
            if (! ran)
                runBlock();
        }
        else
        {
            runBlock();
        }

        start = end;
        for (; nextTick <= start; nextTick += ticks.period)
            effect->runTimerTick();
    }
    if (mono)
        output.right = output.left;
    return output;
}

// Offline, with the host's bypass too: every change at the block that holds it.
Stereo renderExport (const Values& values, const Stereo& input, const std::vector<TimedChange>& changes, int block)
{
    auto effect = makeEffect (values, 48000.0f, block);
    effect->setNonRealtime (true);
    auto output = input;
    const int n = (int) input.left.size();
    bool bypassed = false;
    for (int start = 0; start < n; start += block)
    {
        for (const auto& c : changes)
            if (c.at >= start && c.at < start + block)
            {
                if (c.index == hostBypass)
                    bypassed = c.value >= 0.5f;
                else
                    change (*effect, c.index, c.value);
            }
        effect->setHostBypassed (bypassed);
        processStereo (*effect, output, block, start, std::min (block, n - start));
    }
    return output;
}

// A low, smooth signal: its own steps are small, so that a click stands out.
Stereo smoothSignal (int numSamples)
{
    Stereo s { std::vector<float> ((size_t) numSamples), std::vector<float> ((size_t) numSamples) };
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = (double) i / 48000.0;
        s.left[(size_t) i] = (float) (0.35 * std::sin (2.0 * 3.141592653589793 * 110.0 * t));
        s.right[(size_t) i] = (float) (0.3 * std::sin (2.0 * 3.141592653589793 * 82.41 * t + 1.0));
    }
    return s;
}

int samplesAt (double seconds) { return (int) std::lround (seconds * 48000.0); }

// The settings in force after the first `count` changes (the host's bypass
// apart: it is told with the audio).
Values settingsAfter (Values values, const std::vector<TimedChange>& changes, size_t count)
{
    for (size_t k = 0; k < count && k < changes.size(); ++k)
        if (changes[k].index != hostBypass)
            values[(size_t) changes[k].index] = changes[k].value;
    return values;
}

bool heardWith (const Values& values, const std::vector<TimedChange>& changes, size_t count)
{
    bool hostBypassed = false;
    for (size_t k = 0; k < count && k < changes.size(); ++k)
        if (changes[k].index == hostBypass)
            hostBypassed = changes[k].value >= 0.5f;
    return HKDistortion::isOnValue (values[0]) && ! hostBypassed;
}
} // namespace

// Model changes in every order, at gaps of 5 to 60 ms, at two block sizes:
// the second change during the first crossfade, or just after it.
TEST (HKDistortionOverlaps, ModelChangesInARowNeverStep)
{
    constexpr float rate = 48000.0f;
    const int first = 12000, n = 24000;
    const auto input = stereoSignal (n, 51);

    for (int block : { 64, 512 })
    {
        Stereo steady[3];
        for (int model = 0; model < 3; ++model)
        {
            auto values = defaultValues();
            values[2] = modelValue (model);
            steady[model] = renderOffline (values, input, {}, block, rate);
        }

        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                for (int c = 0; c < 3; ++c)
                {
                    if (b == a || c == b)
                        continue;

                    for (int gapMs : { 5, 10, 20, 30, 40, 45, 60 })
                    {
                        const int second = first + gapMs * 48;
                        auto values = defaultValues();
                        values[2] = modelValue (a);
                        const auto output = renderOffline (
                            values, input, { { first, 2, modelValue (b) }, { second, 2, modelValue (c) } }, block, rate);

                        const int from = first - block, to = n;
                        const float bound = std::max ({ largestStep (steady[a], from, to), largestStep (steady[b], from, to),
                                                        largestStep (steady[c], from, to) });
                        EXPECT_LE (largestStep (output, from, to), bound + fadeAllowance)
                            << "block " << block << ", models " << a << " " << b << " " << c << ", gap " << gapMs << " ms";
                    }
                }
    }
}

// Dry/wet moves both ways and to a middle value, alone, during a knob
// crossfade and during a model crossfade: a ramp over the crossfade length
// from the block of the change, after which the output is exactly that of
// the same changes with the final dry/wet from the start.
TEST (HKDistortionOverlaps, DryWetMovesRampFromTheMixThatPlays)
{
    constexpr float rate = 48000.0f;
    const int at = 12000, n = 20000, length = 2048;
    const auto input = stereoSignal (n, 52);

    struct Move
    {
        float from, to;
    };
    enum Context { alone, knobCrossfade, modelCrossfade };

    for (int block : { 64, 512 })
        for (const auto move : { Move { 1.0f, 0.0f }, Move { 0.0f, 1.0f }, Move { 1.0f, 0.3f } })
            for (const auto context : { alone, knobCrossfade, modelCrossfade })
            {
                std::vector<TimedChange> others;
                if (context == knobCrossfade)
                    others.push_back ({ at - 500, 3, 0.9f });
                if (context == modelCrossfade)
                    others.push_back ({ at - 1000, 2, modelValue (2) });

                auto values = defaultValues();
                values[8] = move.from;
                const auto before = renderOffline (values, input, others, block, rate);
                values[8] = move.to;
                const auto after = renderOffline (values, input, others, block, rate);

                values[8] = move.from;
                auto changes = others;
                changes.push_back ({ at, 8, move.to });
                const auto output = renderOffline (values, input, changes, block, rate);

                const int changeBlock = at / block * block;
                const std::string label = "block " + std::to_string (block) + ", " + std::to_string (move.from) + " -> "
                                        + std::to_string (move.to) + ", context " + std::to_string (context);
                EXPECT_EQ (firstMismatch (output.left, before.left, 0, changeBlock), -1) << label;
                EXPECT_LE (largestStep (output, changeBlock - 256, n),
                           std::max (largestStep (before, changeBlock - 256, n), largestStep (after, changeBlock - 256, n))
                               + fadeAllowance)
                    << label;
                EXPECT_EQ (firstMismatch (output.left, after.left, changeBlock + length, n - changeBlock - length), -1) << label;
                EXPECT_EQ (firstMismatch (output.right, after.right, changeBlock + length, n - changeBlock - length), -1) << label;

                // Halfway the mix is halfway, not at either end.
                const int half = changeBlock + length / 2;
                float toBefore = 0.0f, toAfter = 0.0f;
                for (int i = half; i < half + 64; ++i)
                {
                    toBefore = std::max (toBefore, std::abs (output.left[(size_t) i] - before.left[(size_t) i]));
                    toAfter = std::max (toAfter, std::abs (output.left[(size_t) i] - after.left[(size_t) i]));
                }
                EXPECT_GT (toBefore, 0.0f) << label;
                EXPECT_GT (toAfter, 0.0f) << label;
            }
}

// Factor changes in a row and the on/off switch inside one, at two block
// sizes: 1x to 8x and 8x to 1x, the later events in the fade-out, in the
// silence and in the fade-in. A change that arrives before the restart adds no
// silence and no second restart; one that arrives in the fade-in fades out
// from the gain that plays. Switched off, the output is the input within the
// on/off fade's length, whatever part of the change it arrives in; switched
// on again, the change carries on.
TEST (HKDistortionOverlaps, FactorChangesAndTheSwitchInsideThem)
{
    constexpr float rate = 48000.0f;
    const int first = 6000, n = 54000, switchLength = 216;
    const auto input = stereoSignal (n, 53);

    struct Case
    {
        const char* label;
        int from, to;
        std::vector<TimedChange> later; // offsets from the first change
    };

    for (int block : { 256, 1024 })
    {
        // Offline the silence is the rest of the block in which the fade-out
        // ends: a change there arrives at the next block, just before the restart.
        const int fadeOut = 3000, silence = ((first / block * block + 12001) / block + 1) * block - first,
                  fadeIn = silence + 6000;
        const Case cases[] = {
            { "second change in the fade-out", 0, 3, { { fadeOut, 9, oversamplingValue (0) } } },
            { "second change in the silence", 0, 3, { { silence, 9, oversamplingValue (0) } } },
            { "second change in the fade-in", 0, 3, { { fadeIn, 9, oversamplingValue (0) } } },
            { "three changes", 3, 0, { { fadeOut, 9, oversamplingValue (2) }, { silence, 9, oversamplingValue (1) } } },
            { "off in the fade-out", 0, 3, { { fadeOut, 0, 0.0f } } },
            { "off in the silence", 3, 0, { { silence, 0, 0.0f } } },
            { "off in the fade-in", 0, 3, { { fadeIn, 0, 0.0f } } },
            { "off and on in the fade-out", 3, 0, { { fadeOut, 0, 0.0f }, { fadeOut + 100, 0, 1.0f } } },
            { "off in the fade-out, on in the silence", 0, 3, { { fadeOut, 0, 0.0f }, { silence, 0, 1.0f } } },
            { "off in the silence, on in the fade-in", 0, 3, { { silence, 0, 0.0f }, { fadeIn, 0, 1.0f } } },
        };

        auto values = defaultValues();
        Stereo steady[4];
        for (int factor : { 0, 3 })
        {
            values[9] = oversamplingValue (factor);
            steady[factor] = renderOffline (values, input, {}, block, rate);
        }

        for (const auto& c : cases)
        {
            const std::string label = std::string (c.label) + ", " + std::to_string (1 << c.from) + "x -> "
                                    + std::to_string (1 << c.to) + "x, block " + std::to_string (block);
            values[9] = oversamplingValue (c.from);

            std::vector<TimedChange> changes { { first, 9, oversamplingValue (c.to) } };
            const auto single = renderOffline (values, input, changes, block, rate);
            std::vector<TimedChange> switches;
            for (auto later : c.later)
            {
                later.at += first;
                changes.push_back (later);
                if (later.index == 0)
                    switches.push_back (later);
            }
            const auto output = renderOffline (values, input, changes, block, rate);
            const auto switchedOnly = renderOffline (values, input, switches, block, rate);

            const float bound = std::max ({ largestStep (steady[0], first, n), largestStep (steady[3], first, n),
                                            largestStep (switchedOnly, first, n) });
            EXPECT_LE (largestStep (output, first, n), bound + fadeAllowance) << label;

            // Silent once, exactly as long as a single change, when the later
            // changes came before the restart; after it, a second silence of
            // at most the rest of the block in which its fade-out ends.
            const int singleSilence = longestSilence (single, first, n);
            const int longest = longestSilence (output, first, n);

            if (switches.empty())
            {
                int silent = 0;
                for (int i = first; i < n; ++i)
                    silent += output.left[(size_t) i] == 0.0f && output.right[(size_t) i] == 0.0f ? 1 : 0;
                if (c.later.front().at < fadeIn)
                {
                    EXPECT_EQ (longest, singleSilence) << label;
                    EXPECT_EQ (silent, longest) << label << ": one silence, one restart";
                }
                else
                {
                    EXPECT_LE (longest, block) << label;
                }
                continue;
            }

            EXPECT_LE (longest, singleSilence) << label;

            const auto& last = switches.back();
            const int lastBlock = last.at / block * block;
            if (last.value == 0.0f)
            {
                EXPECT_EQ (firstMismatch (output.left, input.left, lastBlock + switchLength + 2, n - lastBlock - switchLength - 2), -1)
                    << label << ": the input once the off fade is over";
            }
            else
            {
                EXPECT_GT (largestStep (output, n - 4000, n), 0.5f * largestStep (steady[c.to], n - 4000, n))
                    << label << ": the effect comes back";
            }
        }
    }
}

// Seeded random changes of every parameter, 60 a second, at 48 and 96 kHz,
// stereo and mono, offline and live (the timer's ticks every 100 ms, from a
// phase of the seed's): every sample finite; between two changes no step
// beyond what the steady settings of the last 0.35 s give (each rendered
// alone from a little before it began), plus a fade's share; and a second
// after the last change the output is that of its settings alone.
TEST (HKDistortionOverlaps, RandomAutomationNeverStepsAndSettles)
{
    struct Case
    {
        float rate;
        bool mono;
        std::uint32_t seed;
        bool live;
    };

    for (const auto c : { Case { 48000.0f, false, 61u, false }, Case { 48000.0f, true, 62u, false },
                          Case { 96000.0f, false, 63u, false }, Case { 96000.0f, true, 64u, false },
                          Case { 48000.0f, false, 65u, true }, Case { 48000.0f, false, 66u, true },
                          Case { 48000.0f, true, 67u, true }, Case { 96000.0f, false, 68u, true } })
    {
        const std::string label = std::to_string ((int) c.rate) + " Hz" + (c.mono ? ", mono" : ", stereo")
                                + (c.live ? ", live" : ", offline") + ", seed " + std::to_string (c.seed);
        const int block = 256, spacing = (int) c.rate / 60, warm = 4096;
        const int numChanges = 90, settle = (int) c.rate;
        const int start = warm, end = start + numChanges * spacing, n = end + settle;
        const auto input = stereoSignal (n, c.seed);

        std::uint32_t seed = c.seed;
        const auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };

        std::vector<TimedChange> changes;
        std::vector<Values> settings { defaultValues() };
        for (int k = 0; k < numChanges; ++k)
        {
            const int index = (int) (next() % 10u);
            float value = (float) next() / 16777215.0f;
            if (index == 0)
                value = value < 0.5f ? 0.0f : 1.0f;
            changes.push_back ({ start + k * spacing + (int) (next() % (unsigned) spacing), index, value });
            settings.push_back (settings.back());
            settings.back()[(size_t) index] = value;
        }

        const int tickPeriod = (int) c.rate / 10;
        const auto output = c.live ? renderLive (settings.front(), input, changes, block,
                                                 { (int) (c.seed * 977u % (unsigned) tickPeriod), tickPeriod }, c.rate, c.mono)
                                   : renderOffline (settings.front(), input, changes, block, c.rate, c.mono);
        bool finite = true;
        for (int i = 0; i < n; ++i)
            finite = finite && std::isfinite (output.left[(size_t) i]) && std::isfinite (output.right[(size_t) i]);
        EXPECT_TRUE (finite) << label;

        // Setting k holds from change k - 1 to change k; each steady render
        // starts `warm` samples before its stretch, with the same block grid.
        std::vector<float> steadyStep;
        Stereo lastSteady;
        for (size_t k = 0; k < settings.size(); ++k)
        {
            const int from = k == 0 ? 0 : changes[k - 1].at / block * block;
            const int to = k < changes.size() ? changes[k].at / block * block + block : n;
            const int origin = std::max (0, from - warm) / block * block;
            auto steady = renderOffline (settings[k], slice (input, origin, to - origin), {}, block, c.rate, c.mono);
            steadyStep.push_back (largestStep (steady, from - origin, to - origin));
            if (k + 1 == settings.size())
                lastSteady = slice (steady, n - settle / 4 - origin, settle / 4);
        }

        const int lookBack = (int) (0.35 * 60.0) + 1;
        for (size_t k = 0; k < changes.size(); ++k)
        {
            const int from = changes[k].at / block * block;
            const int to = k + 1 < changes.size() ? changes[k + 1].at / block * block : end;
            float bound = 0.0f;
            for (size_t j = k + 1 - std::min (k + 1, (size_t) lookBack); j <= k + 1; ++j)
                bound = std::max (bound, steadyStep[j]);
            EXPECT_LE (largestStep (output, from, to + 1), bound + fadeAllowance) << label << ", change " << k;
        }

        float difference = 0.0f;
        for (int i = 0; i < settle / 4; ++i)
            difference = std::max ({ difference, std::abs (output.left[(size_t) (n - settle / 4 + i)] - lastSteady.left[(size_t) i]),
                                     std::abs (output.right[(size_t) (n - settle / 4 + i)] - lastSteady.right[(size_t) i]) });
        EXPECT_LT (difference, 1.0e-3f) << label;
    }
}


// Live and exported: the switch or the host's bypass off and on again a few
// ms apart with a factor change just after (the silence of the factor change
// must end); the first input-volume move after a preparation and after a
// restored state; a knob, the model, the input volume and dry/wet changed
// while switched off (taken at once: from the switch-on the output is that of
// the setting made before switching off). Each case: no exact silence longer
// than a factor change's own (the rest of a block offline, up to a tick and a
// block live); near each change no step beyond the steady sounds of the
// settings around it; the steady sound of the final settings at the end.
TEST (HKDistortionLive, TransitionsEndAndNeverStep)
{
    struct Case
    {
        std::string label;
        Values values;
        std::vector<TimedChange> changes;
        int block;
        bool live;
        Ticks ticks;
        bool restore = false;      // the state restored (everything applied again) at 0.5 s
        // From this sample on, the output equals that of `sameAs` with the
        // change made while off left out.
        int sameFrom = -1;
        Values sameAs {};
    };

    const int n = samplesAt (2.4);
    std::vector<Case> cases;

    // Off, on `gap` ms later, the factor changed `after` samples after that;
    // live, with the ticks at four phases 25 ms apart.
    for (bool live : { true, false })
        for (int block : { 128, 1024 })
            for (int bypassIndex : { 0, hostBypass })
                for (int gap : { 5, 17, 50 })
                    for (int after : { 0, 63, 960, 2880 })
                        for (int phase : { 0, 1, 2, 3 })
                        {
                            if (! live && phase != 0)
                                continue;
                            const float off = bypassIndex == 0 ? 0.0f : 1.0f;
                            const int at = samplesAt (0.738291667);
                            const int on = at + gap * 48;
                            cases.push_back ({ std::string (bypassIndex == 0 ? "switch" : "host bypass") + " off, on "
                                                   + std::to_string (gap) + " ms later, 4x " + std::to_string (after)
                                                   + " samples after",
                                               defaultValues(),
                                               { { at, bypassIndex, off }, { on, bypassIndex, 1.0f - off },
                                                 { on + after, 9, oversamplingValue (2) } },
                                               block,
                                               live,
                                               { phase * 1200 + 37, 4800 } });
                        }

    // Input volume 0.5 -> 0 as the first move, after preparation or a restore.
    for (bool live : { true, false })
        for (bool restore : { false, true })
        {
            auto values = defaultValues();
            values[6] = 1.0f;
            cases.push_back ({ std::string ("input volume to 0") + (restore ? " after a restore" : ""), values,
                               { { samplesAt (1.030229167), 1, 0.0f } }, 512, live, {}, restore });
        }

    // The same, live, with the tick that owes the rest pass late: it claims
    // the model while the switch-on block, the factor change's block or a
    // block of the fade-in runs.
    for (int bypassIndex : { 0, hostBypass })
        for (int inside : { 0, 63, 63 + 256 })
        {
            const float off = bypassIndex == 0 ? 0.0f : 1.0f;
            const int at = samplesAt (0.738291667), on = at + 50 * 48;
            cases.push_back ({ std::string (bypassIndex == 0 ? "switch" : "host bypass")
                                   + " off, on 50 ms later, 4x 63 samples after, a tick's claim through the block at +"
                                   + std::to_string (inside),
                               defaultValues(),
                               { { at, bypassIndex, off }, { on, bypassIndex, 1.0f - off }, { on + 63, 9, oversamplingValue (2) } },
                               128,
                               true,
                               { 37, 4800, { on + inside } } });
        }

    // Switched off, the factor changed and switched on again before the
    // restart, which then runs while a block that moves the level is under
    // way (the move owes the rest pass); the rest pass holds the model while
    // the first block of the fade-in from silence runs: it stays silent.
    {
        const int off = samplesAt (0.5), factor = off + 2400, on = factor + 480, level = on + 960;
        cases.push_back ({ "switch off, 4x and on again before the restart, level moved during it, the rest pass through the fade-in's first block",
                           defaultValues(),
                           { { off, 0, 0.0f }, { factor, 9, oversamplingValue (2) }, { on, 0, 1.0f }, { level, 7, 0.3f } },
                           128,
                           true,
                           { 37, 48000, { level, level + 128 } } });
    }

    // A factor change, the switch or the host's bypass off in its fade to
    // silence and on again as the off fade ends: the restart waits for the
    // silence, which the effect heard again has not reached.
    for (int bypassIndex : { 0, hostBypass })
        for (int phase : { 0, 1, 2, 3 })
        {
            const float off = bypassIndex == 0 ? 0.0f : 1.0f;
            const int at = samplesAt (0.5), offAt = at + 500;
            cases.push_back ({ std::string ("4x, ") + (bypassIndex == 0 ? "switch" : "host bypass")
                                   + " off in the fade to silence, on as its fade ends",
                               defaultValues(),
                               { { at, 9, oversamplingValue (2) }, { offAt, bypassIndex, off }, { offAt + 216, bypassIndex, 1.0f - off } },
                               128,
                               true,
                               { phase * 1200 + 37, 4800 } });
        }

    // Switched off, changed once the fade is over, switched on 0.2 s later.
    struct Rest
    {
        const char* label;
        int index;
        float from, to;
    };
    for (bool live : { true, false })
        for (const auto r : { Rest { "level", 7, 0.5f, 0.0f }, Rest { "model", 2, modelValue (0), modelValue (2) },
                              Rest { "input volume", 1, 0.5f, 0.2f }, Rest { "dry/wet", 8, 1.0f, 0.3f } })
        {
            auto values = defaultValues();
            values[(size_t) r.index] = r.from;
            auto before = values;
            before[(size_t) r.index] = r.to;
            const int on = samplesAt (0.9);
            cases.push_back ({ std::string (r.label) + " changed while off", values,
                               { { samplesAt (0.5), 0, 0.0f }, { samplesAt (0.7), r.index, r.to }, { on, 0, 1.0f } },
                               512, live, {}, false, on, before });
        }

    const auto input = smoothSignal (n);

    std::map<std::pair<Values, int>, Stereo> steadyRenders;
    const auto steadyRender = [&] (const Values& values, int block) -> const Stereo&
    {
        auto& render = steadyRenders[{ values, block }];
        if (render.left.empty())
            render = renderExport (values, input, {}, block);
        return render;
    };

    for (const auto& c : cases)
    {
        const std::string label = c.label + ", block " + std::to_string (c.block)
                                + (c.live ? ", live, ticks from " + std::to_string (c.ticks.phase) : ", offline");
        const auto render = [&] (const Values& values, const std::vector<TimedChange>& changes)
        {
            if (! c.restore)
                return c.live ? renderLive (values, input, changes, c.block, c.ticks) : renderExport (values, input, changes, c.block);

            // A restore: everything applied again at 0.5 s, as the processor does.
            const int restoreAt = samplesAt (0.5);
            auto effect = makeEffect (values, 48000.0f, c.block);
            effect->setNonRealtime (! c.live);
            auto output = input;
            for (int start = 0; start < n; start += c.block)
            {
                if (start <= restoreAt && restoreAt < start + c.block)
                {
                    effect->reset();
                    for (int i = 0; i < 10; ++i)
                        effect->setParameter (i, values[(size_t) i]);
                    effect->applyAllParameters();
                }
                {
                    const HKDistortion::ProcessCallScope processCall (*effect);
                    for (const auto& ch : changes)
                        if (ch.at >= start && ch.at < start + c.block)
                            change (*effect, ch.index, ch.value);
                    processStereo (*effect, output, c.block, start, std::min (c.block, n - start));
                }
                effect->runTimerTick();
            }
            return output;
        };

        const auto output = render (c.values, c.changes);
        const int first = c.changes.front().at;

        // Each setting the case passes through, heard or not.
        std::vector<Stereo> steady;
        for (size_t k = 0; k <= c.changes.size(); ++k)
            steady.push_back (heardWith (settingsAfter (c.values, c.changes, k), c.changes, k)
                                  ? steadyRender (settingsAfter (c.values, c.changes, k), c.block)
                                  : input);

        const bool factorChange = std::any_of (c.changes.begin(), c.changes.end(), [] (const auto& ch) { return ch.index == 9; });
        const int silenceBound = std::max (factorChange ? (c.live ? c.ticks.period + c.block : c.block) : 0,
                                           longestSilence (steady.back(), first, n));
        EXPECT_LE (longestSilence (output, first, n), silenceBound) << label;

        for (size_t k = 0; k < c.changes.size(); ++k)
        {
            const int from = c.changes[k].at / c.block * c.block - 64;
            const int to = k + 1 < c.changes.size() ? c.changes[k + 1].at : std::min (n, c.changes[k].at + samplesAt (0.6));
            float bound = 0.0f;
            for (const auto& s : steady)
                bound = std::max (bound, largestStep (s, from, to));
            EXPECT_LE (largestStep (output, from, to), bound + fadeAllowance) << label << ", change " << k;
        }

        const auto& last = steady.back();
        float difference = 0.0f;
        for (int i = n - samplesAt (0.25); i < n; ++i)
            difference = std::max ({ difference, std::abs (output.left[(size_t) i] - last.left[(size_t) i]),
                                     std::abs (output.right[(size_t) i] - last.right[(size_t) i]) });
        EXPECT_LT (difference, 1.0e-3f) << label << ": settles to the final settings";

        if (c.sameFrom >= 0)
        {
            const auto reference = render (c.sameAs, { c.changes.front(), c.changes.back() });
            const int from = c.sameFrom / c.block * c.block;
            EXPECT_EQ (firstMismatch (output.left, reference.left, from, n - from), -1) << label;
            EXPECT_EQ (firstMismatch (output.right, reference.right, from, n - from), -1) << label;
        }
    }
}

