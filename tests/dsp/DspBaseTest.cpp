/*
 * Tests helpers in the DSP base: the ramp length chosen for each sample rate, and how a
 * ModuleModel subclass dispatches processing on its channel count. They also check the start
 * values and names it reports. Halver makes processing visible by halving samples.
 */
#include "dsp/DspBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

TEST (RampLength, FollowsTheRateClass)
{
    const struct
    {
        float rate;
        int length;
    } cases[] = { { 22050.0f, 1024 }, { 34049.0f, 1024 }, { 34050.0f, 2048 }, { 48000.0f, 2048 },
                  { 67999.0f, 2048 }, { 68000.0f, 4096 }, { 96000.0f, 4096 }, { 135999.0f, 4096 },
                  { 136000.0f, 8192 }, { 192000.0f, 8192 }, { 768000.0f, 8192 },
                  { std::numeric_limits<float>::quiet_NaN(), 8192 } };
    // Boundaries lie at 34050, 68000 and 136000; NaN falls through to the largest length, 8192.
    for (const auto& c : cases)
        EXPECT_EQ (rampLengthForSampleRate (c.rate), c.length) << c.rate;
}

namespace
{
// Halves every sample, so that processing is visible.
class Halver : public ModuleModel
{
public:
    void processMono (float* samples, int numSamples) override
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] *= 0.5f;
    }

    void processStereo (float* left, float* right, int numSamples) override
    {
        processMono (left, numSamples);
        processMono (right, numSamples);
    }

    void setParameter (int, float) override {}
    void parameterChanged (int) override {}
    float getDefaultValue (int) override { return 0.0f; }
    const char* getParameterName (int) override { return ""; }
    void setMaximumBlockSize (int, bool) override {}
    void allocateBuffers (int, bool) override {}
    void applyAllParameters() override {}
};
} // namespace

TEST (ModuleModel, ProcessDispatchesOnTheChannelCount)
{
    const struct
    {
        int channels;
        std::vector<float> first, second;
    } cases[] = { { 1, { 0.5f, 1.0f }, { 0.5f, 1.0f } },
                  { 2, { 0.5f, 1.0f }, { -1.5f, 2.0f } },
                  { 0, { 1.0f, 2.0f }, { -3.0f, 4.0f } },
                  { 3, { 1.0f, 2.0f }, { -3.0f, 4.0f } } };

    // One channel halves only the first buffer, and two channels halve both. Zero or three
    // channels leave both buffers untouched.
    for (const auto& c : cases)
    {
        Halver model;
        model.setNumChannels (c.channels);
        std::vector<float> first { 1.0f, 2.0f }, second { -3.0f, 4.0f };
        model.process (first.data(), second.data(), 2);
        EXPECT_EQ (first, c.first) << c.channels;
        EXPECT_EQ (second, c.second) << c.channels;
    }
}

TEST (ModuleModel, StartValuesAndNames)
{
    Halver model;
    EXPECT_STREQ (model.getModuleName(), "ModuleModel");
    EXPECT_EQ (model.getParameter (0), 0.0f);
    EXPECT_EQ (model.getAuxValue(), 120.0f);
    EXPECT_EQ (model.getNumChannels(), 1);
    EXPECT_EQ (model.getAuxInt1(), 1);
    EXPECT_FALSE (model.auxQuery());

    // A null name must still read as an empty string.
    model.name = nullptr;
    ASSERT_NE (model.getModuleName(), nullptr);
    EXPECT_STREQ (model.getModuleName(), "");
}
