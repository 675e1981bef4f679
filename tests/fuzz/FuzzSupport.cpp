#include "FuzzSupport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace FuzzSupport
{
void initialise()
{
    // The framework's list of objects deleted at shutdown is itself a static,
    // created by the first such object (the timer thread, which every effect
    // starts). Created before the initialiser, it is destroyed after it, so
    // that the initialiser's shutdown still finds it at exit.
    struct ListMaker final : juce::DeletedAtShutdown {};
    static const bool listMade = [] { delete new ListMaker(); return true; }();
    static juce::ScopedJuceInitialiser_GUI juce;
    juce::ignoreUnused (listMade);
}

void exercise (VorlakeHalvendrickAudioProcessor& processor)
{
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    constexpr int blockSize = 64;
    // A low rate keeps the settling pass that preparation runs short.
    processor.prepareToPlay (8000.0, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int i = 0; i < blockSize; ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, 0.8f * (float) std::sin (0.3 * i));

    processor.processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            if (! std::isfinite (buffer.getSample (ch, i)))
            {
                std::fprintf (stderr, "non-finite output at channel %d, sample %d\n", ch, i);
                std::abort();
            }
        }
    }
}
} // namespace FuzzSupport
