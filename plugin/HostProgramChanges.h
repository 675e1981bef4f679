#pragma once

// What the plug-in's VST3 wrapper tells the processor besides JUCE's own
// calls: the host's program-change parameter as a process call brings it.
// JUCE's wrapper acts only on the copy the host gives its edit controller,
// which a host without a message loop never delivers and which otherwise
// arrives whenever the host's message thread gets to it.
class HostProgramChanges
{
public:
    virtual ~HostProgramChanges() = default;

    // On the thread of the process call, before its audio.
    virtual void programChangedInProcessCall (int program) = 0;
};
