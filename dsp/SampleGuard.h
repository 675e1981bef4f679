#pragma once

#include <limits>

// Keeps samples that no signal holds away from the DSP state. A NaN or an
// infinity becomes silence (0), as if the sample had never come; a finite
// sample beyond the limit becomes the limit, with its sign. A block without
// either is left as it is, bit for bit: one pass looks for them, and only a
// block that holds one is rewritten.
struct SampleGuard
{
    // What the effect takes in: 2^64 (+385 dBFS) is far beyond any signal,
    // and from there the input volume, the filters' overshoot and the mixes
    // stay far inside the float range, and the filters forget it within half
    // a second. Anything louder saturates the circuits all the same.
    static constexpr float effectLimit = 0x1p64f;

    // Every finite sample passes: only NaN and infinities are silenced.
    static constexpr float finiteLimit = std::numeric_limits<float>::max();

    static void apply (float* samples, int numSamples, float limit) noexcept;
};
