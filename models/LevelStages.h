#pragma once

#include "dsp/SZBase.h"

// Output level stages of the three models (first order, ramped) and the
// contour stages between MSM's diode table and its tone stack.

class MDMLevelStage final : public ModSZBase1y
{
public:
    MDMLevelStage();

    void setLevel (float position) { level = position; }
    void update() override;

    // D and N, two coefficients each in ascending powers of s.
    void computeAnalog (double* denominator, double* numerator) const;

    float level = 0.0f;
};

class MGMLevelStage final : public ModSZBase1y
{
public:
    MGMLevelStage();

    void setLevel (float position) { level = position; }
    void update() override;

    void computeAnalog (double* denominator, double* numerator) const;

    // The level pot's audio taper, rounded to float at every step:
    // 0 -> 0, 0.5 -> 0.75, 1 -> 1.
    static float taper (float position);

    float level = 0.0f;
};

class MSMLevelStage final : public ModSZBase1y
{
public:
    MSMLevelStage();

    void setLevel (float position) { level = position; }
    void update() override;

    void computeAnalog (double* denominator, double* numerator) const;

    float level = 0.0f;
};

// MSM's mid control: a third-order circuit around a 100 kOhm linear pot.
class MSMContourStage final : public ModSZBase3y
{
public:
    MSMContourStage();

    void setMid (float position) { mid = position; }
    void update() override;

    // D and N, four coefficients each in ascending powers of s.
    void computeAnalog (double* denominator, double* numerator) const;

    float mid = 0.0f;
};

// Fixed resonant boost ahead of the contour control.
class MSMPreContourStage final : public SZBase2s
{
public:
    MSMPreContourStage();

    void update() override;

    // D and N, three coefficients each in ascending powers of s.
    static void computeAnalog (double* denominator, double* numerator);
};

// Fixed inverting band-pass behind the contour control.
class MSMPostContourStage final : public SZBase2s
{
public:
    MSMPostContourStage();

    void update() override;

    static void computeAnalog (double* denominator, double* numerator);
};
