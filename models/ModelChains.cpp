/*
 * Runs each model's stages inside an oversampler. ModelChain keeps the knob positions as atomics,
 * and pushPositions or the update methods copy them into the stages and recompute coefficients.
 * prepare gives every stage the oversampled rate, clears them and recomputes. Each block first
 * starts the ramped stages' glides, then feeds every input sample through the chain once per
 * oversampled sample. ShelvedToneChain supplies rates, tone routing and ramps for MDM and MGM, and
 * MSMAllStages does the same for MSM, whose Mid knob drives a contour stage.
 */
#include "models/ModelChains.h"

#include <type_traits>

namespace
{
// The stages whose coefficients glide to new values (they start a ramp per block).
template <class Stage, class = void>
constexpr bool isRampedStage = false;

// Detects at compile time whether a stage has startCoefficientRamp. Only such stages are
// re-initialised on a rate change or told to take their coefficients at once.
template <class Stage>
constexpr bool isRampedStage<Stage, std::void_t<decltype (std::declval<Stage&>().startCoefficientRamp())>> = true;
} // namespace

//==============================================================================
template <class Model>
void ModelChain<Model>::start()
{
    clear();
    initialise();
}

template <class Model>
void ModelChain<Model>::setSampleRate (float rate)
{
    sampleRate = rate;
    // The input high pass and the fixed filters follow no knob, so they are set here, once per
    // base rate.
    model().inputHighPass.setCutoff (Model::inputCutoff);
    model().setFixedFilters();
    forEachMember ([rate] (DspBase& member) { member.setSampleRate (rate); });
    setBaseSampleRate (rate);
}

template <class Model>
void ModelChain<Model>::clear()
{
    forEachMember ([] (DspBase& member) { member.clear(); });
    clearOversampler();
}

template <class Model>
void ModelChain<Model>::initialise()
{
    forEachMember ([] (DspBase& member) { member.initialise(); });
    initialiseOversampler();
}

template <class Model>
void ModelChain<Model>::update()
{
    // Positions are pushed before any member updates, so every stage computes from the same knob
    // values.
    pushPositions();
    forEachMember ([] (DspBase& member) { member.update(); });
}

template <class Model>
void ModelChain<Model>::prepare()
{
    updateRates();
    pushPositions();

    // Coefficients computed for another rate are no filter at the new one, and
    // a linear glide from them to the new set can pass through unstable filters
    // (GVNR's tone stack from 1x to 8x does). So a ramped stage whose rate
    // changes takes its new coefficients at once, and the settling pass then
    // settles the filters that will be heard.
    const bool newRate = model().gainStage.getSampleRate() != oversampledRate;

    // newRate has to be read before this call, because the call gives the gain stage the new rate
    // and the comparison would then always be false.
    model().setStageRates (oversampledRate, requestedFactorIndex);
    OversamplingBase2::prepare();
    // Clearing here drops filter state that was built at the old rate. The update below then
    // recomputes every stage at the new rate.
    clear();

    if (newRate)
        model().forEachStage ([] (auto& stage)
        {
            if constexpr (isRampedStage<std::decay_t<decltype (stage)>>)
                stage.initialise();
        });

    update();
}

template <class Model>
void ModelChain<Model>::initialiseAndPrepare()
{
    initialise();
    prepare();
}

template <class Model>
void ModelChain<Model>::pushPositions()
{
    auto& m = model();
    m.gainStage.setGain (gainPosition.load (std::memory_order_relaxed));
    m.pushToneStack (lowPosition.load (std::memory_order_relaxed),
                     midPosition.load (std::memory_order_relaxed),
                     highPosition.load (std::memory_order_relaxed));
    m.levelStage.setLevel (levelPosition.load (std::memory_order_relaxed));
}

template <class Model>
void ModelChain<Model>::updateGainStage()
{
    // Only the gain stage is recomputed; the tone and level stages keep their coefficients.
    model().gainStage.setGain (gainPosition.load (std::memory_order_relaxed));
    model().gainStage.update();
}

