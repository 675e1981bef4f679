/*
 * Builds MSM's third-order tone stack in s from Low, passed through logPotTaper, and from High,
 * and each update passes the result to setAnalogCoefficients.
 */
#include "models/MSMToneStackStage.h"

#include "models/ToneStackStages.h"

MSMToneStackStage::MSMToneStackStage()
{
    reset();
}

void MSMToneStackStage::computeAnalog (double* denominator, double* numerator) const
{
    const double t = logPotTaper (low);
    const double h = high;

    // The High divider's sections always sum to 25 kOhm in D, so D follows Low only.
    denominator[0] = 3.64e-7;
    denominator[1] = 6.792632e-10 + 2.9524e-9 * t;
    denominator[2] = 2.7674152e-13 + 2.8253984e-12 * t;
    denominator[3] = 5.5348304e-16 * t;

    numerator[0] = 0.0;
    numerator[1] = 2.64e-11 + 5.5e-11 * h + 2.42e-9 * t;
    numerator[2] = 1.693032e-14 + 9.0508e-14 * h + 1.625272e-12 * t;
    // At t = 0, D3 and N3 both vanish, which leaves second-order polynomials. N3 is the only term
    // that couples the two knobs.
    numerator[3] = 3.386064e-17 * t + 1.81016e-16 * t * h;
}

void MSMToneStackStage::update()
{
    double d[4], n[4];
    computeAnalog (d, n);
    setAnalogCoefficients (d, n);
}
