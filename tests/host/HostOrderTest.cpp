#include "BareHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <numeric>
#include <thread>

// Hosts call a plug-in in orders of their own: an edit and the program switch
// it follows travel inside one process call, the controller hears of an edit
// while the call that brings it runs or a moment after, a scripting host does
// everything on one thread between renders. A host written straight against
// the VST3 interfaces makes each of these orders happen for certain: the
// changes' first read inside a process call is a hook where the host makes its
// other call. Whatever the order, the plug-in plays what the host meant, saves
// it and shows it.
namespace
{
using namespace BareHost;
using Steinberg::Vst::kOffline;
using Steinberg::Vst::kParamValuesChanged;
using Steinberg::Vst::kRealtime;
using namespace std::chrono_literals;

constexpr double rate = 48000.0;
constexpr int blockSize = 256;
constexpr int numPrograms = 12;
constexpr int switchedTo = 5;

// A 220 Hz sine at -6 dBFS repeats exactly every 2400 samples: renders compared
// over windows that start at multiples of it hear the same input.
constexpr int period = 2400;
// A second of audio: every crossfade is long over by its last 0.3 s.
constexpr int settleBlocks = 188;
constexpr int window = 6 * period;
constexpr int firstTenthOfASecond = 2 * period;

constexpr double edited = 0.2, automated = 0.3, undoneFrom = 0.6;
// Program 0 gets its own bass, so that a switch away from it is heard.
constexpr double lowOfProgram0 = 0.1;
// The value every program holds unless a case changes it.
constexpr double asDefault = -1.0;

// Same settings differ by rounding; a different gain by far more.
constexpr double sameSettingsDb = -60.0;
constexpr auto restartLimit = 5s;

double programValue (int program) { return program / double (numPrograms - 1); }

std::string bundlePath()
{
    const char* overridden = std::getenv ("VH_TEST_BUNDLE");
    return overridden != nullptr && *overridden != 0 ? overridden : VH_BUNDLE_PATH;
}

const std::vector<float>& sinePeriod()
{
    static const std::vector<float> samples = []
    {
        std::vector<float> s (period);
        for (int i = 0; i < period; ++i)
            s[(size_t) i] = (float) (0.5011872336 * std::sin (2.0 * M_PI * 220.0 * i / rate));
        return s;
    }();
    return samples;
}

// The module stays loaded for the whole run, as in a host; ModuleExit at the end.
std::shared_ptr<Module> loadedModule;

class ModuleEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        std::string error;
        loadedModule = Module::load (bundlePath(), error);
        if (loadedModule == nullptr)
            std::cerr << "cannot load " << bundlePath() << ": " << error << std::endl;
    }

    // A call that reaches a handler after its instance was torn down fails
    // the run, whichever test the instance belonged to.
    void TearDown() override
    {
        if (loadedModule == nullptr)
            return;

        const auto handlers = loadedModule->handlers();
        loadedModule = nullptr;

        for (const auto& call : handlers->callsAfterTeardown())
            ADD_FAILURE() << "a call after teardown: " << describe (call);
    }
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment (new ModuleEnvironment());

std::unique_ptr<Plugin> createPlugin()
{
    std::string error;
    auto plugin = loadedModule != nullptr ? Plugin::create (loadedModule, error) : nullptr;
    if (plugin == nullptr)
        ADD_FAILURE() << "no instance: " << error;
    return plugin;
}

// One instance and the audio it played: the input is the sine from the
// moment processing first started, the output kept from the last mark.
class Session
{
public:
    explicit Session (Steinberg::int32 processMode) : mode (processMode), plugin (createPlugin())
    {
        if (plugin != nullptr)
        {
            gain = plugin->id ("gain");
            low = plugin->id ("low");
            program = plugin->parameters().program;
            handler = plugin->handler();
        }
    }

    bool valid() const { return plugin != nullptr && plugin->parameters().hasProgram; }

