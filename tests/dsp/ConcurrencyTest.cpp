#include "dsp/SZBase.h"
#include "dsp/SmoothVolumeFx.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
const double denominatorA[] = { 1.0, 3e-4, 4e-8, 2e-12, 1e-16 };
const double numeratorA[] = { 0.5, 2e-4, 1e-8, 0.0, 0.0 };
const double denominatorB[] = { 1.0, 1e-3, 9e-8, 1e-12, 3e-17 };
const double numeratorB[] = { 2.0, 1e-5, 0.0, 0.0, 1e-17 };

bool sameSet (const double* x, const double* y)
{
    return std::equal (x, x + ModSZBase4y::numCoefficients, y);
}
} // namespace

// One thread keeps replacing the coefficients, alternating between two very
// different sets, while the audio thread starts blocks and processes. Every
// target a block start takes must be one whole set, never a mix: the filter
// it fades to, or the one in use when the set equals it.
TEST (Concurrency, BlockStartsNeverTakeAPartlyWrittenTargetSet)
{
    double setA[9], setB[9];
    {
        ModSZBase4y probe;
        probe.setAnalogCoefficients (denominatorA, numeratorA);
        std::copy (probe.heardFilter().coefficients, probe.heardFilter().coefficients + 9, setA);
        probe.initialise();
        probe.setAnalogCoefficients (denominatorB, numeratorB);
        std::copy (probe.heardFilter().coefficients, probe.heardFilter().coefficients + 9, setB);
    }

    ModSZBase4y filter;
    filter.setSampleRate (44100.0f);
    filter.setAnalogCoefficients (denominatorA, numeratorA);

    std::atomic<bool> done { false };
    std::thread writer ([&] {
        for (int i = 0; ! done.load (std::memory_order_relaxed); ++i)
        {
            if (i % 2 == 0)
                filter.setAnalogCoefficients (denominatorB, numeratorB);
            else
                filter.setAnalogCoefficients (denominatorA, numeratorA);
            std::this_thread::yield();
        }
    });

    int taken = 0, mixed = 0;
    std::uint32_t lastTaken = filter.takenSequence;
    // Until a few hundred sets were taken (the writer needs a moment to start).
    for (int block = 0; block < 2000000 && taken < 300; ++block)
    {
        filter.startCoefficientRamp();
        if (filter.takenSequence != lastTaken)
        {
            lastTaken = filter.takenSequence;
            ++taken;
            const auto& taken = filter.isFading() ? filter.incomingFilter() : filter.heardFilter();
            if (! sameSet (taken.coefficients, setA) && ! sameSet (taken.coefficients, setB))
                ++mixed;
        }
        for (int n = 0; n < 16; ++n)
        {
            double left = 0.1, right = -0.1;
            filter.processStereoSample (&left, &right);
        }
    }
    done = true;
    writer.join();

    EXPECT_GE (taken, 50);
    EXPECT_EQ (mixed, 0);
}

// The input volume's target is set from another thread while blocks run;
// every gain the smoother applies stays between the two targets in use.
TEST (Concurrency, VolumeTargetChangesWhileProcessing)
{
    SmoothVolumeFx volume;
    volume.setSampleRate (44100.0f);
    volume.setTargetGain (0.5f);

    std::atomic<bool> done { false };
    std::thread writer ([&] {
        for (int i = 0; ! done.load (std::memory_order_relaxed); ++i)
            volume.setTargetGain (i % 2 == 0 ? 1.0f : 0.5f);
    });

    std::vector<float> block (64);
    bool inRange = true;
    for (int b = 0; b < 2000; ++b)
    {
        std::fill (block.begin(), block.end(), 1.0f);
        volume.processMono (block.data(), (int) block.size());
        for (float v : block)
            inRange = inRange && v >= 0.5f - 1e-6f && v <= 1.0f + 1e-6f;
    }
    done = true;
    writer.join();
    EXPECT_TRUE (inRange);
}
