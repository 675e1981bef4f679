#pragma once

// Marks the place where the audio thread may allocate by design (the buffer
// growth for a block longer than the host announced). When the
// RealtimeSanitizer runtime is linked in, the section is exempt from its
// checks; elsewhere the weak symbols are null and the guard does nothing.

extern "C" __attribute__ ((weak)) void __rtsan_disable();
extern "C" __attribute__ ((weak)) void __rtsan_enable();

class NonRealtimeSection
{
public:
    NonRealtimeSection()
    {
        if (__rtsan_disable != nullptr)
            __rtsan_disable();
    }

    ~NonRealtimeSection()
    {
        if (__rtsan_enable != nullptr)
            __rtsan_enable();
    }

    NonRealtimeSection (const NonRealtimeSection&) = delete;
    NonRealtimeSection& operator= (const NonRealtimeSection&) = delete;
};
