#pragma once

// What the plug-in's VST3 wrapper tells the processor about a host's process
// call besides JUCE's own calls, all on the thread of the call: where it
// begins and ends (the host's parameter changes arrive inside it, before the
// audio), and the host's program-change parameter as the call brings it.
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
};