    void activate()
    {
        ASSERT_TRUE (plugin->activate (mode, rate, blockSize));
        plugin->setProcessing (true);
    }

    // Processing on, program 0 given its own bass by the first call, and a
    // few calls more: the state every live case starts from.
    void startPlaying()
    {
        activate();
        audio.call ([this]
        {
            call ({ { low, lowOfProgram0 } });
            calls (20);
        });
    }

    // One process call on the calling thread.
    void call (const std::vector<Change>& changes = {}, std::function<void()> hook = {})
    {
        ParameterChanges queued (changes, std::move (hook));
        float in[2][blockSize], out[2][blockSize];
        const auto& sine = sinePeriod();

        for (int i = 0; i < blockSize; ++i)
            in[0][i] = in[1][i] = sine[(size_t) ((position + i) % period)];

        const float* inputs[] = { in[0], in[1] };
        float* outputs[] = { out[0], out[1] };
        plugin->process (inputs, outputs, blockSize, queued);

        for (int ch = 0; ch < 2; ++ch)
            played[ch].insert (played[ch].end(), out[ch], out[ch] + blockSize);
        position += blockSize;
    }

    void calls (int count)
    {
        for (int i = 0; i < count; ++i)
            call();
    }

    // What plays from here on is kept; what played before is dropped.
    void mark()
    {
        playedFrom = position;
        played[0].clear();
        played[1].clear();
    }

    // `length` samples of each channel from the absolute position `from`.
    std::vector<float> segment (long from, int length) const
    {
        std::vector<float> out;
        for (int ch = 0; ch < 2; ++ch)
            out.insert (out.end(), played[ch].begin() + (from - playedFrom), played[ch].begin() + (from - playedFrom) + length);
        return out;
    }

    // The last full window that starts where the input's period does.
    std::vector<float> lastWindow() const
    {
        const long start = (position - window) / period * period;
        return start >= playedFrom ? segment (start, window) : std::vector<float>();
    }

    const Steinberg::int32 mode;
    std::unique_ptr<Plugin> plugin;
    Worker audio { "audio" };
    IPtr<ComponentHandler> handler;
    ParamID gain = 0, low = 0, program = 0;
    long position = 0, playedFrom = 0;
    std::vector<float> played[2];
    size_t restartsBeforeSwitch = 0;
    bool switched = false;
};

double energy (const std::vector<float>& audio)
{
    double sum = 0.0;
    for (const auto s : audio)
        sum += (double) s * s;
    return sum;
}

// The energy of the difference relative to the reference's, in dB.
double residualDb (const std::vector<float>& heard, const std::vector<float>& reference)
{
    if (heard.size() != reference.size() || reference.empty())
        return 400.0;

    double difference = 0.0;
    for (size_t i = 0; i < heard.size(); ++i)
        difference += ((double) heard[i] - reference[i]) * ((double) heard[i] - reference[i]);
    return 10.0 * std::log10 (std::max (1.0e-30, difference) / std::max (1.0e-30, energy (reference)));
}

double levelDifferenceDb (const std::vector<float>& heard, const std::vector<float>& reference)
{
    return 10.0 * std::log10 (std::max (1.0e-30, energy (heard)) / std::max (1.0e-30, energy (reference)));
}

struct Defaults
{
    double gain = 0.0, low = 0.0;
};

// What a fresh instance holds before anyone touches it.
const Defaults& defaults()
{
    static const Defaults values = []
    {
        Defaults d;
        Session fresh (kOffline);
        if (fresh.plugin != nullptr)
        {
            d.gain = fresh.plugin->parameter (fresh.gain);
            d.low = fresh.plugin->parameter (fresh.low);
        }
        return d;
    }();
    return values;
}

