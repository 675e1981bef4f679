# Flags shared by every target of the project's own code.

# The DSP is defined to the sample: no fused multiply-adds, no fast-math.
set(VH_FP_FLAGS -ffp-contract=off -fno-fast-math)

add_library(vh_warnings INTERFACE)
target_compile_options(vh_warnings INTERFACE -Wall -Wextra ${VH_FP_FLAGS})

if(VH_SANITIZE STREQUAL "address")
    set(VH_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(VH_SANITIZE STREQUAL "thread")
    set(VH_SAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT VH_SANITIZE STREQUAL "")
    # RealtimeSanitizer needs no tree of its own: the realtime check links its
    # runtime into a normal tree and enters the realtime context itself.
    # (JUCE 7.0.5 does not compile with clang 19 or later, so -fsanitize=realtime
    # cannot be used on it.)
    message(FATAL_ERROR "VH_SANITIZE must be address, thread or empty")
endif()

if(VH_SAN_FLAGS)
    # The whole tree, JUCE included, so that the sanitizer sees every access.
    add_compile_options(${VH_SAN_FLAGS})
    add_link_options(${VH_SAN_FLAGS})
endif()

if(VH_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VH_FUZZ needs clang")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
