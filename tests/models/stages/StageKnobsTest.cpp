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

    // ...and from there glide in.
    EXPECT_FALSE (this->runBlock (2048));
}
} // namespace
