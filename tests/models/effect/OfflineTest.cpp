#include "EffectTestSupport.h"

#include "dsp/OversamplingAlignment.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

using namespace effecttest;

// Offline (a host's export) the effect does at the block where it is due what
// it otherwise leaves to its timer, whether or not the message loop runs: the
// tests here never let it run. The reference for each case is the same effect
// playing in real time on the message thread, where changes are made between
// the blocks and the timer's work is let happen before the next block.
namespace
{
constexpr float rate = 48000.0f;
constexpr int block = 256;

// One step of a script: changes made before block `at`.
struct Step
{
    int at;
    std::vector<std::pair<int, float>> changes;
};

// Plays the script block by block, each step's changes made just before its
// block; afterBlock, if given, runs after each block.
Stereo playScript (HKDistortion& effect, const Stereo& input, const std::vector<Step>& script,
                   const std::function<void (int)>& afterBlock = {})
{
    auto output = input;
    const int numBlocks = (int) input.left.size() / block;
    for (int b = 0; b < numBlocks; ++b)
    {
        for (const auto& step : script)
            if (step.at == b)
                for (auto [index, value] : step.changes)
                    change (effect, index, value);
        processStereo (effect, output, block, b * block, block);
        if (afterBlock)
            afterBlock (b);
    }
    return output;
}

// Offline with the blocks on a thread of their own (changes arriving there, as
// host automation inside the process call), or on this thread.
Stereo playOffline (const Values& values, const Stereo& input, const std::vector<Step>& script, bool ownThread)
{
    auto effect = makeEffect (values, rate, block);
    effect->setNonRealtime (true);
    Stereo output;
    const auto run = [&] { output = playScript (*effect, input, script); };

    if (ownThread)
        std::thread ([&] {
            const HKDistortion::ProcessCallScope processCall (*effect);
            run();
        }).join();
    else
        run();
    return output;
}

// In real time on the message thread, where the timer's ticks run between
// the blocks whenever something is owed to them.
Stereo playOnMessageThread (const Values& values, const Stereo& input, const std::vector<Step>& script)
{
    auto effect = makeEffect (values, rate, block);
    return playScript (*effect, input, script);
}

void expectSame (const Stereo& a, const Stereo& b)
{
    EXPECT_EQ (firstMismatch (a.left, b.left), -1);
    EXPECT_EQ (firstMismatch (a.right, b.right), -1);
}
} // namespace

//==============================================================================
// Model changes (alone, with a knob in the same process call, and back again
// while the first crossfade runs) at every factor: offline they start their
// crossfade at the block they arrive with, sample for sample as the same
// changes made between blocks on the message thread.
struct OfflineModelCase
{
    std::string name;
    std::vector<Step> script;
};

static void PrintTo (const OfflineModelCase& c, std::ostream* os)
{
    *os << c.name;
}

class HKDistortionOfflineModel : public ::testing::TestWithParam<std::tuple<int, OfflineModelCase>>
{
};

TEST_P (HKDistortionOfflineModel, CrossfadesAtTheBlockAsOnTheMessageThread)
{
    const auto [factor, c] = GetParam();
    auto values = defaultValues();
    values[9] = oversamplingValue (factor);
    const auto input = stereoSignal (40 * block, 51);

    const auto reference = playOnMessageThread (values, input, c.script);
    const auto steady = playOnMessageThread (values, input, {});

    // The reference does change at that block (and not before).
    const int changeAt = c.script.front().at * block;
    EXPECT_EQ (firstMismatch (reference.left, steady.left, 0, changeAt), -1);
    EXPECT_NE (firstMismatch (reference.left, steady.left, changeAt, block), -1);

    expectSame (playOffline (values, input, c.script, true), reference);
    expectSame (playOffline (values, input, c.script, false), reference);
}

INSTANTIATE_TEST_SUITE_P (
    Factors, HKDistortionOfflineModel,
    ::testing::Combine (
        ::testing::Values (0, 1, 2, 3),
        ::testing::Values (OfflineModelCase { "Alone", { { 5, { { 2, modelValue (2) } } } } },
                           OfflineModelCase { "WithGain", { { 5, { { 2, modelValue (1) }, { 3, 0.9f } } } } },
                           OfflineModelCase { "AndBack", { { 5, { { 2, modelValue (2) } } }, { 9, { { 2, modelValue (0) } } } } })),
    [] (const auto& info) { return "Factor" + std::to_string (std::get<0> (info.param)) + std::get<1> (info.param).name; });

