# The bundle compiles its own copy of JUCE 7.0.5's VST3 wrapper, mended by the
# patch series in juce-patches/ (its README says what each patch is for and how
# to refresh the series for another JUCE).

include(${PROJECT_SOURCE_DIR}/cmake/PatchSeries.cmake)

get_target_property(vh_vst3_client_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(FILTER vh_vst3_client_sources INCLUDE REGEX "juce_audio_plugin_client_VST3\\.cpp$")
list(GET vh_vst3_client_sources 0 vh_vst3_client_source)
get_filename_component(vh_vst3_client_dir "${vh_vst3_client_source}" DIRECTORY)
set(vh_vst3_wrapper "${vh_vst3_client_dir}/VST3/juce_VST3_Wrapper.cpp")
set(VH_JUCE_VST3_WRAPPER "${vh_vst3_wrapper}" CACHE INTERNAL "JUCE's VST3 wrapper, before the patch series")

set(vh_juce_patch_dir ${CMAKE_CURRENT_SOURCE_DIR}/juce-patches)
vh_patch_series_files(${vh_juce_patch_dir} vh_juce_patches)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${vh_vst3_wrapper}" "${vh_juce_patch_dir}/series" ${vh_juce_patches})

vh_apply_patch_series("${vh_vst3_wrapper}" ${vh_juce_patch_dir}
    ${CMAKE_CURRENT_BINARY_DIR}/vst3_client/patching vh_wrapper_text)

# The VST3 helpers the wrapper includes, mended by a series of their own; in
# the bundle the wrapper is their only user (the hosting code that also
# includes them is not compiled there), so the wrapper includes the copy.
get_filename_component(vh_vst3_common
    "${vh_vst3_client_dir}/../juce_audio_processors/format_types/juce_VST3Common.h" ABSOLUTE)
set(vh_vst3_common_patch_dir ${vh_juce_patch_dir}/vst3-common)
vh_patch_series_files(${vh_vst3_common_patch_dir} vh_vst3_common_patches)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${vh_vst3_common}" "${vh_vst3_common_patch_dir}/series" ${vh_vst3_common_patches})
vh_apply_patch_series("${vh_vst3_common}" ${vh_vst3_common_patch_dir}
    ${CMAKE_CURRENT_BINARY_DIR}/vst3_client/patching-common vh_vst3_common_text)
set(vh_patched_common "${CMAKE_CURRENT_BINARY_DIR}/vst3_client/juce_VST3Common.h")
file(WRITE "${vh_patched_common}.new" "${vh_vst3_common_text}")
configure_file("${vh_patched_common}.new" "${vh_patched_common}" COPYONLY)

# The copy lives in the build tree: its relative includes become module paths,
# and our headers, named from the project's root, paths in the source tree.
string(REPLACE "#include \"../utility/" "#include \"juce_audio_plugin_client/utility/" vh_wrapper_text "${vh_wrapper_text}")
string(REPLACE "#include \"plugin/" "#include \"${PROJECT_SOURCE_DIR}/plugin/" vh_wrapper_text "${vh_wrapper_text}")
string(REPLACE "#include <juce_audio_processors/format_types/juce_VST3Common.h>" "#include \"${vh_patched_common}\""
    vh_wrapper_text "${vh_wrapper_text}")

set(vh_patched_client "${CMAKE_CURRENT_BINARY_DIR}/vst3_client/juce_audio_plugin_client_VST3.cpp")
file(WRITE "${vh_patched_client}.new" "${vh_wrapper_text}")
configure_file("${vh_patched_client}.new" "${vh_patched_client}" COPYONLY)

get_target_property(vh_vst3_all_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(TRANSFORM vh_vst3_all_sources REPLACE ".*/juce_audio_plugin_client_VST3\\.cpp$" "${vh_patched_client}")
set_target_properties(juce_audio_plugin_client_VST3 PROPERTIES INTERFACE_SOURCES "${vh_vst3_all_sources}")
