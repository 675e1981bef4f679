#pragma once

#include "HostedPlugin.h"

#include <functional>
#include <vector>

// Host automation delivered as a host delivers it to a VST3 plug-in: the
// blocks run on an audio thread of their own, and the changes a host sets
// before a block travel inside that block's process call, where the plug-in
// applies them on the audio thread. Meanwhile the calling (message) thread
// keeps its loop turning, so that the plug-in's timers run alongside.
namespace Automation
{
struct Change
{
    juce::AudioProcessorParameter* parameter = nullptr;
    float value = 0.0f;
};

// What the host does around one block: the changes before it, and how long
// it stalls after it (milliseconds, as a host whose transport stops).
struct BlockPlan
{
    std::vector<Change> changes;
    int pauseMs = 0;
};

using Plan = std::function<BlockPlan (int block)>;

enum class Delivery
{
    inProcessCall,           // on the audio thread, inside the process call
    betweenBlocksOnMessageThread // set on the message thread, blocks processed there too
};

struct Timing
{
    double longestCallSeconds = 0.0;
    // The most processor time a single call used: on a busy machine the
    // longest call is often just preempted.
    double mostCpuSeconds = 0.0;
    int callWithMostCpu = -1;
    double totalSeconds = 0.0;
    // Times the audio thread gave up the processor inside a process call,
    // which only a wait does (being preempted on a busy machine does not count).
    long waits = 0;
    // Process calls with at least one of those waits, and the first of them.
    int callsThatWaited = 0;
    int firstCallThatWaited = -1;
    // The most times a single call was switched out while it could still run:
    // preemption, on a busy machine, or a loop that yields while it waits.
    long mostInvoluntarySwitches = 0;
    int calls = 0;
};

// How a live host plays besides the plan.
struct Live
{
    // No block starts before its time in the audio, as when an audio device
    // paces the host.
    bool pacedInRealTime = false;
    // Blocks processed back to back in each period of the device, as a host
    // does that cuts the device's buffer into smaller blocks.
    int blocksPerDeviceBuffer = 1;
    // The host's transport. JUCE's VST3 wrapper applies the copy of a change
    // that the host gives the plug-in's controller only while it is stopped.
    bool transportPlaying = false;
    // Whether the waits of the audio thread's first call count. On its first
    // parameter change a fresh thread sets up the thread-local storage of
    // JUCE's VST3 wrapper in the plug-in, under the C library's lock that
    // thread creation elsewhere holds too: a host's audio thread pays that
    // once in its life.
    bool countFirstCall = true;
    // Runs on the message thread between turns of its loop, with the number
    // of blocks played so far.
    std::function<void (int blocksPlayed)> onMessageThread;
    // Run on the audio thread right around each counted process call, as a
    // checker marks the realtime context.
    std::function<void()> enteringCall, leftCall;
};

// The automation that the check and the timing play: the gain moves at every
// block of each half-second segment's first half and then holds a new value;
// the switch goes off and on, the factor and the model change at fixed times,
// repeated every scriptSeconds.
struct Event
{
    double seconds;
    const char* parameter;
    float value;
    int pauseMs; // the host stalls after this block
};

constexpr double segmentSeconds = 0.5;
constexpr double scriptSeconds = 7.0;
const std::vector<Event>& scriptedEvents();
int blocksPerSegment (double sampleRate, int blockSize);
int blockAt (double seconds, double sampleRate, int blockSize);
float heldGain (int segment);

// With automate false only the pace remains (paceMs of stall after every block).
Plan scriptedPlan (HostedPlugin& plugin, double sampleRate, int blockSize, int paceMs, bool automate);

// How many times the plan changes the parameter's value over numBlocks blocks.
int countChanges (const Plan& plan, int numBlocks, juce::AudioProcessorParameter* parameter);

// Processes buffer in place in blocks of at most blockSize through a
// prepared plug-in, following the plan; times every process call.
Timing play (HostedPlugin& plugin, juce::AudioBuffer<float>& buffer, int blockSize, const Plan& plan,
             Delivery delivery = Delivery::inProcessCall, const Live& live = {});
} // namespace Automation
