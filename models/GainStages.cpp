/*
 * Gain stages of three models share one evaluator. The knob position is split into the two
 * sections of a 100 kOhm potentiometer, and each of the ten table rows gives one analogue
 * coefficient as a bilinear function of those two resistances. update() fills five denominator and
 * five numerator coefficients and passes them to the base's setAnalogCoefficients. The three
 * classes differ only in which table they read.
 */
#include "models/GainStages.h"

namespace
{
// Each coefficient is c1 + cA*Ra + cB*Rb + cAB*Ra*Rb over the two sections of
// the gain potentiometer; rows D0..D4, then N0..N4.
using SectionRow = double[4];

constexpr SectionRow mdmGainTable[10] = {
    { -1.0, 0.0, 0.0, 0.0 },                                   // D0
    { -0.0015544, -1.2e-10, -1e-7, 0.0 },                      // D1
    { -6.28452e-7, -1.86528e-13, -5.544e-11, -1.2e-17 },       // D2
    { -7.4052e-11, -7.541424e-17, -7.4052e-15, -6.6528e-21 },  // D3
    { 0.0, -8.88624e-21, 0.0, -8.88624e-25 },                  // D4
    { 0.0, 0.0, 0.0, 0.0 },                                    // N0
    { 0.068, 0.0, 0.0, 0.0 },                                  // N1
    { 2.244e-5, 6.80816e-9, 0.0, 0.0 },                        // N2
    { 0.0, 2.6928e-15, 0.0, 0.0 },                             // N3
    { 0.0, 0.0, 0.0, 0.0 },                                    // N4
};

constexpr SectionRow mgmGainTable[10] = {
    { -1.0, 0.0, 0.0, 0.0 },                                          // D0
    { -0.0036696, -1.2e-10, -3.3e-7, 0.0 },                           // D1
    { -1.252592e-6, -4.40352e-13, -1.21968e-10, -3.96e-17 },          // D2
    { -1.086096e-10, -1.5031104e-16, -1.086096e-14, -1.463616e-20 },  // D3
    { 0.0, -1.3033152e-20, 0.0, -1.3033152e-24 },                     // D4
    { 0.0, 0.0, 0.0, 0.0 },                                           // N0
    { 0.2244, 0.0, 0.0, 0.0 },                                        // N1
    { 4.9368e-5, 2.2466928e-8, 0.0, 0.0 },                            // N2
    { 0.0, 5.92416e-15, 0.0, 0.0 },                                   // N3
    { 0.0, 0.0, 0.0, 0.0 },                                           // N4
};

constexpr SectionRow msmGainTable[10] = {
    { -1.0, 0.0, 0.0, 0.0 },                                                 // D0
    { -0.00065506, -1e-10, -3.9e-8, 0.0 },                                   // D1
    { -9.2501076e-8, -6.5506e-14, -7.29534e-12, -3.9e-18 },                  // D2
    { -2.319874128e-12, -9.2501076e-18, -1.93322844e-16, -7.29534e-22 },     // D3
    { 0.0, -2.319874128e-22, 0.0, -1.93322844e-26 },                         // D4
    { 0.0, 0.0, 0.0, 0.0 },                                                  // N0
    { 0.02652, 0.0, 0.0, 0.0 },                                              // N1
    { 4.113252e-6, 1.249092e-9, 0.0, 0.0 },                                  // N2
    { 0.0, 4.113252e-16, 0.0, 0.0 },                                         // N3
    { 0.0, 0.0, 0.0, 0.0 },                                                  // N4
};

void evaluateGainCircuit (const SectionRow (&table)[10], float gain,
                          double* denominator, double* numerator)
{
    const double g = gain;
    const double ra = 100000.0 * g;
    // The two sections always sum to 100000. For example, position 0.25 gives ra 25000 and rb
    // 75000, and position 0 puts the whole 100000 in rb.
    const double rb = (1.0 - g) * 100000.0;

    auto row = [ra, rb] (const SectionRow& c)
    {
        // For example, mdm row D1 at position 0.25 gives -0.0015544 - 1.2e-10*25000 - 1e-7*75000 =
        // -0.0015544 - 0.000003 - 0.0075 = -0.0090574.
        return c[0] + c[1] * ra + c[2] * rb + c[3] * ra * rb;
    };

    // Rows 0..4 go to the denominator and rows 5..9 to the numerator at the same index, so each
    // array must hold at least five doubles. Rows N0 and N4 are all zero in every table, so those
    // coefficients are zero at any position.
    for (int k = 0; k < 5; ++k)
    {
        denominator[k] = row (table[k]);
        numerator[k] = row (table[5 + k]);
    }
}
} // namespace

MDMGainStage::MDMGainStage()
{
    // The base's reset() runs while gain still holds its default 0.
    reset();
}

void MDMGainStage::computeAnalog (double* denominator, double* numerator) const
{
    evaluateGainCircuit (mdmGainTable, gain, denominator, numerator);
}

void MDMGainStage::update()
{
    // Arrays of exactly five match the loop in evaluateGainCircuit. setGain alone changes no
    // coefficient; the change takes effect only through this call to setAnalogCoefficients.
    double d[5], n[5];
    computeAnalog (d, n);
    setAnalogCoefficients (d, n);
}

MGMGainStage::MGMGainStage()
{
    reset();
}

void MGMGainStage::computeAnalog (double* denominator, double* numerator) const
{
    evaluateGainCircuit (mgmGainTable, gain, denominator, numerator);
}

void MGMGainStage::update()
{
    double d[5], n[5];
    computeAnalog (d, n);
    setAnalogCoefficients (d, n);
}

MSMGainStage::MSMGainStage()
{
    reset();
}

void MSMGainStage::computeAnalog (double* denominator, double* numerator) const
{
    evaluateGainCircuit (msmGainTable, gain, denominator, numerator);
}

void MSMGainStage::update()
{
    double d[5], n[5];
    computeAnalog (d, n);
    setAnalogCoefficients (d, n);
}
