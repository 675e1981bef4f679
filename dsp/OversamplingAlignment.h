#pragma once

#include "dsp/OversamplingBase2.h"

// Gives the dry copy the delay and phase of the oversampled model path: the
// same zero insertion and gain, the same two low-passes and the same choice
// of the first sub-sample, with nothing between the filters.
class OversamplingAlignment : public FxModuleBase
{
public:
    OversamplingAlignment();

    void setFactorIndex (int index) { requestedFactorIndex = index; }

    void clear() override;
    void initialise() override;
    void update() override;

    void processStereo (float* left, float* right, int numSamples) override;
    void processMono (float* samples, int numSamples) override;

    // Kept as requested; only the index in force is capped by the rate.
    int requestedFactorIndex = 0;
    int appliedFactorIndex = 0;
    double b[15] {};
    double a[15] {};
    OversamplingFilters filters;
};
