#pragma once

#include "dsp/SZBase.h"

// Gain circuits of the three models: a fourth-order stage around a 100 kOhm
// linear potentiometer. update() turns the knob position into the circuit's
// analogue polynomials and hands them to the ramping base.

class MDMGainStage final : public ModSZBase4y
{
public:
    MDMGainStage();

    void setGain (float position) { gain = position; }
    void update() override;

    // D and N, five coefficients each in ascending powers of s.
    void computeAnalog (double* denominator, double* numerator) const;

    float gain = 0.0f;
};

class MGMGainStage final : public ModSZBase4y
{
public:
    MGMGainStage();

    void setGain (float position) { gain = position; }
    void update() override;

    void computeAnalog (double* denominator, double* numerator) const;

    float gain = 0.0f;
};

class MSMGainStage final : public ModSZBase4y
{
public:
    MSMGainStage();

    void setGain (float position) { gain = position; }
    void update() override;

    void computeAnalog (double* denominator, double* numerator) const;

    float gain = 0.0f;
};
