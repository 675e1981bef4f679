/*
 * Linear gain smoothing in two forms. SmoothVolumeFx reads its atomic target once per block in
 * startBlock and, when that value differs from the last one read, starts a ramp of rampLength
 * samples from the current gain. rampStep then adds the increment at each sample and lands exactly
 * on the target at the end. SmoothVolume does the same per sample in double precision, but its
 * owner sets the target and calls update() to start each ramp. In both, the first ramp after
 * initialise jumps straight to its target instead of gliding up from zero.
 */
#include "dsp/SmoothVolumeFx.h"

SmoothVolumeFx::SmoothVolumeFx()
{
    clear();
    initialise();
}

void SmoothVolumeFx::setSampleRate (float rate)
{
    sampleRate = rate;
    rampLength = rampLengthForSampleRate (rate);
}

void SmoothVolumeFx::reset()
{
    clear();
    initialise();
}

void SmoothVolumeFx::clear() {}

void SmoothVolumeFx::initialise()
{
    firstRamp = true;
    rampCounter = 0;
    currentGain = 0.0f;
    gainIncrement = 0.0f;
}

void SmoothVolumeFx::update() { startRamp (getTargetGain()); }

void SmoothVolumeFx::startRamp (float target)
{
    rampTarget = target;
    if (firstRamp)
    {
        currentGain = target;
        firstRamp = false;
    }
    rampCounter = 0;
    // The increment spreads the whole distance over the ramp: with rampLength 2048, going from 0.5
    // to 1.0 adds 0.5/2048 per sample. Resetting rampCounter lets rampStep run the full length
    // again, even mid-ramp.
    gainIncrement = (1.0f / (float) rampLength) * (target - currentGain);
}

// The gain in force from now on: the next target ramps from it, as from any
// other gain that plays (it is no longer the first).
void SmoothVolumeFx::snapToTarget()
{
    const float target = getTargetGain();
    firstRamp = false;
    lastTargetGain = target;
    currentGain = target;
    rampTarget = target;
    // With the counter at rampLength, rampStep does nothing, so the gain holds at the target until
    // a new ramp starts.
    rampCounter = (std::int16_t) rampLength;
    gainIncrement = 0.0f;
}

void SmoothVolumeFx::startBlock()
{
    // One read per block: a change made during the block waits for the next
    // one. A NaN on either side counts as a change.
    const float target = getTargetGain();
    if (! (lastTargetGain == target))
    {
        startRamp (target);
        lastTargetGain = target;
    }
}

void SmoothVolumeFx::rampStep() noexcept
{
    if (rampCounter < rampLength)
    {
        ++rampCounter;
        currentGain += gainIncrement;
        // The last step assigns the target outright, so rounding in the summed float increments
        // leaves no residue.
        if (rampCounter == rampLength)
            currentGain = rampTarget;
    }
}

void SmoothVolumeFx::processMono (float* samples, int numSamples)
{
    startBlock();
    for (int i = 0; i < numSamples; ++i)
    {
        rampStep();
        samples[i] *= currentGain;
    }
}

void SmoothVolumeFx::processStereo (float* left, float* right, int numSamples)
{
    startBlock();
    for (int i = 0; i < numSamples; ++i)
    {
        rampStep();
        left[i] *= currentGain;
        right[i] *= currentGain;
    }
}

SmoothVolume::SmoothVolume() { initialise(); }

void SmoothVolume::setSampleRate (float rate)
{
    sampleRate = rate;
    rampLength = rampLengthForSampleRate (rate);
    rampLengthDouble = (double) rampLength;
}

void SmoothVolume::initialise()
{
    firstRamp = true;
    rampCounter = 0;
    currentGain = 0.0;
    gainIncrement = 0.0;
}

void SmoothVolume::setTargetGain (float gain) { targetGain = gain; }

void SmoothVolume::update()
{
    if (firstRamp)
    {
        currentGain = targetGain;
        firstRamp = false;
    }
    rampCounter = 0;
    // Same arithmetic as SmoothVolumeFx::startRamp, in double; a call while a ramp runs restarts
    // it from the gain reached so far.
    gainIncrement = (1.0 / rampLengthDouble) * (targetGain - currentGain);
}

void SmoothVolume::snapToTarget()
{
    rampCounter = (std::int16_t) rampLength;
    currentGain = targetGain;
    gainIncrement = 0.0;
}

void SmoothVolume::restart() { initialise(); }
void SmoothVolume::idle() {}

void SmoothVolume::rampStep() noexcept
{
    if (rampCounter < rampLength)
    {
        ++rampCounter;
        currentGain += gainIncrement;
        if (rampCounter == rampLength)
            currentGain = targetGain;
    }
}

void SmoothVolume::processMonoSample (double* sample)
{
    rampStep();
    *sample *= currentGain;
}

void SmoothVolume::processStereoSample (double* left, double* right)
{
    rampStep();
    *left *= currentGain;
    *right *= currentGain;
}
