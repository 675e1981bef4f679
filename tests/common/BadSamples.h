#pragma once

#include <gtest/gtest.h>

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

// Input samples that no signal holds, and what the output must do after one:
// shared by the tests through the processor and through the built bundle.
namespace BadSamples
{
enum class Bad
{
    nan,
    plusInfinity,
    minusInfinity,
    plusMax,
    minusMax
};

inline float valueOf (Bad bad)
{
    switch (bad)
    {
        case Bad::nan: return std::numeric_limits<float>::quiet_NaN();
        case Bad::plusInfinity: return std::numeric_limits<float>::infinity();
        case Bad::minusInfinity: return -std::numeric_limits<float>::infinity();
        case Bad::plusMax: return FLT_MAX;
        case Bad::minusMax: return -FLT_MAX;
    }
    return 0.0f;
}

inline const char* nameOf (Bad bad)
{
    switch (bad)
    {
        case Bad::nan: return "NaN";
        case Bad::plusInfinity: return "+inf";
        case Bad::minusInfinity: return "-inf";
        case Bad::plusMax: return "+FLT_MAX";
        case Bad::minusMax: return "-FLT_MAX";
    }
    return "?";
}

inline bool isFinite (Bad bad) { return bad == Bad::plusMax || bad == Bad::minusMax; }

// The test signal of a channel: 220 Hz left, 330 Hz right, at -12 dBFS.
inline float signalAt (int channel, int sample, double rate)
{
    const double frequency = channel == 0 ? 220.0 : 330.0;
    return (float) (0.25 * std::sin (2.0 * 3.141592653589793 * frequency * (double) sample / rate));
}

inline int countNonFinite (const std::vector<float>& samples)
{
    int count = 0;
    for (float x : samples)
        count += std::isfinite (x) ? 0 : 1;
    return count;
}

inline double rmsDecibels (const std::vector<float>& samples, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) samples[(size_t) i] * (double) samples[(size_t) i];
    return 10.0 * std::log10 (sum / (double) std::max (1, to - from) + 1.0e-30);
}

// The damaged channel against the render without the bad sample, from the bad
// sample at badIndex on: no non-finite sample; after NaN or an infinity within
// 1 dB RMS (in windows of a tenth of a second) from 0.1 s on and within 1e-3
// from 0.5 s on; after a huge finite sample within 1 dB RMS from 1 s on.
inline void expectRecovered (const std::vector<float>& damaged, const std::vector<float>& clean, int badIndex,
                             Bad bad, double rate, const std::string& label)
{
    SCOPED_TRACE (label);
    EXPECT_EQ (countNonFinite (damaged), 0);

    const int end = (int) std::min (damaged.size(), clean.size());
    const int window = (int) (0.1 * rate);
    const int rmsFrom = badIndex + (int) ((isFinite (bad) ? 1.0 : 0.1) * rate);
    ASSERT_LE (rmsFrom + window, end) << "the render ends too early";

    double worst = 0.0;
    int worstFrom = rmsFrom;
    for (int from = rmsFrom; from + window <= end; from += window)
    {
        const double difference = std::abs (rmsDecibels (damaged, from, from + window) - rmsDecibels (clean, from, from + window));
        if (std::isnan (difference) || difference > worst)
        {
            worst = difference;
            worstFrom = from;
        }
    }
    EXPECT_LE (worst, 1.0) << "dB apart in the window at " << (double) worstFrom / rate << " s";

    if (isFinite (bad))
        return;

    float largest = 0.0f;
    for (int i = badIndex + (int) (0.5 * rate); i < end; ++i)
    {
        const float difference = std::abs (damaged[(size_t) i] - clean[(size_t) i]);
        if (std::isnan (difference) || difference > largest)
            largest = difference;
    }
    EXPECT_LE (largest, 1.0e-3f) << "from 0.5 s after the bad sample on";
}
} // namespace BadSamples
