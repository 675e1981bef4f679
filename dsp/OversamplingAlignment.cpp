/*
 * A new factor takes effect only when update runs after setFactorIndex or a rate change. update
 * caps the factor by sampleRate, copies the matching set into b and a, and loads the filters in
 * direct form or, at 8x, as sections. Each process call then filters every sample in place through
 * one full pass up and down over its sub-samples.
 */
#include "dsp/OversamplingAlignment.h"

#include <algorithm>

OversamplingAlignment::OversamplingAlignment() = default;

void OversamplingAlignment::clear() { filters.clear(); }

void OversamplingAlignment::initialise()
{
    std::fill (std::begin (b), std::end (b), 0.0);
    std::fill (std::begin (a), std::end (a), 0.0);
    filters.loadDirectForm (b, a);
}

void OversamplingAlignment::update()
{
    // The request itself is left untouched, so a later update at a lower rate can restore the
    // higher factor.
    appliedFactorIndex = capFactorIndexForRate (sampleRate, requestedFactorIndex);

    if (const auto* set = oversamplingCoefficientsForIndex (appliedFactorIndex))
    {
        std::copy (std::begin (set->b), std::end (set->b), b);
        std::copy (std::begin (set->a), std::end (set->a), a);
    }
    else
    {
        std::fill (std::begin (b), std::end (b), 0.0);
        std::fill (std::begin (a), std::end (a), 0.0);
    }

    // The same realisation as the model's oversampler.
    if (appliedFactorIndex == 3)
        filters.loadSections();
    else
        filters.loadDirectForm (b, a);
}

void OversamplingAlignment::processMono (float* samples, int numSamples)
{
    // At 1x, or at any index outside 1 to 3, the samples pass unchanged.
    if (appliedFactorIndex < 1 || appliedFactorIndex > 3)
        return;

    const int factor = 1 << appliedFactorIndex;
    double sub[8];
    for (int i = 0; i < numSamples; ++i)
    {
        // Example at 4x: an input of 0.5 starts the sub-samples as {2, 0, 0, 0}.
        sub[0] = (double) samples[i] * (double) factor;
        std::fill (sub + 1, sub + factor, 0.0);
        for (int s = 0; s < factor; ++s)
            filters.interpolateMono (sub + s);
        for (int s = 0; s < factor; ++s)
            filters.decimateMono (sub + s);
        samples[i] = (float) sub[0];
    }
}

void OversamplingAlignment::processStereo (float* left, float* right, int numSamples)
{
    if (appliedFactorIndex < 1 || appliedFactorIndex > 3)
        return;

    const int factor = 1 << appliedFactorIndex;
    double subLeft[8], subRight[8];
    for (int i = 0; i < numSamples; ++i)
    {
        subLeft[0] = (double) left[i] * (double) factor;
        subRight[0] = (double) right[i] * (double) factor;
        std::fill (subLeft + 1, subLeft + factor, 0.0);
        std::fill (subRight + 1, subRight + factor, 0.0);
        for (int s = 0; s < factor; ++s)
            filters.interpolateStereo (subLeft + s, subRight + s);
        for (int s = 0; s < factor; ++s)
            filters.decimateStereo (subLeft + s, subRight + s);
        left[i] = (float) subLeft[0];
        right[i] = (float) subRight[0];
    }
}
