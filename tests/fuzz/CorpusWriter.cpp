// Writes the fuzzers' seed documents from the real processor:
//   vh_fuzz_corpus_writer <corpus folder>
// The documents come from programs made to differ, so that every element kind
// of the patch format appears with values other than the defaults.
#include "plugin/PluginProcessor.h"

#include <iostream>

namespace
{
// Sets every parameter whose name, cut to 64 characters, equals the given one; a name that matches
// nothing changes nothing and reports nothing.
void setByName (VorlakeHalvendrickAudioProcessor& p, const juce::String& name, float value)
{
    for (auto* parameter : p.getParameters())
        if (parameter->getName (64) == name)
            parameter->setValueNotifyingHost (value);
}

bool writeBlock (const juce::File& file, const juce::MemoryBlock& block)
{
    return file.replaceWithData (block.getData(), block.getSize());
}

bool writeXml (const juce::File& file, const juce::XmlElement& xml)
{
    file.deleteFile();
    return xml.writeTo (file);
}
} // namespace

int main (int argc, char** argv)
{
    // Exit code 2 for wrong usage, 1 when folders or files cannot be made, 0 on success.
    if (argc != 2)
    {
        std::cerr << "usage: vh_fuzz_corpus_writer <corpus folder>" << std::endl;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    // getChildFile resolves a relative argument against the working directory and keeps an
    // absolute one as given.
    const auto root = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto state = root.getChildFile ("state");
    const auto preset = root.getChildFile ("preset");

    if (! state.createDirectory() || ! preset.createDirectory())
    {
        std::cerr << "cannot create " << root.getFullPathName() << std::endl;
        return 1;
    }

    VorlakeHalvendrickAudioProcessor p;
    setByName (p, "gain", 0.25f);
    setByName (p, "type", 0.0f);
    // Program 3 is selected twice, before and after its active channel and page-1 preset path are
    // changed directly; the parameter changes that follow come after the second selection.
    p.setCurrentProgram (3);
    p.programs_[3].activeChannel = 1;
    p.programs_[3].setPresetPath (1, "Crunch.qvhkp");
    p.setCurrentProgram (3);
    setByName (p, "onBypass", 0.0f);
    setByName (p, "oversampling", 1.0f);
    setByName (p, "dryWet", 0.375f);
    // The UI scale and settings flag are also set away from their defaults, so the whole-state
    // documents carry them.
    p.uiScale_ = 1.5f;
    p.settingsVisible_ = true;

    juce::MemoryBlock whole, current;
    p.getStateInformation (whole);
    p.getCurrentProgramStateInformation (current);

    // Five seeds: two binary states in the state folder and three XML documents in the preset
    // folder; && stops at the first write that fails.
    const bool ok = writeBlock (state.getChildFile ("whole-state.bin"), whole)
                 && writeBlock (state.getChildFile ("current-program.bin"), current)
                 && writeXml (preset.getChildFile ("preset.qvhkp"), *p.createPatchXml (true))
                 && writeXml (preset.getChildFile ("whole-state.xml"), *p.createPatchXml (false))
                 && writeXml (preset.getChildFile ("current-program.xml"), *p.createCurrentProgramXml());

    if (! ok)
        std::cerr << "cannot write the corpus into " << root.getFullPathName() << std::endl;

    return ok ? 0 : 1;
}
