/*
 * A stereo direct-form-I biquad whose setters only store parameters. Coefficients come from
 * update. Processing runs filter once per sample with a separate four-value history per channel,
 * and mono processing uses the left history.
 */
#pragma once

#include "dsp/DspBase.h"

// Second-order filter with the response types of the Audio EQ Cookbook.
class BiquadFilter : public ModuleBase
{
public:
    enum Type
    {
        lowPass = 0,
        highPass = 1,
        bandPass = 2,
        notch = 3,
        peaking = 4,
        lowShelf = 5,
        highShelf = 6
    };

    BiquadFilter();

    void clear() override;
    void initialise() override;
    // Must be called after any parameter or sample-rate change, since nothing here calls it.
    void update() override;

    void setType (int type) { filterType = type; }
    void setFrequency (float hz) { frequency = hz; }
    void setQ (float newQ) { q = newQ; }
    void setGainDecibels (float db);
    void setParameters (int type, float hz, float newQ, float db);

    int getType() const { return filterType; }
    float getFrequency() const { return frequency; }
    float getQ() const { return q; }
    float getGainDecibels() const { return gainDecibels; }

    void processStereoSample (double* left, double* right) override
    {
        *left = filter (*left, leftState);
        *right = filter (*right, rightState);
    }

    void processMonoSample (double* sample) override { *sample = filter (*sample, leftState); }

    int filterType = lowPass;
    float frequency = 1000.0f;
    float q = 0.707f;
    float gainDecibels = 0.0f;
    // Normalised so that a0 = 1. All are 0 until update runs, which makes the output 0.
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    // y(t-1), y(t-2), x(t-1), x(t-2).
    double leftState[4] {};
    double rightState[4] {};

private:
    double filter (double x, double* state) const noexcept
    {
        // Computes y = b0·x + b1·x1 + b2·x2 − a1·y1 − a2·y2. The histories shift only after y is
        // computed, so the equation uses the previous values.
        const double y = b0 * x + b1 * state[2] + b2 * state[3] - a1 * state[0] - a2 * state[1];
        state[1] = state[0];
        state[0] = y;
        state[3] = state[2];
        state[2] = x;
        return y;
    }
};
