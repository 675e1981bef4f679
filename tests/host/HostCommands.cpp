/*
 * Implements the check, render and time subcommands. Each parses its arguments with Arguments and
 * returns 2 through fail on the first problem. Render follows a fixed order: read the WAV input,
 * load and prepare the plug-in, parse the timed changes, apply the --param settings and let them
 * settle, play, then write a 32-bit WAV file. Time follows the same order up to settling, then
 * processes a generated test signal in one timed call. With --automate it hands the signal to
 * timeWithAutomation instead.
 */
#include "HostCommands.h"

#include "Automation.h"
#include "HostedPlugin.h"
#include "SelfCheck.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace
{
// Positional arguments, "--name value" options, repeated "--param name=value",
// repeated "--at seconds:name=value" and repeated "--edit seconds:name=value".
struct Arguments
{
    // Arguments that do not start with "--", in the order given; each command checks their count
    // itself.
    juce::StringArray positional;
    juce::StringPairArray options;
    juce::StringArray params;
    juce::StringArray at;
    juce::StringArray edits;
    // Holds only the first problem, because the constructor returns as soon as it sets it.
    juce::String error;

    // `known` lists the options a command accepts. "--param" is accepted whatever `known` holds.
    // "--at" and "--edit" are collected only when listed, and are otherwise rejected like any
    // unknown option. A repeated plain option keeps its last value.
    Arguments (const juce::StringArray& args, const juce::StringArray& known)
    {
        for (int i = 0; i < args.size(); ++i)
        {
            const auto& a = args[i];

            if (! a.startsWith ("--"))
            {
                positional.add (a);
                continue;
            }

            const auto name = a.substring (2);

            // Runs before the name is checked, so an unknown option at the very end is reported as
            // needing a value.
            if (i + 1 >= args.size())
            {
                error = "option " + a + " needs a value";
                return;
            }

            if (name == "param")
                params.add (args[++i]);
            else if ((name == "at" || name == "edit") && known.contains (name))
                (name == "at" ? at : edits).add (args[++i]);
            else if (known.contains (name))
                options.set (name, args[++i]);
            else
            {
                error = "unknown option " + a;
                return;
            }
        }
    }

    // The option as a number within [lo, hi], or the fallback when absent.
    bool number (const juce::String& name, double fallback, double lo, double hi, double& out)
    {
        // An absent option takes the fallback without a range check; callers pass fallbacks inside
        // their ranges.
        if (! options.containsKey (name))
        {
            out = fallback;
            return true;
        }

        const auto text = options[name].trim();
        out = text.getDoubleValue();

        // The character check rejects text that the numeric conversion alone would not flag. The
        // negated range test also rejects NaN. Example: "--block 0" fails because 0 is below 1.
        if (text.isEmpty() || ! text.containsOnly ("0123456789.eE+-") || ! (out >= lo && out <= hi))
        {
            error = "--" + name + " must be a number from " + juce::String (lo) + " to " + juce::String (hi);
            return false;
        }

        return true;
    }
};

int fail (const juce::String& message)
{
    std::cerr << "error: " << message << std::endl;
    return 2;
}

// Resolves relative paths against the current working directory.
juce::File fileArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// Applies the settings, then lets the plug-in finish the transitions they start
// (fades, a deferred oversampling change) on silence before the real audio.
bool applyAndSettle (HostedPlugin& plugin, const juce::StringArray& params, int channels, juce::String& error)
{
    if (! plugin.applySettings (params, error))
        return false;

    // The second argument tells the plug-in whether any settings were applied.
    plugin.settle (channels, ! params.isEmpty());
    return true;
}

// Reads "seconds:name=value" changes (automation, or edits on the message
// thread) and "seconds:program=N" switches for audio of `length` samples.
bool parseTimedChanges (HostedPlugin& plugin, const juce::StringArray& texts, bool edits, double rate,
                        int length, std::vector<HostedPlugin::TimedChange>& changes, juce::String& error)
{
    using Kind = HostedPlugin::TimedChange::Kind;
    const auto option = edits ? juce::String ("--edit") : juce::String ("--at");

    for (const auto& text : texts)
    {
        const auto time = text.upToFirstOccurrenceOf (":", false, false).trim();
        const double seconds = time.getDoubleValue();
        // The time is rounded to the nearest sample. Example: "0.5:gain=0.7" at 48000 Hz gives
        // sample 24000, which must lie below the input's length.
        const double sample = std::round (seconds * rate);

        if (! text.contains (":") || time.isEmpty() || ! time.containsOnly ("0123456789.eE+-")
            || ! (sample >= 0.0 && sample < (double) length))
        {
            error = option + " '" + text + "': expected seconds:name=value with a time inside the input";
            return false;
        }

        HostedPlugin::TimedChange change;
        change.sample = (int) sample;
        const auto setting = text.fromFirstOccurrenceOf (":", false, false);

        // Only "--at" can switch programs; an "--edit" naming program goes to parseSetting like
        // any other name.
        if (! edits && setting.upToFirstOccurrenceOf ("=", false, false).trim() == "program")
        {
            const auto number = setting.fromFirstOccurrenceOf ("=", false, false).trim();
            change.kind = Kind::program;
            change.program = number.getIntValue();

            // Only digits are allowed, so negative numbers are rejected; the upper bound comes
            // from the loaded plug-in's program count.
            if (number.isEmpty() || ! number.containsOnly ("0123456789")
                || change.program >= plugin.instance().getNumPrograms())
            {
                error = option + " '" + text + "': no such program";
                return false;
            }
        }
        else
        {
            change.kind = edits ? Kind::edit : Kind::automation;

            if (! plugin.parseSetting (setting, change.parameter, change.value, error))
            {
                // Prefixes parseSetting's own message with the option and the text it came from.
                error = option + " '" + text + "': " + error;
                return false;
            }
        }

        // Changes are appended in the order given and are not sorted here; render appends all
        // "--at" changes before any "--edit" ones into one vector.
        changes.push_back (change);
    }

    return true;
}

// What the host's own parameter objects show, the way a DAW lists them.
juce::String hostView (HostedPlugin& plugin)
{
    auto& instance = plugin.instance();
    juce::StringArray values;

    // Values are the normalised 0..1 ones, printed to six decimals; names are cut to 64
    // characters.
    for (auto* parameter : instance.getParameters())
        values.add (parameter->getName (64) + "=" + juce::String (parameter->getValue(), 6));

    return "program " + juce::String (instance.getCurrentProgram()) + ": " + values.joinIntoString (" ");
}

// The same signal twice on an audio thread of its own, first without, then
// with automation in every process call (the gain at every block, the switch,
// the factor and the model now and then); the longest single call matters to
// a host.
int timeWithAutomation (HostedPlugin& plugin, const juce::AudioBuffer<float>& signal, double rate, int block)
{
    // Each pass works on a fresh copy, so both passes process the same input.
    for (bool automate : { false, true })
    {
        juce::AudioBuffer<float> audio;
        audio.makeCopyOf (signal);
        const auto plan = Automation::scriptedPlan (plugin, rate, block, 0, automate);
        // Rounds up to whole blocks. Example: 480000 samples in blocks of 512 give 938 blocks, the
        // last one partial.
        const int numBlocks = (audio.getNumSamples() + block - 1) / block;
        // Counts how often the plan changes the parameter named "type"; the count only goes into
        // the printed line.
        const int modelChanges = Automation::countChanges (plan, numBlocks, plugin.findParameter ("type"));
        const auto timing = Automation::play (plugin, audio, block, plan);
        const double frames = audio.getNumSamples();
        std::cout << plugin.description().name
                  << (automate ? ", automated with " + juce::String (modelChanges) + " model changes: "
                               : juce::String (", not automated: "))
                  << juce::String (timing.totalSeconds * 1.0e9 / frames, 1) << " ns per frame, longest process call "
                  << juce::String (timing.longestCallSeconds * 1.0e6, 1) << " us (at most "
                  << juce::String (timing.mostCpuSeconds * 1.0e6, 1) << " us of processor time), " << timing.waits
                  << " waits inside process calls (" << audio.getNumChannels() << " ch, "
                  << (int) rate << " Hz, block " << block << ")" << std::endl;
        // Pumps messages between the passes and after the last one.
        pumpMessages (300);
    }
    // Always succeeds; only the printed figures carry the result.
    return 0;
}
} // namespace

