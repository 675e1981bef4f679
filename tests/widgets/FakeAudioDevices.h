/*
 * Provides a device type and a device that a real juce::AudioDeviceManager can scan, open and
 * start with no hardware. DeviceType holds lists of DeviceSpec and creates a Device from the specs
 * whose names match the request. The Device copies those specs and reports their channels, with
 * fixed sample rates and buffer sizes. open records the requested channel masks, or returns
 * openFailure when either spec is marked to fail. start and stop attach and detach a callback, and
 * deliverBlock pushes one block of constant input through it on the calling thread.
 */
#pragma once

// An audio device type of our own for driving the device-settings components
// with a real AudioDeviceManager: no hardware, no audio thread.

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>
#include <utility>
#include <vector>

namespace FakeAudio
{

// Returned by Device::open when either of its two specs has failsToOpen set.
inline const juce::String openFailure { "The converter did not answer" };

struct DeviceSpec
{
    juce::String name;
    juce::StringArray channels;
    // When set, open refuses the whole device, even if the spec for the other direction is fine.
    bool failsToOpen = false;
};

class Device final : public juce::AudioIODevice
{
public:
    // Either spec may be null, but not both: the name comes from output, else from input. A
    // missing direction becomes an empty spec with no channels. createDevice only calls this with
    // at least one spec found.
    Device (const juce::String& typeName, const DeviceSpec* output, const DeviceSpec* input)
        : juce::AudioIODevice (output != nullptr ? output->name : input->name, typeName),
          output_ (output != nullptr ? *output : DeviceSpec {}),
          input_ (input != nullptr ? *input : DeviceSpec {})
    {
    }

    // close calls stop first, so a callback that is still attached gets audioDeviceStopped before
    // destruction.
    ~Device() override { close(); }

    const juce::String& outputName() const { return output_.name; }
    const juce::String& inputName() const { return input_.name; }

    juce::StringArray getOutputChannelNames() override { return output_.channels; }
    juce::StringArray getInputChannelNames() override { return input_.channels; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0, 96000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 64, 128, 256, 512 }; }
    int getDefaultBufferSize() override { return 256; }

    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs,
                       double sampleRate, int bufferSize) override
    {
        if (output_.failsToOpen || input_.failsToOpen)
            return openFailure;

        activeInputs_ = inputs;
        // Bits from the channel count up to 256 are cleared, so a mask asking for more channels
        // than exist keeps only real ones; for example, inputs 0b111111 on a four-channel input
        // become 0b1111.
        activeInputs_.setRange (input_.channels.size(), 256, false);
        activeOutputs_ = outputs;
        activeOutputs_.setRange (output_.channels.size(), 256, false);
        // A zero or negative request falls back to 48000 Hz and to the 256-sample default buffer.
        sampleRate_ = sampleRate > 0 ? sampleRate : 48000.0;
        bufferSize_ = bufferSize > 0 ? bufferSize : getDefaultBufferSize();
        open_ = true;
        return {};
    }

    void close() override
    {
        stop();
        open_ = false;
    }

    bool isOpen() override { return open_; }

    // Ignored without a callback or while closed; otherwise audioDeviceAboutToStart runs before
    // the callback is stored.
    void start (juce::AudioIODeviceCallback* callback) override
    {
        if (callback == nullptr || ! open_)
            return;

        callback->audioDeviceAboutToStart (this);
        callback_ = callback;
    }

    void stop() override
    {
        // std::exchange clears the pointer before audioDeviceStopped runs, so a second stop, or
        // close after stop, does nothing.
        if (auto* previous = std::exchange (callback_, nullptr))
            previous->audioDeviceStopped();
    }

    // Playing only means a callback is attached; no audio runs by itself.
    bool isPlaying() override { return callback_ != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize_; }
    double getCurrentSampleRate() override { return sampleRate_; }
    int getCurrentBitDepth() override { return 24; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs_; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs_; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
    // Claims a control panel, while showControlPanel returns false, reporting that no setting
    // changed.
    bool hasControlPanel() const override { return true; }
    bool showControlPanel() override { return false; }

    // One block through the callback, as the audio thread would deliver it.
    void deliverBlock (float inputValue)
    {
        // Does nothing unless start has attached a callback.
        if (callback_ == nullptr)
            return;

        // Each buffer has at least one channel, so it is valid even for a direction with none; the
        // counts passed to the callback are the real ones and may be zero.
        juce::AudioBuffer<float> in (juce::jmax (1, input_.channels.size()), bufferSize_);
        juce::AudioBuffer<float> out (juce::jmax (1, output_.channels.size()), bufferSize_);
        // Only input channels enabled by open carry inputValue, in every sample; all the others
        // stay silent.
        in.clear();
        for (int ch = 0; ch < input_.channels.size(); ++ch)
            if (activeInputs_[ch])
                juce::FloatVectorOperations::fill (in.getWritePointer (ch), inputValue, bufferSize_);

        // Runs synchronously on the caller's thread with a default-constructed context.
        callback_->audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), input_.channels.size(),
                                                     out.getArrayOfWritePointers(), output_.channels.size(),
                                                     bufferSize_, {});
    }

