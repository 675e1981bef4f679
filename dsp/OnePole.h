/*
 * A one-pole filter on doubles with one state per channel. The low-pass mixes each input with its
 * previous output, and the high-pass subtracts that low-pass output from the input, so both kinds
 * of call move the same state. Mono calls and the left channel of stereo calls share leftState.
 */
#pragma once

#include "dsp/DspBase.h"

// One-pole low-pass; its complement is the models' DC-blocking high-pass.
class OnePole : public ModuleBase
{
public:
    OnePole();

    void clear() override;
    void initialise() override;
    void update() override;

    void setCutoff (float hz) { cutoff = hz; }
    float getCutoff() const { return cutoff; }

    void processStereoSample (double* left, double* right) override { processLowPassStereo (left, right); }
    void processMonoSample (double* sample) override { processLowPassMono (sample); }

    void processLowPassMono (double* sample) noexcept
    {
        *sample = lowPass (*sample, leftState);
    }

    void processLowPassStereo (double* left, double* right) noexcept
    {
        *left = lowPass (*left, leftState);
        *right = lowPass (*right, rightState);
    }

    void processHighPassMono (double* sample) noexcept
    {
        *sample = *sample - lowPass (*sample, leftState);
    }

    void processHighPassStereo (double* left, double* right) noexcept
    {
        *left = *left - lowPass (*left, leftState);
        *right = *right - lowPass (*right, rightState);
    }

    void processLowPassMono (float* sample) noexcept;
    void processLowPassStereo (float* left, float* right) noexcept;
    void processHighPassMono (float* sample) noexcept;
    void processHighPassStereo (float* left, float* right) noexcept;

    float cutoff = 0.0f;
    double coefficientB = 0.0;
    double coefficientA = 0.0;
    double leftState = 0.0;
    double rightState = 0.0;

private:
    double lowPass (double x, double& state) const noexcept
    {
        // With B = 1 - p and A = -p this is y = (1 - p) x + p y(t-1). While both coefficients are
        // zero, as after initialise, the low-pass gives 0 and the high-pass passes its input
        // unchanged.
        const double y = coefficientB * x - coefficientA * state;
        state = y;
        return y;
    }
};
