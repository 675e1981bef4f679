#pragma once

#include "dsp/SZBase.h"

// MSM's tone control: a third-order circuit with a 100 kOhm log pot on Low
// and a 25 kOhm linear pot on High. It blocks DC; High alone sets the gain
// at high frequencies. MSM's Mid knob drives the contour stage instead.
class MSMToneStackStage final : public ModSZBase3y
{
public:
    MSMToneStackStage();

    void setLow (float position) { low = position; }
    void setHigh (float position) { high = position; }
    void update() override;

    // D and N, four coefficients each in ascending powers of s.
    void computeAnalog (double* denominator, double* numerator) const;

    float low = 0.0f;
    float high = 0.0f;
};
