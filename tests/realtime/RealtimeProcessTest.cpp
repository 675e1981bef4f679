// The processor's audio path under RealtimeSanitizer: every block runs in a
// realtime context, so any allocation, lock or blocking call on the audio
// thread aborts the test with a report. The effect's two deliberate exceptions
// (the timer start after a fade to bypass, the buffer growth for an over-long
// block) are marked as non-realtime sections.
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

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

    // A fade to bypass starts the effect's timer from the audio thread; the
    // settling pass then runs on the message thread while blocks pass through.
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

INSTANTIATE_TEST_SUITE_P (Layouts, RealtimeProcessing, ::testing::Values (1, 2),
                          [] (const ::testing::TestParamInfo<int>& info) { return info.param == 1 ? "Mono" : "Stereo"; });
} // namespace
