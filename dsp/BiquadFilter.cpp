/*
 * Computes biquad coefficients. Construction zeroes both four-value histories and all
 * coefficients, and the setters only store type, frequency, Q and gain. update turns those values
 * and the sample rate into coefficients normalised so that a0 = 1. Nothing recomputes coefficients
 * automatically, so update must follow any setter or sample-rate change; until it runs, every
 * coefficient is 0 and the filter outputs 0.
 */
#include "dsp/BiquadFilter.h"

#include <algorithm>
#include <cmath>

BiquadFilter::BiquadFilter()
{
    name = "Biquad Filter";
    clear();
    initialise();
}

void BiquadFilter::clear()
{
    std::fill (std::begin (leftState), std::end (leftState), 0.0);
    std::fill (std::begin (rightState), std::end (rightState), 0.0);
}

void BiquadFilter::initialise()
{
    b0 = b1 = b2 = a1 = a2 = 0.0;
}

void BiquadFilter::setGainDecibels (float db)
{
    // Gain is kept within ±20 dB, and setParameters also passes through this clamp. Frequency and
    // Q are stored unchecked.
    gainDecibels = std::clamp (db, -20.0f, 20.0f);
}

void BiquadFilter::setParameters (int type, float hz, float newQ, float db)
{
    filterType = type;
    frequency = hz;
    q = newQ;
    setGainDecibels (db);
}

void BiquadFilter::update()
{
    // Amplitude used by the peak and shelf types, 10^(dB/40). +6 dB gives A ≈ 1.41 and 0 dB gives
    // 1; at A = 1 the peaking numerator equals its denominator, giving a flat response.
    const double gainA = std::pow (10.0, (double) gainDecibels / 40.0);
    // Normalised angular frequency 2πf/fs. For example, 1000 Hz at 44100 Hz gives 0.1425 rad.
    const double w0 = (double) frequency * 6.283185307179586 / (double) sampleRate;
    const double s = std::sin (w0);
    const double c = std::cos (w0);
    // Q must be non-zero, because both alpha and beta divide by it.
    const double alpha = s / (2.0 * (double) q);
    const double beta = std::sqrt (gainA) / (double) q * s;
    const double A = gainA;

    // An unrecognised type keeps these defaults, so update yields b0 = 1 and the other
    // coefficients 0: a pass-through.
    double rb0 = 1.0, rb1 = 0.0, rb2 = 0.0, ra0 = 1.0, ra1 = 0.0, ra2 = 0.0;

    switch (filterType)
    {
        case lowPass:
            rb0 = (1.0 - c) / 2.0; rb1 = 1.0 - c; rb2 = (1.0 - c) / 2.0;
            ra0 = 1.0 + alpha; ra1 = -2.0 * c; ra2 = 1.0 - alpha;
            break;
        case highPass:
            rb0 = (1.0 + c) / 2.0; rb1 = -(1.0 + c); rb2 = (1.0 + c) / 2.0;
            ra0 = 1.0 + alpha; ra1 = -2.0 * c; ra2 = 1.0 - alpha;
            break;
        case bandPass:
            rb0 = alpha; rb1 = 0.0; rb2 = -alpha;
            ra0 = 1.0 + alpha; ra1 = -2.0 * c; ra2 = 1.0 - alpha;
            break;
        case notch:
            rb0 = 1.0; rb1 = -2.0 * c; rb2 = 1.0;
            ra0 = 1.0 + alpha; ra1 = -2.0 * c; ra2 = 1.0 - alpha;
            break;
        case peaking:
            rb0 = 1.0 + alpha * A; rb1 = -2.0 * c; rb2 = 1.0 - alpha * A;
            ra0 = 1.0 + alpha / A; ra1 = -2.0 * c; ra2 = 1.0 - alpha / A;
            break;
        case lowShelf:
            rb0 = A * ((A + 1.0) - (A - 1.0) * c + beta);
            rb1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
            rb2 = A * ((A + 1.0) - (A - 1.0) * c - beta);
            ra0 = (A + 1.0) + (A - 1.0) * c + beta;
            ra1 = -2.0 * ((A - 1.0) + (A + 1.0) * c);
            ra2 = (A + 1.0) + (A - 1.0) * c - beta;
            break;
        case highShelf:
            rb0 = A * ((A + 1.0) + (A - 1.0) * c + beta);
            rb1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * c);
            rb2 = A * ((A + 1.0) + (A - 1.0) * c - beta);
            ra0 = (A + 1.0) - (A - 1.0) * c + beta;
            ra1 = 2.0 * ((A - 1.0) - (A + 1.0) * c);
            ra2 = (A + 1.0) - (A - 1.0) * c - beta;
            break;
        default:
            break;
    }

    // Dividing everything by a0 lets filter() omit that term.
    b0 = rb0 / ra0;
    b1 = rb1 / ra0;
    b2 = rb2 / ra0;
    a1 = ra1 / ra0;
    a2 = ra2 / ra0;
}
