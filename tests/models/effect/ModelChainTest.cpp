/*
 * Checks that each distortion model chain (MDM, MGM, MSM) gives bit-identical output to a
 * reference assembled here from its stage classes around the same oversampler, in mono and stereo,
 * at four factors and two knob sets. The reference feeds each input sample, scaled by the factor,
 * through interpolation, input high-pass, the stages, a gain of 2 and decimation, then feeds
 * factor − 1 zeros and keeps only the first result. Two further tests check timing. Knob setters
 * are heard only after their stage update, and a new factor only after prepare. A chain
 * re-prepared at another factor sounds exactly like one prepared afresh at that factor.
 */
#include "EffectTestSupport.h"

#include "models/ModelChains.h"

#include <gtest/gtest.h>

using namespace effecttest;

namespace
{
// The circuit as a list of stages, assembled here from the stage classes
// alone: every sub-sample passes the interpolation low-pass, the input
// high-pass, the stages in order, a gain of 2 and the decimation low-pass.
struct Reference
{
    OversamplingBase2 oversampler;
    OnePole highPass;
    std::vector<ModuleBase*> stages;

    // Order matters: the oversampler gets its base rate and factor, then updateRates and prepare,
    // and only then is oversampledRate read to set up the high-pass and every stage.
    void prepare (float rate, int factor, float cutoff)
    {
        oversampler.setBaseSampleRate (rate);
        oversampler.setFactorIndex (factor);
        oversampler.updateRates();
        oversampler.prepare();
        highPass.setCutoff (cutoff);
        highPass.setSampleRate (oversampler.oversampledRate);
        highPass.update();
        for (auto* stage : stages)
        {
            stage->setSampleRate (oversampler.oversampledRate);
            stage->update();
        }
    }

    // Handles one sub-sample in place through the whole chain; x is passed by pointer to each
    // stage, so every stage sees the previous stage's output.
    double run (double x)
    {
        oversampler.interpolateMono (&x);
        highPass.processHighPassMono (&x);
        for (auto* stage : stages)
            stage->processMonoSample (&x);
        x *= 2.0;
        oversampler.decimateMono (&x);
        return x;
    }

    void process (std::vector<float>& samples)
    {
        // Uses the factor the oversampler actually applied; index 0 to 3 gives 1, 2, 4 or 8
        // sub-samples.
        const int factor = 1 << oversampler.appliedFactorIndex;
        for (auto& s : samples)
        {
            // Zero stuffing: at 4x, s × 4 goes in, then three zeros follow. The scaling makes up
            // for the zeros, and only the first decimated output is kept as the sample.
            s = (float) run ((double) s * factor);
            for (int j = 1; j < factor; ++j)
                run (0.0);
        }
    }
};

struct Knobs
{
    float gain, low, mid, high, level;
};

// Sets rate, diode table, knobs and factor, and only then calls initialiseAndPrepare, so the
// prepare step sees every setting.
template <class Model>
void prepareModel (Model& model, const DiodeTable& table, float rate, int factor, const Knobs& k)
{
    model.setSampleRate (rate);
    model.setDiodeTableRange (table.minimum, table.maximum, table.size);
    model.setDiodeTable (table.samples.data());
    model.setGain (k.gain);
    model.setLow (k.low);
    model.setMid (k.mid);
    model.setHigh (k.high);
    model.setLevel (k.level);
    model.setFactorIndex (factor);
    model.initialiseAndPrepare();
}

template <class Gain, class Tone, class Level>
struct ShelvedReference : Reference
{
    Gain gain;
    Diode1TableReader diode;
    BiquadFilter lowCut, lowShelf;
    Tone tone;
    Level level;

    // Used for both MDM and MGM: the fixed low cut and low shelf between diode and tone stack are
    // the same for both, and only the gain, tone and level classes differ.
    ShelvedReference (const DiodeTable& table, const Knobs& k)
    {
        gain.setGain (k.gain);
        diode.setTableRange (table.minimum, table.maximum, table.size);
        diode.setTable (table.samples.data());
        lowCut.setParameters (1, 1.0f, 0.044f, 0.0f);
        lowShelf.setParameters (5, 284.0f, 0.504f, -7.87f);
        tone.setLow (k.low);
        tone.setMid (k.mid);
        tone.setHigh (k.high);
        level.setLevel (k.level);
        stages = { &gain, &diode, &lowCut, &lowShelf, &tone, &level };
    }
};

struct ContourReference : Reference
{
    MSMGainStage gain;
    Diode1TableReader diode;
    MSMPreContourStage pre;
    MSMContourStage contour;
    MSMPostContourStage post;
    MSMToneStackStage tone;
    MSMLevelStage level;

