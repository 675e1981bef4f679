#include "dsp/SmoothVolumeFx.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The gains applied to a block of ones.
std::vector<float> gains (SmoothVolumeFx& volume, int count)
{
    std::vector<float> block ((size_t) count, 1.0f);
    volume.processMono (block.data(), count);
    return block;
}
} // namespace

TEST (SmoothVolume, FirstBlockJumpsToTheTarget)
{
    SmoothVolumeFx volume;
    volume.setTargetGain (1.0f);
    for (float g : gains (volume, 100))
        ASSERT_EQ (g, 1.0f);
}

// Target 1 -> 0.5 at 44100 Hz: sample j of the ramp gets 1 + j (-0.5 / 2048)
// accumulated in single precision, sample 2048 exactly 0.5.
TEST (SmoothVolume, RampAccumulatesAndEndsOnTheTarget)
{
    SmoothVolumeFx volume;
    volume.setSampleRate (44100.0f);
    volume.setTargetGain (1.0f);
    gains (volume, 10);
    volume.setTargetGain (0.5f);

    std::vector<float> applied = gains (volume, 1000);
    const auto rest = gains (volume, 1500);
    applied.insert (applied.end(), rest.begin(), rest.end());

    const float increment = (1.0f / 2048.0f) * (0.5f - 1.0f);
    float expected = 1.0f;
    for (int j = 1; j <= 2500; ++j)
    {
        expected = j < 2048 ? expected + increment : 0.5f;
        ASSERT_EQ (applied[(size_t) j - 1], expected) << j;
    }
}

TEST (SmoothVolume, OnlyTheTargetSeenAtTheBlockStartCounts)
{
    SmoothVolumeFx volume;
    volume.setTargetGain (1.0f);
    gains (volume, 10);

    // Changed twice before the block: one ramp, towards the second value.
    volume.setTargetGain (0.2f);
    volume.setTargetGain (0.6f);
    EXPECT_EQ (gains (volume, 2048).back(), 0.6f);

    // Changed and changed back: no ramp.
    volume.setTargetGain (0.9f);
    volume.setTargetGain (0.6f);
    for (float g : gains (volume, 64))
        ASSERT_EQ (g, 0.6f);

    // A change in the middle of a ramp starts a full new ramp from there.
    volume.setTargetGain (1.0f);
    const float middle = gains (volume, 1024).back();
    volume.setTargetGain (0.0f);
    const auto next = gains (volume, 2048);
    EXPECT_EQ (next[0], middle + (1.0f / 2048.0f) * (0.0f - middle));
    EXPECT_EQ (next.back(), 0.0f);
}

TEST (SmoothVolume, SnapAndEmptyBlocks)
{
    SmoothVolumeFx volume;
    volume.setTargetGain (1.0f);
    gains (volume, 1);
    volume.setTargetGain (0.25f);
    volume.snapToTarget();
    for (float g : gains (volume, 16))
        ASSERT_EQ (g, 0.25f);

    // A block of 0 samples still takes the new target.
    volume.setTargetGain (0.75f);
    volume.processMono (nullptr, 0);
    EXPECT_EQ (volume.lastTargetGain, 0.75f);
    EXPECT_EQ (volume.rampCounter, 0);

    std::vector<float> left (2048, 1.0f), right (2048, -1.0f);
    volume.processStereo (left.data(), right.data(), 2048);
    EXPECT_EQ (left.back(), 0.75f);
    EXPECT_EQ (right.back(), -0.75f);
    EXPECT_EQ (left[0], -right[0]);
}

TEST (SmoothVolume, RampLengthFollowsTheRate)
{
    const float rates[][2] = { { 22050.0f, 1024.0f }, { 96000.0f, 4096.0f }, { 192000.0f, 8192.0f } };
    for (const auto& r : rates)
    {
        SmoothVolumeFx volume;
        volume.setSampleRate (r[0]);
        volume.setTargetGain (0.0f);
        gains (volume, 1);
        volume.setTargetGain (1.0f);
        const auto applied = gains (volume, (int) r[1]);
        EXPECT_LT (applied[applied.size() - 2], 1.0f) << r[0];
        EXPECT_EQ (applied.back(), 1.0f) << r[0];
    }
}
