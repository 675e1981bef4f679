/*
 * Loads a built plug-in bundle through HostedPlugin and runs a fixed series of checks against it,
 * recording each outcome in a shared tally that run() turns into its return value. Most checks
 * open fresh instances with open(), drive parameters with setParameter, let changes take effect
 * with settle() or pumpMessages(), and then inspect the processed audio or the saved state with
 * the helpers in the anonymous namespace. State checks save from one instance and restore into a
 * second, fresh one. The hostile-state check wraps damaged payloads inside a valid host state
 * block with withComponentState. A check whose instance cannot be opened records that failure and
 * returns, so the checks after it in run() still execute.
 */
#include "SelfCheck.h"

#include "Automation.h"
#include "PedalEditorCheck.h"

#include <array>
#include <cmath>
#include <iostream>

namespace
{
// Parameter IDs the checks expect the plug-in to expose. The state, hostile-patch and still-works
// checks iterate over all of them, and their order decides which hostile text each one receives in
// hostilePatch.
const juce::StringArray parameterNames { "onBypass", "inputVol", "type", "gain", "low",
                                         "mid", "high", "level", "dryWet", "oversampling" };

// Every instance is loaded with this block size, and the automation check sizes its buffer in
// whole blocks of it.
constexpr int blockSize = 512;

// The processor's class ID as the VST2-compatible rule forms it: "VST", the
// four-character plug-in code, then the first nine characters of the plug-in
// name in lower case; hashed the way the host's PluginDescription does.
std::pair<int, int> expectedClassIdHashes()
{
    // Seven prefix characters plus nine characters of the name give exactly 16 characters, one for
    // each byte of the array below.
    const juce::String source = juce::String ("VSTQVHK") + juce::String ("Vorlake Halvendrick").substring (0, 9).toLowerCase();
    std::array<juce::uint8, 16> bytes {};

    for (int i = 0; i < 16; ++i)
        bytes[(size_t) i] = (juce::uint8) source[i];

    juce::uint32 byteHash = 0;

    // The first hash folds the 16 bytes one at a time with multiplier 31. checkDescription
    // compares it with deprecatedUid.
    for (auto b : bytes)
        byteHash = byteHash * 31 + b;

    juce::uint32 wordHash = 0;

    // The second hash folds the same bytes as four big-endian 32-bit words (bytes 0-3, 4-7, 8-11
    // and 12-15) and is compared with uniqueId. Unsigned arithmetic makes both hashes wrap modulo
    // 2^32 instead of overflowing.
    for (size_t w = 0; w < 4; ++w)
        wordHash = wordHash * 31 + juce::ByteOrder::bigEndianInt (bytes.data() + 4 * w);

    // Returned as (word hash, byte hash), the order in which checkDescription unpacks them.
    return { (int) wordHash, (int) byteHash };
}

// Summary of one stretch of audio, as built by inspect.
struct SignalReport
{
    // Count of samples that are NaN or infinite.
    int nonFinite = 0;
    // Count of finite samples in the subnormal range. They are counted here and left out of rms.
    int subnormal = 0;
    double rms = 0.0;

    // Clean means no non-finite and no subnormal samples. The level is judged separately through
    // rms.
    bool clean() const { return nonFinite == 0 && subnormal == 0; }

    juce::String describe() const
    {
        return juce::String (nonFinite) + " non-finite, " + juce::String (subnormal) + " subnormal, rms "
             + juce::String (rms, 6);
    }
};

// Scans samples [start, start + length) on every channel. The caller must keep that range inside
// the buffer.
SignalReport inspect (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    SignalReport r;
    double sum = 0.0;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        for (int i = start; i < start + length; ++i)
        {
            const float x = buffer.getSample (ch, i);

            if (! std::isfinite (x))
                ++r.nonFinite;
            else if (std::fpclassify (x) == FP_SUBNORMAL)
                ++r.subnormal;
            else
                sum += (double) x * x;
        }
    }

    // The mean divides by every sample scanned, including those left out of the sum. jmax turns a
    // zero length into a divisor of one, which gives rms 0 instead of a division by zero.
    r.rms = std::sqrt (sum / juce::jmax (1, length * buffer.getNumChannels()));
    return r;
}

juce::String modelLabel (int model, int factor, double rate)
{
    static const char* models[] = { "DRVE", "GVNR", "SHRD" };
    // model must be 0 to 2, and factor is an exponent: model 1, factor 2 at 44100 gives "GVNR 4x
    // at 44100 Hz".
    return juce::String (models[model]) + " " + juce::String (1 << factor) + "x at " + juce::String ((int) rate) + " Hz";
}

