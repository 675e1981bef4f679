/*
 * Tests the power-of-two oversampler and the dry-path alignment against references built here.
 * OversamplingBase2 is checked for how it caps the requested factor by the base rate and for its
 * interpolate/decimate pair. At 2x and 4x the pair must match a plain direct-form filter sample
 * for sample; at 8x it must match a wide-precision one to -140 dB. Further checks cover the
 * settled DC value, the factored 8x sections against the 8x coefficient set, state clearing on
 * prepare and decay to exact zero. OversamplingAlignment must reproduce the oversampler's
 * treatment of a signal, driven the same way, exactly. The helpers drive both the same way: each
 * base sample becomes input times N followed by N - 1 zeros, and only the first decimated
 * sub-sample is kept.
 */
#include "dsp/OversamplingAlignment.h"
#include "dsp/OversamplingBase2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// The reference precision: quadruple where the compiler has it. Long double
// alone is not enough: the 8x direct form amplifies its rounding to about
// -139 dB, right at the bar this file sets.
#if defined(__SIZEOF_FLOAT128__)
using Wide = __float128;
#else
using Wide = long double;
#endif

// Minimal complex type in the wide precision; std::complex is specified only for float, double and
// long double, so the arithmetic is written out below.
struct WideComplex
{
    Wide re = 0, im = 0;
};

WideComplex operator+ (WideComplex x, WideComplex y) { return { x.re + y.re, x.im + y.im }; }
WideComplex operator- (WideComplex x, WideComplex y) { return { x.re - y.re, x.im - y.im }; }
WideComplex operator* (WideComplex x, WideComplex y) { return { x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re }; }
WideComplex operator* (Wide x, WideComplex y) { return { x * y.re, x * y.im }; }

WideComplex operator/ (WideComplex x, WideComplex y)
{
    // d is |y|^2; the quotient multiplies x by the conjugate of y and divides by d.
    const Wide d = y.re * y.re + y.im * y.im;
    return { (x.re * y.re + x.im * y.im) / d, (x.im * y.re - x.re * y.im) / d };
}

// The squared modulus is converted to double before the root, so magnitudes carry double precision
// only; that is enough for the decibel and tolerance checks here.
double magnitude (WideComplex x) { return std::sqrt ((double) (x.re * x.re + x.im * x.im)); }

// e^(-i w) in the wide type (Taylor series, |w| <= pi): near z = 1 the 8x
// polynomials cancel to 1e-8 of their coefficients, so the point of
// evaluation needs the full precision too.
WideComplex rotation (long double w)
{
    // term holds w^n / n!; the n % 4 pattern adds it with the signs of cos (1, -w^2/2, ...) and
    // sin (w, -w^3/6, ...). At |w| = pi the 60th term is about 1e-52, below the wide type's
    // rounding.
    Wide term = 1, cosine = 0, sine = 0;
    for (int n = 0; n < 60; ++n)
    {
        switch (n % 4)
        {
            case 0: cosine += term; break;
            case 1: sine += term; break;
            case 2: cosine -= term; break;
            default: sine -= term; break;
        }
        term = term * (Wide) w / (n + 1);
    }
    // cos w - i sin w, that is e^(-iw), the z^-1 at angle w.
    return { cosine, -sine };
}

// The 14th-order direct form I of a coefficient set exactly as the set is
// written down, shifting its histories, in any precision.
template <class T>
struct ReferenceFilter
{
    // Copies all fifteen coefficients of each polynomial into T; the filter starts with zero
    // histories.
    explicit ReferenceFilter (const OversamplingCoefficientSet& set)
    {
        for (int k = 0; k < 15; ++k)
        {
            b[k] = (T) set.b[k];
            a[k] = (T) set.a[k];
        }
    }

