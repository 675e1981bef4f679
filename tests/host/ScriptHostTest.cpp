#include "HostCommands.h"
#include "HostTestFiles.h"
#include "HostedPlugin.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

// A scripting host (a batch renderer driven from Python, say) makes every call
// from one thread, its message thread, and may never turn its message loop. It
// writes the Program parameter in bursts (a host that learns the value names
// sets each value and the original one back), then edits a parameter or
// restores a state, and renders. In every fresh instance, what plays must be
// what the host set and shows.
namespace
{
// VH_TEST_BUNDLE points the tests at another build of the bundle.
juce::File bundleUnderTest()
{
    const auto overridden = juce::SystemStats::getEnvironmentVariable ("VH_TEST_BUNDLE", {});
    return juce::File (overridden.isNotEmpty() ? overridden : juce::String (VH_BUNDLE_PATH));
}

constexpr double rate = 48000.0;
constexpr int block = 8192;
// A full block and part of another.
constexpr int renderLength = 12000;
constexpr int instances = 20;
constexpr int numPrograms = 12;
// A tick of the plug-in's timers (10 Hz) and what it posts to the host.
constexpr int loopMs = 120;

using Pace = HostedPlugin::Pace;

// Where the host's renders run.
enum class Render
{
    offlineHere,          // offline, the blocks on the message thread
    offlineThread,        // offline on an audio thread, the message thread waiting, its loop still
    realTimeHere,         // real time, the blocks on the message thread
    realTimeThread,       // real time on an audio thread, the loop turning meanwhile
    realTimeThreadWaiting // real time on a thread of the host's own, the message thread waiting to join it
};

bool isOffline (Render r)
{
    return r == Render::offlineHere || r == Render::offlineThread;
}

Pace paceOf (Render r)
{
    return r == Render::offlineHere ? Pace::offlineOnMessageThread : r == Render::offlineThread ? Pace::offline : Pace::realTime;
}

const char* nameOf (Render r)
{
    const char* names[] = { "OfflineHere", "OfflineThread", "RealTimeHere", "RealTimeThread", "RealTimeThreadWaiting" };
    return names[(int) r];
}

// How the host drives an instance: where it renders, whether it turns its loop.
struct Host
{
    Render render;
    bool loopTurned;
};

std::unique_ptr<HostedPlugin> loadPrepared (Render render)
{
    juce::String error;
    auto plugin = HostedPlugin::load (bundleUnderTest(), rate, block, error);

    if (plugin == nullptr)
        ADD_FAILURE() << error;
    else if (! plugin->prepare (rate, block, 2, paceOf (render)))
    {
        ADD_FAILURE() << "the plug-in refuses stereo";
        plugin.reset();
    }

    return plugin;
}

juce::AudioBuffer<float> renderOnce (HostedPlugin& plugin, Render render)
{
    juce::AudioBuffer<float> audio (2, renderLength);
    fillTestSignal (audio, rate);

    if (render == Render::realTimeHere)
        plugin.process (audio);
    else if (render == Render::realTimeThreadWaiting)
        std::thread ([&] { plugin.process (audio); }).join();
    else
        plugin.play (audio);

    return audio;
}

struct Renders
{
    juce::AudioBuffer<float> first, second;
};

// After the host's edit or restore, at once (a change the host makes on its
// own thread is made there, with no timer to wait for) or with the loop
// turned first; two renders; and the loop turned afterwards when the host
// turns it, so that whatever the plug-in posted to the host has landed when
// the host is read.
Renders renderTwice (HostedPlugin& plugin, Host host)
{
    if (host.loopTurned)
        pumpMessages (loopMs);

    Renders r;
    r.first = renderOnce (plugin, host.render);
    r.second = renderOnce (plugin, host.render);

    if (host.loopTurned)
        pumpMessages (loopMs);

    return r;
}

// `count` writes of the Program parameter cycling through the programs from
// program 1, or with count 0 the value-name scan: each of 1,001 values, its
// name read, the original value set back. Answers the program written last.
int writePrograms (HostedPlugin& plugin, int count)
{
    auto* program = plugin.findParameter ("Program");

    if (program == nullptr)
    {
        ADD_FAILURE() << "no Program parameter";
        return -1;
    }

    if (count == 0)
    {
        const float original = program->getValue();

        for (int i = 0; i <= 1000; ++i)
        {
            program->setValueNotifyingHost ((float) i / 1000.0f);
            program->getCurrentValueAsText();
            program->setValueNotifyingHost (original);
        }

        return juce::roundToInt (original * (float) (numPrograms - 1));
    }

    int last = 0;

    for (int i = 1; i <= count; ++i)
    {
        last = i % numPrograms;
        program->setValueNotifyingHost ((float) last / (float) (numPrograms - 1));
    }

    return last;
}

//==============================================================================
double energy (const juce::AudioBuffer<float>& audio, int from = 0)
{
    double sum = 0.0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = from; i < audio.getNumSamples(); ++i)
            sum += (double) audio.getSample (ch, i) * audio.getSample (ch, i);
    return sum;
}