// A steady render of a fresh instance: offline, its first process call brings
// the values, nothing changes afterwards. Every program holds the same values
// until a case changes them, so program 0 with these values sounds as any
// other program does.
const std::vector<float>& reference (double gain, double low)
{
    static std::map<std::pair<double, double>, std::vector<float>> renders;
    const auto key = std::make_pair (gain, low);

    if (const auto found = renders.find (key); found != renders.end())
        return found->second;

    Session fresh (kOffline);
    auto& audio = renders[key];

    if (fresh.valid())
    {
        fresh.activate();
        fresh.call ({ { fresh.gain, gain }, { fresh.low, low } });
        fresh.calls (settleBlocks);
        audio = fresh.lastWindow();
    }

    return audio;
}

struct Reading
{
    double program = -1.0, gain = -1.0;
};

// The saved state as a host finds it on reload: restored into a fresh instance.
Reading saved (Session& s)
{
    const auto state = s.plugin->state();
    Session restored (kOffline);
    Reading r;

    if (restored.valid() && restored.plugin->restore (state))
        r = { restored.plugin->parameter (restored.program), restored.plugin->parameter (restored.gain) };
    else
        ADD_FAILURE() << "the state does not restore";

    return r;
}

struct Outcome
{
    int program;
    double gain, low;
};

Outcome resolved (Outcome o)
{
    if (o.gain == asDefault)
        o.gain = defaults().gain;
    if (o.low == asDefault)
        o.low = defaults().low;
    return o;
}

void expectPlays (const Session& s, Outcome expected)
{
    const auto& heard = s.lastWindow();
    const auto& ref = reference (expected.gain, expected.low);
    EXPECT_LT (residualDb (heard, ref), sameSettingsDb)
        << "what plays is not program " << expected.program << " with gain " << expected.gain << " (level "
        << levelDifferenceDb (heard, ref) << " dB against it)";
}

void expectSaved (Session& s, Outcome expected)
{
    const auto r = saved (s);
    EXPECT_NEAR (r.program, programValue (expected.program), 1.0e-3) << "the state holds another program";
    EXPECT_NEAR (r.gain, expected.gain, 1.0e-4) << "the state holds another gain";
}

void expectShown (Session& s, Outcome expected)
{
    EXPECT_NEAR (s.plugin->parameter (s.program), programValue (expected.program), 1.0e-3)
        << "the controller shows another program";
    EXPECT_NEAR (s.plugin->parameter (s.gain), expected.gain, 1.0e-4) << "the controller shows another gain";
}

// The plug-in asks the host to re-read its values from a thread of its own,
// never from inside a call the host made, and never once it is terminated.
void expectHandlerCallsAllowed (const ComponentHandler& handler)
{
    for (const auto& call : handler.calls())
    {
        EXPECT_FALSE (call.nestedInHostCall && call.method == HandlerCall::Method::restartComponent) << describe (call);
        EXPECT_FALSE (call.afterHandlerRemoved) << describe (call);
        EXPECT_FALSE (call.afterTerminate) << describe (call);
    }
}

void beforeSwitch (Session& s)
{
    s.restartsBeforeSwitch = s.handler->restartsWith (kParamValuesChanged);
    s.switched = true;
}

void waitForReadBack (Session& s)
{
    EXPECT_TRUE (s.handler->waitForRestart (kParamValuesChanged, s.restartsBeforeSwitch, restartLimit))
        << "no restartComponent(kParamValuesChanged) after the program change";
}

// The gain that travels with the program switch, in the order a host lists
// its parameters: the program parameter's queue first or last.
std::vector<Change> switchWithEdit (const Session& s, bool programQueueFirst)
{
    const Change switchTo { s.program, programValue (switchedTo) }, edit { s.gain, edited };
    return programQueueFirst ? std::vector<Change> { switchTo, edit } : std::vector<Change> { edit, switchTo };
}

struct Case
{
    const char* name;
    std::vector<Outcome> expected; // one a session
    std::function<void (std::vector<std::unique_ptr<Session>>&)> drive;
};

void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }

std::unique_ptr<Session>& add (std::vector<std::unique_ptr<Session>>& sessions, Steinberg::int32 mode)
{
    sessions.push_back (std::make_unique<Session> (mode));
    return sessions.back();
}

// The user picks a program in the host's window while the transport plays;
// the host sends it to the controller, then in the next process call, which
// also brings an edit made after it.
void programAndEditInOneCall (std::vector<std::unique_ptr<Session>>& sessions, bool programQueueFirst)
{
    auto& s = *add (sessions, kRealtime);
    ASSERT_TRUE (s.valid());
    s.startPlaying();
    beforeSwitch (s);
    s.plugin->setParameter (s.program, programValue (switchedTo));
    s.audio.call ([&] { s.call (switchWithEdit (s, programQueueFirst)); });
    waitForReadBack (s);
    s.mark();
    s.audio.call ([&] { s.calls (settleBlocks); });
}

// While audio runs, what the host tells the controller changes nothing that
// plays: the same process calls, played once with the controller's calls and
// once without them by a twin instance, sound alike from the first call on.
// `play` makes the calls after the common start, on the audio thread or the
// host's window thread; `toController` is false for the twin.
void withAndWithoutController (std::vector<std::unique_ptr<Session>>& sessions,
                               const std::function<void (Session&, bool toController)>& play)
{
    for (const bool toController : { true, false })
    {
        auto& s = *add (sessions, kRealtime);
        ASSERT_TRUE (s.valid());
        s.startPlaying();
        s.mark();
        play (s, toController);
        s.audio.call ([&] { s.calls (settleBlocks); });
    }

    const auto& told = *sessions[0];
    const auto& twin = *sessions[1];
    const auto length = (int) std::min (told.played[0].size(), twin.played[0].size());
    EXPECT_LT (residualDb (told.segment (told.playedFrom, length), twin.segment (twin.playedFrom, length)), sameSettingsDb)
        << "what the controller was told changed what plays";
}

// The host's window thread makes a controller call from inside the process
// call under way, and waits for it.
std::function<void()> fromTheWindowThread (Session& s, bool toController, double gain)
{
    return [&s, toController, gain]
    {
        if (toController)
            onAnotherThread ([&s, gain] { s.plugin->setParameter (s.gain, gain); });
    };
}

// A host whose copy of an automated value reaches the controller after a
// later edit went into a process call.
void lateCopy (std::vector<std::unique_ptr<Session>>& sessions, bool duringACall)
{
    withAndWithoutController (sessions, [duringACall] (Session& s, bool toController)
    {
        s.audio.call ([&]
        {
            s.call ({ { s.gain, automated } });
            s.call ({ { s.gain, edited } });
            s.calls (4);
        });

        if (duringACall)
            s.audio.call ([&] { s.call ({}, fromTheWindowThread (s, toController, automated)); });
        else if (toController)
            s.plugin->setParameter (s.gain, automated);
    });
}

// Four worker threads, each with a fresh instance whose processing is on but
// which has had no process call yet.
constexpr int workers = 4;
double workerGain (int i) { return 0.2 + 0.15 * i; }
double workerLow (int i) { return 0.1 + 0.2 * i; }

std::vector<Outcome> workerOutcomes()
{
    std::vector<Outcome> outcomes;
    for (int i = 0; i < workers; ++i)
        outcomes.push_back ({ 0, workerGain (i), workerLow (i) });
    return outcomes;
}