    T process (T input)
    {
        // x[0] becomes the newest input and x[14] the input fourteen samples back.
        for (int k = 14; k > 0; --k)
            x[k] = x[k - 1];
        x[0] = input;
        // Only b[0] to b[7] are read: each b[k] multiplies the pair x[k] + x[14 - k], with b[7] on
        // the middle tap alone. This equals the full numerator sum when the set's b is symmetric.
        T acc = b[0] * (x[0] + x[14]);
        for (int k = 1; k < 7; ++k)
            acc = acc + b[k] * (x[k] + x[14 - k]);
        acc = acc + b[7] * x[7];
        // y[k - 1] is the output k samples back; a[0] is never read, so the set's denominator is
        // taken as monic.
        for (int k = 1; k <= 14; ++k)
            acc = acc - a[k] * y[k - 1];
        // Adding and subtracting 1e-20 rounds values far below 1e-20 in magnitude to exactly zero,
        // so a decaying tail ends at 0 instead of running into denormals. Larger values shift by
        // at most a rounding step.
        const T out = (acc + (T) 1e-20) - (T) 1e-20;
        for (int k = 13; k > 0; --k)
            y[k] = y[k - 1];
        y[0] = out;
        return out;
    }

    T b[15] {}, a[15] {}, x[15] {}, y[14] {};
};

// The model's use of the filters for one base-rate sample: input times N,
// N - 1 zeros, interpolation and decimation of each sub-sample, the first
// result kept.
template <class Filter, class T>
T oversampledPair (Filter& interpolation, Filter& decimation, int factor, T input)
{
    // Only the first sub-sample's output is kept; the others still run both filters so their
    // histories advance as in the model.
    T kept = 0;
    for (int s = 0; s < factor; ++s)
    {
        // The first sub-sample carries input times factor to make up for the energy the zero
        // stuffing removes; for example, at 8x the DC gain of the pair stays near 1.
        const T out = decimation.process (interpolation.process (s == 0 ? input * (T) factor : (T) 0));
        if (s == 0)
            kept = out;
    }
    return kept;
}

double runPair (OversamplingBase2& oversampler, double input)
{
    // The factor follows the index in force after prepare: index 3 gives 8 sub-samples, index 0
    // gives one.
    const int factor = 1 << oversampler.appliedFactorIndex;
    double kept = 0.0;
    for (int s = 0; s < factor; ++s)
    {
        double sub = s == 0 ? input * factor : 0.0;
        oversampler.interpolateMono (&sub);
        oversampler.decimateMono (&sub);
        if (s == 0)
            kept = sub;
    }
    return kept;
}

// Calls follow the order the tests rely on: rates and index set, updateRates, then prepare; the
// prepared object is returned by value.
OversamplingBase2 preparedOversampler (float baseRate, int index)
{
    OversamplingBase2 oversampler;
    oversampler.setBaseSampleRate (baseRate);
    oversampler.setFactorIndex (index);
    oversampler.updateRates();
    oversampler.prepare();
    return oversampler;
}

const OversamplingCoefficientSet& setForIndex (int index)
{
    // Used here with indices 1 to 3, for which the tests expect a set to exist.
    return *oversamplingCoefficientsForIndex (index);
}

// Response of a set's polynomials at angle w (radians per oversampled sample).
WideComplex setResponse (const OversamplingCoefficientSet& set, long double w)
{
    // power holds z^-k for k = 0 to 14, so num and den are the two polynomials summed term by
    // term.
    const auto z1 = rotation (w);
    WideComplex num, den, power { 1, 0 };
    for (int k = 0; k < 15; ++k)
    {
        num = num + (Wide) set.b[k] * power;
        den = den + (Wide) set.a[k] * power;
        power = power * z1;
    }
    return num / den;
}

WideComplex sectionResponse (long double w)
{
    // The 8x filter as a gain times second-order sections; each numerator's outer coefficients are
    // 1, so only n1, d1 and d2 vary per section.
    const auto& factored = OversamplingFilters::eightTimesFactored();
    const WideComplex one { 1, 0 };
    const auto z1 = rotation (w);
    const auto z2 = z1 * z1;
    WideComplex h { (Wide) factored.gain, 0 };
    for (const auto& c : factored.sections)
        h = h * ((one + (Wide) c.n1 * z1 + z2) / (one + (Wide) c.d1 * z1 + (Wide) c.d2 * z2));
    return h;
}

