#include "dsp/SampleGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }
} // namespace

// Each sample that must be replaced, at every position of a block whose length
// is no multiple of any vector width, among samples that must stay as they
// are: exactly one sample changes, to the value of the table.
TEST (SampleGuard, ReplacesWhatNoSignalHoldsAndNothingElse)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float limit = SampleGuard::effectLimit;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float negativeNan = -std::numeric_limits<float>::quiet_NaN();

    struct Row
    {
        float limit, input, expected;
    };
    const Row rows[] = {
        { limit, nan, 0.0f },
        { limit, negativeNan, 0.0f },
        { limit, inf, 0.0f },
        { limit, -inf, 0.0f },
        { limit, std::numeric_limits<float>::max(), limit },
        { limit, -std::numeric_limits<float>::max(), -limit },
        { limit, std::nextafter (limit, inf), limit },
        { SampleGuard::finiteLimit, nan, 0.0f },
        { SampleGuard::finiteLimit, -inf, 0.0f },
    };

    // Signal, silence of both signs, a denormal and the limits themselves.
    const std::vector<float> ordinary = { 0.25f, -0.0f, 0.0f, 1.0e-40f, -1.0e-40f, -0.7f, 3.0f, limit, -limit,
                                          std::nextafter (limit, 0.0f), 1.0e-3f, -1.0f, 0.5f };

    for (const auto& row : rows)
    {
        auto untouched = ordinary;
        SampleGuard::apply (untouched.data(), (int) untouched.size(), row.limit);
        EXPECT_EQ (std::memcmp (untouched.data(), ordinary.data(), ordinary.size() * sizeof (float)), 0);

        for (size_t at = 0; at < ordinary.size(); ++at)
        {
            auto block = ordinary;
            block[at] = row.input;
            SampleGuard::apply (block.data(), (int) block.size(), row.limit);
            for (size_t i = 0; i < block.size(); ++i)
                EXPECT_TRUE (sameBits (block[i], i == at ? row.expected : ordinary[i]))
                    << row.input << " at " << at << ": sample " << i << " is " << block[i];
        }
    }

    const std::vector<float> largest = { std::numeric_limits<float>::max(), -std::numeric_limits<float>::max() };
    auto passed = largest;
    SampleGuard::apply (passed.data(), 2, SampleGuard::finiteLimit);
    EXPECT_EQ (passed, largest);
    SampleGuard::apply (nullptr, 0, limit);
}