const std::vector<Case> cases {
    { "ProgramAndEditInOneCall_ProgramQueueFirst", { { switchedTo, edited, asDefault } },
      [] (auto& sessions) { programAndEditInOneCall (sessions, true); } },
    { "ProgramAndEditInOneCall_ProgramQueueLast", { { switchedTo, edited, asDefault } },
      [] (auto& sessions) { programAndEditInOneCall (sessions, false); } },

    // An export: offline, the calls on the host's audio thread, the program
    // point and an edit in one call; the host's window thread does nothing.
    { "ExportProgramAndEditInOneCall", { { switchedTo, edited, asDefault } },
      [] (auto& sessions)
      {
          auto& s = *add (sessions, kOffline);
          ASSERT_TRUE (s.valid());
          s.startPlaying();
          beforeSwitch (s);
          s.mark();
          s.audio.call ([&]
          {
              s.call (switchWithEdit (s, false));
              s.calls (settleBlocks);
          });

          // Offline the host is asked to read the values again only once it
          // plays in real time: a host may write what it reads back over
          // automation it has queued for the export.
          EXPECT_EQ (s.handler->restartsWith (kParamValuesChanged), s.restartsBeforeSwitch) << "read back during the export";
          s.plugin->setProcessMode (kRealtime);
          s.audio.call ([&] { s.calls (1); });
      } },

    // The host pushes an edit to the controller from its window's thread
    // while the process call that brings the same edit is under way.
    { "ControllerPushInsideTheCallThatBringsIt", { { 0, edited, lowOfProgram0 }, { 0, edited, lowOfProgram0 } },
      [] (auto& sessions)
      {
          withAndWithoutController (sessions, [] (Session& s, bool toController)
          {
              s.audio.call ([&] { s.call ({ { s.gain, edited } }, fromTheWindowThread (s, toController, edited)); });
          });
      } },

    { "LateCopyBetweenCalls", { { 0, edited, lowOfProgram0 }, { 0, edited, lowOfProgram0 } },
      [] (auto& sessions) { lateCopy (sessions, false); } },
    { "LateCopyDuringACall", { { 0, edited, lowOfProgram0 }, { 0, edited, lowOfProgram0 } },
      [] (auto& sessions) { lateCopy (sessions, true); } },

    // The host tells the controller of an edit while a process call that does
    // not bring it runs, and sends the edit with the next call.
    { "EditToControllerBeforeTheCallThatBringsIt", { { 0, edited, lowOfProgram0 }, { 0, edited, lowOfProgram0 } },
      [] (auto& sessions)
      {
          withAndWithoutController (sessions, [] (Session& s, bool toController)
          {
              s.audio.call ([&]
              {
                  s.call ({}, fromTheWindowThread (s, toController, edited));
                  s.call ({ { s.gain, edited } });
              });
          });
      } },

    // Undo, with the transport stopped, back to a value a process call once brought.
    { "UndoToAValueACallBrought", { { 0, automated, lowOfProgram0 } },
      [] (auto& sessions)
      {
          auto& s = *add (sessions, kRealtime);
          ASSERT_TRUE (s.valid());
          s.startPlaying();
          s.audio.call ([&]
          {
              s.call ({ { s.gain, automated } });
              s.calls (20);
          });
          s.plugin->setProcessing (false);
          s.plugin->setParameter (s.gain, undoneFrom);
          s.plugin->setParameter (s.gain, automated);
          EXPECT_NEAR (saved (s).gain, automated, 1.0e-4) << "the undo is not saved while stopped";
          s.plugin->setProcessing (true);
          s.mark();
          s.audio.call ([&] { s.calls (settleBlocks); });
      } },

    // A scripting host: one thread, offline renders, edits between them.
    { "ScriptingHostEditsBetweenRenders", { { switchedTo, edited, asDefault } },
      [] (auto& sessions)
      {
          auto& s = *add (sessions, kOffline);
          ASSERT_TRUE (s.valid());
          s.activate();
          s.call ({ { s.low, lowOfProgram0 } });
          s.calls (settleBlocks);

          beforeSwitch (s);
          s.plugin->setParameter (s.program, programValue (switchedTo));
          s.plugin->setParameter (s.gain, edited);
          const auto before = saved (s);
          EXPECT_NEAR (before.program, programValue (switchedTo), 1.0e-3) << "the switch is not saved before a render";
          EXPECT_NEAR (before.gain, edited, 1.0e-4) << "the edit is not saved before a render";

          // Two renders, each after the host's reset, as a scripting host
          // renders with its reset asked for; both start where both the blocks
          // and the input's period do, the second well after the first.
          s.plugin->reset();
          s.mark();
          const long first = s.position;
          constexpr int blocksApart = 3 * period * blockSize / std::gcd (period, blockSize) / blockSize;
          s.calls (blocksApart);
          s.plugin->reset();
          const long second = s.position;
          s.calls (settleBlocks);
          EXPECT_LT (residualDb (s.segment (first, firstTenthOfASecond), s.segment (second, firstTenthOfASecond)), sameSettingsDb)
              << "the first render after the edit starts with a transition";
      } },

    { "WorkerThreadsEditFreshInstances", workerOutcomes(),
      [] (auto& sessions)
      {
          for (int i = 0; i < workers; ++i)
              ASSERT_TRUE (add (sessions, kRealtime)->valid());

          std::vector<std::thread> threads;
          for (int i = 0; i < workers; ++i)
          {
              threads.emplace_back ([&s = *sessions[(size_t) i], i]
              {
                  s.plugin->activate (s.mode, rate, blockSize);
                  s.plugin->setProcessing (true);
                  s.plugin->setParameter (s.gain, workerGain (i));
                  s.plugin->setParameter (s.low, workerLow (i));
                  s.calls (settleBlocks);
              });
          }

          for (auto& t : threads)
              t.join();
      } },

    // Processing on but no call yet since, then a program switch in the
    // host's window: the values change at once.
    { "ProgramSwitchWithProcessingOnAndNoCalls", { { switchedTo, asDefault, asDefault } },
      [] (auto& sessions)
      {
          auto& s = *add (sessions, kRealtime);
          ASSERT_TRUE (s.valid());
          s.startPlaying();
          s.plugin->setProcessing (false);
          s.plugin->setProcessing (true);

          beforeSwitch (s);
          s.plugin->setParameter (s.program, programValue (switchedTo));
          EXPECT_NEAR (s.plugin->parameter (s.program), programValue (switchedTo), 1.0e-3);
          EXPECT_NEAR (s.plugin->parameter (s.low), defaults().low, 1.0e-4) << "the switch has not changed the values at once";
          EXPECT_NEAR (saved (s).program, programValue (switchedTo), 1.0e-3) << "the switch is not saved at once";
          // The read-back comes without a process call to carry it.
          waitForReadBack (s);

          s.mark();
          s.audio.call ([&] { s.calls (settleBlocks); });
      } },
};

