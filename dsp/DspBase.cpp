/*
 * Default behaviour for the DSP base classes: a stored sample rate and name, reset as clear then
 * initialise, and suspend as clear. clear, initialise and update are empty hooks that derived
 * classes override, and reset calls whichever versions the object's class provides. Also holds
 * plain accessors for effect parameters and auxiliary values, and ModuleModel::process, which
 * dispatches on the channel count.
 */
#include "dsp/DspBase.h"

#include <algorithm>

int rampLengthForSampleRate (float rate)
{
    // The length doubles with each octave of rate. 32 kHz gives 1024, 44.1 or 48 kHz give 2048, 96
    // kHz gives 4096 and 192 kHz gives 8192.
    if (rate < 34050.0f)
        return 1024;
    if (rate < 68000.0f)
        return 2048;
    if (rate < 136000.0f)
        return 4096;
    return 8192;
}

void DspBase::setSampleRate (float rate) { sampleRate = rate; }
float DspBase::getSampleRate() { return sampleRate; }
// A null name comes back as an empty string, so callers can always print it.
const char* DspBase::getModuleName() { return name != nullptr ? name : ""; }

void DspBase::reset()
{
    // State is cleared first, then initialise runs; both are virtual calls into the derived class.
    clear();
    initialise();
}

void DspBase::clear() {}
void DspBase::suspend() { clear(); }
void DspBase::initialise() {}
void DspBase::update() {}

FxModuleBase::FxModuleBase() { name = "FxModuleBase"; }
ModuleBase::ModuleBase() { name = "ModuleBase"; }

float FxBase::getParameter (int index)
{
    // With no parameter array, every index reads as 0.
    if (parameters == nullptr)
        return 0.0f;
    return parameters[index];
}

float* FxBase::getParameters() { return parameters; }
int FxBase::getNumParameters() { return numParameters; }
int FxBase::getMaximumBlockSize() { return maximumBlockSize; }
void FxBase::setAuxValue (float value) { auxValue = value; }
float FxBase::getAuxValue() { return auxValue; }

ModuleModel::ModuleModel() { name = "ModuleModel"; }

void ModuleModel::processStereo (float*, float*, int) {}
void ModuleModel::processMono (float*, int) {}

void ModuleModel::setNumChannels (int count) { numChannels = count; }
int ModuleModel::getNumChannels() { return numChannels; }
void ModuleModel::setAuxInt1 (int value) { auxInt1 = value; }
int ModuleModel::getAuxInt1() { return auxInt1; }
bool ModuleModel::auxQuery() { return false; }
void ModuleModel::setAuxInt2 (int value) { auxInt2 = value; }
int ModuleModel::getAuxInt2() { return auxInt2; }
void ModuleModel::setAuxInt3 (int value) { auxInt3 = value; }
int ModuleModel::getAuxInt3() { return auxInt3; }
bool ModuleModel::getAuxFlag() { return auxFlag; }
void ModuleModel::setAuxFlag() { auxFlag = true; }
void ModuleModel::clearAuxFlag() { auxFlag = false; }

void ModuleModel::process (float* first, float* second, int numSamples)
{
    // With one channel, the signal is processed in first and then copied to second so both outputs
    // match. Any count other than 1 or 2 leaves both buffers untouched.
    switch (getNumChannels())
    {
        case 1:
            processMono (first, numSamples);
            // The copy is skipped when the sample count is zero or negative.
            if (numSamples > 0)
                std::copy (first, first + numSamples, second);
            break;
        case 2:
            processStereo (first, second, numSamples);
            break;
        default:
            break;
    }
}

void CommonBase::setSampleRate (float rate) { sampleRate = rate; }
void CommonBase::initialise() {}
