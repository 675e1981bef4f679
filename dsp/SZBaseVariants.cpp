/*
 * Four further circuit filters built on the same bilinear coefficients. ModSZBaseAccumulated
 * glides its coefficients linearly, one step per sample, and rounds each output to single
 * precision. ModSZBaseTII keeps the ramped crossfade but uses a transposed direct form II step
 * with unrounded output. SZBase2 fades a second-order filter with new coefficients in against the
 * old one, and SZBase2x glides five second-order coefficients from the moment each set arrives.
 */
#include "dsp/SZBaseVariants.h"

#include <algorithm>

// ---- accumulating ramp ------------------------------------------------------

template <int Order>
ModSZBaseAccumulated<Order>::ModSZBaseAccumulated()
{
    initialise();
    clear();
}

template <int Order>
void ModSZBaseAccumulated<Order>::setSampleRate (float rate)
{
    sampleRate = rate;
    // Twice the ramped family's length at the same rate; the inverse turns each ramp into
    // per-sample increments.
    rampLength = 2 * rampLengthForSampleRate (rate);
    inverseRampLength = 1.0 / (double) rampLength;
}

template <int Order>
void ModSZBaseAccumulated<Order>::reset()
{
    initialise();
    clear();
}

template <int Order>
void ModSZBaseAccumulated<Order>::clear()
{
    circuit::clearHistories (leftHistory, rightHistory);
}

template <int Order>
void ModSZBaseAccumulated<Order>::initialise()
{
    firstCoefficients = true;
    rampCounter = 0;
    std::fill (std::begin (targetCoefficients), std::end (targetCoefficients), 0.0);
    std::fill (std::begin (currentCoefficients), std::end (currentCoefficients), 0.0);
    std::fill (std::begin (rampIncrement), std::end (rampIncrement), 0.0);
    a0 = 1.0;
    coefficientsPending = false;
}

template <int Order>
void ModSZBaseAccumulated<Order>::resetSmoothing() {}

template <int Order>
void ModSZBaseAccumulated<Order>::setAnalogCoefficients (const double* denominator, const double* numerator)
{
    // The targets are written in place while pending is false. The first set also becomes the
    // current coefficients, so no ramp starts from zero.
    coefficientsPending = false;
    a0 = circuit::digitalCoefficients<Order> (denominator, numerator, (double) sampleRate, targetCoefficients);
    coefficientsPending = true;

    if (firstCoefficients)
    {
        std::copy (std::begin (targetCoefficients), std::end (targetCoefficients), currentCoefficients);
        firstCoefficients = false;
    }
}

template <int Order>
void ModSZBaseAccumulated<Order>::startCoefficientRamp()
{
    // Each coefficient moves by an equal share of its distance: with current 0.5, target 0.7 and
    // rampLength 4, the increment is 0.05. Targets that arrive mid-ramp restart the ramp from
    // wherever the current values stand.
    if (! coefficientsPending)
        return;
    rampCounter = 0;
    coefficientsPending = false;
    for (int k = 0; k < numCoefficients; ++k)
        rampIncrement[k] = (targetCoefficients[k] - currentCoefficients[k]) * inverseRampLength;
}

template <int Order>
void ModSZBaseAccumulated<Order>::rampStep() noexcept
{
    if (rampCounter < rampLength)
    {
        ++rampCounter;
        for (int k = 0; k < numCoefficients; ++k)
            currentCoefficients[k] += rampIncrement[k];
        // Copying the targets on the last step leaves no rounding residue from the repeated
        // additions; after that, the step does nothing until the next ramp.
        if (rampCounter == rampLength)
            std::copy (std::begin (targetCoefficients), std::end (targetCoefficients), currentCoefficients);
    }
}

template <int Order>
void ModSZBaseAccumulated<Order>::filterSample (double* sample, double* history) const noexcept
{
    // The output is rounded to single precision, while the history keeps the full value.
    const double* a = currentCoefficients;          // a1 ... an
    const double* b = currentCoefficients + Order;  // b0 ... bn
    *sample = (double) (float) circuit::directFormStep<Order> (a, b, history, *sample);
}

template <int Order>
void ModSZBaseAccumulated<Order>::processMonoSample (double* sample)
{
    // One step per sample frame, before both channels, so left and right always use the same
    // coefficients.
    rampStep();
    filterSample (sample, leftHistory);
}