// What a constant input of 1 settles to through the pair: the zero-stuffed
// input holds the N harmonics of the base rate, each passing both filters,
// and the first sub-sample sums them.
double settledPairValue (int index)
{
    // A constant zero-stuffed to N sub-samples holds the N harmonics at w = 2πk/N. Each passes
    // interpolation and decimation, so its contribution is H(w)^2, and the first sub-sample sums
    // them. Angles above pi are wrapped because rotation's series is used for |w| <= pi; at 8x,
    // for example, k = 5 gives 5π/4, wrapped to -3π/4.
    const int factor = 1 << index;
    WideComplex sum;
    for (int k = 0; k < factor; ++k)
    {
        auto w = 2 * 3.14159265358979323846264L * k / factor;
        if (w > 3.14159265358979323846264L)
            w -= 2 * 3.14159265358979323846264L;
        const auto h = setResponse (setForIndex (index), w);
        sum = sum + h * h;
    }
    // Harmonics k and N - k have conjugate responses, so their imaginary parts cancel and the real
    // part is the settled value.
    return (double) sum.re;
}

constexpr double pi = 3.14159265358979323846;
} // namespace

// request is the index asked for, capped the index expected after updateRates, and oversampledRate
// the expected base rate times 2^capped.
struct RateCase
{
    float baseRate;
    int request;
    int capped;
    float oversampledRate;
};

// Printed in test names and failures instead of a byte dump.
static void PrintTo (const RateCase& c, std::ostream* os)
{
    *os << c.baseRate << " Hz, index " << c.request << " -> " << c.capped;
}

class OversamplerRates : public ::testing::TestWithParam<RateCase> {};

TEST_P (OversamplerRates, CapsTheRequestByTheBaseRate)
{
    const auto& c = GetParam();
    OversamplingBase2 oversampler;
    oversampler.setBaseSampleRate (c.baseRate);
    oversampler.setFactorIndex (c.request);
    oversampler.updateRates();
    // updateRates overwrites requestedFactorIndex with the capped index; appliedFactorIndex and
    // filteringActive follow only after prepare.
    EXPECT_EQ (oversampler.requestedFactorIndex, c.capped);
    EXPECT_EQ (oversampler.oversampledRate, c.oversampledRate);

    oversampler.prepare();
    EXPECT_EQ (oversampler.appliedFactorIndex, c.capped);
    EXPECT_EQ (oversampler.filteringActive, c.capped != 0);
}

// The rows place the cap between 544792 and 544800 Hz oversampled: 68099 Hz keeps 8x, while 68100,
// 136200 and 272400 Hz, whose products with the request all reach 544800 Hz, each drop one step.
// Index 9 comes back as 3 and -2 as 0.
INSTANTIATE_TEST_SUITE_P (Table, OversamplerRates,
                          ::testing::Values (RateCase { 44100.0f, 3, 3, 352800.0f },
                                             RateCase { 48000.0f, 2, 2, 192000.0f },
                                             RateCase { 96000.0f, 3, 2, 384000.0f },
                                             RateCase { 192000.0f, 3, 1, 384000.0f },
                                             RateCase { 384000.0f, 2, 0, 384000.0f },
                                             RateCase { 68100.0f, 3, 2, 272400.0f },
                                             RateCase { 68099.0f, 3, 3, 544792.0f },
                                             RateCase { 136200.0f, 2, 1, 272400.0f },
                                             RateCase { 272400.0f, 1, 0, 272400.0f },
                                             RateCase { 44100.0f, 9, 3, 352800.0f },
                                             RateCase { 44100.0f, -2, 0, 44100.0f }),
                          [] (const auto& info) {
                              // Test names allow only letters, digits and underscores, so a
                              // negative request is spelled out instead of printed with its minus
                              // sign.
                              return std::to_string ((int) info.param.baseRate) + "Hz_request"
                                     + (info.param.request < 0 ? std::string ("Negative") : std::to_string (info.param.request));
                          });

// Capping at 96000 Hz overwrote the request with 2, so returning to 44100 Hz gives 4x (176400 Hz).
// Only a new setFactorIndex (3) brings back 8x.
TEST (Oversampler, CappedRequestStaysCappedUntilSetAgain)
{
    OversamplingBase2 oversampler;
    oversampler.setFactorIndex (3);
    oversampler.setBaseSampleRate (96000.0f);
    oversampler.updateRates();
    oversampler.setBaseSampleRate (44100.0f);
    oversampler.updateRates();
    EXPECT_EQ (oversampler.requestedFactorIndex, 2);
    EXPECT_EQ (oversampler.oversampledRate, 176400.0f);

    oversampler.setFactorIndex (3);
    oversampler.updateRates();
    EXPECT_EQ (oversampler.oversampledRate, 352800.0f);
}

