#include "HostedPlugin.h"

juce::OwnedArray<juce::PluginDescription> HostedPlugin::describe (const juce::File& bundle, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;

    if (! bundle.exists())
    {
        error = "no such bundle: " + bundle.getFullPathName();
        return found;
    }

    juce::VST3PluginFormat format;
    format.findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
        error = "no VST3 plug-in class in " + bundle.getFullPathName();

    return found;
}

std::unique_ptr<HostedPlugin> HostedPlugin::load (const juce::File& bundle, double sampleRate, int blockSize,
                                                  juce::String& error)
{
    auto found = describe (bundle, error);

    if (found.isEmpty())
        return {};

    juce::VST3PluginFormat format;
    auto instance = format.createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);

    if (instance == nullptr)
    {
        if (error.isEmpty())
            error = "the plug-in did not instantiate";
        return {};
    }

    return std::make_unique<HostedPlugin> (std::move (instance), *found.getFirst());
}

HostedPlugin::HostedPlugin (std::unique_ptr<juce::AudioPluginInstance> instance, juce::PluginDescription description)
    : plugin (std::move (instance)), desc (std::move (description))
{
}

HostedPlugin::~HostedPlugin()
{
    release();
}

juce::AudioProcessorParameter* HostedPlugin::findParameter (const juce::String& name) const
{
    for (auto* p : plugin->getParameters())
        if (p->getName (1024) == name)
            return p;

    return nullptr;
}

bool HostedPlugin::applySettings (const juce::StringArray& settings, juce::String& error)
{
    for (const auto& setting : settings)
    {
        const auto name = setting.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto text = setting.fromFirstOccurrenceOf ("=", false, false).trim();

        if (! setting.contains ("=") || name.isEmpty() || ! text.containsOnly ("0123456789.+-eE") || text.isEmpty())
        {
            error = "malformed parameter setting '" + setting + "' (expected name=normalised value)";
            return false;
        }

        auto* p = findParameter (name);

        if (p == nullptr)
        {
            error = "no parameter named '" + name + "'";
            return false;
        }

        const auto value = text.getFloatValue();

        if (! (value >= 0.0f && value <= 1.0f))
        {
            error = "value of '" + name + "' outside 0..1";
            return false;
        }

        p->setValueNotifyingHost (value);
    }

    return true;
}

bool HostedPlugin::prepare (double sampleRate, int blockSize, int channels)
{
    release();

    const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);
    auto layout = plugin->getBusesLayout();

    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        return false;

    layout.inputBuses.getReference (0) = set;
    layout.outputBuses.getReference (0) = set;

    if (! plugin->setBusesLayout (layout))
        return false;

    plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);
    scratch.setSize (juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), blockSize);
    preparedBlockSize = blockSize;
    prepared = true;
    return true;
}

void HostedPlugin::release()
{
    if (prepared)
        plugin->releaseResources();

    prepared = false;
}

void HostedPlugin::process (juce::AudioBuffer<float>& buffer, int pumpMs)
{
    jassert (prepared);
    const int channels = juce::jmin (buffer.getNumChannels(), plugin->getMainBusNumInputChannels());

    for (int start = 0; start < buffer.getNumSamples(); start += preparedBlockSize)
    {
        const int n = juce::jmin (preparedBlockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (scratch.getArrayOfWritePointers(), scratch.getNumChannels(), n);
        block.clear();

        for (int ch = 0; ch < channels; ++ch)
            block.copyFrom (ch, 0, buffer, ch, start, n);

        midi.clear();
        plugin->processBlock (block, midi);

        for (int ch = 0; ch < juce::jmin (buffer.getNumChannels(), block.getNumChannels()); ++ch)
            buffer.copyFrom (ch, start, block, ch, 0, n);

        if (pumpMs > 0)
            pumpMessages (pumpMs);
    }
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

void fillTestSignal (juce::AudioBuffer<float>& buffer, double sampleRate)
{
    juce::Random noise (0x5eed);
    const double step = juce::MathConstants<double>::twoPi * 110.0 / sampleRate;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto tone = (float) (0.5 * std::sin (step * i));

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.setSample (ch, i, tone + 0.05f * (2.0f * noise.nextFloat() - 1.0f));
    }
}
