#pragma once

#include "dsp/DspBase.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>

// m! in double precision.
double factorial (int m);

// Coefficient of z^-k of poly (ascending powers of s, `order` + 1 entries)
// under the bilinear transform at sampleRate, multiplied through by
// (1 + z^-1)^order. No pre-warping.
double bilinearCoefficient (const double* poly, int order, int k, double sampleRate);

// The pieces every circuit filter shares; each keeps the exact order of
// operations, so that all filters built on them give the same samples.
namespace circuit
{
// Bilinear transform of D and N (Order + 1 entries each): writes a1 ... an,
// then b0 ... bn, all divided by a0, to out and returns a0.
template <int Order>
inline double digitalCoefficients (const double* denominator, const double* numerator, double sampleRate,
                                   double* out)
{
    const double a0 = bilinearCoefficient (denominator, Order, 0, sampleRate);
    for (int k = 1; k <= Order; ++k)
        out[k - 1] = bilinearCoefficient (denominator, Order, k, sampleRate) / a0;
    for (int k = 0; k <= Order; ++k)
        out[Order + k] = bilinearCoefficient (numerator, Order, k, sampleRate) / a0;
    return a0;
}

// One direct-form-I step over a1 ... an and b0 ... bn, with history holding
// x(t-1) ... x(t-n), then y(t-1) ... y(t-n). The offset pushes denormal
// outputs to zero; the history keeps the full-precision output.
template <int Order>
inline double directFormStep (const double* a, const double* b, double* history, double x) noexcept
{
    double* xs = history;
    double* ys = history + Order;

    double forward = b[0] * x;
    for (int k = 1; k <= Order; ++k)
        forward += b[k] * xs[k - 1];
    double feedback = a[0] * ys[0];
    for (int k = 2; k <= Order; ++k)
        feedback += a[k - 1] * ys[k - 1];

    double y = forward - feedback;
    y = (y - 1e-20) + 1e-20;

    for (int k = Order - 1; k > 0; --k)
    {
        xs[k] = xs[k - 1];
        ys[k] = ys[k - 1];
    }
    xs[0] = x;
    ys[0] = y;
    return y;
}

template <std::size_t N>
inline void clearHistories (double (&left)[N], double (&right)[N]) noexcept
{
    std::fill (std::begin (left), std::end (left), 0.0);
    std::fill (std::begin (right), std::end (right), 0.0);
}
} // namespace circuit

// Circuit filter: an analog H(s) = N(s) / D(s) turned digital by the bilinear
// transform at the element's own rate.
class SZBase : public ModuleBase
{
public:
    SZBase();

    virtual void resetSmoothing();
    virtual void setAnalogCoefficients (const double* denominator, const double* numerator) = 0;
};

// Circuit filter of order Order whose digital coefficients glide linearly to
// new targets over rampLength samples, from the block start after they were set.
//
// setAnalogCoefficients may run on another thread than the audio thread. The
// targets are handed over through a sequence counter: the writer makes it odd
// while it fills the targets and even when done; a block start copies the
// targets and keeps the copy only if the counter was even and unchanged
// around the copy, otherwise the targets stay pending for the next block.
template <int Order>
class ModSZBaseRamped : public SZBase
{
public:
    static constexpr int order = Order;
    static constexpr int numCoefficients = 2 * Order + 1;

    ModSZBaseRamped();

    void setSampleRate (float rate) override;
    void reset() override;
    void clear() override;
    void initialise() override;

    void processStereoSample (double* left, double* right) override;
    void processMonoSample (double* sample) override;

    void resetSmoothing() override;
    void setAnalogCoefficients (const double* denominator, const double* numerator) override;

    // Audio thread, at the start of every block before the first sample.
    void startCoefficientRamp();