// Replaces the plug-in's own state inside the host's state block, the way a
// damaged or hostile session would deliver it to the plug-in.
juce::MemoryBlock withComponentState (const juce::MemoryBlock& hostState, const juce::MemoryBlock& componentState)
{
    // A host state that cannot be parsed yields an empty block, so the caller then hands the
    // plug-in an empty state.
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    juce::MemoryBlock result;

    if (xml == nullptr)
        return result;

    // Both stored states are removed so that only the replacement reaches the plug-in. The edit
    // controller's state is not put back.
    xml->deleteAllChildElementsWithTagName ("IComponent");
    xml->deleteAllChildElementsWithTagName ("IEditController");
    // The payload goes in as Base64 text, the same form componentStateOf decodes.
    xml->createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}

// Extracts the decoded plug-in state from a host state block. An empty result means the XML or its
// IComponent child is missing.
juce::MemoryBlock componentStateOf (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock result;

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* component = xml->getChildByName ("IComponent"))
            result.fromBase64Encoding (component->getAllSubText());

    return result;
}

// A patch document with values no writer produces: out-of-range program and
// page numbers, non-numbers, infinities and numbers far beyond the range.
std::unique_ptr<juce::XmlElement> hostilePatch()
{
    static const char* texts[] = { "nan", "inf", "-inf", "1e38", "-1e38", "1e400", "NaN", "-nan", "3.4e39", "true" };

    auto root = std::make_unique<juce::XmlElement> ("quorviPatch");
    root->setAttribute ("version", "1.0");
    root->createNewChildElement ("DeviceName")->addTextElement ("Vorlake Halvendrick");
    auto* props = root->createNewChildElement ("Properties");
    props->setAttribute ("deviceProductID", "x");
    props->setAttribute ("deviceVersion", "1e400");
    props->setAttribute ("presetVersion", "nan");
    props->setAttribute ("activePreset", "99999999999999999999");

    // Twenty programs of three pages each, with every page carrying one Value for every parameter
    // name.
    for (int program = 0; program < 20; ++program)
    {
        auto* preset = props->createNewChildElement ("Preset");
        preset->setAttribute ("preset", program);
        // Even and odd programs carry different out-of-range channel numbers.
        preset->setAttribute ("activeChannel", program % 2 == 0 ? "-2147483649" : "1e30");

        for (int page = 0; page < 3; ++page)
        {
            auto* channel = preset->createNewChildElement ("Channel");
            channel->setAttribute ("channel", page);
            channel->setAttribute ("presetPath", "../../../../../etc/passwd\n\x01");

            for (int k = 0; k < parameterNames.size(); ++k)
            {
                auto* value = channel->createNewChildElement ("Value");
                value->setAttribute ("property", parameterNames[k]);
                value->setAttribute ("type", "number");
                // The text index rotates with parameter, program and page, so each parameter meets
                // every entry across the programs. For example, k = 3, program 5, page 1 picks
                // index 9, "true".
                value->addTextElement (texts[(k + program + page) % 10]);
            }
        }
    }

    // Two view settings, one with a non-numeric value and one with nan.
    auto* view = root->createNewChildElement ("MISCELLANEOUS");
    view->setAttribute ("id", "VIEW");
    view->setAttribute ("value", "yes");
    auto* scale = root->createNewChildElement ("MISCELLANEOUS");
    scale->setAttribute ("id", "SCALE");
    scale->setAttribute ("value", "nan");
    return root;
}
} // namespace

SelfCheck::SelfCheck (juce::File bundleToCheck) : bundle (std::move (bundleToCheck))
{
}

// Records the outcome in the tally and returns ok unchanged, which lets a caller stop a check at
// its first failed precondition.
bool SelfCheck::expect (bool ok, const juce::String& what, const juce::String& detail)
{
    return tally.expect (ok, what, detail);
}

// Loads and prepares one instance. Either failure is recorded and yields null, which every caller
// tests before use.
std::unique_ptr<HostedPlugin> SelfCheck::open (double sampleRate, int channels)
{
    juce::String error;
    auto plugin = HostedPlugin::load (bundle, sampleRate, blockSize, error);

    if (! expect (plugin != nullptr, "instantiate at " + juce::String ((int) sampleRate) + " Hz", error))
        return {};

    if (! expect (plugin->prepare (sampleRate, blockSize, channels),
                  "prepare " + juce::String (channels) + " channel(s) at " + juce::String ((int) sampleRate) + " Hz"))
        return {};

    return plugin;
}