TEST (Oversampler, FactorOneLeavesEveryValueUnchanged)
{
    // At index 0 every feedback coefficient is zero and the extremes 1e-300 and 1e300 must pass
    // both stereo and mono calls unchanged.
    auto oversampler = preparedOversampler (44100.0f, 0);
    for (double a : oversampler.a)
        EXPECT_EQ (a, 0.0);
    for (double value : { 0.0, 1.0, -0.123456789, 1e-300, 1e300 })
    {
        double left = value, right = -value, mono = value;
        oversampler.interpolateStereo (&left, &right);
        oversampler.decimateStereo (&left, &right);
        oversampler.interpolateMono (&mono);
        oversampler.decimateMono (&mono);
        EXPECT_EQ (left, value);
        EXPECT_EQ (right, -value);
        EXPECT_EQ (mono, value);
    }
}

// 2x and 4x run the direct form exactly as written: the same samples as the
// plain reference, in mono, in stereo and after switching between the two.
TEST (Oversampler, TwoAndFourTimesMatchTheDirectFormSampleForSample)
{
    for (int index : { 1, 2 })
    {
        SCOPED_TRACE (index);
        auto oversampler = preparedOversampler (48000.0f, index);
        ReferenceFilter<double> interpolationLeft (setForIndex (index)), decimationLeft (setForIndex (index));
        ReferenceFilter<double> interpolationRight (setForIndex (index)), decimationRight (setForIndex (index));

        // Seeded per index, so every run draws the same inputs.
        juce::Random random (index);
        for (int n = 0; n < 3000; ++n)
        {
            double left = random.nextDouble() * 2.0 - 1.0;
            double right = std::sin (n * 0.01);
            // The left reference advances every sample, since the oversampler's left channel runs
            // in both stereo and mono blocks.
            double expectedLeft = decimationLeft.process (interpolationLeft.process (left));
            // n / 500 % 2 alternates 500-sample blocks: odd blocks run mono, even ones stereo. The
            // right reference advances only in stereo blocks, so the right channel must be left
            // untouched by mono calls.
            if (n / 500 % 2 == 1)
            {
                oversampler.interpolateMono (&left);
                oversampler.decimateMono (&left);
                ASSERT_EQ (left, expectedLeft) << n;
                continue;
            }
            const double expectedRight = decimationRight.process (interpolationRight.process (right));
            oversampler.interpolateStereo (&left, &right);
            oversampler.decimateStereo (&left, &right);
            ASSERT_EQ (left, expectedLeft) << n;
            ASSERT_EQ (right, expectedRight) << n;
        }
    }
}

struct AccuracyCase
{
    float baseRate;
    double frequency; // 0 for DC
};

static void PrintTo (const AccuracyCase& c, std::ostream* os)
{
    *os << c.baseRate << " Hz, " << c.frequency << " Hz";
}

class EightTimesAccuracy : public ::testing::TestWithParam<AccuracyCase> {};

// The 8x pair against the 8x set's own direct form evaluated in extended
// precision; double rounding in that form alone would be amplified to
// about -72 dB.
TEST_P (EightTimesAccuracy, MatchesTheExtendedPrecisionDirectForm)
{
    const auto& c = GetParam();
    auto oversampler = preparedOversampler (c.baseRate, 3);
    // Two separate filters of the 8x set in the wide type, driven by oversampledPair with 8
    // sub-samples per base sample.
    ReferenceFilter<Wide> interpolation (oversamplingCoefficients8x), decimation (oversamplingCoefficients8x);

    Wide errorEnergy = 0, signalEnergy = 0;
    for (int n = 0; n < 8192; ++n)
    {
        // A frequency of 0 selects a constant 1.0; otherwise a unit sine at that frequency and the
        // case's base rate.
        const double input = c.frequency == 0.0 ? 1.0 : std::sin (2.0 * pi * c.frequency * n / c.baseRate);
        const Wide expected = oversampledPair (interpolation, decimation, 8, (Wide) input);
        const double actual = runPair (oversampler, input);
        errorEnergy += ((Wide) actual - expected) * ((Wide) actual - expected);
        signalEnergy += expected * expected;
    }

    // The ratio of error energy to signal energy in decibels over all 8192 samples, including the
    // start-up transient; the bar is -140 dB.
    const double errorDb = 10.0 * std::log10 ((double) (errorEnergy / signalEnergy));
    RecordProperty ("errorDb", std::to_string (errorDb));
    EXPECT_LT (errorDb, -140.0);
}

