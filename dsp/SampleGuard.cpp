#include "dsp/SampleGuard.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// The magnitude's bit pattern: it orders like the magnitude, and every NaN and
// infinity lies above every finite value.
inline std::int32_t magnitudeBits (float x) noexcept
{
    std::int32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits & 0x7fffffff;
}
} // namespace

void SampleGuard::apply (float* samples, int numSamples, float limit) noexcept
{
    // No branch in the search, so that it vectorises: ordinary blocks pay
    // only for this pass.
    const std::int32_t limitBits = magnitudeBits (limit);
    std::int32_t outside = 0;
    for (int i = 0; i < numSamples; ++i)
        outside |= (std::int32_t) (magnitudeBits (samples[i]) > limitBits);

    if (outside == 0)
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        if (! std::isfinite (x))
            samples[i] = 0.0f;
        else if (std::abs (x) > limit)
            samples[i] = std::copysign (limit, x);
    }
}