void SelfCheck::setParameter (HostedPlugin& plugin, const juce::String& name, float value)
{
    // A missing parameter is skipped without a record; the checks that read values back then catch
    // it.
    if (auto* p = plugin.findParameter (name))
        p->setValueNotifyingHost (value);
}

float SelfCheck::parameterValue (HostedPlugin& plugin, const juce::String& name)
{
    if (auto* p = plugin.findParameter (name))
        return p->getValue();

    // Returning NaN for a missing parameter makes every tolerance comparison and every 0..1 range
    // test against it fail.
    return std::numeric_limits<float>::quiet_NaN();
}

// Runs a little audio with the message loop turning, so that parameter
// changes reach the plug-in and its deferred work completes.
void SelfCheck::settle (HostedPlugin& plugin, double seconds)
{
    const double rate = plugin.instance().getSampleRate();
    // The buffer length is rate times seconds (24000 samples for half a second at 48000 Hz), with
    // as many channels as the main input bus.
    juce::AudioBuffer<float> buffer (plugin.instance().getMainBusNumInputChannels(), (int) (rate * seconds));
    fillTestSignal (buffer, rate);
    plugin.process (buffer, 2);
}

void SelfCheck::checkDescription()
{
    juce::String error;
    auto found = HostedPlugin::describe (bundle, error);

    // The detail shows the loader's error if there is one, otherwise the number of classes found.
    expect (found.size() == 1, "bundle holds one plug-in class", error.isNotEmpty() ? error : juce::String (found.size()));

    // Only an empty result stops here. When there are several classes, the first one is still
    // checked.
    if (found.isEmpty())
        return;

    const auto& d = *found.getFirst();
    expect (d.name == "Vorlake Halvendrick", "name is \"Vorlake Halvendrick\"", d.name);
    expect (d.manufacturerName == "Quorvi", "vendor is \"Quorvi\"", d.manufacturerName);
    expect (d.version == "1.0.0", "version is \"1.0.0\"", d.version);
    expect (d.category.contains ("Fx|Distortion"), "category contains \"Fx|Distortion\"", d.category);
    expect (! d.isInstrument, "not an instrument");

    const auto [wordHash, byteHash] = expectedClassIdHashes();
    expect (d.uniqueId == wordHash && d.deprecatedUid == byteHash,
            "class ID derived from QVHK and the name the VST2-compatible way",
            juce::String::toHexString (d.uniqueId) + " / " + juce::String::toHexString (d.deprecatedUid));
}

void SelfCheck::checkBuses()
{
    juce::String error;
    auto plugin = HostedPlugin::load (bundle, 48000.0, blockSize, error);

    if (! expect (plugin != nullptr, "instantiate for the bus checks", error))
        return;

    auto& p = plugin->instance();
    expect (p.getBusCount (true) == 1 && p.getBusCount (false) == 1, "one input and one output bus");

    using Set = juce::AudioChannelSet;
    struct Case { const char* label; Set in, out; bool accepted; };
    const Case cases[] = {
        { "mono -> mono accepted",     Set::mono(),          Set::mono(),          true  },
        { "stereo -> stereo accepted", Set::stereo(),        Set::stereo(),        true  },
        { "mono -> stereo refused",    Set::mono(),          Set::stereo(),        false },
        { "stereo -> mono refused",    Set::stereo(),        Set::mono(),          false },
        { "4 -> 4 channels refused",   Set::quadraphonic(),  Set::quadraphonic(),  false },
    };

    for (const auto& c : cases)
    {
        // Each case starts from the instance's current layout and changes only bus 0 on each side,
        // so the answer depends on that pair alone.
        auto layout = p.getBusesLayout();
        layout.inputBuses.getReference (0) = c.in;
        layout.outputBuses.getReference (0) = c.out;
        expect (p.checkBusesLayoutSupported (layout) == c.accepted, c.label);
    }
}

void SelfCheck::checkParametersAndPrograms()
{
    juce::String error;
    auto plugin = HostedPlugin::load (bundle, 48000.0, blockSize, error);

    if (! expect (plugin != nullptr, "instantiate for the parameter checks", error))
        return;

    for (const auto& name : parameterNames)
        expect (plugin->findParameter (name) != nullptr, "parameter \"" + name + "\"");

    // Bypass is looked up apart from parameterNames; it is the host-facing bypass that the
    // mono-and-bypass check toggles.
    expect (plugin->findParameter ("Bypass") != nullptr, "host bypass parameter \"Bypass\"");

    auto& p = plugin->instance();
    expect (p.getNumPrograms() == 12, "twelve programs", juce::String (p.getNumPrograms()));

    juce::StringArray wrong;

    // Every wrong name is collected, so a single failure lists all the mismatches.
    for (int i = 0; i < p.getNumPrograms(); ++i)
        if (p.getProgramName (i) != "ZUZU Vozo Voruze")
            wrong.add (juce::String (i) + ": " + p.getProgramName (i));

    expect (wrong.isEmpty(), "every program named \"ZUZU Vozo Voruze\"", wrong.joinIntoString (", "));
}

