/*
 * Turns analog circuit transfer functions into digital filter coefficients by the bilinear
 * transform and hands them to the audio thread. setAnalogCoefficients publishes each set through
 * targetSequence and targetCoefficients. At each block start, startCoefficientRamp copies a
 * consistent set and either ignores it, when it matches the heard filter, or loads it into the
 * second filter and starts a crossfade. takeCoefficientsAtOnce reads the same way but skips the
 * fade, and SZBase2s applies its five coefficients from the next sample.
 */
#include "dsp/SZBase.h"

#include <algorithm>
#include <cmath>

double factorial (int m)
{
    // bilinearCoefficient only passes values from 0 up to order, so the recursion is at most order
    // deep; negatives also give 1.
    if (m <= 1)
        return 1.0;
    return (double) m * factorial (m - 1);
}

// Sums p_i (2Fs)^i (1 - z^-1)^i (1 + z^-1)^(n-i) and keeps the z^-k terms. For order 1 and poly
// {p0, p1} this gives p0 + 2Fs p1 at k = 0 and p0 - 2Fs p1 at k = 1.
double bilinearCoefficient (const double* poly, int order, int k, double sampleRate)
{
    const int n = order;
    const double twoFs = 2.0 * sampleRate;
    double c = 0.0;

    for (int i = 0; i <= n; ++i)
    {
        double weight = 0.0;
        // j counts the factors taken from (1 - z^-1)^i, so it stays within 0..i and leaves k - j,
        // at most n - i, for (1 + z^-1)^(n-i); the factorial ratio is C(i, j) C(n-i, k-j).
        for (int j = std::max (0, i + k - n); j <= std::min (i, k); ++j)
        {
            const double sign = (j % 2 == 0) ? 1.0 : -1.0;
            weight += sign * (factorial (i) * factorial (n - i))
                      / (factorial (i - j) * factorial (j) * factorial (k - j) * factorial (n - i - k + j));
        }
        c += poly[i] * std::pow (twoFs, (double) i) * weight;
    }
    return c;
}

SZBase::SZBase()
{
    sampleRate = 44100.0f;
    name = "ModuleBase";
}

void SZBase::resetSmoothing() {}

template <int Order>
ModSZBaseRamped<Order>::ModSZBaseRamped()
{
    for (auto& t : targetCoefficients)
        t.store (0.0, std::memory_order_relaxed);
    initialise();
    clear();
}

template <int Order>
void ModSZBaseRamped<Order>::setSampleRate (float rate)
{
    sampleRate = rate;
    // The inverse makes the fade gain one multiply per sample. With rampLength 4 the gains run
    // 0.25, 0.5, 0.75, and the fourth sample is the new filter alone.
    rampLength = rampLengthForSampleRate (rate);
    inverseRampLength = 1.0 / (double) rampLength;
}

template <int Order>
void ModSZBaseRamped<Order>::reset()
{
    initialise();
    clear();
}

template <int Order>
void ModSZBaseRamped<Order>::clear()
{
    for (auto& filter : filters)
        circuit::clearHistories (filter.leftHistory, filter.rightHistory);
}

// Like every preparation step, initialise() must not run while another thread
// sets coefficients or processes.
template <int Order>
void ModSZBaseRamped<Order>::initialise()
{
    firstCoefficients = true;
    for (auto& t : targetCoefficients)
        t.store (0.0, std::memory_order_relaxed);
    for (auto& filter : filters)
        std::fill (std::begin (filter.coefficients), std::end (filter.coefficients), 0.0);
    fading = false;
    fadeCounter = 0;
    a0 = 1.0;
    coefficientsPending.store (false, std::memory_order_relaxed);
    // Any targets already published count as taken, so the next block start finds nothing new.
    takenSequence = targetSequence.load (std::memory_order_relaxed);
}

template <int Order>
void ModSZBaseRamped<Order>::resetSmoothing() {}