INSTANTIATE_TEST_SUITE_P (SinesAndDc, EightTimesAccuracy,
                          ::testing::Values (AccuracyCase { 44100.0f, 0.0 }, AccuracyCase { 44100.0f, 100.0 },
                                             AccuracyCase { 44100.0f, 1000.0 }, AccuracyCase { 44100.0f, 10000.0 },
                                             AccuracyCase { 48000.0f, 0.0 }, AccuracyCase { 48000.0f, 100.0 },
                                             AccuracyCase { 48000.0f, 1000.0 }, AccuracyCase { 48000.0f, 10000.0 }),
                          [] (const auto& info) {
                              return std::to_string ((int) info.param.baseRate) + "Hz_"
                                     + (info.param.frequency == 0.0 ? std::string ("DC")
                                                                    : std::to_string ((int) info.param.frequency) + "Hz");
                          });

TEST (Oversampler, ConstantInputSettlesAtTheSetsOwnGain)
{
    // 4x keeps its direct form, whose rounding in double leaves the settled
    // value about 4e-8 off the set's own.
    const double tolerance[] = { 0.0, 1e-8, 1e-7, 1e-9 };
    // 20000 base samples let each pair settle before the last output is compared; tolerance[0] is
    // never read.
    for (int index : { 1, 2, 3 })
    {
        SCOPED_TRACE (index);
        auto oversampler = preparedOversampler (48000.0f, index);
        double last = 0.0;
        for (int n = 0; n < 20000; ++n)
            last = runPair (oversampler, 1.0);

        EXPECT_NEAR (last, settledPairValue (index), tolerance[index]);
        // The settled value is recorded with 17 decimal places for the test report.
        RecordProperty ("settled" + std::to_string (1 << index) + "x", juce::String (last, 17).toStdString());
    }
}

// The factored 8x realisation has the transfer function of the 8x set, and
// with it the response the set is designed for (frequencies relative to the
// base-rate Nyquist frequency, at 8 times the base rate).
TEST (Oversampler, EightTimesSectionsKeepTheSetsResponse)
{
    // pi/8 radians per oversampled sample is the base-rate Nyquist frequency when running at 8x.
    const long double nyquist = 3.14159265358979323846264L / 8;
    auto db = [] (WideComplex h) { return 20.0 * std::log10 (magnitude (h)); };

    for (int i = 0; i <= 800; ++i)
    {
        // 801 angles from 0 to pi; the error bound is relative to the direct response but never
        // tighter than 1e-11 absolute, where the stopband response is near zero.
        const long double w = 8 * nyquist * i / 800;
        const auto direct = setResponse (oversamplingCoefficients8x, w);
        const auto realised = sectionResponse (w);
        ASSERT_LT (magnitude (realised - direct), 1e-11 * std::max (1.0, magnitude (direct))) << i;
    }

    const double dcDb = db (sectionResponse (0));
    // The passband stays within 0.01 dB of DC up to 0.8 of the base-rate Nyquist frequency.
    for (int i = 0; i <= 400; ++i)
        ASSERT_NEAR (db (sectionResponse (nyquist * 0.8L * i / 400)), dcDb, 0.01) << i;

    // The -3 dB point, about 0.909 of the base-rate Nyquist frequency.
    double crossing = 0.0;
    // Scans 0.8 to 1.0 of the base-rate Nyquist frequency in steps of 0.0001 and keeps the first
    // point more than 3 dB below DC; if none is found crossing stays 0 and the check fails.
    for (int i = 0; i <= 2000 && crossing == 0.0; ++i)
        if (db (sectionResponse (nyquist * (0.8L + 0.2L * i / 2000))) - dcDb < -3.0)
            crossing = 0.8 + 0.2 * i / 2000;
    RecordProperty ("minus3dBAt", std::to_string (crossing));
    EXPECT_NEAR (crossing, 0.909, 0.006);

    double worstStopband = -1000.0;
    // 7001 angles from the base-rate Nyquist frequency up to pi; the limit is absolute, not
    // relative to the DC gain.
    for (int i = 0; i <= 7000; ++i)
        worstStopband = std::max (worstStopband, db (sectionResponse (nyquist * (1 + 7.0L * i / 7000))));
    RecordProperty ("worstStopbandDb", std::to_string (worstStopband));
    EXPECT_LT (worstStopband, -80.0);
}

