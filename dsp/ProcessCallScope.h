#pragma once

// Marks the thread that runs a host's process call for as long as the call
// lasts. The host's parameter changes arrive on that thread before the audio
// does, and what they reach must then neither wait nor prepare while the host
// plays in real time; a change made on any other thread may.
class ProcessCallScope
{
public:
    ProcessCallScope() noexcept : previous_ (inside())
    {
        inside() = true;
    }

    ~ProcessCallScope()
    {
        inside() = previous_;
    }

    ProcessCallScope (const ProcessCallScope&) = delete;
    ProcessCallScope& operator= (const ProcessCallScope&) = delete;

    static bool isActive() noexcept { return inside(); }

private:
    static bool& inside() noexcept
    {
        static thread_local bool flag = false;
        return flag;
    }

    bool previous_;
};
