# One static JUCE library for everything that is not the VST3 bundle (tests,
# benchmarks, the test host), so that each build tree compiles JUCE once for
# them. It can host VST3 plug-ins; the bundle builds its own copy of JUCE.
add_library(vh_juce STATIC)

target_link_libraries(vh_juce
    PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_dsp
        juce::juce_gui_extra
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
    PUBLIC
        juce::juce_recommended_config_flags)

target_compile_definitions(vh_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_PLUGINHOST_VST3=1
    INTERFACE
        $<TARGET_PROPERTY:vh_juce,COMPILE_DEFINITIONS>)

target_include_directories(vh_juce
    INTERFACE
        $<TARGET_PROPERTY:vh_juce,INCLUDE_DIRECTORIES>)

set_target_properties(vh_juce PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    VISIBILITY_INLINES_HIDDEN ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# Headers only: the layers compile against JUCE without linking a particular
# copy of it, so that the tests link vh_juce and the bundle its own.
add_library(vh_juce_headers INTERFACE)
target_include_directories(vh_juce_headers INTERFACE $<TARGET_PROPERTY:vh_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(vh_juce_headers INTERFACE $<TARGET_PROPERTY:vh_juce,COMPILE_DEFINITIONS>)