TEST (Oversampler, PrepareClearsTheFilterStates)
{
    for (int index : { 1, 2, 3 })
    {
        SCOPED_TRACE (index);
        // Both start from prepare; used is then driven with 500 random stereo samples and prepared
        // again, after which its impulse response must equal the fresh one's bit for bit.
        auto fresh = preparedOversampler (44100.0f, index);
        auto used = preparedOversampler (44100.0f, index);
        juce::Random random (7);
        for (int n = 0; n < 500; ++n)
        {
            double left = random.nextDouble(), right = random.nextDouble();
            used.interpolateStereo (&left, &right);
            used.decimateStereo (&left, &right);
        }
        used.prepare();

        for (int n = 0; n < 200; ++n)
        {
            const double input = n == 0 ? 1.0 : 0.0;
            double usedLeft = input, usedRight = input, freshLeft = input, freshRight = input;
            used.interpolateStereo (&usedLeft, &usedRight);
            used.decimateStereo (&usedLeft, &usedRight);
            fresh.interpolateStereo (&freshLeft, &freshRight);
            fresh.decimateStereo (&freshLeft, &freshRight);
            ASSERT_EQ (usedLeft, freshLeft);
            ASSERT_EQ (usedRight, freshRight);
        }
    }
}

TEST (Oversampler, SilenceDecaysToExactZero)
{
    for (int index : { 1, 2, 3 })
    {
        auto oversampler = preparedOversampler (44100.0f, index);
        // One sample of 1, then silence until the output is exactly zero or 200000 samples pass;
        // the loop condition stops it at the first zero.
        runPair (oversampler, 1.0);
        double last = 1.0;
        for (int n = 0; n < 200000 && last != 0.0; ++n)
            last = runPair (oversampler, 0.0);
        EXPECT_EQ (last, 0.0) << index;
    }
}

// ---- dry-path alignment ------------------------------------------------------

namespace
{
// The alignment is configured in the order the tests rely on: rate, index, reset, then update.
OversamplingAlignment preparedAlignment (float rate, int index)
{
    OversamplingAlignment alignment;
    alignment.setSampleRate (rate);
    alignment.setFactorIndex (index);
    alignment.reset();
    alignment.update();
    return alignment;
}
} // namespace

struct ImpulseCase
{
    int index;
    int peakPosition;
    double peakValue;
};

static void PrintTo (const ImpulseCase& c, std::ostream* os)
{
    *os << (1 << c.index) << "x";
}

class AlignmentImpulse : public ::testing::TestWithParam<ImpulseCase> {};

TEST_P (AlignmentImpulse, PeaksLateAndKeepsTheArea)
{
    const auto& c = GetParam();
    auto alignment = preparedAlignment (44100.0f, c.index);
    std::vector<float> left (4096, 0.0f), right (4096, 0.0f);
    left[0] = right[0] = 1.0f;
    // A unit impulse on both channels through 4096 samples; the response should peak a few samples
    // late, sum to the unit DC gain and be identical on both channels.
    alignment.processStereo (left.data(), right.data(), (int) left.size());

    const auto peak = std::max_element (left.begin(), left.end());
    EXPECT_EQ (peak - left.begin(), c.peakPosition);
    EXPECT_NEAR (*peak, c.peakValue, 0.001);
    double sum = 0.0;
    for (float v : left)
        sum += v;
    EXPECT_NEAR (sum, 1.0, 2e-5);
    EXPECT_EQ (left, right);
}