template <class Model>
void ModelChain<Model>::updateToneStack()
{
    model().pushToneStack (lowPosition.load (std::memory_order_relaxed),
                           midPosition.load (std::memory_order_relaxed),
                           highPosition.load (std::memory_order_relaxed));
    model().updateToneStackStages();
}

template <class Model>
void ModelChain<Model>::updateLevelStage()
{
    model().levelStage.setLevel (levelPosition.load (std::memory_order_relaxed));
    model().levelStage.update();
}

template <class Model>
void ModelChain<Model>::setDiodeTableRange (float min, float max, int size)
{
    model().diodeReader.setTableRange (min, max, size);
}

template <class Model>
void ModelChain<Model>::setDiodeTable (const float* samples)
{
    model().diodeReader.setTable (samples);
}

template <class Model>
void ModelChain<Model>::startCoefficientRamps() noexcept
{
    model().startRamps();
}

template <class Model>
void ModelChain<Model>::takeCoefficientsAtOnce() noexcept
{
    model().forEachStage ([] (auto& stage)
    {
        if constexpr (isRampedStage<std::decay_t<decltype (stage)>>)
            stage.takeCoefficientsAtOnce();
    });
}

//==============================================================================
template <class Model>
inline void ModelChain<Model>::processChainMono (double* x) noexcept
{
    interpolateMono (x);
    model().inputHighPass.processHighPassMono (x);
    processStages (x);
    *x = *x * 2.0;
    decimateMono (x);
}

template <class Model>
inline void ModelChain<Model>::processChainStereo (double* left, double* right) noexcept
{
    interpolateStereo (left, right);
    model().inputHighPass.processHighPassStereo (left, right);
    processStages (left, right);
    *left = *left * 2.0;
    *right = *right * 2.0;
    decimateStereo (left, right);
}

template <class Model>
void ModelChain<Model>::processMono (float* samples, int numSamples)
{
    model().startRamps();
    for (int i = 0; i < numSamples; ++i)
    {
        // The chain runs in double, and the sample is rounded back to float only when it is
        // stored.
        double x = (double) samples[i];
        processOversampledMonoSample (&x);
        samples[i] = (float) x;
    }
}

template <class Model>
void ModelChain<Model>::processStereo (float* left, float* right, int numSamples)
{
    model().startRamps();
    for (int i = 0; i < numSamples; ++i)
    {
        double l = (double) left[i];
        double r = (double) right[i];
        processOversampledStereoSample (&l, &r);
        left[i] = (float) l;
        right[i] = (float) r;
    }
}

// The input times 2^k, then 2^k - 1 zeros, each through the whole chain; the
// first result is kept. Any factor index outside 0..3 leaves the sample alone.
template <class Model>
void ModelChain<Model>::processOversampledMonoSample (double* x) noexcept
{
    // For k = 2 the sample is scaled by 4 and the chain then runs three more times on zeros, which
    // makes four runs per input sample. k = 3 makes eight runs.
    const int k = appliedFactorIndex;
    if (k == 0)
    {
        processChainMono (x);
    }
    else if (k >= 1 && k <= 3)
    {
        const int factor = 1 << k;
        *x = *x * (double) factor;
        processChainMono (x);

        // The zero runs advance every filter and the decimator through the inserted samples, and
        // their outputs are dropped.
        for (int j = 1; j < factor; ++j)
        {
            double zero = 0.0;
            processChainMono (&zero);
        }
    }
}

template <class Model>
void ModelChain<Model>::processOversampledStereoSample (double* left, double* right) noexcept
{
    const int k = appliedFactorIndex;
    if (k == 0)
    {
        processChainStereo (left, right);
    }
    else if (k >= 1 && k <= 3)
    {
        // Both channels share one factor and are scaled and padded together, so left and right
        // stay sample-aligned.
        const int factor = 1 << k;
        *left = *left * (double) factor;
        *right = *right * (double) factor;
        processChainStereo (left, right);

        for (int j = 1; j < factor; ++j)
        {
            double zeroLeft = 0.0, zeroRight = 0.0;
            processChainStereo (&zeroLeft, &zeroRight);
        }
    }
}

