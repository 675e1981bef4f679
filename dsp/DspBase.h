#pragma once

#include <juce_events/juce_events.h>

// Ramp and crossfade length in samples for a host or oversampled rate.
int rampLengthForSampleRate (float rate);

// Root of every DSP element. The order of the virtual operations is part of
// the interface: owners drive their members only through these.
class DspBase
{
public:
    DspBase() = default;
    virtual ~DspBase() = default;

    virtual void setSampleRate (float rate);
    virtual float getSampleRate();
    virtual const char* getModuleName();
    virtual void reset();
    virtual void clear();
    virtual void suspend();
    virtual void initialise();
    virtual void update();

    float sampleRate = 44100.0f;
    const char* name = nullptr;
};

// Processes blocks of single-precision samples in place.
class FxModuleBase : public DspBase
{
public:
    FxModuleBase();

    virtual void processStereo (float* left, float* right, int numSamples) = 0;
    virtual void processMono (float* samples, int numSamples) = 0;
};

// Processes one double-precision sample at a time in place.
class ModuleBase : public DspBase
{
public:
    ModuleBase();

    virtual void processStereoSample (double* left, double* right) = 0;
    virtual void processMonoSample (double* sample) = 0;
};

// An effect holding normalised (0..1) parameter values; the derived class owns
// the array.
class FxBase : public FxModuleBase
{
public:
    FxBase() = default;

    virtual void setParameter (int index, float value) = 0;
    virtual void parameterChanged (int index) = 0;
    virtual float getDefaultValue (int index) = 0;
    virtual float getParameter (int index);
    virtual float* getParameters();
    virtual const char* getParameterName (int index) = 0;
    virtual int getNumParameters();
    virtual void setMaximumBlockSize (int numSamples, bool reallocate) = 0;
    virtual int getMaximumBlockSize();
    virtual void allocateBuffers (int numSamples, bool reallocate) = 0;
    virtual void setAuxValue (float value);
    virtual float getAuxValue();
    virtual void applyAllParameters() = 0;

    float* parameters = nullptr;
    int numParameters = 0;
    int maximumBlockSize = 0;
    float auxValue = 120.0f;
};

// Concrete base of the effect object.
class ModuleModel : public FxBase,
                    public juce::ActionBroadcaster
{
public:
    ModuleModel();

    void processStereo (float* left, float* right, int numSamples) override;
    void processMono (float* samples, int numSamples) override;

    virtual void setNumChannels (int count);
    virtual int getNumChannels();
    virtual void setAuxInt1 (int value);
    virtual int getAuxInt1();
    virtual bool auxQuery();
    virtual void setAuxInt2 (int value);
    virtual int getAuxInt2();
    virtual void setAuxInt3 (int value);
    virtual int getAuxInt3();
    virtual bool getAuxFlag();
    virtual void setAuxFlag();
    virtual void clearAuxFlag();
    virtual void process (float* first, float* second, int numSamples);

    bool auxFlag = false;
    int auxInt2 = 0;
    int auxInt3 = 0;
    int numChannels = 1;
    int auxInt1 = 1;
};

// Minimal per-sample element with an interface of its own.
class CommonBase
{
public:
    CommonBase() = default;
    virtual ~CommonBase() = default;

    virtual void setSampleRate (float rate);
    virtual void initialise();
    virtual void processStereoSample (double* left, double* right) = 0;
    virtual void processMonoSample (double* sample) = 0;

    float sampleRate = 44100.0f;
};
