// Cost per stereo frame of the oversampling filters (ours against JUCE's
// polyphase IIR oversampler) and of the ramping circuit filters.

#include "dsp/OversamplingBase2.h"
#include "dsp/SZBase.h"

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
// Frames per timed iteration. setFramesCounter multiplies the iteration count by it, and
// FrameReporter divides each run's time by it.
constexpr int blockSize = 256;

// A sine of amplitude 0.5 that advances 0.03 radians per sample. The channel number is added as a
// phase in radians, so channel 1 starts at sin(1) ≈ 0.42 instead of 0.
std::vector<float> testSignal (int channel)
{
    std::vector<float> signal (blockSize);
    for (int n = 0; n < blockSize; ++n)
        signal[(size_t) n] = 0.5f * (float) std::sin (0.03 * n + channel);
    return signal;
}

// The counter's value is the number of frames processed. kIsRate divides it by elapsed seconds,
// and kInvert turns frames per second into seconds per frame.
void setFramesCounter (benchmark::State& state)
{
    // Seconds per stereo frame; the console shows it with an SI prefix (n).
    state.counters["per_frame"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Interpolation and decimation of every sub-sample, nothing between: the
// model's use of the filters without its stages.
void oursUpDown (benchmark::State& state)
{
    const int index = (int) state.range (0);
    // Index 1, 2 and 3 give factors 2, 4 and 8.
    const int factor = 1 << index;
    OversamplingBase2 oversampler;
    oversampler.setBaseSampleRate (48000.0f);
    oversampler.setFactorIndex (index);
    oversampler.updateRates();
    oversampler.prepare();

    auto left = testSignal (0), right = testSignal (1);
    for (auto _ : state)
    {
        for (int n = 0; n < blockSize; ++n)
        {
            double keptLeft = 0.0, keptRight = 0.0;
            for (int s = 0; s < factor; ++s)
            {
                // Zero-stuffing: the input enters at the first sub-sample and the other factor − 1
                // sub-samples are 0. It is multiplied by the factor to keep its level across the
                // zeros, so at 8x an input of 0.5 enters as 4.0 followed by seven zeros.
                double l = s == 0 ? (double) left[(size_t) n] * factor : 0.0;
                double r = s == 0 ? (double) right[(size_t) n] * factor : 0.0;
                oversampler.interpolateStereo (&l, &r);
                oversampler.decimateStereo (&l, &r);
                // Only the first sub-sample's output is kept as the frame's result. The other
                // sub-samples still pass through both filters, so their cost is timed.
                if (s == 0)
                {
                    keptLeft = l;
                    keptRight = r;
                }
            }
            // Stops the compiler from dropping filter work whose results are otherwise unused.
            benchmark::DoNotOptimize (keptLeft);
            benchmark::DoNotOptimize (keptRight);
        }
    }
    setFramesCounter (state);
}

void juceUpDown (benchmark::State& state)
{
    const int index = (int) state.range (0);
    // Two channels with index stages of 2x each (2, 4 or 8x, as in oursUpDown). Uses polyphase IIR
    // half-band filters at maximum quality, without integer-latency adjustment.
    juce::dsp::Oversampling<float> oversampling (2, (size_t) index,
                                                 juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    // Allocates the oversampled buffers for blocks of up to blockSize samples. It must run before
    // any processing.
    oversampling.initProcessing (blockSize);

    auto left = testSignal (0), right = testSignal (1);
    float* channels[] = { left.data(), right.data() };
    juce::dsp::AudioBlock<float> block (channels, 2, blockSize);
    for (auto _ : state)
    {
        auto up = oversampling.processSamplesUp (block);
        benchmark::DoNotOptimize (up.getChannelPointer (0));
        // Down-sampling writes back into the block, so left and right change every iteration and
        // the next pass filters that altered signal.
        oversampling.processSamplesDown (block);
        benchmark::ClobberMemory();
    }
    setFramesCounter (state);
}

// A first-order low-pass and a resonant high-order circuit, two sets to
// alternate between while ramping.
template <class Filter>
void setCircuit (Filter& filter, bool second)
{
    // A scale of 3 changes three coefficients, so alternating calls give two different targets.
    const double scale = second ? 3.0 : 1.0;
    double denominator[6] = { 1.0, 2e-4 * scale, 3e-8 * scale, 1e-12, 1e-16, 1e-20 };
    double numerator[6] = { 1.0, 1e-4, 1e-9 * scale, 0.0, 0.0, 0.0 };
    filter.setAnalogCoefficients (denominator, numerator);
}

template <class Filter>
void circuitFilter (benchmark::State& state)
{
    // Argument 0 keeps one target throughout. Argument 1 switches target every block.
    const bool ramping = state.range (0) != 0;
    Filter filter;
    filter.setSampleRate (44100.0f);
    setCircuit (filter, false);
    filter.startCoefficientRamp();

    auto left = testSignal (0), right = testSignal (1);
    bool second = false;
    for (auto _ : state)
    {
        if (ramping)
        {
            // A new target every block, so the 2048-sample ramp never ends.
            second = ! second;
            setCircuit (filter, second);
        }
        // Called every block in both modes, so the two runs differ only in whether the target
        // changes.
        filter.startCoefficientRamp();
        for (int n = 0; n < blockSize; ++n)
        {
            double l = left[(size_t) n], r = right[(size_t) n];
            filter.processStereoSample (&l, &r);
            benchmark::DoNotOptimize (l);
            benchmark::DoNotOptimize (r);
        }
    }
    setFramesCounter (state);
}

// Prints the ns per frame of every run and the ratio of ours to JUCE's at 8x.
class FrameReporter : public benchmark::ConsoleReporter
{
public:
    // Keeps only per-iteration runs and skips aggregates such as mean or median. The adjusted real
    // time is in the run's unit, nanoseconds for every benchmark here, so dividing by blockSize
    // gives ns per frame.
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration)
                nsPerFrame[run.benchmark_name()] = run.GetAdjustedRealTime() / blockSize;
    }

    // The real-time factor is one second of audio at 48 kHz divided by the time it takes. For
    // example, 20 ns per frame gives 1e9 / (20 × 48000) ≈ 1042x.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf ("\nns per stereo frame (real-time factor at 48 kHz):\n");
        for (const auto& [name, ns] : nsPerFrame)
            std::printf ("  %-40s %8.2f ns  (%.0fx real time)\n", name.c_str(), ns, 1e9 / (ns * 48000.0));

        // Run names are the function name plus the argument, so /3 means index 3, the 8x factor.
        // The ratio prints only when both runs are present.
        const auto ours = nsPerFrame.find ("oursUpDown/3");
        const auto juce = nsPerFrame.find ("juceUpDown/3");
        if (ours != nsPerFrame.end() && juce != nsPerFrame.end())
            std::printf ("\nours / JUCE at 8x: %.3f (target <= 1.0)\n", ours->second / juce->second);
    }

private:
    // Keyed by benchmark name, so the summary prints in alphabetical order.
    std::map<std::string, double> nsPerFrame;
};
} // namespace

// Indices 1 to 3, i.e. factors 2, 4 and 8 for both oversamplers.
BENCHMARK (oursUpDown)->DenseRange (1, 3)->Unit (benchmark::kNanosecond);
BENCHMARK (juceUpDown)->DenseRange (1, 3)->Unit (benchmark::kNanosecond);
// Each circuit filter runs with argument 0 (fixed target) and argument 1 (ramping target).
BENCHMARK_TEMPLATE (circuitFilter, ModSZBase1y)->Arg (0)->Arg (1)->Unit (benchmark::kNanosecond);
BENCHMARK_TEMPLATE (circuitFilter, ModSZBase3y)->Arg (0)->Arg (1)->Unit (benchmark::kNanosecond);
BENCHMARK_TEMPLATE (circuitFilter, ModSZBase4y)->Arg (0)->Arg (1)->Unit (benchmark::kNanosecond);
BENCHMARK_TEMPLATE (circuitFilter, ModSZBase5y)->Arg (0)->Arg (1)->Unit (benchmark::kNanosecond);

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    // Passed to RunSpecifiedBenchmarks so the per-frame summary follows the usual console output.
    FrameReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
