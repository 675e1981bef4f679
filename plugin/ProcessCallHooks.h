#pragma once

// What the plug-in's VST3 wrapper tells the processor about a host's process
// call besides JUCE's own calls, all on the thread of the call: where it
// begins and ends (the host's parameter changes arrive inside it, before the
// audio), the host's program-change parameter as the call brings it, and each
// parameter change it brings.
// JUCE's wrapper acts only on the copy the host gives its edit controller,
// which a host without a message loop never delivers and which otherwise
// arrives whenever the host's message thread gets to it.
class ProcessCallHooks
{
public:
    virtual ~ProcessCallHooks() = default;

    virtual void processCallStarted() noexcept = 0;
    virtual void processCallEnded() noexcept = 0;

    // Before the call's other parameter changes.
    virtual void programChangedInProcessCall (int program) = 0;

    // A value in 0..1 that changes the processor's parameter of that index.
    // The processor sets it and keeps its books here, without JUCE's
    // parameter listener lock: another thread may hold that lock while it
    // calls out (the wrapper's listener calls the host's performEdit).
    virtual void parameterChangedInProcessCall (int index, float value) noexcept = 0;
};