    // MSM takes Mid in its contour stage rather than in the tone stack, and its pre and post
    // contour stages take no knobs.
    ContourReference (const DiodeTable& table, const Knobs& k)
    {
        gain.setGain (k.gain);
        diode.setTableRange (table.minimum, table.maximum, table.size);
        diode.setTable (table.samples.data());
        contour.setMid (k.mid);
        tone.setLow (k.low);
        tone.setHigh (k.high);
        level.setLevel (k.level);
        stages = { &gain, &diode, &pre, &contour, &post, &tone, &level };
    }
};

// The centred defaults, and an off-centre set with high gain so the diode is driven hard.
const Knobs knobSets[] = { { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f }, { 0.9f, 0.1f, 0.7f, 0.3f, 0.8f } };

template <class Model, class Ref>
void expectChainMatchesReference (const char* label, float cutoff, const DiodeTable& table)
{
    for (const auto& k : knobSets)
    {
        for (int factor = 0; factor < 4; ++factor)
        {
            // A fresh model for each case, so no state carries over between factors or knob sets.
            auto model = std::make_unique<Model>();
            prepareModel (*model, table, 44100.0f, factor, k);
            Ref reference (table, k);
            reference.prepare (44100.0f, factor, cutoff);

            auto signal = testSignal (2000, 30, 0.9f);
            auto expected = signal;
            auto mono = signal;
            reference.process (expected);
            model->processMono (mono.data(), (int) mono.size());
            EXPECT_EQ (firstMismatch (mono, expected), -1) << label << " factor " << factor << " gain " << k.gain;

            // Stereo with both channels equal to the signal must match the mono reference on each
            // channel.
            auto right = signal;
            auto left = signal;
            auto stereoModel = std::make_unique<Model>();
            prepareModel (*stereoModel, table, 44100.0f, factor, k);
            stereoModel->processStereo (left.data(), right.data(), (int) left.size());
            EXPECT_EQ (firstMismatch (left, expected), -1) << label << " stereo, factor " << factor;
            EXPECT_EQ (firstMismatch (right, expected), -1) << label << " stereo, factor " << factor;
        }
    }
}
} // namespace

TEST (ModelChains, EachChainIsItsStagesInOrderAroundTheOversampler)
{
    const auto tableA = makeDiodeTableA();
    const auto tableB = makeDiodeTableB();
    expectChainMatchesReference<MDMAllStages, ShelvedReference<MDMGainStage, MDMToneStackStage, MDMLevelStage>> (
        "MDM", 15.915f, tableA);
    expectChainMatchesReference<MGMAllStages, ShelvedReference<MGMGainStage, MGMToneStackStage, MGMLevelStage>> (
        "MGM", 16.578f, tableA);
    expectChainMatchesReference<MSMAllStages, ContourReference> ("MSM", 15.915f, tableB);
}

// A knob setter alone is not heard; after the stage update the new setting
// glides in from the next block; a new factor waits for the next prepare.
TEST (ModelChains, SettersWaitForTheirUpdateAndFactorsForPrepare)
{
    const auto table = makeDiodeTableB();
    const Knobs centre { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };
    const auto input = testSignal (4096, 31, 0.5f);

    // Both models are prepared identically at factor index 1, i.e. 2x.
    MSMAllStages reference, model;
    prepareModel (reference, table, 44100.0f, 1, centre);
    prepareModel (model, table, 44100.0f, 1, centre);

    auto expected = input, output = input;
    reference.processMono (expected.data(), 1024);
    model.setGain (0.9f);
    model.setMid (0.1f);
    model.setFactorIndex (3);
    model.processMono (output.data(), 1024);
    // The first 1024 samples match: the setters and the factor request have changed nothing
    // audible yet.
    EXPECT_EQ (firstMismatch (output, expected, 0, 1024), -1);

    // MSM's Mid moves the contour stage, recomputed with the tone stack.
    model.updateToneStack();
    model.processMono (output.data() + 1024, 1024);
    reference.processMono (expected.data() + 1024, 1024);
    // updateToneStack also applied the new Mid to the contour stage and left Low untouched, and
    // from this block on the output departs from the reference.
    EXPECT_EQ (model.contour.mid, 0.1f);
    EXPECT_EQ (model.toneStack.low, 0.5f);
    EXPECT_NE (firstMismatch (output, expected, 1024, 1024), -1);
    // The factor stays at 1 because setFactorIndex without prepare is not applied.
    EXPECT_EQ (model.appliedFactorIndex, 1);
}

// A model re-prepared for another factor sounds exactly like a model prepared
// afresh at that factor: coefficients computed for the old rate are not glided
// from (between some rates the glide passes through unstable filters).
template <class Model>
void expectRestartAtNewFactorMatchesFreshModel (const char* label, const DiodeTable& table)
{
    const Knobs knobs { 0.9f, 0.5f, 0.5f, 0.5f, 0.5f };
    // Changes in both directions, between 1x and 8x and between 2x and 4x.
    const std::pair<int, int> changes[] = { { 0, 3 }, { 3, 0 }, { 1, 2 }, { 2, 1 } };

    for (const auto& [from, to] : changes)
    {
        Model restarted, fresh;
        prepareModel (restarted, table, 48000.0f, from, knobs);
        auto played = testSignal (4096, 40, 0.9f);
        // Played first, so the chain holds filter state at the old factor when it restarts.
        restarted.processMono (played.data(), (int) played.size());

        restarted.setFactorIndex (to);
        // Only prepare is called here, not initialiseAndPrepare, yet the output must match a fresh
        // model bit for bit.
        restarted.prepare();
        prepareModel (fresh, table, 48000.0f, to, knobs);

        auto expected = testSignal (8192, 41, 0.9f);
        auto output = expected;
        fresh.processMono (expected.data(), (int) expected.size());
        restarted.processMono (output.data(), (int) output.size());
        EXPECT_EQ (firstMismatch (output, expected), -1) << label << " factor " << from << " -> " << to;
    }
}

TEST (ModelChains, RestartAtANewFactorMatchesAFreshModel)
{
    const auto tableA = makeDiodeTableA();
    const auto tableB = makeDiodeTableB();
    expectRestartAtNewFactorMatchesFreshModel<MDMAllStages> ("MDM", tableA);
    expectRestartAtNewFactorMatchesFreshModel<MGMAllStages> ("MGM", tableA);
    expectRestartAtNewFactorMatchesFreshModel<MSMAllStages> ("MSM", tableB);
}
