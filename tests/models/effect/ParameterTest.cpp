/*
 * Checks the effect's parameter interface: the name and default for each index, that indices
 * outside 0..9 are ignored, that normalised values decode to the same sound as the plain settings
 * they stand for, and that input volume 0.5 is unity gain. Sound is compared by rendering whole
 * stereo buffers and checking them bit for bit, so any difference in decoding shows up.
 */
#include "EffectTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace effecttest;

TEST (HKDistortionParameters, NamesAndDefaults)
{
    struct Row
    {
        int index;
        const char* name;
        float defaultValue;
    };
    // The rows for index 10 and -1 expect an empty name and a default of 0, so a read past either
    // end must give these rather than fail.
    const Row rows[] = { { 0, "OnBypass", 1.0f }, { 1, "InputVolume", 0.5f }, { 2, "ChannelType", 0.0f },
                         { 3, "Gain", 0.5f },     { 4, "Low", 0.5f },         { 5, "Mid", 0.5f },
                         { 6, "High", 0.5f },     { 7, "Level", 0.5f },       { 8, "DryWet", 1.0f },
                         { 9, "Oversampling", 0.0f }, { 10, "", 0.0f },       { -1, "", 0.0f } };

    HKDistortion effect;
    EXPECT_STREQ (effect.getModuleName(), "HKDistortion");
    EXPECT_EQ (effect.getNumParameters(), 10);
    for (const auto& row : rows)
    {
        EXPECT_STREQ (effect.getParameterName (row.index), row.name) << row.index;
        EXPECT_EQ (effect.getDefaultValue (row.index), row.defaultValue) << row.index;
        if (row.index >= 0 && row.index < 10)
        {
            EXPECT_EQ (effect.getParameter (row.index), row.defaultValue) << row.index;
        }
    }

    // Indices outside 0..9 change nothing.
    effect.setParameter (10, 0.3f);
    effect.setParameter (-1, 0.3f);
    effect.parameterChanged (10);
    effect.parameterChanged (-1);
    // rows[i] works as the row for index i because the first ten rows run in order from 0 to 9.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (effect.getParameter (i), rows[i].defaultValue);
}

namespace
{
Stereo render (const Values& values)
{
    auto effect = makeEffect (values);
    auto signal = stereoSignal (2048, 40);
    // The 2048 samples go through in blocks of 512, so the render covers four process calls.
    processStereo (*effect, signal, 512);
    return signal;
}

bool same (const Stereo& a, const Stereo& b)
{
    // memcmp compares raw bit patterns, so any difference at all counts as a mismatch. Both
    // renders come from the same signal length, so the sizes match.
    return std::memcmp (a.left.data(), b.left.data(), a.left.size() * sizeof (float)) == 0
        && std::memcmp (a.right.data(), b.right.data(), a.right.size() * sizeof (float)) == 0;
}
} // namespace

// Each normalised value decodes to the same sound as the plain setting it
// stands for: on from 0.5; model 2v and factor 3v rounded half to even.
TEST (HKDistortionParameters, DecodedValuesSoundLikeTheirSettings)
{
    struct Row
    {
        int index;
        float value, equivalent;
        const char* what;
    };
    const Row rows[] = {
        { 0, 0.5f, 1.0f, "0.5 is on" },
        { 0, 0.49999997f, 0.0f, "just below 0.5 is off" },
        { 2, 0.25f, 0.0f, "model 0.25 is MDM (0.5 rounds to 0)" },
        { 2, 0.2500001f, 0.5f, "model just above 0.25 is MGM" },
        { 2, 0.75f, 1.0f, "model 0.75 is MSM (1.5 rounds to 2)" },
        { 9, 0.5f, 2.0f / 3.0f, "oversampling 0.5 is 4x (1.5 rounds to 2)" },
        { 9, 1.0f / 6.0f, 0.0f, "oversampling 1/6 is 1x (0.5 rounds to 0)" },
        { 9, 0.17f, 1.0f / 3.0f, "oversampling 0.17 is 2x" },
        { 9, 5.0f, 1.0f, "out-of-range values count as the nearest end" },
        { 2, -3.0f, 0.0f, "negative values count as 0" },
    };

    for (const auto& row : rows)
    {
        auto values = defaultValues();
        values[(size_t) row.index] = row.value;
        const auto decoded = render (values);
        // For example, model 0.25 times 2 gives 0.5, which rounds half to even to 0, so it should
        // sound the same as the plain value 0.0.
        values[(size_t) row.index] = row.equivalent;
        EXPECT_TRUE (same (decoded, render (values))) << row.what;
    }

    // And the settings themselves differ, so the rows above can tell.
    auto a = defaultValues(), b = defaultValues();
    // Without these checks, a decoder that ignored the value entirely would pass every row above.
    b[2] = 0.5f;
    EXPECT_FALSE (same (render (a), render (b)));
    b = a;
    b[9] = 1.0f / 3.0f;
    EXPECT_FALSE (same (render (a), render (b)));
}

// Input volume 0.5 is a gain of exactly 1: the meter shows the input peak.
TEST (HKDistortionParameters, InputVolumeHalfIsUnityGain)
{
    for (float volume : { 0.5f, 0.25f, 1.0f })
    {
        auto values = defaultValues();
        values[1] = volume;
        auto effect = makeEffect (values);
        std::vector<float> l { 0.0f, 0.3f }, r { 0.0f, -0.1f };
        effect->processStereo (l.data(), r.data(), 2);
        // The expected peak is 0.3 times 2 * volume. At volume 0.5 that is 0.3, at 0.25 it is 0.15
        // and at 1.0 it is 0.6. The right channel's -0.1 is smaller in size, so the left channel
        // sets the peak.
        EXPECT_EQ (effect->getPeakLevel(), 0.3f * (volume + volume)) << volume;
    }
}
