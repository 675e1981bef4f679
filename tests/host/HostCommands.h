#pragma once

#include <juce_core/juce_core.h>

// The host's subcommands. Each answers the process exit code.
namespace HostCommands
{
    // Loads a bundle and checks it as this product: identity, buses,
    // parameters, programs, audio, state and editor.
    int check (const juce::StringArray& args);

    // Renders a WAV file through any VST3 bundle.
    int render (const juce::StringArray& args);

    // Times the processing of a generated signal through any VST3 bundle.
    int time (const juce::StringArray& args);

    // Shows the pedal editor in a window and drives it with xdotool (needs a
    // display): foot switch, gain, page B, model menu, resize; then checks
    // the parameters and the state and saves a screenshot.
    int drive (const juce::StringArray& args);

    // The usage text.
    juce::String usage();
}
