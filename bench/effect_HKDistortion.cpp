#include "models/HKDistortion.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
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

// The whole effect, on and at a steady state, stereo, 512-sample blocks at
// 48 kHz. Counters: ns per stereo frame and the real-time factor.
void BM_EffectStereo (benchmark::State& state)
{
    const int factorIndex = (int) state.range (0);
    const int model = (int) state.range (1);
    auto effect = makeEffect (factorIndex, model);

    std::vector<float> sourceLeft (blockSize), sourceRight (blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        sourceLeft[(size_t) i] = 0.3f * std::sin (0.05f * (float) i);
        sourceRight[(size_t) i] = 0.3f * std::sin (0.031f * (float) i);
    }
    std::vector<float> left (blockSize), right (blockSize);

    for (auto _ : state)
    {
        std::copy (sourceLeft.begin(), sourceLeft.end(), left.begin());
        std::copy (sourceRight.begin(), sourceRight.end(), right.begin());
        effect->processStereo (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }

    // Per second of CPU time: frames (shown inverted, as time per frame) and
    // seconds of audio at 48 kHz (the real-time factor).
    const double frames = (double) state.iterations() * blockSize;
    state.counters["time_per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate
                                                                       | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate);
}

// A model change made from the audio thread (host automation arrives there):
// the thread that selects a model that is not playing prepares and settles it
// itself, so this is how long the change occupies the audio thread, per factor.
void BM_ModelChange (benchmark::State& state)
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

// A knob change from the audio thread: the stage's coefficients are worked out
// at once (the ramp then runs in the blocks).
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
BENCHMARK (BM_ModelChange)->DenseRange (0, 3)->ArgName ("factor")->Unit (benchmark::kMillisecond)->MinTime (1.0)->UseRealTime();
BENCHMARK (BM_GainChange)->DenseRange (0, 3)->ArgName ("factor")->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