class HostOrder : public ::testing::TestWithParam<Case>
{
};

TEST_P (HostOrder, PlaysSavesAndShowsWhatTheHostMeant)
{
    ASSERT_NE (loadedModule, nullptr);
    const Watchdog watchdog (GetParam().name, 60s);
    std::vector<std::unique_ptr<Session>> sessions;
    GetParam().drive (sessions);
    ASSERT_EQ (sessions.size(), GetParam().expected.size());

    for (size_t i = 0; i < sessions.size(); ++i)
    {
        SCOPED_TRACE ("instance " + std::to_string (i));
        auto& s = *sessions[i];
        const auto expected = resolved (GetParam().expected[i]);

        if (s.switched)
            waitForReadBack (s);

        expectPlays (s, expected);
        expectSaved (s, expected);
        expectShown (s, expected);
        s.plugin->tearDown();
        expectHandlerCallsAllowed (*s.handler);
    }
}

INSTANTIATE_TEST_SUITE_P (Hosts, HostOrder, ::testing::ValuesIn (cases),
                          [] (const ::testing::TestParamInfo<Case>& info) { return std::string (info.param.name); });

// A host that holds a lock of its own while it sets the program parameter,
// and takes it again when the plug-in asks it to re-read its values.
TEST (HostOrderLocks, AHostLockHeldAcrossTheProgramSwitchNeverDeadlocks)
{
    ASSERT_NE (loadedModule, nullptr);

    for (const bool callsFlowing : { true, false })
    {
        SCOPED_TRACE (callsFlowing ? "process calls flowing" : "processing on, no call since");
        Session s (kRealtime);
        ASSERT_TRUE (s.valid());
        s.startPlaying();

        if (! callsFlowing)
        {
            s.plugin->setProcessing (false);
            s.plugin->setProcessing (true);
        }

        std::timed_mutex hostLock;
        std::atomic<std::thread::id> holder {};
        std::atomic<bool> reentered { false }, waitedTooLong { false };
        s.handler->onRestart ([&] (Steinberg::int32)
        {
            if (holder.load() == std::this_thread::get_id())
            {
                reentered = true;
                return;
            }

            if (! hostLock.try_lock_for (20s))
            {
                waitedTooLong = true;
                return;
            }

            hostLock.unlock();
        });

        // The audio thread keeps calling; the program point the host queued
        // with its switch goes with the next call, as a host sends it.
        std::atomic<bool> stop { false }, switchQueued { false };
        std::atomic<int> callsMade { 0 };
        std::thread audioThread;

        if (callsFlowing)
        {
            audioThread = std::thread ([&]
            {
                s.audio.call ([&]
                {
                    while (! stop)
                    {
                        if (switchQueued.exchange (false))
                            s.call ({ { s.program, programValue (switchedTo) } });
                        else
                            s.call();
                        s.mark();
                        ++callsMade;
                    }
                });
            });

            while (callsMade.load() == 0)
                std::this_thread::yield();
        }

        beforeSwitch (s);
        {
            const Watchdog watchdog ("setting the program while the host holds its lock", 20s);
            const std::lock_guard<std::timed_mutex> guard (hostLock);
            holder = std::this_thread::get_id();
            s.plugin->setParameter (s.program, programValue (switchedTo));
            switchQueued = true;
            holder = std::thread::id();
        }

        waitForReadBack (s);

        stop = true;
        if (audioThread.joinable())
            audioThread.join();

        EXPECT_FALSE (reentered) << "the plug-in asked for the read-back inside the host's own call";
        EXPECT_FALSE (waitedTooLong) << "the read-back waited for the host's lock for 20 s";
        s.handler->onRestart ({});
        s.plugin->tearDown();
        expectHandlerCallsAllowed (*s.handler);
    }
}

