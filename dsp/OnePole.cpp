/*
 * Set-up and float processing for the one-pole filter. update turns the cutoff and the sample rate
 * into the two coefficients. Each float call runs the double low-pass on the same channel states
 * that the double calls use.
 */
#include "dsp/OnePole.h"

#include <cmath>

OnePole::OnePole()
{
    clear();
    initialise();
}

void OnePole::clear()
{
    leftState = 0.0;
    rightState = 0.0;
}

void OnePole::initialise()
{
    coefficientB = 0.0;
    coefficientA = 0.0;
}

void OnePole::update()
{
    // Example: 1000 Hz at 48000 Hz gives p = exp(-0.1309) ≈ 0.877, so coefficientA ≈ -0.877 and
    // coefficientB ≈ 0.123.
    const double p = std::exp ((double) cutoff * -6.283185307179586 / (double) sampleRate);
    coefficientA = -p;
    coefficientB = 1.0 + coefficientA;
}

void OnePole::processLowPassMono (float* sample) noexcept
{
    *sample = (float) lowPass (*sample, leftState);
}

void OnePole::processLowPassStereo (float* left, float* right) noexcept
{
    *left = (float) lowPass (*left, leftState);
    *right = (float) lowPass (*right, rightState);
}

void OnePole::processHighPassMono (float* sample) noexcept
{
    *sample = *sample - (float) lowPass (*sample, leftState);
}

void OnePole::processHighPassStereo (float* left, float* right) noexcept
{
    *left = *left - (float) lowPass (*left, leftState);
    *right = *right - (float) lowPass (*right, rightState);
}