namespace HostCommands
{
juce::String usage()
{
    return "usage:\n"
           "  vh_host check <bundle.vst3>\n"
           "  vh_host render <bundle.vst3> <in.wav> <out.wav> [--rate R] [--block N] [--param name=value ...]\n"
           "                 [--at seconds:name=value ...] [--at seconds:program=N ...] [--edit seconds:name=value ...]\n"
           "                 [--offline thread|message]\n"
           "  vh_host time <bundle.vst3> [--seconds S] [--rate R] [--block N] [--channels C] [--param name=value ...]\n"
           "               [--automate 1]   (also times the run with automation in every process call)\n"
           "  vh_host drive <bundle.vst3> <screenshot.png>   (under X, with xdotool and ImageMagick)\n"
           "Parameter values are normalised (0..1) and parameters are matched by name. --param settings\n"
           "apply before the audio. --at changes a parameter at that time of the input inside the process\n"
           "call, as a DAW plays automation, or switches the program on the message thread; --edit sets a\n"
           "parameter there on the message thread, as a person does in the host. The audio runs on a\n"
           "thread of its own; for a second after each change (and after the settings) no faster than\n"
           "real time, so that the plug-in's timers act when they would in a running host, and after a\n"
           "program switch the host's parameters are printed. --offline renders as a DAW exports: the\n"
           "host's offline mode, as fast as it goes, no message loop during the audio, the blocks on an\n"
           "audio thread or on the message thread.\n";
}

int check (const juce::StringArray& args)
{
    if (args.size() != 1)
        return fail ("check takes exactly one bundle path\n" + usage());

    return SelfCheck (fileArgument (args[0])).run();
}

int render (const juce::StringArray& args)
{
    Arguments a (args, { "rate", "block", "at", "edit", "offline" });

    if (a.error.isNotEmpty())
        return fail (a.error);

    if (a.positional.size() != 3)
        return fail ("render takes a bundle, an input and an output file\n" + usage());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto inFile = fileArgument (a.positional[1]);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (inFile));

