// The processor's audio path under RealtimeSanitizer: every block runs in a
// realtime context, so any allocation, lock or blocking call on the audio
// thread aborts the test with a report. The effect's one deliberate exception,
// the buffer growth for an over-long block, is marked as a non-realtime
// section.
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

// The sanitizer runtime linked into this test.
extern "C" void __rtsan_realtime_enter();
extern "C" void __rtsan_realtime_exit();

namespace
{
void processOnAudioThread (VorlakeHalvendrickAudioProcessor& processor, juce::AudioBuffer<float>& block,
                           juce::MidiBuffer& midi)
{
    __rtsan_realtime_enter();
    processor.processBlock (block, midi);
    __rtsan_realtime_exit();
}

// Called through a volatile pointer so that the compiler cannot drop the allocation.
void* (*volatile allocate) (std::size_t) = std::malloc;

TEST (RealtimeSanitizer, CatchesAnAllocationInTheRealtimeContext)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH (
        {
            __rtsan_realtime_enter();
            std::free (allocate (64));
            __rtsan_realtime_exit();
        },
        "malloc");
}

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

class RealtimeProcessing : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        const auto set = juce::AudioChannelSet::canonicalChannelSet (GetParam());
        ASSERT_TRUE (processor.setBusesLayout ({ { set }, { set } }));
        processor.prepareToPlay (sampleRate, blockSize);
        signal.setSize (GetParam(), 4 * blockSize);
    }

    void setParameter (const juce::String& name, float value)
    {
        for (auto* p : processor.getParameters())
            if (p->getName (64) == name)
                p->setValueNotifyingHost (value);
    }

    // Blocks of `length` samples for `seconds`, with the message loop turning
    // between them so that the effect's timer can finish deferred work.
    void run (double seconds, int length = blockSize)
    {
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), length);
        const int blocks = (int) std::ceil (seconds * sampleRate / length);
        int nonFinite = 0;

        for (int b = 0; b < blocks; ++b)
        {
            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                for (int i = 0; i < length; ++i)
                    block.setSample (ch, i, 0.6f * (float) std::sin (0.01 * (phase + i)));

            phase += length;
            processOnAudioThread (processor, block, midi);

            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                for (int i = 0; i < length; ++i)
                    nonFinite += std::isfinite (block.getSample (ch, i)) ? 0 : 1;

            if (b % 8 == 7)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }

        EXPECT_EQ (nonFinite, 0);
    }

    void waitForTimer() { juce::MessageManager::getInstance()->runDispatchLoopUntil (250); }

    VorlakeHalvendrickAudioProcessor processor;
    juce::AudioBuffer<float> signal;
    juce::MidiBuffer midi;
    long phase = 0;
};

TEST_P (RealtimeProcessing, EveryStateAndTransitionStaysRealtimeSafe)
{
    run (0.3);

    // Model crossfades and oversampling changes: fade to silence, the restart
    // on the message thread, fade back in.
    for (int model = 0; model < 3; ++model)
    {
        for (int factor = 0; factor < 4; ++factor)
        {
            SCOPED_TRACE ("model " + std::to_string (model) + ", factor " + std::to_string (factor));
            setParameter ("type", (float) model / 2.0f);
            setParameter ("oversampling", (float) factor / 3.0f);
            run (0.3);
            waitForTimer();
            run (0.4);
        }
    }

    setParameter ("dryWet", 0.4f);
    run (0.1);
    setParameter ("dryWet", 1.0f);

    // The end of a fade to bypass asks the effect's timer, from the audio
    // thread, for a settling pass, which then runs on the message thread while
    // blocks pass through.
    setParameter ("onBypass", 0.0f);
    run (0.2);
    waitForTimer();
    run (0.1);
    setParameter ("type", 0.0f);
    run (0.1);
    setParameter ("onBypass", 1.0f);
    run (0.3);

    // The host breaks its promise about the block size.
    run (0.05, 4 * blockSize);
    run (0.1);
}

// Host automation as JUCE's VST3 wrapper delivers it: inside the process call,
// on the audio thread, before the block. The wrapper sets the parameter (which
// tells the effect) and calls its listeners (through JUCE's own listener lock,
// left out here: it is JUCE's, not the plug-in's); every kind of change
// arrives at every block,
// while this thread, the message thread, runs the effect's timer: the
// settling passes after fades to bypass and the oversampling restarts.
TEST_P (RealtimeProcessing, HostAutomationOnTheAudioThreadStaysRealtimeSafe)
{
    constexpr int automationBlock = 64;
    constexpr int numBlocks = 2400;
    auto& parameters = processor.getParameters();
    std::atomic<bool> finished { false };
    std::atomic<int> nonFinite { 0 };

    const auto automate = [&] (int index, float value)
    {
        auto* parameter = parameters[index];
        if (parameter->getValue() == value)
            return;
        parameter->setValue (value);
        processor.parameterValueChanged (index, value);
    };

    std::thread audio ([&] {
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), automationBlock);

        for (int b = 0; b < numBlocks; ++b)
        {
            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                for (int i = 0; i < automationBlock; ++i)
                    block.setSample (ch, i, 0.6f * (float) std::sin (0.01 * (b * automationBlock + i)));

            // The host's process call: its automation, then the block.
            const HKDistortion::ProcessCallScope processCall (processor.distortion_);
            __rtsan_realtime_enter();

            // The knobs, the input volume and dry/wet move at every block; the
            // switch, the model and the factor every few blocks, in steps
            // chosen so that the three keep meeting in new combinations.
            const float sweep = 0.5f + 0.45f * (float) std::sin (0.05 * b);
            for (int index : { 1, 3, 4, 5, 6, 7, 8 })
                automate (index, juce::jlimit (0.0f, 1.0f, sweep + 0.01f * (float) index));
            if (b % 37 == 0)
                automate (0, (b / 37) % 3 == 0 ? 0.0f : ((b / 37) % 3 == 1 ? 0.179f : 1.0f));
            if (b % 97 == 0)
                automate (9, (float) ((b / 97) % 4) / 3.0f);
            if (b % 211 == 0)
                automate (2, (float) ((b / 211) % 3) / 2.0f);

            processor.processBlock (block, midi);
            __rtsan_realtime_exit();

            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                for (int i = 0; i < automationBlock; ++i)
                    if (! std::isfinite (block.getSample (ch, i)))
                        ++nonFinite;

            // About the pace of a real stream, so that the timer keeps ticking in between.
            std::this_thread::sleep_for (std::chrono::microseconds (1000));
        }

        finished = true;
    });

    while (! finished)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    audio.join();
    EXPECT_EQ (nonFinite.load(), 0);
}

INSTANTIATE_TEST_SUITE_P (Layouts, RealtimeProcessing, ::testing::Values (1, 2),
                          [] (const ::testing::TestParamInfo<int>& info) { return info.param == 1 ? "Mono" : "Stereo"; });
} // namespace
