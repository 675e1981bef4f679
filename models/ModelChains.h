#pragma once

#include "dsp/BiquadFilter.h"
#include "dsp/DiodeTable.h"
#include "dsp/DspBase.h"
#include "dsp/OnePole.h"
#include "dsp/OversamplingBase2.h"
#include "models/GainStages.h"
#include "models/LevelStages.h"
#include "models/MSMToneStackStage.h"
#include "models/ToneStackStages.h"

#include <atomic>

// The three distortion circuits. Every host sample becomes 2^k sub-samples
// (the input times 2^k, then zeros), each of which runs the whole stage chain
// between the interpolation and decimation low-passes; the first sub-sample's
// result is the output.
//
// Knob positions may be set from any thread. They reach the stages' own fields
// only when a stage is updated or the model prepared, which the effect object
// serialises, so that no stage field is written by two threads at once.
//
// ModelChain holds what the three share; the concrete class (Model) supplies
// its stages and is called directly, without virtual dispatch, per sub-sample.
template <class Model>
class ModelChain : public FxModuleBase,
                   public OversamplingBase2
{
public:
    void setSampleRate (float rate) override;
    void clear() override;
    void initialise() override;
    void update() override;

    void processStereo (float* left, float* right, int numSamples) override;
    void processMono (float* samples, int numSamples) override;

    // The model's whole preparation: capped factor, knob positions and the
    // oversampled rate to the stages, filters cleared, coefficients recomputed.
    void prepare() override;
    void initialiseAndPrepare();

    void setGain (float position) { gainPosition.store (position, std::memory_order_relaxed); }
    void setLow (float position) { lowPosition.store (position, std::memory_order_relaxed); }
    void setMid (float position) { midPosition.store (position, std::memory_order_relaxed); }
    void setHigh (float position) { highPosition.store (position, std::memory_order_relaxed); }
    void setLevel (float position) { levelPosition.store (position, std::memory_order_relaxed); }

    void updateGainStage();
    void updateToneStack();
    void updateLevelStage();

    void setDiodeTableRange (float min, float max, int size);
    void setDiodeTable (const float* samples);

    void processChainMono (double* x) noexcept;
    void processChainStereo (double* left, double* right) noexcept;
    // One host-rate sample through the oversampled chain, as the block
    // operations process each sample (also the settling pass).
    void processOversampledMonoSample (double* x) noexcept;
    void processOversampledStereoSample (double* left, double* right) noexcept;
    void startCoefficientRamps() noexcept;
    // Every knob stage takes its latest coefficients without a fade (see
    // ModSZBaseRamped::takeCoefficientsAtOnce).
    void takeCoefficientsAtOnce() noexcept;

    std::atomic<float> gainPosition { 0.0f };
    std::atomic<float> lowPosition { 0.0f };
    std::atomic<float> midPosition { 0.0f };
    std::atomic<float> highPosition { 0.0f };
    std::atomic<float> levelPosition { 0.0f };

protected:
    ModelChain() = default;

    // Called by the concrete constructor once its stages exist.
    void start();

private:
    Model& model() noexcept { return static_cast<Model&> (*this); }
    void pushPositions();

    // Every member in chain order.
    template <class Operation>
    void forEachMember (Operation&& operation)
    {
        operation (model().inputHighPass);
        model().forEachStage (operation);
    }

    // Qualified calls: each stage's own per-sample operation, without virtual
    // dispatch.
    template <class Stage>
    static void processStageMono (Stage& stage, double* x) noexcept { stage.Stage::processMonoSample (x); }

    template <class Stage>
    static void processStageStereo (Stage& stage, double* left, double* right) noexcept { stage.Stage::processStereoSample (left, right); }

    void processStages (double* x) noexcept
    {
        model().forEachStage ([x] (auto& stage) { processStageMono (stage, x); });
    }

    void processStages (double* left, double* right) noexcept
    {
        model().forEachStage ([left, right] (auto& stage) { processStageStereo (stage, left, right); });
    }
};

// MDM and MGM: gain stage, diode, two fixed biquads, five-pole tone stack and
// level stage.
template <class Model, class GainStage, class ToneStack, class LevelStage>
class ShelvedToneChain : public ModelChain<Model>
{
public:
    OnePole inputHighPass;
    GainStage gainStage;
    Diode1TableReader diodeReader;
    BiquadFilter lowCut;
    BiquadFilter lowShelf;
    ToneStack toneStack;
    LevelStage levelStage;

protected:
    friend class ModelChain<Model>;

    ShelvedToneChain() = default;

    // The stages after the input high-pass, in chain order.
    template <class Operation>
    void forEachStage (Operation&& operation)
    {
        operation (gainStage);
        operation (diodeReader);
        operation (lowCut);
        operation (lowShelf);
        operation (toneStack);
        operation (levelStage);
    }

    void setFixedFilters();
    void setStageRates (float rate, int factorIndex);
    void pushToneStack (float low, float mid, float high);
    void updateToneStackStages() { toneStack.ToneStack::update(); }
    void startRamps() noexcept;
};

// Model 0, "DRVE".
class MDMAllStages final : public ShelvedToneChain<MDMAllStages, MDMGainStage, MDMToneStackStage, MDMLevelStage>
{
public:
    static constexpr float inputCutoff = 15.915f;

    MDMAllStages() { start(); }
};

// Model 1, "GVNR".
class MGMAllStages final : public ShelvedToneChain<MGMAllStages, MGMGainStage, MGMToneStackStage, MGMLevelStage>
{
public:
    static constexpr float inputCutoff = 16.578f;

    MGMAllStages() { start(); }
};

// Model 2, "SHRD": gain stage, diode, the contour section, then its tone stack.
class MSMAllStages final : public ModelChain<MSMAllStages>
{
public:
    static constexpr float inputCutoff = 15.915f;

    MSMAllStages() { start(); }

    OnePole inputHighPass;
    MSMGainStage gainStage;
    Diode1TableReader diodeReader;
    // Declared before the contour stages, runs after them.
    MSMToneStackStage toneStack;
    MSMPreContourStage preContour;
    MSMContourStage contour;
    MSMPostContourStage postContour;
    MSMLevelStage levelStage;

private:
    friend class ModelChain<MSMAllStages>;

    // The stages after the input high-pass, in chain order.
    template <class Operation>
    void forEachStage (Operation&& operation)
    {
        operation (gainStage);
        operation (diodeReader);
        operation (preContour);
        operation (contour);
        operation (postContour);
        operation (toneStack);
        operation (levelStage);
    }

    void setFixedFilters() {}
    void setStageRates (float rate, int factorIndex);
    void pushToneStack (float low, float mid, float high);
    void updateToneStackStages();
    void startRamps() noexcept;
};

extern template class ShelvedToneChain<MDMAllStages, MDMGainStage, MDMToneStackStage, MDMLevelStage>;
extern template class ShelvedToneChain<MGMAllStages, MGMGainStage, MGMToneStackStage, MGMLevelStage>;
extern template class ModelChain<MDMAllStages>;
extern template class ModelChain<MGMAllStages>;
extern template class ModelChain<MSMAllStages>;
