/*
 * Checks the one-pole and biquad filters against closed forms. The one-pole's coefficients and
 * impulse response are checked against p = exp(-2π fc / 44100), and its low-pass and high-pass
 * outputs against their DC limits. The biquad's magnitude, read off its coefficients on the unit
 * circle, is checked against each type's gain at DC, Nyquist and the corner. The remaining cases
 * pin the gain clamp and the pass-through of out-of-range types.
 */
#include "dsp/BiquadFilter.h"
#include "dsp/OnePole.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Evaluates (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2) at z = e^(iw), with a0 taken as 1;
// w is in radians per sample, so 0 is DC and pi is Nyquist.
std::complex<double> biquadResponse (const BiquadFilter& f, double w)
{
    const auto z1 = std::polar (1.0, -w), z2 = std::polar (1.0, -2.0 * w);
    return (f.b0 + f.b1 * z1 + f.b2 * z2) / (1.0 + f.a1 * z1 + f.a2 * z2);
}

// Feeds a constant through the filter in place and returns the last output, which after enough
// samples is the DC gain times the input.
double settle (ModuleBase& filter, double input, int samples)
{
    double out = 0.0;
    for (int i = 0; i < samples; ++i)
    {
        out = input;
        filter.processMonoSample (&out);
    }
    return out;
}
} // namespace

TEST (OnePole, LowPassAndItsComplement)
{
    OnePole silent;
    double low = 0.8, high = 0.8;
    silent.processLowPassMono (&low);
    silent.processHighPassMono (&high);
    EXPECT_EQ (low, 0.0);
    EXPECT_EQ (high, 0.8);

    OnePole filter;
    filter.setCutoff (15.915f);
    filter.update();
    // 2π · 15.915 is about 100, so p ≈ exp(-100 / 44100) ≈ 0.99773, a pole close to 1.
    const double p = std::exp (-2.0 * pi * (double) 15.915f / 44100.0);
    EXPECT_NEAR (filter.coefficientA, -p, 1e-15);
    EXPECT_NEAR (filter.coefficientB, 1.0 - p, 1e-15);

    // Impulse response of the low-pass: (1 - p) p^n.
    filter.clear();
    for (int n = 0; n < 50; ++n)
    {
        double sample = n == 0 ? 1.0 : 0.0;
        filter.processLowPassMono (&sample);
        ASSERT_NEAR (sample, (1.0 - p) * std::pow (p, n), 1e-15);
    }

    OnePole lowPass = filter, highPass = filter;
    lowPass.clear();
    highPass.clear();
    double l = 0.0, h = 0.0;
    // p^200000 ≈ exp(-453), so the transient is gone: the low-pass settles at its unit DC gain and
    // the high-pass at zero.
    for (int n = 0; n < 200000; ++n)
    {
        l = 0.6;
        h = 0.6;
        lowPass.processLowPassMono (&l);
        highPass.processHighPassMono (&h);
    }
    EXPECT_NEAR (l, 0.6, 1e-9);
    EXPECT_NEAR (h, 0.0, 1e-9);
}

TEST (Biquad, LowShelfAndHighPassResponses)
{
    BiquadFilter shelf;
    shelf.setType (BiquadFilter::lowShelf);
    shelf.setFrequency (284.0f);
    shelf.setGainDecibels (-7.87f);
    shelf.setQ (0.504f);
    EXPECT_EQ (settle (shelf, 1.0, 10), 0.0) << "no coefficients before update";
    shelf.update();
    // At DC the shelf applies its full gain, 10^(-7.87/20) ≈ 0.404; at Nyquist it passes unity.
    EXPECT_NEAR (std::abs (biquadResponse (shelf, 0.0)), std::pow (10.0, -7.87 / 20.0), 1e-6);
    EXPECT_NEAR (std::abs (biquadResponse (shelf, pi)), 1.0, 1e-6);
    shelf.clear();
    EXPECT_NEAR (settle (shelf, 1.0, 100000), std::pow (10.0, -7.87 / 20.0), 1e-6);

    BiquadFilter highPass;
    highPass.setType (BiquadFilter::highPass);
    highPass.setFrequency (1.0f);
    highPass.setQ (0.044f);
    highPass.update();
    // With a 1 Hz corner the step response decays very slowly, hence two million samples before
    // the output is compared with zero.
    EXPECT_NEAR (settle (highPass, 1.0, 2000000), 0.0, 1e-6);
    EXPECT_NEAR (std::abs (biquadResponse (highPass, pi)), 1.0, 1e-9);
}

// Cookbook responses at the corner: low-pass and high-pass at Q = 1/sqrt(2)
// are 3 dB down, the peaking filter reaches its gain, the notch is zero.
TEST (Biquad, ResponsesAtTheCornerFrequency)
{
    const double w0 = 2.0 * pi * 1000.0 / 44100.0;
    const struct
    {
        int type;
        float gain;
        double expected;
    } cases[] = { { BiquadFilter::lowPass, 0.0f, std::sqrt (0.5) }, { BiquadFilter::highPass, 0.0f, std::sqrt (0.5) },
                  { BiquadFilter::bandPass, 0.0f, 1.0 }, { BiquadFilter::notch, 0.0f, 0.0 },
                  { BiquadFilter::peaking, 6.0f, std::pow (10.0, 6.0 / 20.0) },
                  { BiquadFilter::lowShelf, 6.0f, std::pow (10.0, 6.0 / 40.0) },
                  { BiquadFilter::highShelf, 6.0f, std::pow (10.0, 6.0 / 40.0) } };
    for (const auto& c : cases)
    {
        BiquadFilter f;
        // Q 0.70710678 is 1/sqrt(2); the shelves reach half their decibel gain at the corner,
        // hence 10^(6/40).
        f.setParameters (c.type, 1000.0f, 0.70710678f, c.gain);
        f.update();
        EXPECT_NEAR (std::abs (biquadResponse (f, w0)), c.expected, 1e-6) << c.type;
    }
}

TEST (Biquad, GainLimitsAndPassThrough)
{
    BiquadFilter f;
    // Pairs of requested and expected gain: requests beyond ±20 dB come back clamped, those inside
    // come back unchanged.
    const float gains[][2] = { { 30.0f, 20.0f }, { -25.0f, -20.0f }, { 12.5f, 12.5f }, { 20.0f, 20.0f } };
    for (const auto& g : gains)
    {
        f.setGainDecibels (g[0]);
        EXPECT_EQ (f.getGainDecibels(), g[1]);
    }

    // Type values -1, 7 and 1000 are expected to leave both channels bit for bit unchanged after
    // update.
    for (int type : { -1, 7, 1000 })
    {
        BiquadFilter through;
        through.setType (type);
        through.update();
        for (double x : { 0.3, -1.0, 1e-5 })
        {
            double left = x, right = -x;
            through.processStereoSample (&left, &right);
            EXPECT_EQ (left, x);
            EXPECT_EQ (right, -x);
        }
    }
}
