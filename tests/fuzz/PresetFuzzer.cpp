// Arbitrary bytes as a preset file: parsed as the preset list parses it, then
// applied and compared as the editor's load and modified mark do.
#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return -1;

    const auto document = VorlakeHalvendrickAudioProcessor::parsePresetText (data, size);

    VorlakeHalvendrickAudioProcessor processor;
    processor.differsFromPatchXml (document.get());
    processor.loadPatchXml (document.get(), true);
    processor.differsFromPatchXml (document.get());
    FuzzSupport::exercise (processor);
    return 0;
}