    if (reader == nullptr)
        return fail ("cannot read " + inFile.getFullPathName());

    // AudioBuffer sizes are ints, hence the 2^31 limit on the length.
    const int channels = (int) reader->numChannels;

    if (channels < 1 || channels > 2 || reader->lengthInSamples > std::numeric_limits<int>::max())
        return fail ("the input must be mono or stereo and shorter than 2^31 samples");

    double rate = 0.0, block = 0.0;

    // The rate defaults to the input file's own rate; only the rate changes, and the samples are
    // not resampled.
    if (! a.number ("rate", reader->sampleRate, 8000.0, 768000.0, rate) || ! a.number ("block", 512.0, 1.0, 65536.0, block))
        return fail (a.error);

    juce::AudioBuffer<float> audio (channels, (int) reader->lengthInSamples);
    // Reads the whole file into memory in one call.
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);

    // Stays realTime unless --offline is given.
    auto pace = HostedPlugin::Pace::realTime;

    if (a.options.containsKey ("offline"))
    {
        const auto where = a.options["offline"];

        if (where != "thread" && where != "message")
            return fail ("--offline takes 'thread' or 'message'");

        pace = where == "thread" ? HostedPlugin::Pace::offline : HostedPlugin::Pace::offlineOnMessageThread;
    }

    juce::String error;
    auto plugin = HostedPlugin::load (fileArgument (a.positional[0]), rate, (int) block, error);

    if (plugin == nullptr)
        return fail (error);

    if (! plugin->prepare (rate, (int) block, channels, pace))
        return fail ("the plug-in refuses " + juce::String (channels) + " channel(s) in and out");

    std::vector<HostedPlugin::TimedChange> changes;

    // Parsing needs the prepared plug-in to look up parameters and the program count. It happens
    // before the settings are applied, so a bad time fails before any audio is processed.
    if (! parseTimedChanges (*plugin, a.at, false, rate, audio.getNumSamples(), changes, error)
        || ! parseTimedChanges (*plugin, a.edits, true, rate, audio.getNumSamples(), changes, error))
        return fail (error);

    if (! applyAndSettle (*plugin, a.params, channels, error))
        return fail (error);

    // Used only to decide whether the host view is printed once more after the render.
    const bool switches = std::any_of (changes.begin(), changes.end(), [] (const auto& c)
                                       { return c.kind == HostedPlugin::TimedChange::Kind::program; });

    // The callback prints the host's parameter view, labelled with the change's time converted
    // back to seconds.
    plugin->play (audio, changes, HostedPlugin::pacedSecondsAfterChange, false, [&] (const HostedPlugin::TimedChange& c)
    {
        std::cout << "after the switch at " << juce::String ((double) c.sample / rate, 3) << " s the host shows "
                  << hostView (*plugin) << std::endl;
    });

    if (switches)
    {
        // Lets pending message-thread work run before the final view is read.
        pumpMessages (100);
        std::cout << "after the render the host shows " << hostView (*plugin) << std::endl;
    }

    const auto outFile = fileArgument (a.positional[2]);
    // Deletes any old file first, because a JUCE file output stream writes after the existing
    // contents.
    outFile.deleteFile();
    auto stream = outFile.createOutputStream();

    if (stream == nullptr)
        return fail ("cannot write " + outFile.getFullPathName());

    juce::WavAudioFormat wav;
    // Writes 32-bit samples at the rate used for processing.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned int) channels, 32, {}, 0));

    if (writer == nullptr)
        return fail ("cannot write a WAV file at " + juce::String (rate) + " Hz");

    // Releases the stream only after the writer was created; if creation fails, the unique_ptr
    // still frees it.
    stream.release(); // the writer owns it now
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return 0;
}