void SelfCheck::checkAudio (double sampleRate)
{
    auto plugin = open (sampleRate);

    if (plugin == nullptr)
        return;

    // Half a second of audio lets the fresh instance finish its deferred setup before the timed
    // buffers run.
    settle (*plugin, 0.5);

    // At 44100 Hz the buffer holds 26460 fade-out samples followed by 88200 more, 114660 in all.
    const int fadeOut = (int) (sampleRate * 0.6);
    const int after = (int) (sampleRate * 2.0);
    juce::AudioBuffer<float> buffer (2, fadeOut + after);

    for (int model = 0; model < 3; ++model)
    {
        for (int factor = 0; factor < 4; ++factor)
        {
            // Normalised values step through the choices: type takes 0, 0.5 and 1, and
            // oversampling takes 0, 1/3, 2/3 and 1. That covers all twelve combinations at each
            // rate.
            setParameter (*plugin, "type", (float) model / 2.0f);
            setParameter (*plugin, "oversampling", (float) factor / 3.0f);

            // The factor change fades to silence, waits for the plug-in's
            // timer to re-prepare the model, then fades back in.
            fillTestSignal (buffer, sampleRate);
            // head and tail refer to the buffer's own memory without copying, so processing them
            // writes the results into buffer, which is then inspected whole.
            juce::AudioBuffer<float> head (buffer.getArrayOfWritePointers(), 2, fadeOut);
            plugin->process (head);
            // The message loop runs between the two halves so that the plug-in's timer can act.
            pumpMessages (300);
            juce::AudioBuffer<float> tail (buffer.getArrayOfWritePointers(), 2, fadeOut, after);
            plugin->process (tail);

            const auto all = inspect (buffer, 0, buffer.getNumSamples());
            // The last second lies within the tail and shows whether the effect came back after
            // the re-prepare.
            const auto last = inspect (buffer, buffer.getNumSamples() - (int) sampleRate, (int) sampleRate);
            const auto label = modelLabel (model, factor, sampleRate);
            expect (all.clean(), label + ": finite output without subnormals", all.describe());
            expect (last.rms > 1.0e-3, label + ": output not silent after the transitions", last.describe());
        }
    }
}

void SelfCheck::checkMonoAndBypass()
{
    const double rate = 48000.0;

    // The mono instance processes one second, and only its second half is judged, after start-up
    // has settled.
    if (auto mono = open (rate, 1))
    {
        juce::AudioBuffer<float> buffer (1, (int) rate);
        fillTestSignal (buffer, rate);
        mono->process (buffer, 1);
        const auto r = inspect (buffer, buffer.getNumSamples() / 2, buffer.getNumSamples() / 2);
        expect (r.clean() && r.rms > 1.0e-3, "mono audio finite and not silent", r.describe());
    }

    auto plugin = open (rate);

    if (plugin == nullptr)
        return;

    // Switched off, the effect passes its input untouched once the fade is over;
    // so does the host's bypass.
    struct Case { const char* label; const char* parameter; float value; };
    const Case cases[] = { { "effect switched off passes the input unchanged", "onBypass", 0.0f },
                           { "host bypass passes the input unchanged",          "Bypass",   1.0f } };

    for (const auto& c : cases)
    {
        // Each case first returns to effect on and host bypass off and lets that settle, so the
        // previous case's switch does not carry over.
        setParameter (*plugin, "onBypass", 1.0f);
        setParameter (*plugin, "Bypass", 0.0f);
        settle (*plugin, 0.3);
        setParameter (*plugin, c.parameter, c.value);
        // Half a second lets the fade finish before the exact comparison.
        settle (*plugin, 0.5);

        juce::AudioBuffer<float> input (2, (int) rate / 2), output;
        fillTestSignal (input, rate);
        output.makeCopyOf (input);
        plugin->process (output, 1);

        float worst = 0.0f;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                worst = juce::jmax (worst, std::abs (output.getSample (ch, i) - input.getSample (ch, i)));

        // Equality is exact, so any processing left in the path, even a tiny gain change, fails
        // the case.
        expect (worst == 0.0f, c.label, "largest difference " + juce::String (worst));
    }
}

