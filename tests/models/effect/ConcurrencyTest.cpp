#include "EffectTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

using namespace effecttest;

// An audio thread processes blocks of 1 to 4096 samples, with host automation
// of its own before most blocks, now in real time, now offline (where it does
// the deferred work itself and may wait), while a parameter thread sets random values
// on all ten parameters (model and oversampling included) and notifies the
// effect, and this thread, the message thread, runs the effect's timer and
// reads the meter. Meant to run under
// ThreadSanitizer as well; every output sample must be sane throughout.
TEST (ConcurrencyStress, ProcessingParametersAndTimerTogether)
{
    auto effect = makeEffect (defaultValues(), 48000.0f, 512);

    std::atomic<bool> stop { false };
    std::atomic<long> badSamples { 0 };
    std::atomic<long> blocks { 0 };
    std::atomic<long> changes { 0 };

    std::thread audio ([&] {
        const HKDistortion::ProcessCallScope processCall (*effect);
        std::mt19937 random (1);
        std::uniform_int_distribution<int> blockSize (1, 4096);
        const auto source = stereoSignal (4096, 21);
        Stereo buffer { source.left, source.right };

        while (! stop.load (std::memory_order_relaxed))
        {
            const int n = blockSize (random);
            if ((random() & 31u) == 0)
                effect->setNonRealtime ((random() & 1u) != 0);
            if ((random() & 3u) != 0)
                change (*effect, (int) (random() % 10u), (float) (random() % 1001u) / 1000.0f);
            std::copy_n (source.left.begin(), n, buffer.left.begin());
            std::copy_n (source.right.begin(), n, buffer.right.begin());

            const bool mono = (random() & 7u) == 0;
            if (mono)
                effect->processMono (buffer.left.data(), n);
            else
                effect->processStereo (buffer.left.data(), buffer.right.data(), n);

            long bad = 0;
            for (int c = 0; c < (mono ? 1 : 2); ++c)
            {
                const auto& channel = c == 0 ? buffer.left : buffer.right;
                for (int i = 0; i < n; ++i)
                {
                    const float s = channel[(size_t) i];
                    if (! std::isfinite (s) || std::fpclassify (s) == FP_SUBNORMAL || std::abs (s) > 50.0f)
                        ++bad;
                }
            }
            badSamples += bad;
            ++blocks;
        }
    });

    std::thread parameters ([&] {
        std::mt19937 random (2);
        std::uniform_int_distribution<int> index (0, 9);
        std::uniform_real_distribution<float> value (0.0f, 1.0f);
        std::uniform_int_distribution<int> pause (0, 3000);

        while (! stop.load (std::memory_order_relaxed))
        {
            const int i = index (random);
            effect->setParameter (i, value (random));
            effect->parameterChanged (i);
            ++changes;
            std::this_thread::sleep_for (std::chrono::microseconds (pause (random)));
        }
    });

    // Two seconds, and enough blocks and changes that the threads really
    // overlapped, however slow the machine (a sanitizer on two cores).
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::milliseconds (2000);
    const auto giveUp = start + std::chrono::seconds (60);
    float meter = 0.0f;
    while ((std::chrono::steady_clock::now() < end || blocks.load() <= 10 || changes.load() <= 10)
           && std::chrono::steady_clock::now() < giveUp)
    {
        pumpMessages (10);
        meter = std::max (meter, effect->getPeakLevel());
    }

    stop = true;
    audio.join();
    parameters.join();

    EXPECT_EQ (badSamples.load(), 0);
    EXPECT_GT (blocks.load(), 10);
    EXPECT_GT (changes.load(), 10);
    EXPECT_GE (meter, 0.0f);
    EXPECT_LE (meter, 1.0f);
}
