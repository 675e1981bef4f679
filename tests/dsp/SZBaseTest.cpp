#include "dsp/SZBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// A resonant fourth-order circuit, and a second set far from it.
const double denominatorA[] = { 1.0, 3e-4, 4e-8, 2e-12, 1e-16 };
const double numeratorA[] = { 0.5, 2e-4, 1e-8, 0.0, 0.0 };
const double denominatorB[] = { 1.0, 1e-3, 9e-8, 1e-12, 3e-17 };
const double numeratorB[] = { 2.0, 1e-5, 0.0, 0.0, 1e-17 };

template <class Filter>
void expectCurrentEquals (const Filter& filter, const double* expected)
{
    for (int k = 0; k < Filter::numCoefficients; ++k)
        EXPECT_EQ (filter.currentCoefficients[k], expected[k]) << k;
}

template <class Filter>
void copyTargets (const Filter& filter, double* out)
{
    for (int k = 0; k < Filter::numCoefficients; ++k)
        out[k] = filter.targetCoefficients[k].load();
}

void runSamples (ModSZBase4y& filter, int count)
{
    for (int i = 0; i < count; ++i)
    {
        double sample = 0.25;
        filter.processMonoSample (&sample);
    }
}
} // namespace

TEST (Bilinear, FactorialsAreExact)
{
    const double expected[] = { 1, 1, 2, 6, 24, 120, 720, 5040 };
    for (int m = 0; m < 8; ++m)
        EXPECT_EQ (factorial (m), expected[m]);
}

// A first-order low-pass 1 / (1 + tau s) by hand: a0 = 1 + 2 fs tau,
// a1 = (1 - 2 fs tau) / a0, b0 = b1 = 1 / a0.
TEST (Bilinear, FirstOrderLowPassByHand)
{
    for (double fs : { 44100.0, 352800.0 })
    {
        const double tau = 1.0e-4;
        const double denominator[] = { 1.0, tau };
        const double numerator[] = { 1.0, 0.0 };
        const double a0 = 1.0 + 2.0 * fs * tau;
        EXPECT_DOUBLE_EQ (bilinearCoefficient (denominator, 1, 0, fs), a0);
        EXPECT_DOUBLE_EQ (bilinearCoefficient (denominator, 1, 1, fs), 1.0 - 2.0 * fs * tau);
        EXPECT_DOUBLE_EQ (bilinearCoefficient (numerator, 1, 0, fs), 1.0);
        EXPECT_DOUBLE_EQ (bilinearCoefficient (numerator, 1, 1, fs), 1.0);

        ModSZBase1y filter;
        filter.setSampleRate ((float) fs);
        filter.setAnalogCoefficients (denominator, numerator);
        EXPECT_DOUBLE_EQ (filter.a0, a0);
        EXPECT_DOUBLE_EQ (filter.currentCoefficients[0], (1.0 - 2.0 * fs * tau) / a0);
        EXPECT_DOUBLE_EQ (filter.currentCoefficients[1], 1.0 / a0);
        EXPECT_DOUBLE_EQ (filter.currentCoefficients[2], 1.0 / a0);
    }
}

// Second order by hand: s^2 maps to (2 fs)^2 (1 - z^-1)^2, s to
// 2 fs (1 - z^-1)(1 + z^-1), 1 to (1 + z^-1)^2.
TEST (Bilinear, SecondOrderByHand)
{
    const double fs = 48000.0, k = 2.0 * fs;
    const double poly[] = { 3.0, 2e-4, 5e-9 };
    const double expected[] = { 3.0 + 2e-4 * k + 5e-9 * k * k, 6.0 - 2.0 * 5e-9 * k * k,
                                3.0 - 2e-4 * k + 5e-9 * k * k };
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR (bilinearCoefficient (poly, 2, i, fs), expected[i], 1e-12 * std::abs (expected[i]));
}

TEST (RampingFilter, SilentUntilTheFirstCoefficients)
{
    ModSZBase4y filter;
    for (double input : { 1.0, -3.0, 1e6 })
    {
        double sample = input;
        filter.processMonoSample (&sample);
        EXPECT_EQ (sample, 0.0);
    }
}

TEST (RampingFilter, FirstCoefficientsApplyAtOnce)
{
    ModSZBase4y filter;
    filter.setAnalogCoefficients (denominatorA, numeratorA);
    double targets[9];
    copyTargets (filter, targets);
    expectCurrentEquals (filter, targets);
    EXPECT_TRUE (filter.coefficientsPending);

    // The first sample already uses them: b0 times the input, rounded.
    double sample = 1.0;
    filter.processMonoSample (&sample);
    EXPECT_EQ (sample, (double) (float) targets[4]);

    filter.startCoefficientRamp();
    EXPECT_FALSE (filter.coefficientsPending);
    for (int i = 0; i < 3000; ++i)
    {
        runSamples (filter, 1);
        expectCurrentEquals (filter, targets);
        if (HasFailure())
            return;
    }
}