double levelDb (const juce::AudioBuffer<float>& audio, int from = 0)
{
    const double n = (double) audio.getNumChannels() * (audio.getNumSamples() - from);
    return 10.0 * std::log10 (juce::jmax (1.0e-30, energy (audio, from) / n));
}

// The energy of the difference relative to the reference's.
double differenceDb (const juce::AudioBuffer<float>& audio, const juce::AudioBuffer<float>& reference, int from = 0)
{
    double sum = 0.0;
    for (int ch = 0; ch < reference.getNumChannels(); ++ch)
        for (int i = from; i < reference.getNumSamples(); ++i)
        {
            const double d = audio.getSample (ch, i) - reference.getSample (ch, i);
            sum += d * d;
        }
    return 10.0 * std::log10 (juce::jmax (1.0e-30, sum) / juce::jmax (1.0e-30, energy (reference, from)));
}

int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from = 0)
{
    for (int i = from; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
        for (int ch = 0; ch < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++ch)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return i;
    return -1;
}

juce::String compare (const char* what, const juce::AudioBuffer<float>& heard, const juce::AudioBuffer<float>& reference,
                      const juce::AudioBuffer<float>& untouched, int from = 0)
{
    return juce::String (what) + " " + juce::String (levelDb (heard, from), 2) + " dB, expected "
           + juce::String (levelDb (reference, from), 2) + " dB (untouched, GVNR: " + juce::String (levelDb (untouched, from), 2)
           + " dB); first difference at sample " + juce::String (firstDifference (heard, reference, from))
           + ", difference " + juce::String (differenceDb (heard, reference, from), 1) + " dB";
}

// Empty when the renders sound as the reference's: offline sample for
// sample; in real time, where the plug-in's timer may act a block earlier or
// later, the second render within -60 dB.
juce::String heardDifferences (const Renders& heard, const Renders& reference, const Renders& untouched, bool offline)
{
    juce::StringArray wrong;

    if (offline && firstDifference (heard.first, reference.first) >= 0)
        wrong.add (compare ("first render", heard.first, reference.first, untouched.first));

    if (offline ? firstDifference (heard.second, reference.second) >= 0 : differenceDb (heard.second, reference.second) > -60.0)
        wrong.add (compare ("second render", heard.second, reference.second, untouched.second));

    return wrong.joinIntoString ("; ");
}

// What the host shows against what it set: the program, and every parameter
// at the programs' default (the same in all twelve) but those in `set`.
juce::String shownDifferences (HostedPlugin& plugin, int expectedProgram, std::map<juce::String, float> set)
{
    const std::pair<const char*, float> defaults[] = {
        { "onBypass", 1.0f }, { "inputVol", 0.5f }, { "type", 0.5f },    { "gain", 0.799f },  { "low", 0.783f },
        { "mid", 0.663f },    { "high", 0.673f },   { "level", 0.418f }, { "dryWet", 1.0f }, { "oversampling", 0.0f },
    };

    juce::StringArray wrong;
    const int program = plugin.instance().getCurrentProgram();
    if (program != expectedProgram)
        wrong.add ("program " + juce::String (program) + " (expected " + juce::String (expectedProgram) + ")");

    for (const auto& [name, byDefault] : defaults)
    {
        const float expected = set.count (name) > 0 ? set[name] : byDefault;
        const float shown = plugin.findParameter (name)->getValue();
        if (! (std::abs (shown - expected) <= 1.0e-4f))
            wrong.add (juce::String (name) + " " + juce::String (shown, 4) + " (expected " + juce::String (expected, 4) + ")");
    }

    return wrong.joinIntoString (", ");
}

// Failures over the fresh instances, the first few described.
struct Tally
{
    int heard = 0, shown = 0;
    juce::StringArray notes;

    void add (int instance, const juce::String& heardWrong, const juce::String& shownWrong)
    {
        heard += heardWrong.isNotEmpty() ? 1 : 0;
        shown += shownWrong.isNotEmpty() ? 1 : 0;

        if ((heardWrong.isEmpty() && shownWrong.isEmpty()) || notes.size() >= 4)
            return;

        auto note = "instance " + juce::String (instance) + ":";
        if (heardWrong.isNotEmpty())
            note << " heard " << heardWrong << ".";
        if (shownWrong.isNotEmpty())
            note << " shows " << shownWrong << ".";
        notes.add (note);
    }

    void expectNone() const
    {
        EXPECT_TRUE (heard == 0 && shown == 0)
            << heard << " of " << instances << " instances did not play what the host set, " << shown
            << " show other than what it set\n" << notes.joinIntoString ("\n");
    }
};

using Change = std::function<void (HostedPlugin&)>;

Renders freshRenders (Host host, const Change& change)
{
    auto plugin = loadPrepared (host.render);
    if (plugin == nullptr)
        return {};
    change (*plugin);
    return renderTwice (*plugin, host);
}

// Fresh instances, each prepared, given `writes` Program writes and then the
// change, rendered twice: each must sound as an instance given the change
// alone, and show `set` with the program written last or `program`.
void expectEveryInstanceHeardAndShown (Host host, int writes, const Change& change, std::optional<int> program,
                                       const std::map<juce::String, float>& set)
{
    const auto untouched = freshRenders (host, [] (HostedPlugin&) {});
    const auto reference = freshRenders (host, change);
    ASSERT_EQ (reference.second.getNumSamples(), renderLength);
    ASSERT_GT (differenceDb (reference.second, untouched.second), -20.0)
        << "the change alone is not heard: " << compare ("it plays", reference.second, reference.second, untouched.second);

    Tally tally;

    for (int i = 0; i < instances; ++i)
    {
        auto plugin = loadPrepared (host.render);
        ASSERT_NE (plugin, nullptr);
        const int written = writePrograms (*plugin, writes);
        change (*plugin);
        const auto heard = renderTwice (*plugin, host);
        tally.add (i, heardDifferences (heard, reference, untouched, isOffline (host.render)),
                   shownDifferences (*plugin, program.value_or (written), set));
    }

    tally.expectNone();
}

std::string writesName (int writes)
{
    return writes == 0 ? std::string ("ValueNameScan") : std::to_string (writes) + "Writes";
}

std::string hostName (Host host)
{
    return std::string (nameOf (host.render)) + (host.loopTurned ? "_LoopTurned" : "_LoopNotTurned");
}
} // namespace