// An export that ends right after a process call switched the program: the
// host tears the instance down at once, hundreds of times in a row. Nothing
// the switch scheduled may reach the host once it has terminated the instance.
TEST (HostOrderTeardown, TeardownRightAfterAProgramSwitchLeavesNothingBehind)
{
    ASSERT_NE (loadedModule, nullptr);
    const Watchdog watchdog ("the teardowns", 120s);
    constexpr int teardowns = 500;
    std::vector<IPtr<ComponentHandler>> handlers;

    for (int k = 0; k < teardowns; ++k)
    {
        Session s (kOffline);
        ASSERT_TRUE (s.valid());
        s.activate();
        s.call ({ { s.program, programValue (1 + k % (numPrograms - 1)) } });
        handlers.push_back (s.handler);
        s.plugin->tearDown();
        s.plugin = nullptr;
    }

    // The plug-in's message thread handles what was posted to it in order:
    // once a later instance's read-back has come, the earlier ones' would have.
    {
        Session last (kOffline);
        ASSERT_TRUE (last.valid());
        beforeSwitch (last);
        last.plugin->setParameter (last.program, programValue (switchedTo));
        waitForReadBack (last);
    }

    int late = 0;
    for (const auto& handler : handlers)
        for (const auto& call : handler->calls())
            if (call.afterHandlerRemoved || call.afterTerminate)
                if (late++ < 5)
                    ADD_FAILURE() << describe (call);

    EXPECT_EQ (late, 0) << "calls after teardown";
}
} // namespace