INSTANTIATE_TEST_SUITE_P (Factors, AlignmentImpulse,
                          ::testing::Values (ImpulseCase { 1, 5, 0.524 }, ImpulseCase { 2, 5, 0.565 },
                                             ImpulseCase { 3, 6, 0.552 }),
                          [] (const auto& info) { return std::to_string (1 << info.param.index) + "x"; });

// The dry copy gets exactly the model path's treatment: the same samples as the
// oversampler driven the model's way, rounded once at the end.
TEST (Alignment, MatchesTheModelPathSampleForSample)
{
    // The expected output comes from the oversampler driven per sample with doubles and rounded to
    // float once; the alignment runs in two blocks of 1000 to show the split changes nothing.
    for (int index : { 1, 2, 3 })
    {
        SCOPED_TRACE (index);
        auto alignment = preparedAlignment (48000.0f, index);
        auto oversampler = preparedOversampler (48000.0f, index);
        const int factor = 1 << index;

        std::vector<float> left (2000), right (2000);
        juce::Random random (index);
        for (size_t n = 0; n < left.size(); ++n)
        {
            left[n] = random.nextFloat() * 2.0f - 1.0f;
            right[n] = (float) std::sin (0.05 * (double) n);
        }
        auto expectedLeft = left, expectedRight = right;
        for (size_t n = 0; n < left.size(); ++n)
        {
            double keptLeft = 0.0, keptRight = 0.0;
            for (int s = 0; s < factor; ++s)
            {
                double l = s == 0 ? (double) left[n] * factor : 0.0;
                double r = s == 0 ? (double) right[n] * factor : 0.0;
                oversampler.interpolateStereo (&l, &r);
                oversampler.decimateStereo (&l, &r);
                if (s == 0)
                {
                    keptLeft = l;
                    keptRight = r;
                }
            }
            expectedLeft[n] = (float) keptLeft;
            expectedRight[n] = (float) keptRight;
        }

        alignment.processStereo (left.data(), right.data(), 1000);
        alignment.processStereo (left.data() + 1000, right.data() + 1000, 1000);
        EXPECT_EQ (left, expectedLeft);
        EXPECT_EQ (right, expectedRight);
    }
}

TEST (Alignment, FactorOneIsIdentity)
{
    for (float rate : { 44100.0f, 384000.0f })
    {
        // At 384000 Hz an 8x request is capped to index 0, so both rates test the identity path.
        auto alignment = preparedAlignment (rate, rate > 300000.0f ? 3 : 0);
        EXPECT_EQ (alignment.appliedFactorIndex, 0);
        std::vector<float> samples { 1.0f, -0.5f, 1e-30f, 3.0f }, original = samples;
        alignment.processMono (samples.data(), (int) samples.size());
        EXPECT_EQ (samples, original);
    }
}

TEST (Alignment, CapsOnlyTheIndexInForce)
{
    // The alignment keeps the request (3) apart from the index in force (2) and loads the 4x set.
    // After a rate change, update alone brings back 8x with the 8x set, unlike the oversampler
    // above.
    auto alignment = preparedAlignment (96000.0f, 3);
    EXPECT_EQ (alignment.appliedFactorIndex, 2);
    EXPECT_EQ (alignment.requestedFactorIndex, 3);
    EXPECT_EQ (alignment.a[1], oversamplingCoefficients4x.a[1]);

    alignment.setSampleRate (44100.0f);
    alignment.update();
    EXPECT_EQ (alignment.appliedFactorIndex, 3);
    EXPECT_EQ (alignment.b[0], oversamplingCoefficients8x.b[0]);
}

TEST (Alignment, InitialiseWithoutUpdateGivesSilence)
{
    for (int index : { 1, 2, 3 })
    {
        auto alignment = preparedAlignment (44100.0f, index);
        // After update, calling initialise is expected to leave the alignment putting out only
        // zeros, even for a constant 0.75 input.
        alignment.initialise();
        std::vector<float> samples (64, 0.75f);
        alignment.processMono (samples.data(), (int) samples.size());
        for (float v : samples)
            ASSERT_EQ (v, 0.0f) << index;
    }
}