int time (const juce::StringArray& args)
{
    Arguments a (args, { "seconds", "rate", "block", "channels", "automate" });

    if (a.error.isNotEmpty())
        return fail (a.error);

    if (a.positional.size() != 1)
        return fail ("time takes one bundle\n" + usage());

    // Defaults: 10 s at 48000 Hz, blocks of 512 and 2 channels.
    double seconds = 0.0, rate = 0.0, block = 0.0, channels = 0.0;

    if (! a.number ("seconds", 10.0, 0.01, 3600.0, seconds) || ! a.number ("rate", 48000.0, 8000.0, 768000.0, rate)
        || ! a.number ("block", 512.0, 1.0, 65536.0, block) || ! a.number ("channels", 2.0, 1.0, 2.0, channels))
        return fail (a.error);

    juce::String error;
    auto plugin = HostedPlugin::load (fileArgument (a.positional[0]), rate, (int) block, error);

    if (plugin == nullptr)
        return fail (error);

    if (! plugin->prepare (rate, (int) block, (int) channels))
        return fail ("the plug-in refuses " + juce::String ((int) channels) + " channel(s) in and out");

    if (! applyAndSettle (*plugin, a.params, (int) channels, error))
        return fail (error);

    // Truncates to whole frames. Example: 10 s at 48000 Hz gives 480000 frames; the minimum of
    // 0.01 s at 8000 Hz gives 80.
    juce::AudioBuffer<float> audio ((int) channels, (int) (seconds * rate));
    fillTestSignal (audio, rate);

    if (a.options.containsKey ("automate"))
        return timeWithAutomation (*plugin, audio, rate, (int) block);

    const auto start = juce::Time::getHighResolutionTicks();
    plugin->process (audio);
    // The floor of 1 ns keeps the real-time factor below finite when the clock reads no elapsed
    // time.
    const auto elapsed = juce::jmax (1.0e-9, juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start));

    const double frames = audio.getNumSamples();
    // Example: 480000 frames in 0.5 s prints 1041.7 ns per frame and 20.0x real time.
    std::cout << plugin->description().name << ": " << juce::String (elapsed * 1.0e9 / frames, 1) << " ns per frame, "
              << juce::String (frames / rate / elapsed, 1) << "x real time (" << (int) channels << " ch, "
              << (int) rate << " Hz, block " << (int) block << ")" << std::endl;
    return 0;
}
} // namespace HostCommands