void SelfCheck::checkStateRoundTrip()
{
    struct Setting { const char* name; float value; float tolerance; };
    // Continuous values travel with five decimals, choices as index / (steps + 1e-6).
    const Setting settings[] = {
        { "onBypass", 0.0f, 0.0f },        { "inputVol", 0.31f, 1.0e-5f }, { "type", 0.0f, 1.0e-5f },
        { "gain", 0.25f, 1.0e-5f },        { "low", 0.1f, 1.0e-5f },       { "mid", 0.9f, 1.0e-5f },
        { "high", 0.45f, 1.0e-5f },        { "level", 0.6f, 1.0e-5f },     { "dryWet", 0.7f, 1.0e-5f },
        { "oversampling", 2.0f / 3.0f, 1.0e-5f },
    };

    // Values are set on one instance and the saved block is restored into a second, fresh one, so
    // nothing the first instance holds can hide a loss.
    auto source = open (44100.0);

    if (source == nullptr)
        return;

    for (const auto& s : settings)
        setParameter (*source, s.name, s.value);

    settle (*source, 0.2);
    juce::MemoryBlock state;
    source->instance().getStateInformation (state);
    expect (state.getSize() > 0, "whole state saved");

    auto restored = open (44100.0);

    if (restored == nullptr)
        return;

    restored->instance().setStateInformation (state.getData(), (int) state.getSize());
    settle (*restored, 0.2);

    for (const auto& s : settings)
    {
        const float got = parameterValue (*restored, s.name);
        // A NaN read for a missing parameter also fails here.
        expect (std::abs (got - s.value) <= s.tolerance, juce::String ("state restores \"") + s.name + "\"",
                "expected " + juce::String (s.value, 7) + ", got " + juce::String (got, 7));
    }
}

void SelfCheck::checkProgramChange()
{
    auto plugin = open (44100.0);

    if (plugin == nullptr)
        return;

    auto& p = plugin->instance();
    // 0.799 is the gain the check expects a program that was never touched to show.
    const float defaultGain = 0.799f;
    const float changedGain = 0.123f;

    // The change is made before any program switch, so it belongs to whichever program is current
    // after loading. The second step expects program 0 to bring it back.
    setParameter (*plugin, "gain", changedGain);
    settle (*plugin, 0.1);

    // Read back twice: what the host's own parameters show, and what a
    // session saved now reopens with.
    struct Step { int program; float gain; const char* label; };
    const Step steps[] = { { 1, defaultGain, "program 1 keeps its default gain" },
                           { 0, changedGain, "program 0 brings back the gain set in it" } };

    for (const auto& step : steps)
    {
        p.setCurrentProgram (step.program);
        settle (*plugin, 0.1);

        const float shown = parameterValue (*plugin, "gain");
        expect (std::abs (shown - step.gain) <= 1.0e-5f, juce::String (step.label) + ", as the host shows",
                "gain " + juce::String (shown, 7));

        juce::MemoryBlock state;
        p.getStateInformation (state);
        // Each step saves right after the switch and restores into a fresh instance, so it
        // compares what a reopened session sees with what the host showed.
        auto probe = open (44100.0);

        // A failed open ends the whole check and skips any later step.
        if (probe == nullptr)
            return;

        probe->instance().setStateInformation (state.getData(), (int) state.getSize());
        settle (*probe, 0.1);
        const float got = parameterValue (*probe, "gain");
        expect (std::abs (got - step.gain) <= 1.0e-5f, step.label, "gain " + juce::String (got, 7));
    }
}

void SelfCheck::checkStillWorks (HostedPlugin& plugin, const juce::String& what)
{
    juce::StringArray bad;

    for (const auto& name : parameterNames)
    {
        const float v = parameterValue (plugin, name);

        // Written as a negated range test so that NaN, for which both comparisons are false, is
        // also reported.
        if (! (v >= 0.0f && v <= 1.0f))
            bad.add (name + "=" + juce::String (v));
    }

    expect (bad.isEmpty(), what + ": parameters still reported in 0..1", bad.joinIntoString (", "));

    const double rate = plugin.instance().getSampleRate();
    // One and a half seconds of test signal is processed and then scanned whole.
    juce::AudioBuffer<float> buffer (2, (int) (rate * 1.5));
    fillTestSignal (buffer, rate);
    plugin.process (buffer, 2);
    const auto r = inspect (buffer, 0, buffer.getNumSamples());
    expect (r.clean(), what + ": still processes finite audio", r.describe());
}