private:
    DeviceSpec output_, input_;
    juce::BigInteger activeInputs_, activeOutputs_;
    double sampleRate_ = 0.0;
    int bufferSize_ = 0;
    bool open_ = false;
    juce::AudioIODeviceCallback* callback_ = nullptr;
};

// With separate set, input names come from inputs_. Otherwise the single list in outputs_ serves
// both directions and inputs_ is not read.
class DeviceType final : public juce::AudioIODeviceType
{
public:
    DeviceType (const juce::String& name, bool separateInputsAndOutputs,
                std::vector<DeviceSpec> outputs, std::vector<DeviceSpec> inputs)
        : juce::AudioIODeviceType (name),
          separate_ (separateInputsAndOutputs),
          outputs_ (std::move (outputs)),
          inputs_ (std::move (inputs))
    {
    }

    // The lists are fixed at construction, so a scan has nothing to find.
    void scanForDevices() override {}

    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        juce::StringArray names;
        for (auto& device : (wantInputNames && separate_) ? inputs_ : outputs_)
            names.add (device.name);
        return names;
    }

    // The first name in either list is the default.
    int getDefaultDeviceIndex (bool) const override { return 0; }

    // Looks up the name the device was built from in the list for that direction; a device not of
    // this fake class gives -1, as does a name not in the list.
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        auto* fake = dynamic_cast<Device*> (device);
        if (fake == nullptr)
            return -1;

        return getDeviceNames (asInput).indexOf (asInput && separate_ ? fake->inputName() : fake->outputName());
    }

    bool hasSeparateInputsAndOutputs() const override { return separate_; }

    // Counts successful createDevice calls.
    int devicesCreated = 0;

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        auto* output = find (outputs_, outputName);
        // In duplex mode the input name is ignored, and the output spec serves as the input as
        // well, so the device's inputs mirror its output channels.
        auto* input = separate_ ? find (inputs_, inputName) : find (outputs_, outputName);

        // Null only when neither name matches; in separate mode a single unmatched name yields a
        // device whose missing direction has no channels.
        if (output == nullptr && input == nullptr)
            return nullptr;

        ++devicesCreated;
        // Ownership of the new device passes to the caller.
        return new Device (getTypeName(), output, input);
    }

private:
    // Returns a pointer into the vector; Device copies the spec, so it does not rely on that
    // pointer staying valid.
    static const DeviceSpec* find (const std::vector<DeviceSpec>& specs, const juce::String& name)
    {
        for (auto& device : specs)
            if (device.name == name)
                return &device;
        return nullptr;
    }

    bool separate_;
    std::vector<DeviceSpec> outputs_, inputs_;
};

// Numbered from 1: stem "Out" with count 3 gives Out 1, Out 2 and Out 3.
inline juce::StringArray channelNames (const juce::String& stem, int count)
{
    juce::StringArray names;
    for (int i = 1; i <= count; ++i)
        names.add (stem + " " + juce::String (i));
    return names;
}

// A type with separate inputs and outputs: a working pair of devices with
// several channels each, and an output that refuses to open.
inline std::unique_ptr<DeviceType> makeSeparateType()
{
    // Broken Out fails in open whichever input it is paired with, since a failing spec on either
    // side refuses the device.
    return std::make_unique<DeviceType> ("Fake Interface", true,
                                         std::vector<DeviceSpec> {
                                             { "Studio Out", channelNames ("Out", 6), false },
                                             { "Monitor Out", channelNames ("Monitor", 2), false },
                                             { "Broken Out", channelNames ("Dead", 2), true } },
                                         std::vector<DeviceSpec> {
                                             { "Studio In", channelNames ("In", 4), false },
                                             { "Line In", juce::StringArray ({ "Line Left", "Line Right" }), false } });
}

// A type whose devices do both directions.
inline std::unique_ptr<DeviceType> makeDuplexType()
{
    // The input list is empty, because a non-separate type reads both directions from the outputs.
    return std::make_unique<DeviceType> ("Fake Duplex", false,
                                         std::vector<DeviceSpec> {
                                             { "Duplex Card", channelNames ("Channel", 4), false } },
                                         std::vector<DeviceSpec> {});
}

} // namespace FakeAudio