//==============================================================================
template <class Model, class GainStage, class ToneStack, class LevelStage>
void ShelvedToneChain<Model, GainStage, ToneStack, LevelStage>::setFixedFilters()
{
    // These filters follow no knob. setSampleRate sets them once through setFixedFilters, and
    // setStageRates later moves them to the oversampled rate.
    lowCut.setType (BiquadFilter::highPass);
    lowCut.setFrequency (1.0f);
    lowCut.setQ (0.044f);
    lowShelf.setType (BiquadFilter::lowShelf);
    lowShelf.setFrequency (284.0f);
    lowShelf.setGainDecibels (-7.87f);
    lowShelf.setQ (0.504f);
}

template <class Model, class GainStage, class ToneStack, class LevelStage>
void ShelvedToneChain<Model, GainStage, ToneStack, LevelStage>::setStageRates (float rate, int factorIndex)
{
    inputHighPass.setSampleRate (rate);
    gainStage.setSampleRate (rate);
    // The diode reader takes the factor index rather than a rate.
    diodeReader.setFactorIndex (factorIndex);
    lowCut.setSampleRate (rate);
    lowShelf.setSampleRate (rate);
    toneStack.setSampleRate (rate);
    levelStage.setSampleRate (rate);
}

template <class Model, class GainStage, class ToneStack, class LevelStage>
void ShelvedToneChain<Model, GainStage, ToneStack, LevelStage>::pushToneStack (float low, float mid, float high)
{
    toneStack.setLow (low);
    toneStack.setMid (mid);
    toneStack.setHigh (high);
}

template <class Model, class GainStage, class ToneStack, class LevelStage>
void ShelvedToneChain<Model, GainStage, ToneStack, LevelStage>::startRamps() noexcept
{
    gainStage.startCoefficientRamp();
    toneStack.startCoefficientRamp();
    levelStage.startCoefficientRamp();
}

//==============================================================================
void MSMAllStages::setStageRates (float rate, int factorIndex)
{
    // MSM has no low cut or low shelf; the three contour stages get the oversampled rate instead.
    inputHighPass.setSampleRate (rate);
    gainStage.setSampleRate (rate);
    diodeReader.setFactorIndex (factorIndex);
    preContour.setSampleRate (rate);
    contour.setSampleRate (rate);
    postContour.setSampleRate (rate);
    toneStack.setSampleRate (rate);
    levelStage.setSampleRate (rate);
}

void MSMAllStages::pushToneStack (float low, float mid, float high)
{
    toneStack.setLow (low);
    // Mid goes to the contour stage, so the tone stack sees only Low and High.
    contour.setMid (mid);
    toneStack.setHigh (high);
}

void MSMAllStages::updateToneStackStages()
{
    // pushToneStack writes to both stages, so both are recomputed.
    toneStack.update();
    contour.update();
}

void MSMAllStages::startRamps() noexcept
{
    gainStage.startCoefficientRamp();
    toneStack.startCoefficientRamp();
    // The contour stage starts its ramp as well, so Mid changes glide like the other knobs.
    contour.startCoefficientRamp();
    levelStage.startCoefficientRamp();
}

// The member templates are defined in this file, so each model's chain is instantiated here.
template class ShelvedToneChain<MDMAllStages, MDMGainStage, MDMToneStackStage, MDMLevelStage>;
template class ShelvedToneChain<MGMAllStages, MGMGainStage, MGMToneStackStage, MGMLevelStage>;
template class ModelChain<MDMAllStages>;
template class ModelChain<MGMAllStages>;
template class ModelChain<MSMAllStages>;
