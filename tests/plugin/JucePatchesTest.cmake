# The patch series of JUCE's VST3 wrapper applied, as the configure step does,
# to altered copies of the wrapper: where a hunk no longer matches exactly the
# step fails, naming the patch and the hunk and leaving no reject or backup
# files; a change away from every hunk does not stop it.
#
# cmake -DUPSTREAM=<wrapper> -DPATCHES=<series folder> -DSCRIPT=<PatchSeries.cmake>
#       -DWORK_DIR=<scratch folder> -P JucePatchesTest.cmake

foreach(var UPSTREAM PATCHES SCRIPT WORK_DIR)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

file(READ "${UPSTREAM}" upstream)

# vh_apply(<wrapper text> <what> <patch that must fail, or ""> <its report>)
# Sets vh_patched to the result when the series applies.
function(vh_apply text what patch report_regex)
    # With the CRLF line ends Debian ships.
    string(REPLACE "\n" "\r\n" text "${text}")
    set(dir "${WORK_DIR}/case")
    file(REMOVE_RECURSE "${dir}")
    file(WRITE "${dir}/juce_VST3_Wrapper.cpp" "${text}")
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -DUPSTREAM=${dir}/juce_VST3_Wrapper.cpp -DPATCHES=${PATCHES}
                -DWORK_DIR=${dir}/patching -DOUTPUT=${dir}/patched.cpp -P "${SCRIPT}"
        RESULT_VARIABLE result
        OUTPUT_VARIABLE report
        ERROR_VARIABLE report)

    if(patch STREQUAL "")
        if(NOT result EQUAL 0)
            message(SEND_ERROR "${what}: the series should apply, but:\n${report}")
            return()
        endif()
        file(READ "${dir}/patched.cpp" patched)
        set(vh_patched "${patched}" PARENT_SCOPE)
        return()
    endif()

    if(result EQUAL 0)
        message(SEND_ERROR "${what}: the series applied, but ${patch} should have failed")
        return()
    endif()
    string(FIND "${report}" "${patch}" named)
    if(named EQUAL -1 OR NOT report MATCHES "${report_regex}")
        message(SEND_ERROR "${what}: expected ${patch} and '${report_regex}' in:\n${report}")
    endif()
    file(GLOB leftovers "${dir}/patching/*.rej" "${dir}/patching/*.orig")
    if(leftovers)
        message(SEND_ERROR "${what}: left ${leftovers}")
    endif()
endfunction()

# vh_alter(<what> <wrapper text> <altered text> <patch that must fail, or ""> <its report>)
function(vh_alter what old new patch report_regex)
    string(FIND "${upstream}" "${old}" at)
    if(at EQUAL -1)
        message(SEND_ERROR "${what}: the wrapper has no text\n${old}")
        return()
    endif()
    string(REPLACE "${old}" "${new}" altered "${upstream}")
    unset(vh_patched)
    vh_apply("${altered}" "${what}" "${patch}" "${report_regex}")
    if(patch STREQUAL "" AND DEFINED vh_patched)
        string(FIND "${vh_patched}" "${new}" kept)
        string(FIND "${vh_patched}" "#include \"plugin/ProcessCallHooks.h\"" hooks)
        if(kept EQUAL -1 OR hooks EQUAL -1)
            message(SEND_ERROR "${what}: the result lacks the altered text or the series' changes")
        endif()
        set(vh_patched "${vh_patched}" PARENT_SCOPE)
    endif()
endfunction()

vh_alter("a line the first hunk replaces"
    [=[        return loadVST2CcnKBlock (data + headerLen, size - headerLen);]=]
    [=[        return loadVST2CcnKBlock (data + headerLen, jmax (0, size - headerLen));]=]
    0001-state-header-bounds.patch "Hunk #1 FAILED at [0-9]+")

# patch's default fuzz would let this one through.
vh_alter("the outermost context line of a hunk"
    [=[static thread_local bool inParameterChangedCallback = false;]=]
    [=[static thread_local bool inParameterChangedCallback { false };]=]
    0005-unchanged-values-change-nothing.patch "Hunk #1 FAILED at [0-9]+")

vh_alter("a line only the last patch has in a hunk's context"
    [=[                valueNormalized = v;
                changed();

                return true;]=]
    [=[                valueNormalized = v;
                changed();

                return true; // changed]=]
    0004-controller-values-in-atomics.patch "Hunk #4 FAILED at [0-9]+")

vh_alter("a line away from every hunk, every hunk moved down"
    [=[   This file is part of the JUCE library.]=]
    [=[   This file is part of the JUCE library,
   as Debian packages it.]=]
    "" "")

# A JUCE that already has every change: without --forward, --batch would take
# each patch as reversed and quietly undo it.
if(DEFINED vh_patched)
    vh_apply("${vh_patched}" "a wrapper that already has the series"
        0001-state-header-bounds.patch "previously applied")
endif()
