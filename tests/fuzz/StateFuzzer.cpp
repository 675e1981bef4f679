// Arbitrary bytes as a host session's state: whole state and current program.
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

    VorlakeHalvendrickAudioProcessor processor;
    processor.setStateInformation (data, (int) size);
    processor.setCurrentProgramStateInformation (data, (int) size);
    FuzzSupport::exercise (processor);
    return 0;
}