//==============================================================================
// An oversampling change offline with the effect on: 12000 samples fade to
// silence, the silence lasts the rest of that block, and the next block fades
// in from silence at the new factor, with no tick. At dry/wet 0 the heard
// signal is the aligned dry copy, which a separate alignment filter gives.
TEST (HKDistortionOffline, OversamplingChangeRestartsAtTheBlockAfterTheFadeToSilence)
{
    auto values = defaultValues();
    values[8] = 0.0f;
    const int n = 120 * block;
    const auto input = stereoSignal (n, 52);
    const int changeAt = 4 * block;

    for (const bool ownThread : { true, false })
    {
        SCOPED_TRACE (ownThread ? "own thread" : "message thread");
        const auto output = playOffline (values, input, { { 4, { { 9, oversamplingValue (3) } } } }, ownThread);

        // The fade to silence ends inside block 4 + 12000 / 256; the rest of it is silent.
        int silenceFrom = changeAt + 11000;
        while (silenceFrom < n && output.left[(size_t) silenceFrom] != 0.0f)
            ++silenceFrom;
        EXPECT_GE (silenceFrom, changeAt + 11990);
        EXPECT_LE (silenceFrom, changeAt + 12002);
        const int restart = (silenceFrom + block - 1) / block * block;
        for (int i = silenceFrom; i < restart; ++i)
            ASSERT_EQ (output.left[(size_t) i], 0.0f) << i;

        // From the next block on: the fade in at 8x.
        OversamplingAlignment alignment;
        alignment.setSampleRate (rate);
        alignment.setFactorIndex (3);
        alignment.reset();
        alignment.update();
        std::vector<float> dry (input.left.begin() + restart, input.left.end());
        alignment.processMono (dry.data(), (int) dry.size());

        float wet = 0.0f;
        const float step = 1.0f / 12000.0f;
        for (int i = restart; i < n; ++i)
        {
            ASSERT_EQ (output.left[(size_t) i], wet * dry[(size_t) (i - restart)]) << "sample " << i;
            wet = wet < 1.0f ? wet + step : 1.0f;
        }
    }
}

//==============================================================================
// Switched off, and on again a few blocks after the fade to bypass has ended:
// the settling pass owed after the fade runs before the next block, so the
// fade back in is the one heard when the timer has settled the model.
TEST (HKDistortionOffline, SettlingAfterBypassRunsBeforeTheNextBlock)
{
    const auto values = defaultValues();
    const auto input = stereoSignal (30 * block, 53);
    const std::vector<Step> script { { 3, { { 0, 0.0f } } }, { 8, { { 0, 1.0f } } } };

    // The reference lets the timer settle the model while it is bypassed.
    auto effect = makeEffect (values, rate, block);
    const auto reference = playScript (*effect, input, script, [] (int b) { if (b == 5) pumpMessages (300); });

    expectSame (playOffline (values, input, script, true), reference);
    expectSame (playOffline (values, input, script, false), reference);
}

//==============================================================================
// Work owed on the realtime path is finished by the offline one when the host
// starts to export before the tick: an automated model change made in real
// time crossfades from the first offline block, as one made there would.
TEST (HKDistortionOffline, WorkOwedInRealTimeIsDoneByTheFirstOfflineBlock)
{
    const auto values = defaultValues();
    const auto input = stereoSignal (24 * block, 54);
    auto effect = makeEffect (values, rate, block);
    auto output = input;

    std::thread ([&] {
        const HKDistortion::ProcessCallScope processCall (*effect);
        change (*effect, 2, modelValue (1));
        processStereo (*effect, output, block, 0, 4 * block);
        effect->setNonRealtime (true);
        processStereo (*effect, output, block, 4 * block, 20 * block);
    }).join();

    const auto reference = playOnMessageThread (values, input, { { 4, { { 2, modelValue (1) } } } });
    expectSame (output, reference);
}

//==============================================================================
// Work owed to the timer when the effect is brought up to date as a whole (as
// a program change or an export after playback does) is superseded by it:
// whether or not a tick came first, the blocks that follow are the same.
TEST (HKDistortionOffline, ApplyingAllParametersSupersedesOwedWork)
{
    auto values = defaultValues();
    values[9] = oversamplingValue (2);
    const auto input = stereoSignal (24 * block, 55);

    const auto play = [&] (bool tick)
    {
        auto effect = makeEffect (values, rate, block);
        auto output = input;
        // Off (the settling pass after the fade is owed) and a model change
        // from another thread (owed to the tick).
        change (*effect, 0, 0.0f);
        processStereo (*effect, output, block, 0, 8 * block);
        std::thread ([&] {
            const HKDistortion::ProcessCallScope processCall (*effect);
            change (*effect, 2, modelValue (2));
        }).join();
        if (tick)
            pumpMessages (300);

        change (*effect, 0, 1.0f);
        effect->applyAllParameters();
        effect->setNonRealtime (true);
        processStereo (*effect, output, block, 8 * block, 16 * block);
        return output;
    };

    expectSame (play (false), play (true));
}
