#pragma once

#include <sys/resource.h>

// How often the calling thread has given up the processor to wait (a lock, a
// sleep, a condition): being preempted does not count.
inline long voluntarySwitchesOfThisThread() noexcept
{
    rusage usage {};
    return getrusage (RUSAGE_THREAD, &usage) == 0 ? usage.ru_nvcsw : 0;
}

// How often the calling thread has been switched out while it could still
// run: preempted, or yielding in a loop that waits.
inline long involuntarySwitchesOfThisThread() noexcept
{
    rusage usage {};
    return getrusage (RUSAGE_THREAD, &usage) == 0 ? usage.ru_nivcsw : 0;
}
