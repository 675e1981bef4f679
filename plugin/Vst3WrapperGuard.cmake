# Faults of JUCE 7.0.5's VST3 wrapper are mended in a copy of it that the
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

# Program changes and the two paths of a host's change. A JUCE host sends each
# change into the next process call and, from its message thread, to the
# controller; hosts without a message loop only the first.
# - After a program change (and a page switch, preset load or state restore,
#   which announce themselves as one) the controller takes every value in
#   force on the thread that made the change, before the change returns, and
#   the host is asked to read them all again. Anything still waiting to be
#   reported is superseded; JUCE's own report of the program number, sent
#   back with a later process call, then finds nothing to report: a host that
#   made the change knows it, and a stale number would reselect an old program.
# - A change the host made through the controller's program parameter is
#   announced to it at once, on its own thread, not later from the plug-in's.
# - The processor hears where a process call begins and ends, and the
#   program-change parameter the call brings, before the call's other values
#   (ProcessCallHooks); the call sets the processing mode before its parameter
#   changes are made.
vh_guard_wrapper(
"static thread_local bool inParameterChangedCallback = false;
"
"static thread_local bool inParameterChangedCallback = false;
static thread_local bool inHostProgramChange = false;
")

vh_guard_wrapper(
"            if (programValue != owner.getCurrentProgram())
                owner.setCurrentProgram (programValue);
"
"            if (programValue != owner.getCurrentProgram())
            {
                const ScopedValueSetter<bool> hostChange (inHostProgramChange, true);
                owner.setCurrentProgram (programValue);
            }
")

vh_guard_wrapper(
"            if (details.programChanged)
            {
                const auto programParameterId = audioProcessor->getProgramParamID();
"
"            if (details.programChanged)
            {
                audioProcessor->forAllChangedParameters ([] (Vst::ParamID, float) {});

                for (auto vstParamId : audioProcessor->getParamIDs())
                {
                    const auto paramValue = vstParamId == audioProcessor->getProgramParamID()
                                          ? EditController::plainParamToNormalized (vstParamId, pluginInstance->getCurrentProgram())
                                          : (double) audioProcessor->getParamForVSTParamID (vstParamId)->getValue();

                    setParamNormalized (vstParamId, paramValue);
                }

                flags |= Vst::kParamValuesChanged;

                const auto programParameterId = audioProcessor->getProgramParamID();
")

vh_guard_wrapper(
"        if (inSetupProcessing)
            flags &= Vst::kLatencyChanged;

        componentRestarter.restart (flags);
"
"        if (inSetupProcessing)
            flags &= Vst::kLatencyChanged;

        if (inHostProgramChange && flags != 0)
            restartComponentOnMessageThread (flags);
        else
            componentRestarter.restart (flags);
")

vh_guard_wrapper(
"        const auto numParamsChanged = paramChanges.getParameterCount();
"
"        const auto numParamsChanged = paramChanges.getParameterCount();

        const auto numPrograms = pluginInstance->getNumPrograms();

        if (auto* programs = dynamic_cast<ProcessCallHooks*> (pluginInstance);
            programs != nullptr && comPluginInstance->getProgramParameter() != nullptr && numPrograms > 1)
        {
            for (Steinberg::int32 i = 0; i < numParamsChanged; ++i)
            {
                auto* paramQueue = paramChanges.getParameterData (i);

                if (paramQueue == nullptr || paramQueue->getParameterId() != comPluginInstance->getProgramParamID())
                    continue;

                if (const auto change = getPointFromQueue (paramQueue, paramQueue->getPointCount() - 1))
                {
                    const auto value = std::isfinite (change->value) ? jlimit (0.0, 1.0, change->value) : 0.0;
                    programs->programChangedInProcessCall (jmin (numPrograms - 1, (int) (value * numPrograms)));
                }
            }
        }
")

vh_guard_wrapper(
"    tresult PLUGIN_API process (Vst::ProcessData& data) override
    {
        if (pluginInstance == nullptr)
            return kResultFalse;
"
"    tresult PLUGIN_API process (Vst::ProcessData& data) override
    {
        auto* hooks = dynamic_cast<ProcessCallHooks*> (pluginInstance);

        if (hooks != nullptr)
            hooks->processCallStarted();

        const ScopeGuard endOfCall { [hooks] { if (hooks != nullptr) hooks->processCallEnded(); } };

        if (pluginInstance == nullptr)
            return kResultFalse;

        pluginInstance->setNonRealtime (data.processMode == Vst::kOffline);
")

# - Offline, the host's copy of a value that a process call brought changes
#   nothing when it reaches the controller later: after a program change in
#   between it would otherwise bring back the old program's value, at a
#   moment of the host's message thread.
vh_guard_wrapper(
"        cachedParamValues = CachedParamValues { { vstParamIDs.begin(), vstParamIDs.end() } };
"
"        cachedParamValues = CachedParamValues { { vstParamIDs.begin(), vstParamIDs.end() } };
        valuesFromProcessCalls.reset (new std::atomic<float>[(size_t) vstParamIDs.size()]);

        for (int i = 0; i < vstParamIDs.size(); ++i)
            valuesFromProcessCalls[(size_t) i].store (std::numeric_limits<float>::quiet_NaN(), std::memory_order_relaxed);
")

vh_guard_wrapper(
"    CachedParamValues cachedParamValues;
    Vst::ParamID bypassParamID = 0,"
"    CachedParamValues cachedParamValues;
    std::unique_ptr<std::atomic<float>[]> valuesFromProcessCalls;
    Vst::ParamID bypassParamID = 0,")

vh_guard_wrapper(
"    void setParameterValue (Steinberg::int32 paramIndex, float value)
    {
        cachedParamValues.set (paramIndex, value);
    }
"
"    void setParameterValue (Steinberg::int32 paramIndex, float value)
    {
        cachedParamValues.set (paramIndex, value);
    }

    void noteValueFromProcessCall (Vst::ParamID paramID, float value)
    {
        const auto index = findCacheIndexForParamID (paramID);

        if (index >= 0 && audioProcessor->isNonRealtime())
            valuesFromProcessCalls[(size_t) index].store (value, std::memory_order_relaxed);
    }

    bool isCopyOfValueFromProcessCall (Vst::ParamID paramID, double value) const
    {
        const auto index = findCacheIndexForParamID (paramID);

        return index >= 0 && audioProcessor->isNonRealtime()
            && valuesFromProcessCalls[(size_t) index].load (std::memory_order_relaxed) == (float) value;
    }
")

vh_guard_wrapper(
"                if (! owner.vst3IsPlaying)
                    setValueAndNotifyIfChanged (param, (float) v);
"
"                if (! owner.vst3IsPlaying && ! owner.isCopyOfValueFromProcessCall (info.id, v))
                    setValueAndNotifyIfChanged (param, (float) v);
")

vh_guard_wrapper(
"    //==============================================================================
    AudioProcessor* getPluginInstance() const noexcept
    {
        if (audioProcessor != nullptr)
            return audioProcessor->get();

        return nullptr;
    }
"
"    //==============================================================================
    AudioProcessor* getPluginInstance() const noexcept
    {
        if (audioProcessor != nullptr)
            return audioProcessor->get();

        return nullptr;
    }

    bool isCopyOfValueFromProcessCall (Vst::ParamID paramID, double value) const
    {
        return audioProcessor != nullptr && audioProcessor->isCopyOfValueFromProcessCall (paramID, value);
    }
")

vh_guard_wrapper(
"                if (const auto change = getPointFromQueue (paramQueue, numPoints - 1))
                {
                    if (auto* param = comPluginInstance->getParamForVSTParamID (vstParamID))
                        setValueAndNotifyIfChanged (*param, (float) change->value);
                }
"
"                if (const auto change = getPointFromQueue (paramQueue, numPoints - 1))
                {
                    if (auto* param = comPluginInstance->getParamForVSTParamID (vstParamID))
                    {
                        comPluginInstance->noteValueFromProcessCall (vstParamID, (float) change->value);
                        setValueAndNotifyIfChanged (*param, (float) change->value);
                    }
                }
")

# - The controller's values are read and written by the host's thread and by
#   whichever thread makes a program change (the audio thread, offline, for
#   one that a process call brings): they are held in atomics.
vh_guard_wrapper(
"            valueNormalized = info.defaultNormalizedValue;
"
"            shownValue.store (info.defaultNormalizedValue, std::memory_order_relaxed);
")

vh_guard_wrapper(
"            if (v != valueNormalized)
            {
                valueNormalized = v;
"
"            if (v != shownValue.load (std::memory_order_relaxed))
            {
                shownValue.store (v, std::memory_order_relaxed);
")

vh_guard_wrapper(
"            if (valueNormalized != v)
            {
                valueNormalized = v;
"
"            if (shownValue.load (std::memory_order_relaxed) != v)
            {
                shownValue.store (v, std::memory_order_relaxed);
")

vh_guard_wrapper(
"        Vst::ParamValue toPlain (Vst::ParamValue v) const override       { return v; }
"
"        Vst::ParamValue toPlain (Vst::ParamValue v) const override       { return v; }

        std::atomic<Vst::ParamValue> shownValue { 0.0 };
")

vh_guard_wrapper(
"        Vst::ParamValue toPlain (Vst::ParamValue v) const override       { return getProgramValueFromNormalised (v); }
"
"        Vst::ParamValue toPlain (Vst::ParamValue v) const override       { return getProgramValueFromNormalised (v); }

        std::atomic<Vst::ParamValue> shownValue { 0.0 };
")

vh_guard_wrapper(
"    //==============================================================================
    tresult PLUGIN_API setChannelContextInfos (Vst::IAttributeList* list) override
"
"    Vst::ParamValue PLUGIN_API getParamNormalized (Vst::ParamID tag) override
    {
        if (auto* parameter = getParameterObject (tag))
        {
            if (auto* regular = dynamic_cast<Param*> (parameter))
                return regular->shownValue.load (std::memory_order_relaxed);

            if (auto* program = dynamic_cast<ProgramChangeParameter*> (parameter))
                return program->shownValue.load (std::memory_order_relaxed);
        }

        return EditController::getParamNormalized (tag);
    }

    //==============================================================================
    tresult PLUGIN_API setChannelContextInfos (Vst::IAttributeList* list) override
")

vh_guard_wrapper(
"EditController::getParamNormalized (programParameterId)"
"getParamNormalized (programParameterId)")

vh_guard_wrapper(
"#include \"../utility/juce_LinuxMessageThread.h\"
"
"#include \"../utility/juce_LinuxMessageThread.h\"
#include \"${PROJECT_SOURCE_DIR}/plugin/ProcessCallHooks.h\"
")

# The copy lives in the build tree: its relative includes become module paths.
string(REPLACE "#include \"../utility/" "#include \"juce_audio_plugin_client/utility/" vh_wrapper_text "${vh_wrapper_text}")

set(vh_guarded_client "${CMAKE_CURRENT_BINARY_DIR}/vst3_client/juce_audio_plugin_client_VST3.cpp")
file(WRITE "${vh_guarded_client}.new" "${vh_wrapper_text}")
configure_file("${vh_guarded_client}.new" "${vh_guarded_client}" COPYONLY)

get_target_property(vh_vst3_all_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(TRANSFORM vh_vst3_all_sources REPLACE ".*/juce_audio_plugin_client_VST3\\.cpp$" "${vh_guarded_client}")
set_target_properties(juce_audio_plugin_client_VST3 PROPERTIES INTERFACE_SOURCES "${vh_vst3_all_sources}")
