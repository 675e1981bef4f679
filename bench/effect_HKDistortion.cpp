#include "models/HKDistortion.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr float sampleRate = 48000.0f;
constexpr int blockSize = 512;

std::unique_ptr<HKDistortion> makeEffect (int factorIndex, int model)
{
    auto effect = std::make_unique<HKDistortion>();
    effect->setSampleRate (sampleRate);
    effect->setMaximumBlockSize (blockSize, true);
    effect->reset();
    const float values[] = { 1.0f, 0.5f, 0.5f * (float) model, 0.7f, 0.5f, 0.5f, 0.5f, 0.5f, 0.8f,
                             (float) factorIndex / 3.0f };
    for (int i = 0; i < 10; ++i)
        effect->setParameter (i, values[i]);
    effect->applyAllParameters();
    return effect;
}

// Per second of CPU time: frames (shown inverted, as time per frame) and
// seconds of audio at 48 kHz (the real-time factor).
void setFrameCounters (benchmark::State& state)
{
    const double frames = (double) state.iterations() * blockSize;
    state.counters["time_per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate
                                                                       | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate);
}

// Stereo blocks through the effect; before each, moveKnob (if set) turns the
// High knob from the message thread, as the editor does.
void processBlocks (benchmark::State& state, HKDistortion& effect, bool moveKnob)
{
    std::vector<float> sourceLeft (blockSize), sourceRight (blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        sourceLeft[(size_t) i] = 0.3f * std::sin (0.05f * (float) i);
        sourceRight[(size_t) i] = 0.3f * std::sin (0.031f * (float) i);
    }
    std::vector<float> left (blockSize), right (blockSize);

    int step = 0;
    for (auto _ : state)
    {
        if (moveKnob)
        {
            step = (step + 1) % 100;
            effect.setParameter (6, 0.01f * (float) step);
            effect.parameterChanged (6);
        }
        std::copy (sourceLeft.begin(), sourceLeft.end(), left.begin());
        std::copy (sourceRight.begin(), sourceRight.end(), right.begin());
        effect.processStereo (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }

    setFrameCounters (state);
}

// The whole effect, on and at a steady state, stereo, 512-sample blocks at
// 48 kHz. Counters: ns per stereo frame and the real-time factor.
void BM_EffectStereo (benchmark::State& state)
{
    auto effect = makeEffect ((int) state.range (0), (int) state.range (1));
    processBlocks (state, *effect, false);
}

// The same with the High knob moving before every block: a new tone stack
// always fades in beside the old one, the most a knob move can cost.
void BM_EffectStereoKnobMoving (benchmark::State& state)
{
    auto effect = makeEffect ((int) state.range (0), (int) state.range (1));
    processBlocks (state, *effect, true);
}

// A model change made from the audio thread (host automation arrives there):
// it only owes the preparation to the effect's timer, so this is all the
// time it takes from that thread, per factor. The change runs on a thread of
// its own, handed each iteration, and times itself there.
void BM_ModelChangeOnAudioThread (benchmark::State& state)
{
    auto effect = makeEffect ((int) state.range (0), 0);
    std::atomic<long> asked { 0 }, answered { 0 };
    std::atomic<bool> stop { false };
    std::atomic<double> seconds { 0.0 };

    std::thread audio ([&] {
        int model = 0;
        for (long done = 0;;)
        {
            while (asked.load (std::memory_order_acquire) == done)
                if (stop.load (std::memory_order_relaxed))
                    return;

            const auto start = std::chrono::steady_clock::now();
            model = (model + 1) % 3;
            effect->setParameter (2, 0.5f * (float) model);
            effect->parameterChanged (2);
            seconds.store (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(),
                           std::memory_order_relaxed);
            answered.store (++done, std::memory_order_release);
        }
    });

    for (auto _ : state)
    {
        const long next = asked.fetch_add (1, std::memory_order_release) + 1;
        while (answered.load (std::memory_order_acquire) != next)
        {
        }
        state.SetIterationTime (seconds.load (std::memory_order_relaxed));
    }

    stop = true;
    audio.join();
}

// What the timer then does for it (and what a change made on the message
// thread, by the editor, does at once): prepare and settle the new model.
void BM_ModelPreparation (benchmark::State& state)
{
    auto effect = makeEffect ((int) state.range (0), 0);
    int model = 0;
    for (auto _ : state)
    {
        model = (model + 1) % 3;
        effect->setParameter (2, 0.5f * (float) model);
        effect->parameterChanged (2);
    }
}

// A knob change from the message thread: the stage's coefficients are worked
// out at once (the crossfade then runs in the blocks).
void BM_GainChange (benchmark::State& state)
{
    auto effect = makeEffect ((int) state.range (0), 1);
    int step = 0;
    for (auto _ : state)
    {
        step = (step + 1) % 100;
        effect->setParameter (3, 0.01f * (float) step);
        effect->parameterChanged (3);
    }
}
} // namespace

BENCHMARK (BM_EffectStereo)
    ->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1, 2 } })
    ->ArgNames ({ "factor", "model" })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EffectStereoKnobMoving)
    ->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1, 2 } })
    ->ArgNames ({ "factor", "model" })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ModelChangeOnAudioThread)->DenseRange (0, 3)->ArgName ("factor")->Unit (benchmark::kMicrosecond)->UseManualTime();
BENCHMARK (BM_ModelPreparation)->DenseRange (0, 3)->ArgName ("factor")->Unit (benchmark::kMillisecond)->MinTime (1.0)->UseRealTime();
BENCHMARK (BM_GainChange)->DenseRange (0, 3)->ArgName ("factor")->Unit (benchmark::kMicrosecond);

// This thread is the message thread, as the editor's and the timer's are in a
// host; the effect's timer runs, though nothing here turns the loop.
int main (int argc, char** argv)
{
    juce::MessageManager::getInstance();
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    juce::MessageManager::deleteInstance();
    return 0;
}