TEST (RampingFilter, RampsLinearlyAndEndsOnTheTargetBitForBit)
{
    for (float rate : { 44100.0f, 352800.0f })
    {
        SCOPED_TRACE (rate);
        ModSZBase4y filter;
        filter.setSampleRate (rate);
        const int length = rate < 100000.0f ? 2048 : 8192;
        EXPECT_EQ (filter.rampLength, length);

        filter.setAnalogCoefficients (denominatorA, numeratorA);
        filter.startCoefficientRamp();
        double start[9], target[9];
        copyTargets (filter, start);
        filter.setAnalogCoefficients (denominatorB, numeratorB);
        copyTargets (filter, target);
        filter.startCoefficientRamp();

        runSamples (filter, length / 2);
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR (filter.currentCoefficients[k], 0.5 * (start[k] + target[k]), 1e-12 * std::abs (target[k] - start[k]) + 1e-300);

        runSamples (filter, length / 2 - 1);
        EXPECT_NE (filter.currentCoefficients[0], target[0]);
        runSamples (filter, 1);
        expectCurrentEquals (filter, target);
        runSamples (filter, 100);
        expectCurrentEquals (filter, target);
    }
}

TEST (RampingFilter, NewCoefficientsFreezeARampAndTheNextBlockRampsFromThere)
{
    ModSZBase4y filter;
    filter.setAnalogCoefficients (denominatorA, numeratorA);
    filter.startCoefficientRamp();
    filter.setAnalogCoefficients (denominatorB, numeratorB);
    filter.startCoefficientRamp();
    runSamples (filter, 500);

    double frozen[9];
    std::copy (filter.currentCoefficients, filter.currentCoefficients + 9, frozen);
    filter.setAnalogCoefficients (denominatorA, numeratorA);
    runSamples (filter, 300);
    expectCurrentEquals (filter, frozen);

    // Set twice before the block start: only the second target counts.
    filter.setAnalogCoefficients (denominatorB, numeratorB);
    double target[9];
    copyTargets (filter, target);
    filter.startCoefficientRamp();
    runSamples (filter, 1);
    EXPECT_EQ (filter.currentCoefficients[0], frozen[0] + (target[0] - frozen[0]) * (1.0 / 2048.0));
    runSamples (filter, 2047);
    expectCurrentEquals (filter, target);
}

TEST (RampingFilter, ABlockStartWithoutNewCoefficientsLetsTheRampGoOn)
{
    ModSZBase4y continuous, restarted;
    for (auto* filter : { &continuous, &restarted })
    {
        filter->setAnalogCoefficients (denominatorA, numeratorA);
        filter->startCoefficientRamp();
        filter->setAnalogCoefficients (denominatorB, numeratorB);
        filter->startCoefficientRamp();
    }
    for (int block = 0; block < 10; ++block)
    {
        runSamples (continuous, 256);
        restarted.startCoefficientRamp();
        runSamples (restarted, 256);
    }
    expectCurrentEquals (restarted, continuous.currentCoefficients);
}

// Every output is a float value; stereo equals mono per channel and makes
// one ramp step per stereo sample.
TEST (RampingFilter, StereoAndRounding)
{
    ModSZBase5y mono, stereo;
    const double den[] = { 1.0, 2e-4, 3e-8, 1e-12, 2e-17, 1e-21 };
    const double num[] = { 1.0, 1e-4, 2e-9, 0.0, 0.0, 0.0 };
    const double den2[] = { 1.0, 5e-4, 1e-8, 3e-12, 2e-17, 1e-21 };
    for (auto* f : { &mono, &stereo })
    {
        f->setAnalogCoefficients (den, num);
        f->startCoefficientRamp();
        f->setAnalogCoefficients (den2, num);
        f->startCoefficientRamp();
    }
    for (int n = 0; n < 3000; ++n)
    {
        const double input = std::sin (n * 0.07) * 0.8;
        double m = input, l = input, r = input;
        mono.processMonoSample (&m);
        stereo.processStereoSample (&l, &r);
        ASSERT_EQ (l, m) << n;
        ASSERT_EQ (r, m) << n;
        ASSERT_EQ (m, (double) (float) m) << n;
    }
    expectCurrentEquals (stereo, mono.currentCoefficients);
}

// The fixed second-order filter against its difference equation worked out
// in long double, unrounded.
TEST (SZBase2s, RunsTheBilinearFilterUnrounded)
{
    SZBase2s filter;
    filter.setSampleRate (96000.0f);
    const double den[] = { 1.0, 1e-4, 2e-9 };
    const double num[] = { 0.0, 1e-4, 0.0 };
    filter.setAnalogCoefficients (den, num);

    const long double k = 2.0L * 96000.0L;
    const long double a0 = 1.0L + 1e-4L * k + 2e-9L * k * k;
    const long double a1 = (2.0L - 2.0L * 2e-9L * k * k) / a0, a2 = (1.0L - 1e-4L * k + 2e-9L * k * k) / a0;
    const long double b0 = 1e-4L * k / a0, b2 = -b0;

    long double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    bool sawUnrounded = false;
    for (int n = 0; n < 2000; ++n)
    {
        const double input = std::sin (n * 0.01) + 0.3;
        const long double y = b0 * input + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = input;
        y2 = y1;
        y1 = y;
        double sample = input;
        filter.processMonoSample (&sample);
        ASSERT_NEAR (sample, (double) y, 1e-12) << n;
        sawUnrounded = sawUnrounded || sample != (double) (float) sample;
    }
    EXPECT_TRUE (sawUnrounded);
}
