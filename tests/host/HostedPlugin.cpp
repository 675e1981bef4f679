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

bool HostedPlugin::parseSetting (const juce::String& setting, juce::AudioProcessorParameter*& parameter, float& value,
                                 juce::String& error) const
{
    const auto name = setting.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto text = setting.fromFirstOccurrenceOf ("=", false, false).trim();

    if (! setting.contains ("=") || name.isEmpty() || ! text.containsOnly ("0123456789.+-eE") || text.isEmpty())
    {
        error = "malformed parameter setting '" + setting + "' (expected name=normalised value)";
        return false;
    }

    parameter = findParameter (name);

    if (parameter == nullptr)
    {
        error = "no parameter named '" + name + "'";
        return false;
    }

    value = text.getFloatValue();

    if (! (value >= 0.0f && value <= 1.0f))
    {
        error = "value of '" + name + "' outside 0..1";
        return false;
    }

    return true;
}

bool HostedPlugin::applySettings (const juce::StringArray& settings, juce::String& error)
{
    for (const auto& setting : settings)
    {
        juce::AudioProcessorParameter* p = nullptr;
        float value = 0.0f;

        if (! parseSetting (setting, p, value, error))
            return false;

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

    for (int start = 0; start < buffer.getNumSamples(); start += preparedBlockSize)
    {
        processBlockAt (buffer, start, juce::jmin (preparedBlockSize, buffer.getNumSamples() - start));

        if (pumpMs > 0)
            pumpMessages (pumpMs);
    }
}

void HostedPlugin::processInAudioTime (juce::AudioBuffer<float>& buffer, std::vector<TimedChange> changes,
                                       double pacedSeconds, bool pacedFromStart)
{
    jassert (prepared);
    std::stable_sort (changes.begin(), changes.end(), [] (const auto& a, const auto& b) { return a.sample < b.sample; });

    const double rate = plugin->getSampleRate();
    const int total = buffer.getNumSamples();
    const int pumpInterval = juce::jmax (1, juce::roundToInt (rate * 0.01));
    const auto pacedLength = (juce::int64) (pacedSeconds * rate);

    // Where the current real-time stretch began, in samples and in wall time.
    juce::int64 paceStart = 0, paceEnd = pacedFromStart ? pacedLength : -1;
    double paceStartMs = juce::Time::getMillisecondCounterHiRes();

    int sinceLastPump = 0;
    size_t next = 0;

    for (int start = 0; start < total;)
    {
        for (; next < changes.size() && changes[next].sample <= start; ++next)
        {
            changes[next].parameter->setValueNotifyingHost (changes[next].value);

            if (start >= paceEnd)
            {
                paceStart = start;
                paceStartMs = juce::Time::getMillisecondCounterHiRes();
            }

            paceEnd = start + pacedLength;
        }

        int n = juce::jmin (preparedBlockSize, total - start);

        if (next < changes.size())
            n = juce::jmin (n, changes[next].sample - start);

        processBlockAt (buffer, start, n);
        start += n;
        sinceLastPump += n;

        if (sinceLastPump < pumpInterval && start < total)
            continue;

        sinceLastPump = 0;
        int waitMs = 0;

        if (start <= paceEnd)
        {
            const double audioMs = (double) (start - paceStart) * 1000.0 / rate;
            const double wallMs = juce::Time::getMillisecondCounterHiRes() - paceStartMs;
            waitMs = juce::jmax (0, (int) std::ceil (audioMs - wallMs));
        }

        pumpMessages (waitMs);
    }
}

void HostedPlugin::settle (int channels, bool transitionsPending)
{
    juce::AudioBuffer<float> silence (channels, juce::roundToInt (plugin->getSampleRate()));
    silence.clear();
    processInAudioTime (silence, {}, transitionsPending ? pacedSecondsAfterChange : 0.0, transitionsPending);
}

void HostedPlugin::processBlockAt (juce::AudioBuffer<float>& buffer, int start, int n)
{
    const int channels = juce::jmin (buffer.getNumChannels(), plugin->getMainBusNumInputChannels());
    juce::AudioBuffer<float> block (scratch.getArrayOfWritePointers(), scratch.getNumChannels(), n);
    block.clear();

    for (int ch = 0; ch < channels; ++ch)
        block.copyFrom (ch, 0, buffer, ch, start, n);

    midi.clear();
    plugin->processBlock (block, midi);

    for (int ch = 0; ch < juce::jmin (buffer.getNumChannels(), block.getNumChannels()); ++ch)
        buffer.copyFrom (ch, start, block, ch, 0, n);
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
