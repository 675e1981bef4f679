/*
 * Computes the analog transfer functions of the output level stages and of MSM's contour stages as
 * polynomials in s, and each stage's update passes them to setAnalogCoefficients. The knob stages
 * read each coefficient from a table of rows evaluated over the two sections of a pot that is
 * split at the knob position. The fixed stages return constants. A setter only stores a position,
 * so the stage's update must run before the filter uses it.
 */
#include "models/LevelStages.h"

#include <cmath>

namespace
{
// Each coefficient is c1 + cA*Ra + cB*Rb + cAB*Ra*Rb over the pot's sections.
using SectionRow = double[4];

// When cA equals cB and there is no cross term, the result depends only on Ra + Rb, which is the
// whole pot, so that coefficient does not move with the knob.
double evaluateRow (const SectionRow& c, double ra, double rb)
{
    return c[0] + c[1] * ra + c[2] * rb + c[3] * ra * rb;
}

// Rows D0..Dn, then N0..Nn; the pot of value `pot` is split at position x.
template <int order>
void evaluateCircuit (const SectionRow (&table)[2 * (order + 1)], double pot, double x,
                      double* denominator, double* numerator)
{
    // x = 0 gives Ra = 0 and Rb = pot. With pot 20000 and x = 0.25, Ra is 5000 and Rb is 15000.
    // The array reference checks the table's 2 * (order + 1) rows at compile time.
    const double ra = pot * x;
    const double rb = (1.0 - x) * pot;

    for (int k = 0; k <= order; ++k)
    {
        denominator[k] = evaluateRow (table[k], ra, rb);
        numerator[k] = evaluateRow (table[order + 1 + k], ra, rb);
    }
}

// 1 MOhm load, 22 kOhm series, 470 pF, 20 kOhm level pot.
constexpr SectionRow mdmLevelTable[4] = {
    { 0.0, 1022000.0, 1022000.0, 1.0 },     // D0
    { 0.0, 10.34, 10.34, 0.00047 },         // D1
    { 0.0, 1000000.0, 0.0, 0.0 },           // N0
    { 0.0, 0.0, 0.0, 0.0 },                 // N1
};

// D0 is Ra + Rb and N0 is Ra, so N0/D0 equals the split position that is passed in.
constexpr SectionRow mgmLevelTable[4] = {
    { 0.0, 1.0, 1.0, 0.0 },                 // D0
    { 0.0, 1.034e-5, 1.034e-5, 4.7e-10 },   // D1
    { 0.0, 1.0, 0.0, 0.0 },                 // N0
    { 0.0, 0.0, 0.0, 0.0 },                 // N1
};

// N0 is zero, so the numerator has no s^0 term and this stage passes nothing at DC. N1 grows with
// Ra alone.
constexpr SectionRow msmLevelTable[4] = {
    { 0.0, 1.0, 1.0, 0.0 },                 // D0
    { 0.0, 0.22, 0.22, 2.2e-7 },            // D1
    { 0.0, 0.0, 0.0, 0.0 },                 // N0
    { 0.0, 0.22, 0.0, 0.0 },                // N1
};

// D0 and N0 are the constant 1 at every split, so this stage's gain at s = 0 is one whatever the
// mid position.
constexpr SectionRow msmContourTable[8] = {
    { 1.0, 0.0, 0.0, 0.0 },                             // D0
    { 0.0016317, 4.7e-8, 1e-7, 0.0 },                   // D1
    { 6.76632e-8, 3.572e-12, 1.6217e-10, 4.7e-15 },     // D2
    { 5.1183e-13, 3.102e-17, 5.14932e-15, 3.102e-19 },  // D3
    { 1.0, 0.0, 0.0, 0.0 },                             // N0
    { 6.6e-5, 4.7e-8, 1e-7, 0.0 },                      // N1
    { 5.1183e-8, 3.102e-12, 6.6e-12, 4.7e-15 },         // N2
    { 0.0, 0.0, 5.1183e-15, 3.102e-19 },                // N3
};
} // namespace

MDMLevelStage::MDMLevelStage()
{
    reset();
}

void MDMLevelStage::computeAnalog (double* denominator, double* numerator) const
{
    // At level 0.5, Ra is 10000, so N0/D0 = 1000000 * 10000 / (1022000 * 20000), which is about
    // 0.489.
    evaluateCircuit<1> (mdmLevelTable, 20000.0, static_cast<double> (level), denominator, numerator);
}

void MDMLevelStage::update()
{
    double d[2], n[2];
    computeAnalog (d, n);
    setAnalogCoefficients (d, n);
}

MGMLevelStage::MGMLevelStage()
{
    reset();
}

float MGMLevelStage::taper (float position)
{
    // Every step rounds to float on purpose: the taper is part of the sound.
    const float power = std::pow (9.0f, 1.0f - position);
    return 1.0f - (power - 1.0f) * 0.125f;
}

void MGMLevelStage::computeAnalog (double* denominator, double* numerator) const
{
    // The tapered value, not the knob, splits the 100000 pot. A knob at 0.5 gives Ra = 75000.
    evaluateCircuit<1> (mgmLevelTable, 100000.0, static_cast<double> (taper (level)), denominator, numerator);
}

void MGMLevelStage::update()
{
    double d[2], n[2];
    computeAnalog (d, n);
    setAnalogCoefficients (d, n);
}

MSMLevelStage::MSMLevelStage()
{
    reset();
}

void MSMLevelStage::computeAnalog (double* denominator, double* numerator) const
{
    evaluateCircuit<1> (msmLevelTable, 100000.0, static_cast<double> (level), denominator, numerator);
}

void MSMLevelStage::update()
{
    double d[2], n[2];
    computeAnalog (d, n);
    setAnalogCoefficients (d, n);
}

MSMContourStage::MSMContourStage()
{
    reset();
}

void MSMContourStage::computeAnalog (double* denominator, double* numerator) const
{
    evaluateCircuit<3> (msmContourTable, 100000.0, static_cast<double> (mid), denominator, numerator);
}

void MSMContourStage::update()
{
    double d[4], n[4];
    computeAnalog (d, n);
    setAnalogCoefficients (d, n);
}

MSMPreContourStage::MSMPreContourStage()
{
    clear();
    initialise();
}

void MSMPreContourStage::computeAnalog (double* denominator, double* numerator)
{
    // D and N share their s^0 and s^2 terms and differ only in s^1.
    denominator[0] = 1.0;
    denominator[1] = 0.010824;
    denominator[2] = 5.00456e-6;
    numerator[0] = 1.0;
    numerator[1] = 0.059224;
    numerator[2] = 5.00456e-6;
}

void MSMPreContourStage::update()
{
    double d[3], n[3];
    computeAnalog (d, n);
    setAnalogCoefficients (d, n);
}

MSMPostContourStage::MSMPostContourStage()
{
    clear();
    initialise();
}

void MSMPostContourStage::computeAnalog (double* denominator, double* numerator)
{
    denominator[0] = 1.0;
    denominator[1] = 0.0221;
    denominator[2] = 2.2e-6;
    // Only the s^1 term of N is nonzero, so N vanishes at s = 0.
    numerator[0] = 0.0;
    numerator[1] = -0.022;
    numerator[2] = 0.0;
}

void MSMPostContourStage::update()
{
    double d[3], n[3];
    computeAnalog (d, n);
    setAnalogCoefficients (d, n);
}
