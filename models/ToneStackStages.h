#pragma once

#include "dsp/SZBase.h"

// Logarithmic pot taper shared by the MGM and MSM tone controls, rounded to
// float at every step: 0 -> 0, 0.5 -> the float nearest 0.1, 1 -> 1.
float logPotTaper (float position);

// Five-pole tone stacks of MDM (linear pots) and MGM (log pots, 4.7 nF where
// MDM has 3.9 nF). D depends on Low and Mid only; N is affine in High.

class MDMToneStackStage final : public ModSZBase5y
{
public:
    MDMToneStackStage();

    void setLow (float position) { low = position; }
    void setMid (float position) { mid = position; }
    void setHigh (float position) { high = position; }
    void update() override;

    // D and N, six coefficients each in ascending powers of s.
    void computeAnalog (double* denominator, double* numerator) const;

    float low = 0.0f;
    float mid = 0.0f;
    float high = 0.0f;
};

class MGMToneStackStage final : public ModSZBase5y
{
public:
    MGMToneStackStage();

    void setLow (float position) { low = position; }
    void setMid (float position) { mid = position; }
    void setHigh (float position) { high = position; }
    void update() override;

    void computeAnalog (double* denominator, double* numerator) const;

    float low = 0.0f;
    float mid = 0.0f;
    float high = 0.0f;
};
