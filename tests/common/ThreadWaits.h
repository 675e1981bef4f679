#pragma once

#include <sys/resource.h>

// How often the calling thread has given up the processor to wait (a lock, a
// sleep, a condition): being preempted does not count.
inline long voluntarySwitchesOfThisThread() noexcept
{
    rusage usage {};
    return getrusage (RUSAGE_THREAD, &usage) == 0 ? usage.ru_nvcsw : 0;
}
