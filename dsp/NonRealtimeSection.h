#pragma once

// Marks the few places where the audio thread may block or allocate by design
// (a timer start, the buffer growth for an over-long block). Under
// RealtimeSanitizer the section is exempt from its checks; elsewhere it is empty.

#if defined(__has_feature)
 #if __has_feature(realtime_sanitizer)
  #include <sanitizer/rtsan_interface.h>
  #define VH_HAS_RTSAN 1
 #endif
#endif

class NonRealtimeSection
{
public:
    NonRealtimeSection() = default;
    NonRealtimeSection (const NonRealtimeSection&) = delete;
    NonRealtimeSection& operator= (const NonRealtimeSection&) = delete;

private:
   #if VH_HAS_RTSAN
    __rtsan::ScopedDisabler disabler;
   #endif
};
