#pragma once

#include "Automation.h"

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

// A guitarist playing live through a JUCE host: an audio thread paced by the
// audio device, the host's message loop turning, knobs automated in every
// block and the model stepped now and then. With its transport stopped (or
// with no transport at all) such a host gives every change to the plug-in
// twice: inside the next process call and, from its message thread, to the
// plug-in's controller. It cuts each 512-sample buffer of its device into
// blocks of 128, processed back to back.
namespace LiveSession
{
// What the host's message thread does meanwhile, as a person does in its window.
enum class Edit
{
    none,
    modelAndKnob,     // sets the model and a knob the process calls do not bring
    programsAndState  // switches programs and restores a saved session now and then
};

struct Case
{
    const char* name;
    int factor;            // index of the oversampling factor
    int blocksPerModel;    // the model steps every this many blocks (0: never, by automation)
    bool transportPlaying;
    Edit edit;
    int blocksPerEdit;
    double seconds;
};

inline void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }

const std::vector<Case>& cases();

// The case's name as a test's name.
std::string testName (const Case& c);

struct Result
{
    Automation::Timing timing;
    int expectedCalls = 0;
    int edits = 0;
    bool finite = true;
    float peakOfSecondHalf = 0.0f;

    // The timing's figures in words.
    juce::String figures() const;
};

// Loads the bundle and plays the case through it; empty with the error set
// when the bundle cannot be loaded or set up. enteringCall and leftCall, when
// given, run on the audio thread around each process call but the first.
std::unique_ptr<Result> play (const juce::File& bundle, const Case& c, juce::String& error,
                              std::function<void()> enteringCall = {}, std::function<void()> leftCall = {});
} // namespace LiveSession