//==============================================================================
// Program writes, then the model set to SHRD through the host's parameter.
namespace
{
struct EditCase
{
    int writes; // 0: the value-name scan
    Host host;
};

// Every write count, render and loop appears; the scan (2,000 program switches
// per instance) once.
const EditCase editCases[] = {
    { 2, { Render::offlineHere, false } },
    { 3, { Render::offlineHere, true } },
    { 50, { Render::offlineThread, false } },
    { 2, { Render::offlineThread, true } },
    { 3, { Render::realTimeHere, false } },
    { 50, { Render::realTimeThread, true } },
    { 2, { Render::realTimeThreadWaiting, true } },
    { 0, { Render::offlineHere, false } },
};

void PrintTo (const EditCase& c, std::ostream* os)
{
    *os << writesName (c.writes) << " " << hostName (c.host);
}
} // namespace

class ScriptHostEdit : public testing::TestWithParam<EditCase>
{
};

TEST_P (ScriptHostEdit, EveryInstancePlaysAndShowsTheModelSetAfterProgramWrites)
{
    const auto& c = GetParam();
    expectEveryInstanceHeardAndShown (
        c.host, c.writes, [] (HostedPlugin& p) { p.findParameter ("type")->setValueNotifyingHost (1.0f); }, {},
        { { "type", 1.0f } });
}

INSTANTIATE_TEST_SUITE_P (Hosts, ScriptHostEdit, testing::ValuesIn (editCases),
                          [] (const testing::TestParamInfo<EditCase>& info)
                          { return writesName (info.param.writes) + "_" + hostName (info.param.host); });

//==============================================================================
// Program writes, then a session restored: SHRD with the gain at 0.3, saved
// with program 0 or 5 current.
namespace
{
struct RestoreCase
{
    int savedProgram;
    int writes;
    Host host;
};

const RestoreCase restoreCases[] = {
    { 5, 2, { Render::offlineHere, false } },
    { 0, 3, { Render::offlineThread, true } },
    { 5, 50, { Render::realTimeHere, true } },
    { 0, 2, { Render::realTimeThread, false } },
};

void PrintTo (const RestoreCase& c, std::ostream* os)
{
    *os << "program " << c.savedProgram << " " << writesName (c.writes) << " " << hostName (c.host);
}

juce::MemoryBlock savedSession (int program)
{
    juce::MemoryBlock state;
    auto plugin = loadPrepared (Render::offlineHere);

    if (plugin == nullptr)
        return state;

    if (program != 0)
        plugin->instance().setCurrentProgram (program);

    plugin->findParameter ("type")->setValueNotifyingHost (1.0f);
    plugin->findParameter ("gain")->setValueNotifyingHost (0.3f);
    const auto shown = shownDifferences (*plugin, program, { { "type", 1.0f }, { "gain", 0.3f } });
    EXPECT_EQ (shown, "") << "the session saved is not the one set";
    plugin->instance().getStateInformation (state);
    return state;
}
} // namespace