template <int Order>
void ModSZBaseRamped<Order>::setAnalogCoefficients (const double* denominator, const double* numerator)
{
    const double fs = (double) sampleRate;
    double values[numCoefficients];

    // Seqlock writer. With one writer the counter is even here, odd while the targets are written
    // and even again after (4, then 5, then 6). The release fence keeps the odd value ahead of the
    // target stores for a reader that fences after loading them.
    const auto sequence = targetSequence.load (std::memory_order_relaxed);
    targetSequence.store (sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);

    coefficientsPending.store (false, std::memory_order_relaxed);

    a0 = circuit::digitalCoefficients<Order> (denominator, numerator, fs, values);

    for (int k = 0; k < numCoefficients; ++k)
        targetCoefficients[k].store (values[k], std::memory_order_relaxed);

    targetSequence.store (sequence + 2, std::memory_order_release);
    coefficientsPending.store (true, std::memory_order_release);

    // Only after initialise(), which the owner runs while nothing processes,
    // so the audio thread is not reading these yet.
    if (firstCoefficients)
    {
        // The counter still advanced, so the next block start reads these same values, finds them
        // equal to the heard filter and marks them taken without a fade.
        std::copy (std::begin (values), std::end (values), filters[0].coefficients);
        firstCoefficients = false;
    }
}

template <int Order>
void ModSZBaseRamped<Order>::startCoefficientRamp()
{
    if (fading)
        return; // new targets wait for the running fade to end

    // Seqlock reader: an odd counter means a write in progress, and an even counter unchanged
    // around the copy means the copy is one whole set.
    const auto sequence = targetSequence.load (std::memory_order_acquire);
    if (sequence == takenSequence || (sequence & 1u) != 0)
        return; // nothing new, or a set still being written: it stays pending

    double values[numCoefficients];
    for (int k = 0; k < numCoefficients; ++k)
        values[k] = targetCoefficients[k].load (std::memory_order_relaxed);

    std::atomic_thread_fence (std::memory_order_acquire);
    if (targetSequence.load (std::memory_order_relaxed) != sequence)
        return; // overwritten while copying: take it at the next block

    // Marked taken even when equal, so the same set is not compared again at every block.
    takenSequence = sequence;
    coefficientsPending.store (false, std::memory_order_relaxed);

    if (std::equal (std::begin (values), std::end (values), filters[0].coefficients))
        return;

    Filter& incoming = filters[1];
    std::copy (std::begin (values), std::end (values), incoming.coefficients);
    circuit::clearHistories (incoming.leftHistory, incoming.rightHistory);
    fadeCounter = 0;
    fading = true;
}

template <int Order>
void ModSZBaseRamped<Order>::takeCoefficientsAtOnce()
{
    if (fading)
    {
        // Only the coefficients move; the heard filter keeps its own history, and the incoming
        // filter's history goes unused until the next fade clears it.
        std::copy (std::begin (filters[1].coefficients), std::end (filters[1].coefficients), filters[0].coefficients);
        fading = false;
        fadeCounter = 0;
    }

    const auto sequence = targetSequence.load (std::memory_order_acquire);
    if (sequence == takenSequence || (sequence & 1u) != 0)
        return;

    double values[numCoefficients];
    for (int k = 0; k < numCoefficients; ++k)
        values[k] = targetCoefficients[k].load (std::memory_order_relaxed);

    std::atomic_thread_fence (std::memory_order_acquire);
    if (targetSequence.load (std::memory_order_relaxed) != sequence)
        return;

    takenSequence = sequence;
    coefficientsPending.store (false, std::memory_order_relaxed);
    std::copy (std::begin (values), std::end (values), filters[0].coefficients);
}

// The member definitions live in this file, so only these orders, matched by the header's extern
// declarations, are available elsewhere.
template class ModSZBaseRamped<1>;
template class ModSZBaseRamped<3>;
template class ModSZBaseRamped<4>;
template class ModSZBaseRamped<5>;

SZBase2s::SZBase2s()
{
    clear();
    initialise();
}

void SZBase2s::clear()
{
    circuit::clearHistories (leftHistory, rightHistory);
}

void SZBase2s::initialise()
{
    a0 = 1.0;
    a1 = a2 = b0 = b1 = b2 = 0.0;
}

void SZBase2s::resetSmoothing() {}

void SZBase2s::setAnalogCoefficients (const double* denominator, const double* numerator)
{
    double values[5];
    a0 = circuit::digitalCoefficients<2> (denominator, numerator, (double) sampleRate, values);
    a1 = values[0];
    a2 = values[1];
    b0 = values[2];
    b1 = values[3];
    b2 = values[4];
}
