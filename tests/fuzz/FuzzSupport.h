#pragma once

#include "plugin/PluginProcessor.h"

// What both fuzzers do after feeding a document: the processor must still
// save its state and turn a block of audio into finite samples.
namespace FuzzSupport
{
    // JUCE's message manager for the effect's timer; created once per process.
    void initialise();

    // Saves the state, prepares, processes a short stereo block and aborts on
    // output that is not finite.
    void exercise (VorlakeHalvendrickAudioProcessor& processor);
}
