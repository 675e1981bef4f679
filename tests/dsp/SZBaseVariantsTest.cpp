/*
 * Checks how the SZBase filter variants move between coefficient sets: the ramp length chosen for
 * each sample rate and its exact landing, a ramp that keeps running when new coefficients arrive,
 * the transposed form against the direct form across a ramp, the second-order cross-fade and the
 * second-order ramp. Samples go through processMonoSample, or processStereoSample for the
 * transposed filter, and the tests read the filters' public ramp and fade fields directly.
 */
#include "dsp/SZBaseVariants.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Two sets of five analog coefficients that the fourth-order tests switch between, A first, then
// B.
const double denominatorA[] = { 1.0, 3e-4, 4e-8, 2e-12, 1e-16 };
const double numeratorA[] = { 0.5, 2e-4, 1e-8, 0.0, 0.0 };
const double denominatorB[] = { 1.0, 1e-3, 9e-8, 1e-12, 3e-17 };
const double numeratorB[] = { 2.0, 1e-5, 0.0, 0.0, 1e-17 };

// Second-order sets: one numerator has only its first term nonzero, the other only its last.
const double lowPassDen[] = { 1.0, 2e-4, 1e-8 };
const double lowPassNum[] = { 1.0, 0.0, 0.0 };
const double highPassDen[] = { 1.0, 5e-5, 4e-9 };
const double highPassNum[] = { 0.0, 0.0, 4e-9 };

// Feeds a constant input for the given number of samples and discards the outputs, so only the
// filter's state and ramp advance.
template <class Filter>
void run (Filter& filter, int samples, double input = 0.25)
{
    for (int i = 0; i < samples; ++i)
    {
        // A fresh copy is needed each sample, since processMonoSample writes its output back
        // through the pointer.
        double x = input;
        filter.processMonoSample (&x);
    }
}
} // namespace

