#pragma once

// What the plug-in's VST3 wrapper tells the processor about a host's changes
// besides JUCE's own calls. While audio runs the host's process calls bring
// every change, in the order that plays: where a call begins and ends (its
// changes arrive inside it, before the audio), the program-change parameter as
// the call brings it, and each parameter change it brings, all on the thread
// of the call. While no audio runs, an edit the host gives the edit
// controller is made at once.
class ProcessCallHooks
{
public:
    virtual ~ProcessCallHooks() = default;

    virtual void processCallStarted() noexcept = 0;
    virtual void processCallEnded() noexcept = 0;

    // Before the call's other parameter changes, which belong to the new
    // program. Never waits, locks or allocates.
    virtual void programChangedInProcessCall (int program) noexcept = 0;

    // A value in 0..1 that changes the processor's parameter of that index.
    // The processor sets it and keeps its books here, without JUCE's
    // parameter listener lock: another thread may hold that lock while it
    // calls out (the wrapper's listener calls the host's performEdit).
    virtual void parameterChangedInProcessCall (int index, float value) noexcept = 0;

    // A host's edit of the parameter of that index while no audio runs, on the
    // host's thread: taken at once, and played by the next block without a
    // transition from the old value.
    virtual void parameterChangedWithoutAudio (int index, float value) = 0;
};