class ScriptHostRestore : public testing::TestWithParam<RestoreCase>
{
};

TEST_P (ScriptHostRestore, EveryInstancePlaysAndShowsTheSessionRestoredAfterProgramWrites)
{
    const auto& c = GetParam();
    const auto state = savedSession (c.savedProgram);
    ASSERT_FALSE (state.isEmpty());

    expectEveryInstanceHeardAndShown (
        c.host, c.writes, [&] (HostedPlugin& p) { p.instance().setStateInformation (state.getData(), (int) state.getSize()); },
        c.savedProgram, { { "type", 1.0f }, { "gain", 0.3f } });
}

INSTANTIATE_TEST_SUITE_P (Hosts, ScriptHostRestore, testing::ValuesIn (restoreCases),
                          [] (const testing::TestParamInfo<RestoreCase>& info)
                          {
                              return "Program" + std::to_string (info.param.savedProgram) + "_" + writesName (info.param.writes)
                                     + "_" + hostName (info.param.host);
                          });

//==============================================================================
// The command-line tool rendering offline on the message thread, two program
// switches and the model edit at the start, as a script calls it.
using namespace HostTestFiles;

namespace
{
// Runs the tool and answers what it printed.
std::string runTool (const ScratchFolder& scratch, const juce::String& out, const juce::StringArray& changes, int& exitCode)
{
    juce::StringArray args { bundleUnderTest().getFullPathName(), scratch.path ("in.wav"), scratch.path (out),
                             "--block", juce::String (block), "--offline", "message" };
    args.addArray (changes);

    std::ostringstream printed;
    auto* console = std::cout.rdbuf (printed.rdbuf());
    exitCode = HostCommands::render (args);
    std::cout.rdbuf (console);
    return printed.str();
}
} // namespace

TEST (ScriptHostTool, EveryRenderPlaysTheModelSetAfterTheProgramSwitches)
{
    ScratchFolder scratch;
    juce::AudioBuffer<float> input (2, (int) (2.0 * rate));
    fillTestSignal (input, rate);
    writeWav (scratch.path ("in.wav"), input, rate);

    int exitCode = 0;
    runTool (scratch, "untouched.wav", {}, exitCode);
    ASSERT_EQ (exitCode, 0);
    runTool (scratch, "reference.wav", { "--edit", "0:type=1" }, exitCode);
    ASSERT_EQ (exitCode, 0);

    // The second second, well after the crossfade.
    const int from = (int) rate;
    const auto untouched = readWav (scratch.path ("untouched.wav"));
    const auto reference = readWav (scratch.path ("reference.wav"));
    ASSERT_EQ (reference.getNumSamples(), input.getNumSamples());
    ASSERT_GT (differenceDb (reference, untouched, from), -20.0) << "the edit alone is not heard";

    Tally tally;

    for (int i = 0; i < instances; ++i)
    {
        const auto printed = runTool (scratch, "out.wav", { "--at", "0:program=1", "--at", "0:program=0", "--edit", "0:type=1" },
                                     exitCode);
        ASSERT_EQ (exitCode, 0) << printed;
        const auto heard = readWav (scratch.path ("out.wav"));
        ASSERT_EQ (heard.getNumSamples(), reference.getNumSamples());

        // What the tool's host shows, from the same calls in the same order.
        auto plugin = loadPrepared (Render::offlineHere);
        ASSERT_NE (plugin, nullptr);
        plugin->settle (2, false);
        using Kind = HostedPlugin::TimedChange::Kind;
        juce::AudioBuffer<float> audio;
        audio.makeCopyOf (input);
        plugin->play (audio,
                      { { 0, Kind::program, nullptr, 0.0f, 1 },
                        { 0, Kind::program, nullptr, 0.0f, 0 },
                        { 0, Kind::edit, plugin->findParameter ("type"), 1.0f, 0 } },
                      HostedPlugin::pacedSecondsAfterChange, false, [] (const HostedPlugin::TimedChange&) {});
        pumpMessages (100);

        tally.add (i,
                   firstDifference (heard, reference, from) < 0
                       ? juce::String()
                       : compare ("from 1 s", heard, reference, untouched, from) + "; the tool printed: "
                             + juce::String (printed).trim(),
                   shownDifferences (*plugin, 0, { { "type", 1.0f } }));
    }

    tally.expectNone();
}
