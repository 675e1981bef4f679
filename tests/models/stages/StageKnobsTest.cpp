#include "models/GainStages.h"
#include "models/LevelStages.h"
#include "models/MSMToneStackStage.h"
#include "models/ToneStackStages.h"

#include "StageTestSupport.h"

#include <cstdint>

using namespace stagetest;

namespace
{
// How each knob-driven stage takes its position(s).
template <class Stage> struct Knob;

#define VH_STAGE_KNOB(Stage, body) \
    template <> struct Knob<Stage> \
    { \
        static constexpr const char* name = #Stage; \
        static void set (Stage& s, float v) { body; } \
    };

VH_STAGE_KNOB (MDMGainStage, s.setGain (v))
VH_STAGE_KNOB (MGMGainStage, s.setGain (v))
VH_STAGE_KNOB (MSMGainStage, s.setGain (v))
VH_STAGE_KNOB (MDMLevelStage, s.setLevel (v))
VH_STAGE_KNOB (MGMLevelStage, s.setLevel (v))
VH_STAGE_KNOB (MSMLevelStage, s.setLevel (v))
VH_STAGE_KNOB (MSMContourStage, s.setMid (v))
VH_STAGE_KNOB (MDMToneStackStage, s.setLow (v); s.setMid (1.0f - v); s.setHigh (v))
VH_STAGE_KNOB (MGMToneStackStage, s.setLow (v); s.setMid (1.0f - v); s.setHigh (v))
VH_STAGE_KNOB (MSMToneStackStage, s.setLow (v); s.setHigh (1.0f - v))

#undef VH_STAGE_KNOB

using KnobStages = ::testing::Types<MDMGainStage, MGMGainStage, MSMGainStage,
                                    MDMLevelStage, MGMLevelStage, MSMLevelStage, MSMContourStage,
                                    MDMToneStackStage, MGMToneStackStage, MSMToneStackStage>;

struct StageNames
{
    template <class Stage>
    static std::string GetName (int) { return Knob<Stage>::name; }
};

template <class Stage>
class StageKnob : public ::testing::Test
{
protected:
    // Twin stages fed the same signal; only `moved` gets the knob change.
    Stage moved, reference;
    std::uint32_t seed = 12345;

    double noise()
    {
        seed = seed * 1664525u + 1013904223u;
        return (double) (seed >> 8) / 8388608.0 - 1.0;
    }

    // Samples of one block; true when both stages gave identical output.
    bool runSamples (int count)
    {
        bool same = true;
        for (int i = 0; i < count; ++i)
        {
            double a = noise(), b = a;
            moved.processMonoSample (&a);
            reference.processMonoSample (&b);
            same = same && a == b;
        }
        return same;
    }

    bool runBlock (int count)
    {
        moved.startCoefficientRamp();
        reference.startCoefficientRamp();
        return runSamples (count);
    }
};

TYPED_TEST_SUITE (StageKnob, KnobStages, StageNames);

TYPED_TEST (StageKnob, PositionTakesEffectOnlyThroughUpdateAndNextBlock)
{
    Knob<TypeParam>::set (this->moved, 0.3f);
    Knob<TypeParam>::set (this->reference, 0.3f);
    prepareStage (this->moved, 48000.0);
    prepareStage (this->reference, 48000.0);

    for (int b = 0; b < 12; ++b)
        ASSERT_TRUE (this->runBlock (512));

    // Setting the knob alone: nothing changes, whatever the blocks do.
    Knob<TypeParam>::set (this->moved, 0.9f);
    for (int b = 0; b < 8; ++b)
        EXPECT_TRUE (this->runBlock (512)) << "block " << b;

    // New coefficients wait for the next block start...
    this->moved.update();
    EXPECT_TRUE (this->runSamples (256));

    // ...and from there fade in.
    EXPECT_FALSE (this->runBlock (2048));
}

// A knob move at an oversampled rate, where the tone stacks' poles crowd
// towards z = 1, is never louder than the sound of the two settings it moves
// between, wherever in the waveform it lands. Twins that hold each setting
// give the steady peaks.
TYPED_TEST (StageKnob, AMoveIsNoLouderThanTheSettingsItMovesBetween)
{
    constexpr double fs = 384000.0;
    constexpr int settle = 40000, window = 3 * 8192;
    const auto input = [] (int n)
    {
        const double t = n / fs;
        return 0.55 * std::sin (2.0 * (double) pi * 196.0 * t) + 0.3 * std::sin (2.0 * (double) pi * 523.0 * t + 1.0);
    };

    const struct
    {
        float from, to;
    } moves[] = { { 0.309f, 0.879f }, { 0.0f, 1.0f }, { 1.0f, 0.0f }, { 0.5f, 0.3f } };

    for (const auto& move : moves)
    {
        const auto peakOf = [&] (float position, int start)
        {
            TypeParam stage;
            Knob<TypeParam>::set (stage, position);
            prepareStage (stage, fs);
            double peak = 0.0;
            for (int n = 0; n < start + window; ++n)
            {
                double x = input (n);
                stage.processMonoSample (&x);
                if (n >= start)
                    peak = std::max (peak, std::abs (x));
            }
            return peak;
        };

        double worst = 0.0, steady = 0.0;
        for (int offset = 0; offset < 1960; offset += 245)
        {
            const int start = settle + offset;
            steady = std::max ({ steady, peakOf (move.from, start), peakOf (move.to, start) });

            TypeParam stage;
            Knob<TypeParam>::set (stage, move.from);
            prepareStage (stage, fs);
            for (int n = 0; n < start + window; ++n)
            {
                if (n == start)
                {
                    Knob<TypeParam>::set (stage, move.to);
                    stage.update();
                    stage.startCoefficientRamp();
                }
                double x = input (n);
                stage.processMonoSample (&x);
                if (n >= start)
                    worst = std::max (worst, std::abs (x));
            }
        }

        EXPECT_LE (worst, 1.25 * steady) << move.from << " to " << move.to << ": steady peak " << steady;
    }
}
} // namespace
