# Two faults of JUCE 7.0.5's VST3 wrapper are mended in a copy of it that the
# bundle compiles.
#
# The wrapper reads the VST2-compatible state headers ("VstW",
# "CcnK", ".vstpreset" chunk lists) at offsets taken from the data without
# checking them against the block's size, so a damaged session can crash the
# host. The bundle compiles a copy of the wrapper with those checks added; a
# header that does not fit is not taken as such, and the block goes to
# setStateInformation as it is, which rejects it.

get_target_property(vh_vst3_client_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(FILTER vh_vst3_client_sources INCLUDE REGEX "juce_audio_plugin_client_VST3\\.cpp$")
list(GET vh_vst3_client_sources 0 vh_vst3_client_source)
get_filename_component(vh_vst3_client_dir "${vh_vst3_client_source}" DIRECTORY)
set(vh_vst3_wrapper "${vh_vst3_client_dir}/VST3/juce_VST3_Wrapper.cpp")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${vh_vst3_wrapper}")

file(READ "${vh_vst3_wrapper}" vh_wrapper_text)

function(vh_guard_wrapper old new)
    string(FIND "${vh_wrapper_text}" "${old}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "The VST3 wrapper of this JUCE differs from the one the state checks were written for: ${old}")
    endif()
    string(REPLACE "${old}" "${new}" replaced "${vh_wrapper_text}")
    set(vh_wrapper_text "${replaced}" PARENT_SCOPE)
endfunction()

vh_guard_wrapper(
"        auto headerLen = (int) htonl ((uint32) readUnaligned<int32> (data + 4)) + 8;
        return loadVST2CcnKBlock (data + headerLen, size - headerLen);"
"        if (size < 12)
            return false;

        const auto headerLen = (int64) htonl ((uint32) readUnaligned<int32> (data + 4)) + 8;

        if (headerLen < 12 || headerLen > size)
            return false;

        return loadVST2CcnKBlock (data + headerLen, size - (int) headerLen);")

vh_guard_wrapper(
"        auto* bank = reinterpret_cast<const Vst2::fxBank*> (data);
"
"        if (size < (int) offsetof (Vst2::fxBank, content.data.chunk))
            return false;

        auto* bank = reinterpret_cast<const Vst2::fxBank*> (data);
")

vh_guard_wrapper(
"        setStateInformation (bank->content.data.chunk,
                             jmin ((int) (size - (bank->content.data.chunk - data)),
                                   (int) htonl ((uint32) bank->content.data.size)));"
"        setStateInformation (bank->content.data.chunk,
                             jmax (0, jmin ((int) (size - (bank->content.data.chunk - data)),
                                            (int) htonl ((uint32) bank->content.data.size))));")

vh_guard_wrapper(
"        auto chunkListOffset = (int) ByteOrder::littleEndianInt (data + 40);
"
"        auto chunkListOffset = (int) ByteOrder::littleEndianInt (data + 40);

        if (chunkListOffset < 0 || chunkListOffset > size - 8)
            return false;
")

vh_guard_wrapper(
"                if (static_cast<uint64> (chunkOffset + chunkSize) > static_cast<uint64> (size))"
"                if (chunkOffset > static_cast<uint64> (size) || chunkSize > static_cast<uint64> (size) - chunkOffset)")

# After a program change (and a page switch, preset load or state restore, which
# announce themselves as one) the host must learn every parameter's new value.
# The wrapper asks it to read them all again only when the program number
# itself differs from what its controller holds, which it does not when the host
# changed the program, and its controller still holds the old values when the
# change came from another thread than the plug-in's message thread. So a
# program change always asks the host to read the values again, and the
# controller first takes the values in force from the processor, as it does when
# the host restores a state.
vh_guard_wrapper(
"            auto latencySamples = pluginInstance->getLatencySamples();
"
"            if (details.programChanged)
                flags |= Vst::kParamValuesChanged;

            auto latencySamples = pluginInstance->getLatencySamples();
")

vh_guard_wrapper(
"        flags &= ~pluginShouldBeMarkedDirtyFlag;

        if (auto* handler = componentHandler)"
"        flags &= ~pluginShouldBeMarkedDirtyFlag;

        if ((flags & Vst::kParamValuesChanged) != 0 && audioProcessor != nullptr)
        {
            if (auto* pluginInstance = getPluginInstance())
            {
                for (auto vstParamId : audioProcessor->getParamIDs())
                {
                    const auto paramValue = vstParamId == audioProcessor->getProgramParamID()
                                          ? EditController::plainParamToNormalized (vstParamId, pluginInstance->getCurrentProgram())
                                          : (double) audioProcessor->getParamForVSTParamID (vstParamId)->getValue();

                    setParamNormalized (vstParamId, paramValue);
                }
            }
        }

        if (auto* handler = componentHandler)")

# The copy lives in the build tree: its relative includes become module paths.
string(REPLACE "#include \"../utility/" "#include \"juce_audio_plugin_client/utility/" vh_wrapper_text "${vh_wrapper_text}")

set(vh_guarded_client "${CMAKE_CURRENT_BINARY_DIR}/vst3_client/juce_audio_plugin_client_VST3.cpp")
file(WRITE "${vh_guarded_client}.new" "${vh_wrapper_text}")
configure_file("${vh_guarded_client}.new" "${vh_guarded_client}" COPYONLY)

get_target_property(vh_vst3_all_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(TRANSFORM vh_vst3_all_sources REPLACE ".*/juce_audio_plugin_client_VST3\\.cpp$" "${vh_guarded_client}")
set_target_properties(juce_audio_plugin_client_VST3 PROPERTIES INTERFACE_SOURCES "${vh_vst3_all_sources}")
