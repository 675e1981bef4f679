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

// An output sample, rounded to single precision where the filter rounds.
template <bool RoundOutput>
inline double finishSample (double y) noexcept
{
    return RoundOutput ? (double) (float) y : y;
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

// Circuit filter of order Order whose coefficient changes are heard as a
// crossfade between two filters, each with fixed coefficients: when a block
// start takes new targets, the filter in use keeps its coefficients and
// history and fades out over rampLength samples, while a second filter with
// the new coefficients, started from silence, runs alongside and fades in
// (output = old + g (new - old)); then only the new one runs. A linear glide
// of the coefficients would run a filter whose history no longer matches its
// coefficients, which the crowded poles of a tone stack at oversampled rates
// amplify into a burst; a filter whose coefficients never change under its
// history cannot burst, and neither can a mix of two of them.
//
// Targets set while a fade runs wait for its end; targets equal to the
// coefficients in use start no fade. The first coefficients after initialise()
// apply at once.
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

    // One filter: a1 ... an, then b0 ... bn, and per channel x(t-1) ... x(t-n),
    // then y(t-1) ... y(t-n). Its coefficients change only with its history.
    struct Filter
    {
        double coefficients[numCoefficients] {};
        double leftHistory[2 * Order] {};
        double rightHistory[2 * Order] {};
    };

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

    // The latest coefficients replace the ones in use without a fade, and a
    // fade under way ends on its new filter; the history is kept. For a
    // filter nothing of which is heard: the audio thread's, or a thread
    // that holds it while nothing processes it.
    void takeCoefficientsAtOnce();

    // The filter heard (during a fade, the one fading out) and the one fading in.
    const Filter& heardFilter() const noexcept { return filters[0]; }
    const Filter& incomingFilter() const noexcept { return filters[1]; }
    bool isFading() const noexcept { return fading; }

    double a0 = 1.0;
    // a1 ... an, then b0 ... bn: the latest coefficients set.
    std::atomic<double> targetCoefficients[numCoefficients];
    bool firstCoefficients = true;
    int rampLength = 2048;
    std::atomic<bool> coefficientsPending { false };
    double inverseRampLength = 1.0 / 2048.0;

    // Hand-over state (see the class comment).
    std::atomic<std::uint32_t> targetSequence { 0 };
    // Audio thread only: the sequence of the targets the last block start took.
    std::uint32_t takenSequence = 0;

protected:
    // Audio thread only, like everything below: the filter heard, the one
    // fading in, and the running fade. At the end of a fade the new filter is
    // copied over the old one, so that the heard one always lies in the same
    // place.
    Filter filters[2];
    bool fading = false;
    int fadeCounter = 0;

    // One sample of one or two channels (right may be null) through the filter
    // structure `step` (coefficients, history, x) -> y; the fade advances once
    // per call. RoundOutput rounds every output sample to single precision.
    template <bool RoundOutput, class Step>
    void processSample (double* left, double* right, Step step) noexcept;

private:
    // The rare path, kept out of line so that the steady one stays small
    // where a model chain inlines every stage per sub-sample.
    template <bool RoundOutput, class Step>
    [[gnu::noinline]] void processFadingSample (double* left, double* right, Step step) noexcept;

    struct DirectForm
    {
        double operator() (const double* coefficients, double* history, double x) const noexcept
        {
            return circuit::directFormStep<Order> (coefficients, coefficients + Order, history, x);
        }
    };
};

// The per-sample path lives here so that owners holding a filter by value get
// it inlined.
template <int Order>
template <bool RoundOutput, class Step>
inline void ModSZBaseRamped<Order>::processSample (double* left, double* right, Step step) noexcept
{
    if (fading)
    {
        processFadingSample<RoundOutput> (left, right, step);
        return;
    }

    Filter& filter = filters[0];
    *left = circuit::finishSample<RoundOutput> (step (filter.coefficients, filter.leftHistory, *left));
    if (right != nullptr)
        *right = circuit::finishSample<RoundOutput> (step (filter.coefficients, filter.rightHistory, *right));
}

template <int Order>
template <bool RoundOutput, class Step>
void ModSZBaseRamped<Order>::processFadingSample (double* left, double* right, Step step) noexcept
{
    Filter& out = filters[0];
    Filter& in = filters[1];
    const bool last = ++fadeCounter >= rampLength;
    const double gain = (double) fadeCounter * inverseRampLength;

    const auto mix = [&] (double* sample, double* outHistory, double* inHistory)
    {
        const double x = *sample;
        const double fadingOut = step (out.coefficients, outHistory, x);
        const double fadingIn = step (in.coefficients, inHistory, x);
        *sample = circuit::finishSample<RoundOutput> (last ? fadingIn : fadingOut + gain * (fadingIn - fadingOut));
    };

    mix (left, out.leftHistory, in.leftHistory);
    if (right != nullptr)
        mix (right, out.rightHistory, in.rightHistory);

    if (last)
    {
        out = in;
        fading = false;
    }
}

template <int Order>
inline void ModSZBaseRamped<Order>::processMonoSample (double* sample)
{
    processSample<true> (sample, nullptr, DirectForm {});
}

template <int Order>
inline void ModSZBaseRamped<Order>::processStereoSample (double* left, double* right)
{
    processSample<true> (left, right, DirectForm {});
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
