#pragma once

#include "HostedPlugin.h"
#include "PedalEditorCheck.h"

// The checks that the built bundle must pass in a real host: what a host
// sees of this product, and that nothing a host or a session can do to it
// breaks its audio. Prints one PASS or FAIL line per check.
class SelfCheck
{
public:
    explicit SelfCheck (juce::File bundleToCheck);

    // 0 when every check passed.
    int run();

private:
    bool expect (bool ok, const juce::String& what, const juce::String& detail = {});

    std::unique_ptr<HostedPlugin> open (double sampleRate, int channels = 2);
    void setParameter (HostedPlugin&, const juce::String& name, float value);
    float parameterValue (HostedPlugin&, const juce::String& name);
    void settle (HostedPlugin&, double seconds);

    void checkDescription();
    void checkBuses();
    void checkParametersAndPrograms();
    void checkAudio (double sampleRate);
    void checkMonoAndBypass();
    void checkStateRoundTrip();
    void checkProgramChange();
    void checkHostileStates();
    void checkAutomationOnTheAudioThread();
    void checkOnOffStateRoundTrip();
    void checkEditor (HostedPlugin&, const juce::String& when);

    void checkStillWorks (HostedPlugin&, const juce::String& what);

    juce::File bundle;
    CheckTally tally;
};