void SelfCheck::checkHostileStates()
{
    auto plugin = open (48000.0);

    if (plugin == nullptr)
        return;

    juce::MemoryBlock valid;
    plugin->instance().getStateInformation (valid);
    const auto component = componentStateOf (valid);

    if (! expect (component.getSize() > 0, "host state carries the plug-in's state"))
        return;

    // 4096 bytes drawn from a fixed seed, so every run feeds the same random state.
    juce::MemoryBlock randomBytes (4096);
    juce::Random random (0xbad5eed);

    for (size_t i = 0; i < randomBytes.getSize(); ++i)
        randomBytes[i] = (char) random.nextInt (256);

    // Keeps the first three fifths of a genuine state: 1000 bytes would become 600.
    juce::MemoryBlock truncated (component.getData(), component.getSize() * 3 / 5);

    juce::MemoryBlock hostile;
    juce::AudioProcessor::copyXmlToBinary (*hostilePatch(), hostile);

    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("somethingElse"), foreign);

    // A VST2-compatible header that promises more than the block holds.
    juce::MemoryBlock wildHeader;
    for (const char* word : { "VstW", "\x7f\xff\xff\xf0" })
        wildHeader.append (word, 4);

    // A bank header cut short inside its fixed part.
    juce::MemoryBlock shortBank ("CcnK\0\0\0\x10" "FBCh", 12);

    // A preset-file image whose chunk list lies far outside it.
    juce::MemoryBlock wildPreset (48, true);
    // The block is 48 zeroed bytes, and only the first four and the four at offset 40 are set.
    wildPreset.copyFrom ("VST3", 0, 4);
    wildPreset.copyFrom ("\xf0\xff\xff\x7f", 40, 4);

    // Cases hold references to the blocks above, which outlive the loop.
    struct Case { const char* label; const juce::MemoryBlock& data; };
    const Case cases[] = { { "random bytes", randomBytes },
                           { "truncated state", truncated },
                           { "header with an absurd length", wildHeader },
                           { "bank header cut short", shortBank },
                           { "preset image with its chunk list outside it", wildPreset },
                           { "patch with huge, infinite and nan values", hostile },
                           { "XML of another kind", foreign } };

    for (const auto& c : cases)
    {
        // Each payload is wrapped in the genuine host state, so the host layer accepts it and the
        // damaged part reaches the plug-in's own loader.
        const auto block = withComponentState (valid, c.data);
        plugin->instance().setStateInformation (block.getData(), (int) block.getSize());
        // The message loop runs so that any work the load deferred happens before the instance is
        // probed.
        pumpMessages (50);
        checkStillWorks (*plugin, c.label);

        juce::MemoryBlock after;
        plugin->instance().getStateInformation (after);
        // Saving again must still produce a non-empty plug-in state.
        expect (componentStateOf (after).getSize() > 0, juce::String (c.label) + ": state can be saved again");
    }

    // The editor must also cope with whatever the last state left behind.
    checkEditor (*plugin, "after hostile states");
}

void SelfCheck::checkEditor (HostedPlugin& plugin, const juce::String& when)
{
    // Without a DISPLAY variable no window can be shown, so the editor checks are skipped with a
    // note rather than failed.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        std::cout << "SKIP editor " << when << " (no display)" << std::endl;
        return;
    }

    auto& p = plugin.instance();

    if (! expect (p.hasEditor(), "has an editor"))
        return;

    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());

    if (! expect (editor != nullptr, "editor opens " + when))
        return;

    editor->setOpaque (true);
    // Shown as a real desktop window so that the editor lays itself out as it would in a host.
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    // Half a second of message loop lets the window appear and lay itself out before its size is
    // read.
    pumpMessages (500);
    settle (plugin, 0.2);
    expect (editor->getWidth() > 0 && editor->getHeight() > 0, "editor has a size " + when,
            juce::String (editor->getWidth()) + " x " + juce::String (editor->getHeight()));
    // The flag is true only for the fresh-instance call from run(). The callback appends when to
    // each label, so results from the two calls stay distinct in the tally.
    checkPedalEditorSize (*editor, when == "on a fresh instance",
                          [this, &when] (bool ok, const juce::String& what, const juce::String& detail)
                          { return expect (ok, what + " " + when, detail); });

    // The processor is told about the editor before the editor is destroyed, then the loop runs so
    // any deferred cleanup finishes before the instance is probed again.
    p.editorBeingDeleted (editor.get());
    editor.reset();
    pumpMessages (100);
    checkStillWorks (plugin, "editor closed " + when);
}