TEST (AccumulatingRamp, LengthsAndLanding)
{
    const struct
    {
        float rate;
        int length;
    } cases[] = { { 22050.0f, 2048 }, { 44100.0f, 4096 }, { 96000.0f, 8192 }, { 352800.0f, 16384 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        ModSZBase4x filter;
        // Before any setSampleRate the ramp length is 2048.
        EXPECT_EQ (filter.rampLength, 2048);
        filter.setSampleRate (c.rate);
        EXPECT_EQ (filter.rampLength, c.length);

        // Both sets go in before any sample is processed, so the ramp that runs ends on B.
        filter.setAnalogCoefficients (denominatorA, numeratorA);
        filter.startCoefficientRamp();
        filter.setAnalogCoefficients (denominatorB, numeratorB);
        filter.startCoefficientRamp();
        // One sample short of the length the ramp has not arrived; the last sample lands exactly,
        // not merely near, on every coefficient.
        run (filter, c.length - 1);
        EXPECT_NE (filter.currentCoefficients[0], filter.targetCoefficients[0]);
        run (filter, 1);
        for (int k = 0; k < ModSZBase4x::numCoefficients; ++k)
            EXPECT_EQ (filter.currentCoefficients[k], filter.targetCoefficients[k]);
    }
}

// Unlike the product's ramp, new coefficients do not stop a running one: it
// keeps its increments and jumps to the newest target at its end.
TEST (AccumulatingRamp, NewTargetsDoNotStopARamp)
{
    ModSZBase3x filter;
    const double den1[] = { 1.0, 1e-4, 1e-8, 1e-12 }, num1[] = { 1.0, 0.0, 0.0, 0.0 };
    const double den2[] = { 1.0, 4e-4, 2e-8, 3e-12 }, num2[] = { 0.5, 1e-4, 0.0, 0.0 };
    filter.setAnalogCoefficients (den1, num1);
    filter.startCoefficientRamp();
    filter.setAnalogCoefficients (den2, num2);
    filter.startCoefficientRamp();
    // This is 100 samples into a 2048-sample ramp, the default length because no rate is set.
    run (filter, 100);
    const double before = filter.currentCoefficients[0];
    const double increment = filter.rampIncrement[0];
    // New coefficients arrive without startCoefficientRamp, and the next step still adds the
    // stored increment exactly.
    filter.setAnalogCoefficients (den1, num1);
    run (filter, 1);
    EXPECT_EQ (filter.currentCoefficients[0], before + increment);
    // That makes 100 + 1 + 1947 = 2048 samples since the start, so this is the ramp's last step.
    run (filter, 2048 - 101);
    EXPECT_EQ (filter.currentCoefficients[0], filter.targetCoefficients[0]);
}

// Transposed form with the base's coefficients and crossfade: the same
// filter, unrounded, through a change of coefficients as well.
TEST (TransposedForm, MatchesTheDirectFormUnrounded)
{
    ModSZBase4y direct;
    ModSZBase4yTII transposed;
    for (SZBase* f : { (SZBase*) &direct, (SZBase*) &transposed })
        f->setAnalogCoefficients (denominatorA, numeratorA);
    direct.startCoefficientRamp();
    transposed.startCoefficientRamp();
    EXPECT_EQ (transposed.rampLength, 2048);

    bool sawUnrounded = false;
    for (int n = 0; n < 6000; ++n)
    {
        // At sample 1500 of 6000, both filters switch to set B and start a new ramp together.
        if (n == 1500)
            for (SZBase* f : { (SZBase*) &direct, (SZBase*) &transposed })
            {
                f->setAnalogCoefficients (denominatorB, numeratorB);
                static_cast<ModSZBase4y*> (f)->startCoefficientRamp();
            }
        const double input = std::sin (n * 0.013) * 0.7;
        double d = input, l = input, r = input;
        direct.processMonoSample (&d);
        transposed.processStereoSample (&l, &r);
        // The tolerance is relative for outputs above 1 (1e-7 times |d|) and 1e-7 absolute
        // otherwise.
        ASSERT_NEAR (l, d, 1e-7 * std::max (1.0, std::abs (d))) << n;
        ASSERT_EQ (l, r);
        // This is set once any output is not exactly representable as a float, which shows the
        // transposed path keeps double precision.
        sawUnrounded = sawUnrounded || l != (double) (float) l;
    }
    EXPECT_TRUE (sawUnrounded);
}

// After resetSmoothing and new coefficients, a cross-fade of 128 samples at
// 44100 Hz from the old filter to the new one, started from silence.
TEST (CrossFadingSecondOrder, FadesFromTheOldToTheNewFilter)
{
    SZBase2 fading;
    fading.setSampleRate (44100.0f);
    EXPECT_EQ (fading.fadeLength, 128);
    fading.setAnalogCoefficients (lowPassDen, lowPassNum);
    run (fading, 300, 1.0);

    // oldFilter gets the same 300 settling samples as fading so the two states agree; newFilter
    // gets none.
    SZBase2s oldFilter, newFilter;
    oldFilter.setAnalogCoefficients (lowPassDen, lowPassNum);
    newFilter.setAnalogCoefficients (highPassDen, highPassNum);
    run (oldFilter, 300, 1.0);

    // resetSmoothing followed by new coefficients is what starts the cross-fade.
    fading.resetSmoothing();
    fading.setAnalogCoefficients (highPassDen, highPassNum);
    for (int j = 0; j <= 200; ++j)
    {
        const double input = std::cos (j * 0.2);
        double f = input, o = input, n = input;
        fading.processMonoSample (&f);
        oldFilter.processMonoSample (&o);
        newFilter.processMonoSample (&n);
        // The weight is linear and capped at 1: at j = 32 it is 0.25, giving 0.75 of the old
        // output plus 0.25 of the new.
        const double mix = std::min (j, 128) / 128.0;
        // Entirely the old filter at j = 0, entirely the new one from j = 128.
        ASSERT_NEAR (f, (1.0 - mix) * o + mix * n, 1e-12) << j;
    }
}

TEST (RampingSecondOrder, RampStartsWithTheCoefficients)
{
    SZBase2x filter;
    filter.setSampleRate (44100.0f);
    EXPECT_EQ (filter.rampLength, 2048);
    filter.setAnalogCoefficients (lowPassDen, lowPassNum);
    // This is B0 after the first set, which the ramp towards the second set starts from.
    const double start = filter.currentB0;
    filter.setAnalogCoefficients (highPassDen, highPassNum);
    run (filter, 1);
    // There is no startCoefficientRamp call; setting new coefficients alone begins this ramp, one
    // increment per sample.
    EXPECT_EQ (filter.currentB0, start + filter.incrementB0);
    EXPECT_NE (filter.incrementB0, 0.0);
    run (filter, 2047);
    // After 2048 samples B0 is only required to be within 1e-12 of its target, not exactly equal.
    EXPECT_NEAR (filter.currentB0, filter.targetB0, 1e-12);
    const double landed = filter.currentB0;
    run (filter, 100);
    EXPECT_EQ (filter.currentB0, landed);
}
