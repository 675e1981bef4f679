#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <string>

// Shared helpers of the circuit-stage tests: an independent analogue
// response evaluator and a measurement of a running digital stage.
namespace stagetest
{
using Complex = std::complex<long double>;

constexpr long double pi = 3.141592653589793238462643383279502884L;

// N(jw) / D(jw) for polynomials in ascending powers of s, in long double.
inline Complex analogResponse (const double* denominator, const double* numerator, int order, long double omega)
{
    const Complex s (0.0L, omega);
    Complex d = 0.0L, n = 0.0L;
    for (int k = order; k >= 0; --k)
    {
        d = d * s + (long double) denominator[k];
        n = n * s + (long double) numerator[k];
    }
    return n / d;
}

// The analogue frequency that the bilinear transform (no pre-warping) maps
// to the digital frequency f at rate fs.
inline long double bilinearOmega (double f, double fs)
{
    return 2.0L * fs * std::tan (pi * f / fs);
}

inline double decibels (long double magnitude)
{
    return (double) (20.0L * std::log10 (magnitude));
}

// Rate set, start state, first coefficients in use at once.
template <class Stage>
void prepareStage (Stage& stage, double fs)
{
    stage.setSampleRate ((float) fs);
    stage.reset();
    stage.update();
}

// Complex gain of a prepared stage at f: a cosine runs for settleSamples,
// then is correlated over measureSamples (choose whole periods).
template <class Stage>
std::complex<double> measureResponse (Stage& stage, double fs, double f, int settleSamples, int measureSamples)
{
    const double w = 2.0 * (double) pi * f / fs;
    std::complex<double> sum = 0.0;
    for (int i = 0; i < settleSamples + measureSamples; ++i)
    {
        double x = std::cos (w * i);
        stage.processMonoSample (&x);
        if (i >= settleSamples)
            sum += x * std::polar (1.0, -w * i);
    }
    return sum * (2.0 / measureSamples);
}

// Level the stage settles to under a constant input of 1.
template <class Stage>
double settledDcGain (Stage& stage, int samples)
{
    double y = 0.0;
    for (int i = 0; i < samples; ++i)
    {
        y = 1.0;
        stage.processMonoSample (&y);
    }
    return y;
}

// Amplitude and sign the stage settles to under +1, -1, +1, ... (Nyquist).
template <class Stage>
double settledNyquistGain (Stage& stage, int samples)
{
    double y = 0.0;
    for (int i = 0; i < samples; ++i)
    {
        y = (i % 2 == 0) ? 1.0 : -1.0;
        stage.processMonoSample (&y);
        y = (i % 2 == 0) ? y : -y;
    }
    return y;
}

// Exact zeros must be exact; everything else within a relative tolerance.
inline void expectPolynomial (const double* actual, const double* expected, int count, double relTol, const std::string& what)
{
    for (int k = 0; k < count; ++k)
    {
        SCOPED_TRACE (what + "[" + std::to_string (k) + "]");
        if (expected[k] == 0.0)
            EXPECT_EQ (actual[k], 0.0);
        else
            EXPECT_NEAR (actual[k], expected[k], std::abs (expected[k]) * relTol);
    }
}

// Reference values given as decimal text: each result must round to the digits
// shown (within half a unit of the last one); a 0 must be exact.
inline void expectToDigitsShown (const double* actual, const char* const* decimals, int count, const std::string& what)
{
    for (int k = 0; k < count; ++k)
    {
        SCOPED_TRACE (what + "[" + std::to_string (k) + "] = " + decimals[k]);
        const std::string text = decimals[k];
        const double expected = std::strtod (text.c_str(), nullptr);
        if (expected == 0.0)
        {
            EXPECT_EQ (actual[k], 0.0);
            continue;
        }
        const auto ePos = text.find_first_of ("eE");
        const std::string mantissa = text.substr (0, ePos);
        const int exponent = ePos == std::string::npos ? 0 : std::stoi (text.substr (ePos + 1));
        const auto dot = mantissa.find ('.');
        const int fractionDigits = dot == std::string::npos ? 0 : (int) (mantissa.size() - dot - 1);
        const double halfUnit = 0.5 * std::pow (10.0, exponent - fractionDigits);
        EXPECT_NEAR (actual[k], expected, halfUnit + std::abs (expected) * 1e-15);
    }
}

inline void parseDecimals (const char* const* decimals, int count, double* values)
{
    for (int k = 0; k < count; ++k)
        values[k] = std::strtod (decimals[k], nullptr);
}

inline void expectResponseNear (std::complex<double> measured, Complex expected, double relTol)
{
    const double err = std::abs (measured - std::complex<double> ((double) expected.real(), (double) expected.imag()));
    EXPECT_LE (err, relTol * (double) std::abs (expected) + 1e-9)
        << "measured " << measured << ", expected (" << (double) expected.real() << ", " << (double) expected.imag() << ")";
}

// gtest names may hold letters, digits and underscores only.
inline std::string sanitiseName (std::string s)
{
    for (auto& c : s)
        if (! std::isalnum ((unsigned char) c))
            c = '_';
    return s;
}
} // namespace stagetest