template <int Order>
void ModSZBaseAccumulated<Order>::processStereoSample (double* left, double* right)
{
    rampStep();
    filterSample (left, leftHistory);
    filterSample (right, rightHistory);
}

template class ModSZBaseAccumulated<3>;
template class ModSZBaseAccumulated<4>;
template class ModSZBaseAccumulated<5>;

// ---- transposed direct form II ----------------------------------------------

template <class Base>
double ModSZBaseTII<Base>::Transposed::operator() (const double* coefficients, double* state, double x) const noexcept
{
    // State holds n partial sums. The output is b0 x plus the first sum, and each sum is rebuilt
    // from the next: for order 1, y = b0 x + s0, then s0 = b1 x - a1 y. Only the first n entries
    // of the 2n-entry history are used, and no denormal offset is applied.
    constexpr int n = Base::order;
    const double* a = coefficients;
    const double* b = coefficients + n;

    const double y = b[0] * x + state[0];
    for (int k = 1; k < n; ++k)
        state[k - 1] = b[k] * x + state[k] - a[k - 1] * y;
    state[n - 1] = b[n] * x - a[n - 1] * y;
    return y;
}

template <class Base>
void ModSZBaseTII<Base>::processMonoSample (double* sample)
{
    // The base is a dependent type, so the call needs this-> and template; false leaves the output
    // unrounded.
    this->template processSample<false> (sample, nullptr, Transposed {});
}

template <class Base>
void ModSZBaseTII<Base>::processStereoSample (double* left, double* right)
{
    this->template processSample<false> (left, right, Transposed {});
}

template class ModSZBaseTII<ModSZBase1y>;
template class ModSZBaseTII<ModSZBase3y>;
template class ModSZBaseTII<ModSZBase4y>;
template class ModSZBaseTII<ModSZBase5y>;

// ---- cross-fading second order ----------------------------------------------

SZBase2::SZBase2()
{
    clear();
    initialise();
}

void SZBase2::setSampleRate (float rate)
{
    sampleRate = rate;
    // A sixteenth of the base ramp length.
    fadeLength = rampLengthForSampleRate (rate) / 16;
    fadeLengthDouble = (double) fadeLength;
}

void SZBase2::clear()
{
    newLeft = oldLeft = newRight = oldRight = State {};
    lastNewLeft = lastNewRight = 0.0;
}

void SZBase2::initialise()
{
    firstCoefficients = true;
    fadeCounter = 0;
    newFilterRunning = false;
    newCoefficients = Coefficients {};
    oldCoefficients = Coefficients {};
}

void SZBase2::resetSmoothing()
{
    fadeCounter = 0;
    newFilterRunning = false;
}

void SZBase2::setAnalogCoefficients (const double* denominator, const double* numerator)
{
    double values[5];
    Coefficients c;
    c.a0 = circuit::digitalCoefficients<2> (denominator, numerator, (double) sampleRate, values);
    c.a1 = values[0];
    c.a2 = values[1];
    c.b0 = values[2];
    c.b1 = values[3];
    c.b2 = values[4];
    // The new filter restarts from zero state on every set. fadeCounter is not reset here, so the
    // mix continues from its current position.
    newCoefficients = c;

    if (firstCoefficients)
    {
        // The first set also becomes the old coefficients, so the old side of a fade runs this
        // filter instead of zeros.
        oldCoefficients = c;
        firstCoefficients = false;
    }

    newLeft = State {};
    newRight = State {};
    newFilterRunning = true;
}

namespace
{
// One direct-form-I step; the output is taken before the offset is added
// back, the state keeps the value with it.
double runSecondOrder (const SZBase2::Coefficients& c, SZBase2::State& s, double x) noexcept
{
    const double forward = c.b0 * x + c.b1 * s.x1 + c.b2 * s.x2;
    const double feedback = c.a1 * s.y1 + c.a2 * s.y2;
    const double lowered = (forward - feedback) - 1e-20;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = lowered + 1e-20;
    return lowered;
}
} // namespace

double SZBase2::processChannel (double x, State& newState, State& oldState, double& lastNew, int position) noexcept
{
    double yNew;
    // While the new filter is stopped, its state stays at zero and its last output repeats.
    if (newFilterRunning)
    {
        yNew = runSecondOrder (newCoefficients, newState, x);
        lastNew = yNew;
    }
    else
    {
        newState = State {};
        yNew = lastNew;
    }

    // Linear crossfade by position: with fadeLength 8, position 2 gives 0.75 of the old output
    // plus 0.25 of the new.
    if (position < fadeLength)
    {
        const double yOld = runSecondOrder (oldCoefficients, oldState, x);
        const double mix = (double) position / fadeLengthDouble;
        return (1.0 - mix) * yOld + mix * yNew;
    }

    // Past the fade, the old state follows the new one each sample, so a later fade starts the old
    // side from where the new filter stands.
    oldState = newState;
    return yNew;
}