// Host automation inside the process call, on the audio thread, at every
// block, while the effect is switched off and on and the factor and the model
// change, and the plug-in's timer runs its settling passes, restarts and model
// preparations on the message thread. The same automation set between blocks on the message thread is
// the reference: once a transition has played out, both must sound the same,
// so no change was lost or applied to the wrong thing.
void SelfCheck::checkAutomationOnTheAudioThread()
{
    constexpr double rate = 48000.0;
    constexpr int paceMs = 2;
    const int perSegment = Automation::blocksPerSegment (rate, blockSize);
    const int numSegments = (int) std::lround (Automation::scriptSeconds / Automation::segmentSeconds);

    // outputs[0] holds the run with automation in the process call, and outputs[1] the
    // message-thread reference.
    juce::AudioBuffer<float> outputs[2];
    // Values of every parameter before automation, captured in run 0 only.
    std::vector<float> before;

    for (int run = 0; run < 2; ++run)
    {
        auto plugin = open (rate);
        if (plugin == nullptr)
            return;

        // Both runs start from type 0.5 and settle, so they begin identical.
        setParameter (*plugin, "type", 0.5f);
        settle (*plugin, 0.2);

        if (run == 0)
            for (auto* p : plugin->instance().getParameters())
                before.push_back (p->getValue());

        auto& output = outputs[run];
        // The buffer length is whole segments of whole blocks, so segment s ends at sample (s + 1)
        // * perSegment * blockSize.
        output.setSize (2, numSegments * perSegment * blockSize);
        fillTestSignal (output, rate);
        Automation::play (*plugin, output, blockSize, Automation::scriptedPlan (*plugin, rate, blockSize, paceMs, true),
                          run == 0 ? Automation::Delivery::inProcessCall
                                   : Automation::Delivery::betweenBlocksOnMessageThread);
        // Lets any timer work left by the last events finish before the values are read.
        pumpMessages (300);

        if (run == 0)
        {
            // The automated parameters hold their last values, the others what they held before.
            const auto& p = plugin->instance().getParameters();
            juce::StringArray changed;
            for (int k = 0; k < p.size() && k < (int) before.size(); ++k)
            {
                const auto name = p[k]->getName (64);
                // gain is expected at the value Automation holds in the last segment. Every other
                // parameter is expected at its earlier value unless a scripted event names it, and
                // then the last such event in the list wins.
                float expected = name == "gain" ? Automation::heldGain (numSegments - 1) : before[(size_t) k];
                for (const auto& e : Automation::scriptedEvents())
                    if (name == e.parameter)
                        expected = e.value;
                if (std::abs (p[k]->getValue() - expected) > 1.0e-5f)
                    changed.add (name + " " + juce::String (p[k]->getValue(), 6));
            }
            expect (changed.isEmpty(), "automation in the process call changes only what it automates",
                    changed.joinIntoString (", "));
        }
    }

    const auto report = inspect (outputs[0], 0, outputs[0].getNumSamples());
    expect (report.clean(), "automation in the process call: clean output", report.describe());

    // The last eighth of each segment, when the gain has held its new value
    // for a while; not within 1.2 s after a change that leaves work to the
    // timer while the effect may be heard (a factor or model change,
    // switching off), since the timer's tick falls on a different block in
    // each run (a model change made on the message thread does not wait).
    double worst = -400.0;
    juce::String worstAt;
    int compared = 0;
    for (int segment = 0; segment < numSegments; ++segment)
    {
        const double end = (segment + 1) * Automation::segmentSeconds;
        bool restartNearby = false;
        for (const auto& e : Automation::scriptedEvents())
        {
            const juce::String name (e.parameter);
            // A segment is excluded only by an event with no pause that falls in the 1.2 s before
            // the segment's end: a model change, a factor change or switching the effect off.
            if (e.pauseMs == 0 && (name == "oversampling" || name == "type" || (name == "onBypass" && e.value == 0.0f))
                && e.seconds < end && e.seconds > end - 1.2)
                restartNearby = true;
        }
        if (restartNearby)
            continue;

        // The window is the last eighth of the segment: perSegment * blockSize / 8 samples ending
        // at the segment's final sample.
        const int length = perSegment * blockSize / 8;
        const int start = (segment + 1) * perSegment * blockSize - length;
        double error = 0.0, energy = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = start; i < start + length; ++i)
            {
                const double a = outputs[0].getSample (ch, i), b = outputs[1].getSample (ch, i);
                error += (a - b) * (a - b);
                energy += b * b;
            }
        // The error is measured in dB relative to the reference energy. An error energy one
        // billionth of the signal gives -90 dB, which passes the -80 dB limit. Identical windows
        // give -400, and the jmax floor avoids division by zero on silence.
        const double db = error == 0.0 ? -400.0 : 10.0 * std::log10 (error / juce::jmax (1.0e-30, energy));
        if (db > worst)
        {
            worst = db;
            // worstAt marks the window's start, one eighth of a segment before the segment's end.
            worstAt = juce::String (end - Automation::segmentSeconds / 8.0, 3) + " s";
        }
        ++compared;
    }

    std::cout << "     automation in the process call against the message thread: worst difference "
              << juce::String (worst, 1) << " dB at " << worstAt << " over " << compared << " windows" << std::endl;
    // At least six windows must survive the exclusions, so the comparison cannot pass with almost
    // nothing compared.
    expect (compared >= 6 && worst < -80.0, "every automated change is heard as when set on the message thread",
            juce::String (worst, 1) + " dB at " + worstAt);
}

