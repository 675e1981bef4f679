#pragma once

#include "dsp/DspBase.h"

#include <atomic>
#include <cstdint>

// Block gain that glides linearly to a new target, started at the first block
// after the target changed. The target may be set from any thread; a change is
// seen at the next block start.
class SmoothVolumeFx : public FxModuleBase
{
public:
    SmoothVolumeFx();

    void setSampleRate (float rate) override;
    void reset() override;
    void clear() override;
    void initialise() override;
    void update() override;

    void processStereo (float* left, float* right, int numSamples) override;
    void processMono (float* samples, int numSamples) override;

    void setTargetGain (float gain) { targetGain.store (gain, std::memory_order_relaxed); }
    float getTargetGain() const { return targetGain.load (std::memory_order_relaxed); }
    void snapToTarget();

    float currentGain = 0.0f;
    std::atomic<float> targetGain { 0.0f };
    float lastTargetGain = -1.0f;
    float gainIncrement = 0.0f;
    std::int16_t rampCounter = 0;
    bool firstRamp = true;
    int rampLength = 2048;

private:
    void startRamp (float target);
    void startBlock();
    void rampStep() noexcept;

    // The target the running ramp ends on.
    float rampTarget = 0.0f;
};

// The same smoother for one sample at a time in double precision; its owner
// starts each ramp.
class SmoothVolume : public CommonBase
{
public:
    SmoothVolume();

    void setSampleRate (float rate) override;
    void initialise() override;
    void processStereoSample (double* left, double* right) override;
    void processMonoSample (double* sample) override;

    void setTargetGain (float gain);
    void update();
    void snapToTarget();
    void restart();
    void idle();

    double currentGain = 0.0;
    double targetGain = 0.0;
    double gainIncrement = 0.0;
    std::int16_t rampCounter = 0;
    bool firstRamp = true;
    int rampLength = 2048;
    double rampLengthDouble = 2048.0;

private:
    void rampStep() noexcept;
};
