# A quilt-style patch series applied to one upstream file with GNU patch.
#
# vh_patch_series_files(<patch folder> <out var>)
#   The patch files that <patch folder>/series lists, in its order.
#
# vh_apply_patch_series(<upstream file> <patch folder> <work folder> <out var>)
#   Applies the series to a copy of <upstream file> in <work folder> and puts
#   the result in <out var>. Every hunk must match exactly (no fuzz); if one
#   does not, the configure step stops with the patch's name and patch's own
#   report of the hunk.
#
# As a script (for the tests):
#   cmake -DUPSTREAM=<file> -DPATCHES=<folder> -DWORK_DIR=<folder> [-DOUTPUT=<file>]
#         -P PatchSeries.cmake

function(vh_patch_series_files patch_dir out_var)
    if(NOT EXISTS "${patch_dir}/series")
        message(FATAL_ERROR "${patch_dir}/series is missing: it lists the patches in the order they apply.")
    endif()
    file(STRINGS "${patch_dir}/series" lines)
    set(patches)
    foreach(line IN LISTS lines)
        # quilt's format: one patch a line, '#' comments, options after the name.
        string(REGEX REPLACE "#.*" "" line "${line}")
        string(STRIP "${line}" line)
        if(line STREQUAL "")
            continue()
        endif()
        string(REGEX REPLACE "[ \t].*" "" name "${line}")
        list(APPEND patches "${patch_dir}/${name}")
    endforeach()
    set(${out_var} ${patches} PARENT_SCOPE)
endfunction()

function(vh_apply_patch_series upstream patch_dir work_dir out_var)
    find_program(VH_PATCH_EXECUTABLE patch)
    if(NOT VH_PATCH_EXECUTABLE)
        message(FATAL_ERROR "GNU patch is needed to apply ${patch_dir} (scripts/deps.sh installs it).")
    endif()
    vh_patch_series_files("${patch_dir}" patches)

    # file(READ) drops the CRs of CRLF line ends (Debian ships JUCE's sources
    # with them): the series is made against the file with LF line ends.
    file(READ "${upstream}" text)
    get_filename_component(name "${upstream}" NAME)
    set(copy "${work_dir}/${name}")
    file(REMOVE_RECURSE "${work_dir}")
    file(WRITE "${copy}" "${text}")

    foreach(patch IN LISTS patches)
        # No fuzz, so that a hunk never lands on an upstream line that has
        # changed; no reject or backup files beside the copy.
        execute_process(
            COMMAND "${VH_PATCH_EXECUTABLE}" --batch --forward --fuzz=0
                    --no-backup-if-mismatch --reject-file=- --input=${patch} ${name}
            WORKING_DIRECTORY "${work_dir}"
            RESULT_VARIABLE result
            OUTPUT_VARIABLE report
            ERROR_VARIABLE report)
        if(NOT result EQUAL 0)
            # Indented, so that CMake prints patch's lines as they are.
            string(REGEX REPLACE "\n$" "" report "${report}")
            string(REPLACE "\n" "\n    " report "    ${report}")
            get_filename_component(patch_name "${patch}" NAME)
            message(FATAL_ERROR
                "${patch_name} does not apply exactly to ${name}.\n"
                "    patch: ${patch}\n"
                "    file:  ${upstream}\n"
                "${report}\n"
                "Refresh the series as ${patch_dir}/README.md describes.")
        endif()
    endforeach()

    file(READ "${copy}" text)
    set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    foreach(var UPSTREAM PATCHES WORK_DIR)
        if(NOT DEFINED ${var})
            message(FATAL_ERROR "Usage: cmake -DUPSTREAM=<file> -DPATCHES=<folder> -DWORK_DIR=<folder> [-DOUTPUT=<file>] -P ${CMAKE_CURRENT_LIST_FILE}")
        endif()
    endforeach()
    vh_apply_patch_series("${UPSTREAM}" "${PATCHES}" "${WORK_DIR}" patched)
    if(DEFINED OUTPUT)
        file(WRITE "${OUTPUT}" "${patched}")
    endif()
endif()