// The switch at values a host may send between off and on: what the effect
// does before a save is what it does after the restore. On from one half, as
// the host shows it.
void SelfCheck::checkOnOffStateRoundTrip()
{
    constexpr double rate = 48000.0;

    // True when the last four of eight blocks leave the input bit-exact. The first four blocks
    // give any fade time to finish.
    const auto passesInput = [] (HostedPlugin& plugin)
    {
        juce::AudioBuffer<float> input (2, blockSize * 8), output;
        fillTestSignal (input, rate);
        output.makeCopyOf (input);
        plugin.process (output, 2);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = blockSize * 4; i < input.getNumSamples(); ++i)
                if (output.getSample (ch, i) != input.getSample (ch, i))
                    return false;
        return true;
    };

    if (auto plugin = open (rate))
    {
        auto* onBypass = plugin->findParameter ("onBypass");
        // The displayed text must change at exactly 0.5: On at 0.5 and Off at 0.4999.
        expect (onBypass != nullptr && onBypass->getText (0.5f, 64) == "On" && onBypass->getText (0.4999f, 64) == "Off",
                "the host shows the switch on from one half",
                onBypass != nullptr ? onBypass->getText (0.5f, 64) + " at 0.5, " + onBypass->getText (0.4999f, 64) + " at 0.4999"
                                    : juce::String ("no onBypass"));
    }

    // The values span both sides of the threshold, with 0.4999 and 0.5 placed just around it.
    for (float value : { 0.0f, 0.179f, 0.4999f, 0.5f, 0.9f, 1.0f })
    {
        const auto label = "switch at " + juce::String (value, 7);
        auto source = open (rate);
        if (source == nullptr)
            return;

        setParameter (*source, "onBypass", value);
        settle (*source, 0.3);
        const bool wasOff = passesInput (*source);
        juce::MemoryBlock state;
        source->instance().getStateInformation (state);

        auto restored = open (rate);
        if (restored == nullptr)
            return;

        restored->instance().setStateInformation (state.getData(), (int) state.getSize());
        settle (*restored, 0.3);
        const bool isOff = passesInput (*restored);

        // The saved instance must be off exactly when the value is below one half.
        expect (wasOff == (value < 0.5f), label + ": the effect is " + (value < 0.5f ? "off" : "on"));
        expect (isOff == wasOff, label + ": a restored state does what the saved one did",
                juce::String ("saved ") + (wasOff ? "off" : "on") + ", restored " + (isOff ? "off" : "on"));
    }
}

// Runs every check in a fixed order. A failure in one check does not stop the next, and the return
// value is whatever tally.finish() reports.
int SelfCheck::run()
{
    std::cout << "Checking " << bundle.getFullPathName() << std::endl;

    checkDescription();
    checkBuses();
    checkParametersAndPrograms();

    for (double rate : { 44100.0, 48000.0, 96000.0 })
        checkAudio (rate);

    checkMonoAndBypass();
    checkStateRoundTrip();
    checkProgramChange();
    // The fresh-instance editor check gets its own instance; the hostile-state check opens the
    // editor again later on its damaged instance.
    if (auto plugin = open (48000.0))
        checkEditor (*plugin, "on a fresh instance");

    checkHostileStates();
    checkAutomationOnTheAudioThread();
    checkOnOffStateRoundTrip();

    return tally.finish();
}
