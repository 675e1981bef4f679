#pragma once

#include "dsp/SZBase.h"

#include <cstdint>

// Circuit filter whose coefficients ramp by accumulating an increment per
// sample, started at the block start. A new target set during a ramp does not
// stop it: the ramp goes on with its old increments and lands on the new
// target at its end.
template <int Order>
class ModSZBaseAccumulated : public SZBase
{
public:
    static constexpr int order = Order;
    static constexpr int numCoefficients = 2 * Order + 1;

    ModSZBaseAccumulated();

    void setSampleRate (float rate) override;
    void reset() override;
    void clear() override;
    void initialise() override;

    void processStereoSample (double* left, double* right) override;
    void processMonoSample (double* sample) override;

    void resetSmoothing() override;
    void setAnalogCoefficients (const double* denominator, const double* numerator) override;

    void startCoefficientRamp();

    double a0 = 1.0;
    // a1 ... an, then b0 ... bn.
    double targetCoefficients[numCoefficients] {};
    double currentCoefficients[numCoefficients] {};
    double rampIncrement[numCoefficients] {};
    // x(t-1) ... x(t-n), then y(t-1) ... y(t-n).
    double leftHistory[2 * Order] {};
    double rightHistory[2 * Order] {};
    std::int16_t rampCounter = 0;
    bool firstCoefficients = true;
    int rampLength = 2048;
    bool coefficientsPending = false;
    double inverseRampLength = 1.0 / 2048.0;

protected:
    void rampStep() noexcept;
    void filterSample (double* sample, double* history) const noexcept;
};

class ModSZBase3x : public ModSZBaseAccumulated<3> {};
class ModSZBase4x : public ModSZBaseAccumulated<4> {};
class ModSZBase5x : public ModSZBaseAccumulated<5> {};

extern template class ModSZBaseAccumulated<3>;
extern template class ModSZBaseAccumulated<4>;
extern template class ModSZBaseAccumulated<5>;

// Transposed direct form II in the base's two filters, with the base's
// crossfade: output in full double, no anti-denormal step. The states
// s1 ... sn of a channel sit at the start of that channel's history.
template <class Base>
class ModSZBaseTII : public Base
{
public:
    void processStereoSample (double* left, double* right) override;
    void processMonoSample (double* sample) override;

private:
    struct Transposed
    {
        double operator() (const double* coefficients, double* state, double x) const noexcept;
    };
};

class ModSZBase1yTII : public ModSZBaseTII<ModSZBase1y> {};
class ModSZBase3yTII : public ModSZBaseTII<ModSZBase3y> {};
class ModSZBase4yTII : public ModSZBaseTII<ModSZBase4y> {};
class ModSZBase5yTII : public ModSZBaseTII<ModSZBase5y> {};

extern template class ModSZBaseTII<ModSZBase1y>;
extern template class ModSZBaseTII<ModSZBase3y>;
extern template class ModSZBaseTII<ModSZBase4y>;
extern template class ModSZBaseTII<ModSZBase5y>;

// Second-order circuit filter that cross-fades from the filter with the
// previous coefficients to a filter with the new ones, started from silence.
class SZBase2 : public SZBase
{
public:
    struct Coefficients
    {
        double a0 = 1.0, a1 = 0.0, a2 = 0.0, b0 = 0.0, b1 = 0.0, b2 = 0.0;
    };

    // x(t-1), x(t-2), y(t-1), y(t-2).
    struct State
    {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    };

    SZBase2();

    void setSampleRate (float rate) override;
    void clear() override;
    void initialise() override;

    void processStereoSample (double* left, double* right) override;
    void processMonoSample (double* sample) override;

    void resetSmoothing() override;
    void setAnalogCoefficients (const double* denominator, const double* numerator) override;

    Coefficients newCoefficients;
    Coefficients oldCoefficients;
    State newLeft, oldLeft, newRight, oldRight;
    bool newFilterRunning = false;
    double lastNewLeft = 0.0;
    double lastNewRight = 0.0;
    std::int16_t fadeCounter = 0;
    bool firstCoefficients = true;
    int fadeLength = 128;
    double fadeLengthDouble = 128.0;

private:
    double processChannel (double x, State& newState, State& oldState, double& lastNew, int position) noexcept;
    void finishSample (int position) noexcept;
};

// Second-order circuit filter whose coefficient ramp starts as soon as the
// coefficients are set and ends on the accumulated values.
class SZBase2x : public SZBase
{
public:
    SZBase2x();

    void setSampleRate (float rate) override;
    void clear() override;
    void initialise() override;

    void processStereoSample (double* left, double* right) override;
    void processMonoSample (double* sample) override;

    void resetSmoothing() override;
    void setAnalogCoefficients (const double* denominator, const double* numerator) override;

    double a0 = 1.0;
    double targetA1 = 0.0, targetA2 = 0.0, targetB0 = 0.0, targetB1 = 0.0, targetB2 = 0.0;
    double currentA0 = 1.0;
    double currentA1 = 0.0, currentA2 = 0.0, currentB0 = 0.0, currentB1 = 0.0, currentB2 = 0.0;
    double incrementA0 = 0.0, incrementA1 = 0.0, incrementA2 = 0.0;
    double incrementB0 = 0.0, incrementB1 = 0.0, incrementB2 = 0.0;
    // x(t-1), x(t-2), y(t-1), y(t-2).
    double leftHistory[4] {};
    double rightHistory[4] {};
    std::int16_t rampCounter = 0;
    bool firstCoefficients = true;
    int rampLength = 2048;
    double rampLengthDouble = 2048.0;

private:
    void rampStep() noexcept;
    void filterSample (double* sample, double* history) const noexcept;
};
