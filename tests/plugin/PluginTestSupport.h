/*
 * Shared helpers for the processor tests. They give the expected normalised default page, read a
 * parameter's normalised value, and turn XML text into a document and into JUCE's binary state
 * form. They also capture everything a user could lose in a Snapshot, compared with ==. snapshot
 * and clearEditorFlags reach straight into the processor's members. A test clears the editor
 * flags, takes a snapshot, runs an operation, then compares both to show what moved.
 */
#pragma once

#include "plugin/PluginProcessor.h"

#include <array>
#include <vector>

namespace PluginTest
{
// Number of host parameters. Tests also use it as the length of each page in a program slot.
constexpr int numParameters = 10;

// The page defaults worked out independently: 1 / (2 + 0.000001) for the model.
inline std::array<float, numParameters> defaultPage()
{
    // Normalised defaults by parameter index, in the same order as the host parameter list. The
    // third entry is worked in long double and rounded to float once.
    return { 1.0f, 0.5f, (float) (1.0L / (2.0L + 0.000001L)), 0.799f, 0.783f, 0.663f, 0.673f, 0.418f, 1.0f, 0.0f };
}

// The normalised value, which the parameter classes only expose through their base.
inline float valueOf (const juce::AudioProcessorParameter* parameter)
{
    return parameter->getValue();
}

inline std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    return juce::parseXML (text);
}

inline juce::MemoryBlock wrap (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    // Wraps the document in JUCE's binary state format (a small header followed by the XML text),
    // so hand-written XML can be handed to the processor as saved state.
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

// Everything a user could lose: every stored value, path and page, the
// current program and the editor state.
struct Snapshot
{
    // Both pages of every program slot, flattened: slot by slot, page A before page B, then by
    // parameter index.
    std::vector<float> values;
    std::vector<int> pages;
    // Two paths per slot, in the same page order as values.
    juce::StringArray paths;
    int currentProgram = 0;
    float uiScale = 0.0f;
    bool settingsVisible = false;
    // The host parameters' normalised values, in parameter order.
    std::vector<float> parameters;

    bool operator== (const Snapshot& other) const
    {
        // Floats are compared exactly, so any movement at all, however small, makes two snapshots
        // differ.
        return values == other.values && pages == other.pages && paths == other.paths
               && currentProgram == other.currentProgram && uiScale == other.uiScale
               && settingsVisible == other.settingsVisible && parameters == other.parameters;
    }
};

inline Snapshot snapshot (VorlakeHalvendrickAudioProcessor& processor)
{
    Snapshot s;
    // The slot fields are atomics, so each is read with load().
    for (auto& slot : processor.programs_)
    {
        s.pages.push_back (slot.activeChannel.load());
        for (int page = 0; page < 2; ++page)
        {
            s.paths.add (slot.getPresetPath (page));
            for (auto& value : slot.values[(size_t) page])
                s.values.push_back (value.load());
        }
    }
    s.currentProgram = processor.getCurrentProgram();
    s.uiScale = processor.uiScale_.load();
    s.settingsVisible = processor.settingsVisible_.load();
    for (auto* parameter : processor.getParameters())
        s.parameters.push_back (parameter->getValue());
    return s;
}

inline void clearEditorFlags (VorlakeHalvendrickAudioProcessor& processor)
{
    // Lowers the three editor flags so a test can see which of them a later operation raises.
    processor.controlsNeedUpdate_ = false;
    processor.presetNameNeedsUpdate_ = false;
    processor.presetStateChanged_ = false;
}
} // namespace PluginTest
