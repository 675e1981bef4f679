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
void expectCoefficientsEqual (const typename Filter::Filter& filter, const double* expected)
{
    for (int k = 0; k < Filter::numCoefficients; ++k)
        EXPECT_EQ (filter.coefficients[k], expected[k]) << k;
}

template <class Filter>
void copyTargets (const Filter& filter, double* out)
{
    for (int k = 0; k < Filter::numCoefficients; ++k)
        out[k] = filter.targetCoefficients[k].load();
}

double testInput (int n)
{
    return 0.6 * std::sin (n * 0.031) + 0.3 * std::sin (n * 0.0071);
}

// One sample of the test input at position n through the filter.
template <class Filter>
double runAt (Filter& filter, int n)
{
    double sample = testInput (n);
    filter.processMonoSample (&sample);
    return sample;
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
        EXPECT_DOUBLE_EQ (filter.heardFilter().coefficients[0], (1.0 - 2.0 * fs * tau) / a0);
        EXPECT_DOUBLE_EQ (filter.heardFilter().coefficients[1], 1.0 / a0);
        EXPECT_DOUBLE_EQ (filter.heardFilter().coefficients[2], 1.0 / a0);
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

// The first coefficients apply at once, and the block start after them
// finds nothing to fade to: the output is the fixed filter's, rounded.
TEST (RampingFilter, FirstCoefficientsApplyAtOnce)
{
    ModSZBase4y filter;
    filter.setAnalogCoefficients (denominatorA, numeratorA);
    double targets[9];
    copyTargets (filter, targets);
    expectCoefficientsEqual<ModSZBase4y> (filter.heardFilter(), targets);
    EXPECT_TRUE (filter.coefficientsPending);

    // The first sample already uses them: b0 times the input, rounded.
    double sample = 1.0;
    filter.processMonoSample (&sample);
    EXPECT_EQ (sample, (double) (float) targets[4]);

    filter.startCoefficientRamp();
    EXPECT_FALSE (filter.coefficientsPending);
    EXPECT_FALSE (filter.isFading());

    // Against the difference equation worked out here in long double.
    long double x[5] = {}, y[5] = {};
    x[1] = 1.0L;
    y[1] = (long double) targets[4];
    for (int n = 1; n < 3000; ++n)
    {
        x[0] = (long double) testInput (n);
        long double out = 0.0L;
        for (int k = 0; k <= 4; ++k)
            out += (long double) targets[4 + k] * x[k];
        for (int k = 1; k <= 4; ++k)
            out -= (long double) targets[k - 1] * y[k];
        for (int k = 4; k > 0; --k)
        {
            x[k] = x[k - 1];
            y[k] = k > 1 ? y[k - 1] : out;
        }
        ASSERT_NEAR (runAt (filter, n), (double) out, 1e-6 * std::max (1.0L, std::abs (out))) << n;
    }
    expectCoefficientsEqual<ModSZBase4y> (filter.heardFilter(), targets);
}

// New coefficients are heard as a crossfade over rampLength samples from the
// filter in use, which keeps its coefficients and history, to a filter with
// the new coefficients started from silence. Twins give the two: one that
// never changes, one started on the new coefficients at the block start.
// After the fade the output is the new filter's, bit for bit, for good.
TEST (RampingFilter, CrossfadesFromTheOldFilterToTheNewOne)
{
    for (float rate : { 44100.0f, 352800.0f })
    {
        SCOPED_TRACE (rate);
        ModSZBase4y filter, oldTwin, newTwin;
        for (auto* f : { &filter, &oldTwin, &newTwin })
            f->setSampleRate (rate);
        const int length = rate < 100000.0f ? 2048 : 8192;
        EXPECT_EQ (filter.rampLength, length);

        filter.setAnalogCoefficients (denominatorA, numeratorA);
        oldTwin.setAnalogCoefficients (denominatorA, numeratorA);
        newTwin.setAnalogCoefficients (denominatorB, numeratorB);
        filter.startCoefficientRamp();
        const int change = 700;
        int n = 0;
        for (; n < change; ++n)
            ASSERT_EQ (runAt (filter, n), runAt (oldTwin, n)) << n;

        filter.setAnalogCoefficients (denominatorB, numeratorB);
        double target[9];
        copyTargets (filter, target);
        filter.startCoefficientRamp();
        EXPECT_TRUE (filter.isFading());

        for (int j = 1; j <= length; ++j, ++n)
        {
            const double out = runAt (filter, n), a = runAt (oldTwin, n), b = runAt (newTwin, n);
            if (j == length)
            {
                ASSERT_EQ (out, b) << "the fade ends on the new filter alone";
                break;
            }
            // The twins' outputs are rounded, the mix is of unrounded ones.
            const double g = (double) j / (double) length;
            ASSERT_NEAR (out, a + g * (b - a), 4e-7 * std::max ({ 1.0, std::abs (a), std::abs (b) })) << j;
        }
        ++n;
        EXPECT_FALSE (filter.isFading());
        expectCoefficientsEqual<ModSZBase4y> (filter.heardFilter(), target);

        filter.startCoefficientRamp();
        for (int end = n + 3000; n < end; ++n)
            ASSERT_EQ (runAt (filter, n), runAt (newTwin, n)) << n;
    }
}

// Targets set during a fade wait for its end (block starts meanwhile change
// nothing); of two sets before a block start only the second counts; a set
// equal to the coefficients in use starts no fade.
TEST (RampingFilter, TargetsWaitForTheRunningFade)
{
    const double denominatorC[] = { 1.0, 5e-4, 2e-8, 3e-12, 1e-16 };
    const double numeratorC[] = { 1.0, 1e-4, 0.0, 0.0, 0.0 };

    ModSZBase4y filter;
    filter.setAnalogCoefficients (denominatorA, numeratorA);
    filter.startCoefficientRamp();
    double setA[9];
    copyTargets (filter, setA);

    filter.setAnalogCoefficients (denominatorB, numeratorB);
    filter.startCoefficientRamp();
    double setB[9];
    copyTargets (filter, setB);
    runSamples (filter, 500);

    filter.setAnalogCoefficients (denominatorA, numeratorA);
    filter.setAnalogCoefficients (denominatorC, numeratorC);
    double setC[9];
    copyTargets (filter, setC);
    for (int block = 0; block < 6; ++block)
    {
        filter.startCoefficientRamp();
        runSamples (filter, 256);
        EXPECT_TRUE (filter.coefficientsPending);
    }
    expectCoefficientsEqual<ModSZBase4y> (filter.heardFilter(), setA);
    expectCoefficientsEqual<ModSZBase4y> (filter.incomingFilter(), setB);

    runSamples (filter, 2048 - 500 - 6 * 256);
    EXPECT_FALSE (filter.isFading());
    expectCoefficientsEqual<ModSZBase4y> (filter.heardFilter(), setB);

    filter.startCoefficientRamp();
    EXPECT_TRUE (filter.isFading());
    expectCoefficientsEqual<ModSZBase4y> (filter.incomingFilter(), setC);
    runSamples (filter, 2048);

    filter.setAnalogCoefficients (denominatorC, numeratorC);
    filter.startCoefficientRamp();
    EXPECT_FALSE (filter.isFading());
    EXPECT_FALSE (filter.coefficientsPending);
    expectCoefficientsEqual<ModSZBase4y> (filter.heardFilter(), setC);
}

// Every output is a float value; stereo equals mono per channel and makes
// one fade step per stereo sample.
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
        ASSERT_EQ (stereo.isFading(), mono.isFading()) << n;
    }
}

// A change that mono blocks play through leaves the right channel where it
// was: when stereo blocks come back, that channel runs the new filter from
// silence, as a fresh filter would, instead of a history that does not
// belong to its coefficients.
TEST (RampingFilter, MonoBlocksDuringAFadeLeaveTheOtherChannelConsistent)
{
    ModSZBase4y filter, fresh;
    filter.setSampleRate (352800.0f);
    fresh.setSampleRate (352800.0f);
    filter.setAnalogCoefficients (denominatorA, numeratorA);
    filter.startCoefficientRamp();
    for (int n = 0; n < 4000; ++n)
    {
        double l = testInput (n), r = -testInput (n);
        filter.processStereoSample (&l, &r);
    }

    filter.setAnalogCoefficients (denominatorB, numeratorB);
    filter.startCoefficientRamp();
    for (int n = 0; n < 8192; ++n)
        runAt (filter, n);
    EXPECT_FALSE (filter.isFading());

    fresh.setAnalogCoefficients (denominatorB, numeratorB);
    for (int n = 0; n < 2000; ++n)
    {
        double l = testInput (n), r = testInput (n);
        filter.processStereoSample (&l, &r);
        ASSERT_EQ (r, runAt (fresh, n)) << n;
    }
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