    double a0 = 1.0;
    // a1 ... an, then b0 ... bn, in each of the four coefficient arrays.
    std::atomic<double> targetCoefficients[numCoefficients];
    double currentCoefficients[numCoefficients] {};
    double rampStart[numCoefficients] {};
    double rampIncrement[numCoefficients] {};
    // x(t-1) ... x(t-n), then y(t-1) ... y(t-n).
    double leftHistory[2 * Order] {};
    double rightHistory[2 * Order] {};
    // Written by setAnalogCoefficients to stop a running ramp, hence atomic
    // (relaxed loads and stores are plain moves).
    std::atomic<int> rampCounter { 0 };
    bool firstCoefficients = true;
    int rampLength = 2048;
    std::atomic<bool> coefficientsPending { false };
    double inverseRampLength = 1.0 / 2048.0;

    // Hand-over state (see the class comment).
    std::atomic<std::uint32_t> targetSequence { 0 };
    // Audio thread only: the sequence of the targets the last ramp was started
    // towards, and those targets, copied at that block start.
    std::uint32_t takenSequence = 0;
    double rampTarget[numCoefficients] {};

protected:
    void rampStep() noexcept;
    void filterSample (double* sample, double* history) const noexcept;
};

// The per-sample path lives here so that owners holding a filter by value get
// it inlined.
template <int Order>
inline void ModSZBaseRamped<Order>::rampStep() noexcept
{
    int counter = rampCounter.load (std::memory_order_relaxed);
    if (counter < rampLength)
    {
        ++counter;
        rampCounter.store (counter, std::memory_order_relaxed);
        const double steps = (double) counter;
        for (int k = 0; k < numCoefficients; ++k)
            currentCoefficients[k] = rampStart[k] + steps * rampIncrement[k];

        if (counter == rampLength)
            for (int k = 0; k < numCoefficients; ++k)
                currentCoefficients[k] = rampTarget[k];
    }
}

template <int Order>
inline void ModSZBaseRamped<Order>::filterSample (double* sample, double* history) const noexcept
{
    const double* a = currentCoefficients;          // a1 ... an
    const double* b = currentCoefficients + Order;  // b0 ... bn
    *sample = (double) (float) circuit::directFormStep<Order> (a, b, history, *sample);
}

template <int Order>
inline void ModSZBaseRamped<Order>::processMonoSample (double* sample)
{
    rampStep();
    filterSample (sample, leftHistory);
}

template <int Order>
inline void ModSZBaseRamped<Order>::processStereoSample (double* left, double* right)
{
    rampStep();
    filterSample (left, leftHistory);
    filterSample (right, rightHistory);
}

class ModSZBase1y : public ModSZBaseRamped<1> {};
class ModSZBase3y : public ModSZBaseRamped<3> {};
class ModSZBase4y : public ModSZBaseRamped<4> {};
class ModSZBase5y : public ModSZBaseRamped<5> {};

extern template class ModSZBaseRamped<1>;
extern template class ModSZBaseRamped<3>;
extern template class ModSZBaseRamped<4>;
extern template class ModSZBaseRamped<5>;

// Fixed second-order circuit filter: new coefficients apply from the next
// sample; the output is not rounded.
class SZBase2s : public SZBase
{
public:
    SZBase2s();

    void clear() override;
    void initialise() override;

    void processStereoSample (double* left, double* right) override;
    void processMonoSample (double* sample) override;

    void resetSmoothing() override;
    void setAnalogCoefficients (const double* denominator, const double* numerator) override;

    double a0 = 1.0;
    double a1 = 0.0, a2 = 0.0, b0 = 0.0, b1 = 0.0, b2 = 0.0;
    // x(t-1), x(t-2), y(t-1), y(t-2).
    double leftHistory[4] {};
    double rightHistory[4] {};

private:
    void filterSample (double* sample, double* history) const noexcept;
};

// Inline for the same reason as the ramped family's per-sample path.
inline void SZBase2s::filterSample (double* sample, double* history) const noexcept
{
    const double a[] = { a1, a2 };
    const double b[] = { b0, b1, b2 };
    *sample = circuit::directFormStep<2> (a, b, history, *sample);
}

inline void SZBase2s::processMonoSample (double* sample)
{
    filterSample (sample, leftHistory);
}

inline void SZBase2s::processStereoSample (double* left, double* right)
{
    filterSample (left, leftHistory);
    filterSample (right, rightHistory);
}