void SZBase2::processMonoSample (double* sample)
{
    // Read once so that both channels share one mix position before finishSample moves it.
    const int position = fadeCounter;
    *sample = processChannel (*sample, newLeft, oldLeft, lastNewLeft, position);
    finishSample (position);
}

void SZBase2::processStereoSample (double* left, double* right)
{
    const int position = fadeCounter;
    *left = processChannel (*left, newLeft, oldLeft, lastNewLeft, position);
    *right = processChannel (*right, newRight, oldRight, lastNewRight, position);
    finishSample (position);
}

void SZBase2::finishSample (int position) noexcept
{
    // The counter stops at fadeLength. From then on, each sample copies the new coefficients to
    // the old ones, pairing with the state copy in processChannel.
    if (position < fadeLength)
        ++fadeCounter;
    else
        oldCoefficients = newCoefficients;
}

// ---- second order, ramp started by the coefficients ------------------------

SZBase2x::SZBase2x()
{
    clear();
    initialise();
}

void SZBase2x::setSampleRate (float rate)
{
    sampleRate = rate;
    rampLength = rampLengthForSampleRate (rate);
    rampLengthDouble = (double) rampLength;
}

void SZBase2x::clear()
{
    circuit::clearHistories (leftHistory, rightHistory);
}

void SZBase2x::initialise()
{
    firstCoefficients = true;
    rampCounter = 0;
    a0 = 1.0;
    targetA1 = targetA2 = targetB0 = targetB1 = targetB2 = 0.0;
    currentA0 = 1.0;
    currentA1 = currentA2 = currentB0 = currentB1 = currentB2 = 0.0;
    incrementA0 = incrementA1 = incrementA2 = 0.0;
    incrementB0 = incrementB1 = incrementB2 = 0.0;
}

void SZBase2x::resetSmoothing() {}

void SZBase2x::setAnalogCoefficients (const double* denominator, const double* numerator)
{
    double values[5];
    a0 = circuit::digitalCoefficients<2> (denominator, numerator, (double) sampleRate, values);
    targetA1 = values[0];
    targetA2 = values[1];
    targetB0 = values[2];
    targetB1 = values[3];
    targetB2 = values[4];

    // On the first set the current values jump to the targets, which makes every increment below
    // zero.
    if (firstCoefficients)
    {
        currentA1 = targetA1;
        currentA2 = targetA2;
        currentB0 = targetB0;
        currentB1 = targetB1;
        currentB2 = targetB2;
        firstCoefficients = false;
    }

    // Every set restarts the glide from the current values over rampLength samples; a0 is stored
    // but not ramped.
    incrementA1 = (targetA1 - currentA1) / rampLengthDouble;
    incrementA2 = (targetA2 - currentA2) / rampLengthDouble;
    incrementB0 = (targetB0 - currentB0) / rampLengthDouble;
    incrementB1 = (targetB1 - currentB1) / rampLengthDouble;
    incrementB2 = (targetB2 - currentB2) / rampLengthDouble;
    rampCounter = 0;
}

void SZBase2x::rampStep() noexcept
{
    // Adds the increments for rampLength samples, ending at the targets up to rounding in the
    // additions.
    if (rampCounter < rampLength)
    {
        ++rampCounter;
        currentA1 += incrementA1;
        currentA2 += incrementA2;
        currentB0 += incrementB0;
        currentB1 += incrementB1;
        currentB2 += incrementB2;
    }
}

void SZBase2x::filterSample (double* sample, double* history) const noexcept
{
    const double a[] = { currentA1, currentA2 };
    const double b[] = { currentB0, currentB1, currentB2 };
    *sample = circuit::directFormStep<2> (a, b, history, *sample);
}

void SZBase2x::processMonoSample (double* sample)
{
    rampStep();
    filterSample (sample, leftHistory);
}

void SZBase2x::processStereoSample (double* left, double* right)
{
    rampStep();
    filterSample (left, leftHistory);
    filterSample (right, rightHistory);
}
