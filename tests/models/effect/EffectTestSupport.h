#pragma once

#include "models/HKDistortion.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace effecttest
{
using Values = std::array<float, 10>;

// The effect's defaults: on, input gain 1, MDM, knobs centred, fully wet, 1x.
inline Values defaultValues()
{
    return { 1.0f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.0f };
}

// Normalised values of the model and oversampling parameters.
inline float modelValue (int model) { return 0.5f * (float) model; }
inline float oversamplingValue (int index) { return (float) index / 3.0f; }

// Prepared as the processor prepares it: rate, buffers, reset, the ten values,
// then everything applied at once.
inline std::unique_ptr<HKDistortion> makeEffect (const Values& values, float sampleRate = 44100.0f,
                                                 int blockSize = 512)
{
    auto effect = std::make_unique<HKDistortion>();
    effect->setSampleRate (sampleRate);
    effect->setMaximumBlockSize (blockSize, true);
    effect->reset();
    for (int i = 0; i < 10; ++i)
        effect->setParameter (i, values[(size_t) i]);
    effect->applyAllParameters();
    return effect;
}

// Sets a parameter and notifies the effect, as the processor's listener does.
inline void change (HKDistortion& effect, int index, float value)
{
    effect.setParameter (index, value);
    effect.parameterChanged (index);
}

// A guitar-like test signal: two partials and some noise, reproducible.
inline std::vector<float> testSignal (int numSamples, std::uint32_t seed, float amplitude = 0.4f)
{
    std::vector<float> signal ((size_t) numSamples);
    std::uint32_t state = seed * 2654435761u + 1u;
    for (int i = 0; i < numSamples; ++i)
    {
        state = state * 1664525u + 1013904223u;
        const double noise = ((double) (state >> 8) / 16777216.0 - 0.5) * 0.1;
        const double t = (double) i / 44100.0;
        const double value = std::sin (2.0 * 3.141592653589793 * 196.0 * t + (double) seed)
                           + 0.5 * std::sin (2.0 * 3.141592653589793 * 523.0 * t) + noise;
        signal[(size_t) i] = (float) (amplitude * value / 1.6);
    }
    return signal;
}

struct Stereo
{
    std::vector<float> left, right;
};

inline Stereo stereoSignal (int numSamples, std::uint32_t seed)
{
    return { testSignal (numSamples, seed), testSignal (numSamples, seed + 17u, 0.3f) };
}

// Processes a whole signal in blocks of blockSize, in place.
inline void processStereo (HKDistortion& effect, Stereo& signal, int blockSize, int offset = 0, int length = -1)
{
    const int end = length < 0 ? (int) signal.left.size() : offset + length;
    for (int start = offset; start < end; start += blockSize)
    {
        const int n = std::min (blockSize, end - start);
        effect.processStereo (signal.left.data() + start, signal.right.data() + start, n);
    }
}

inline void processMono (HKDistortion& effect, std::vector<float>& signal, int blockSize)
{
    for (int start = 0; start < (int) signal.size(); start += blockSize)
        effect.processMono (signal.data() + start, std::min (blockSize, (int) signal.size() - start));
}

// Lets the effect's timer run on this (the message) thread.
inline void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Bit-exact comparison that also treats -0 and +0 alike.
inline int firstMismatch (const std::vector<float>& a, const std::vector<float>& b, int offset = 0, int length = -1)
{
    const int end = length < 0 ? (int) std::min (a.size(), b.size()) : offset + length;
    for (int i = offset; i < end; ++i)
        if (! (a[(size_t) i] == b[(size_t) i]))
            return i;
    return -1;
}
} // namespace effecttest
