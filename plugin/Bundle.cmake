# The VST3 deliverable: its own copy of JUCE with the plug-in client, and our
# layers compiled into it with the same definitions. Linking the layer
# libraries instead would mix two sets of JUCE definitions in one binary
# (vh_juce_headers carries the test build's JUCE_PLUGINHOST_VST3=1 and
# JUCE_MODAL_LOOPS_PERMITTED=1).
include(${CMAKE_CURRENT_SOURCE_DIR}/JucePatches.cmake)

juce_add_plugin(VorlakeHalvendrick
    PRODUCT_NAME "VorlakeHalvendrick"
    PLUGIN_NAME "Vorlake Halvendrick"
    COMPANY_NAME "Quorvi"
    VERSION 1.0.0
    FORMATS VST3
    VST3_CATEGORIES Fx Distortion
    PLUGIN_CODE QVHK
    PLUGIN_MANUFACTURER_CODE QRV_
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE)

target_compile_definitions(VorlakeHalvendrick
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        # Class identifiers derived from the plug-in code and name the way a
        # VST2 build would, so that sessions of either kind find this plug-in.
        JUCE_VST3_CAN_REPLACE_VST2=1)

# The bank record the wrapper needs for that, missing from the bundled SDK;
# public, because the wrapper compiles in the bundle target that links this one.
target_include_directories(VorlakeHalvendrick PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/vst2)

target_compile_options(VorlakeHalvendrick PRIVATE ${VH_FP_FLAGS})

target_link_libraries(VorlakeHalvendrick
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_dsp
        juce::juce_gui_extra
    PUBLIC
        juce::juce_recommended_config_flags)

# The built bundle, for the test host.
set(VH_BUNDLE_FILE
    "$<TARGET_GENEX_EVAL:VorlakeHalvendrick_VST3,$<TARGET_PROPERTY:VorlakeHalvendrick_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
    CACHE INTERNAL "Path of the built VST3 bundle")

# Our sources are those of the plug-in core and of every layer library it
# links, however many layers there are by the end of the configure step; other
# libraries it links (embedded resources) are linked as they are.
function(vh_collect_layer_sources target sources_var libs_var)
    set(sources ${${sources_var}})
    set(libs ${${libs_var}})
    get_target_property(own ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    foreach(src IN LISTS own)
        if(src MATCHES "^\\$<")
            continue()
        endif()
        get_filename_component(abs "${src}" ABSOLUTE BASE_DIR "${dir}")
        list(APPEND sources "${abs}")
    endforeach()
    get_target_property(deps ${target} LINK_LIBRARIES)
    foreach(dep IN LISTS deps)
        if(dep MATCHES "^(vh_juce|vh_juce_headers|vh_warnings)$" OR NOT TARGET ${dep})
            continue()
        endif()
        get_target_property(kind ${dep} TYPE)
        if(kind STREQUAL "STATIC_LIBRARY" AND dep MATCHES "^vh_")
            vh_collect_layer_sources(${dep} sources libs)
        else()
            list(APPEND libs ${dep})
        endif()
    endforeach()
    set(${sources_var} ${sources} PARENT_SCOPE)
    set(${libs_var} ${libs} PARENT_SCOPE)
endfunction()

function(vh_add_bundle_sources)
    set(sources)
    set(libs)
    vh_collect_layer_sources(vh_plugin_core sources libs)
    list(REMOVE_DUPLICATES sources)
    list(REMOVE_DUPLICATES libs)
    target_sources(VorlakeHalvendrick PRIVATE ${sources})
    target_link_libraries(VorlakeHalvendrick PRIVATE ${libs})
    target_include_directories(VorlakeHalvendrick PRIVATE ${PROJECT_SOURCE_DIR})
    # Our code builds warning-free; JUCE's own sources in this target are not ours to police.
    set_source_files_properties(${sources} TARGET_DIRECTORY VorlakeHalvendrick
        PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra")
endfunction()

cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vh_add_bundle_sources)
