#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <tuple>
#include <vector>

// A host's automation reaches the plug-in inside its process calls, an edit in
// its window and a program switch on its message thread; a host built on JUCE
// also hands each automated value to the plug-in's controller from its message
// thread's timer, a moment later. Whatever order these come in, the plug-in
// ends up playing what the host shows, and the host shows its last change.
// Each case makes one change a few milliseconds after another of the same
// parameter, as when a user grabs a knob that automation moves.
namespace
{
juce::File bundle()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("VH_TEST_BUNDLE", VH_BUNDLE_PATH));
}

using Pace = HostedPlugin::Pace;
using Kind = HostedPlugin::TimedChange::Kind;

constexpr double rate = 48000.0;
constexpr int length = 48000;
constexpr int firstChange = 14400;
// Every crossfade, and in real time the preparation of a new model, is over.
constexpr int compareFrom = 33600;
constexpr int switchedProgram = 4;
constexpr int runsInRealTime = 3;
const int gapsMs[] = { 0, 2, 5, 10, 20 };

// The parameter, the value automation brings, the value an edit makes and the
// value every program holds; all three sound different.
struct Target
{
    const char* name;
    const char* parameter;
    float automated, edited, inPrograms;
};

const Target knob { "Knob", "low", 0.05f, 0.6f, 0.783f };
const Target model { "Model", "type", 1.0f, 0.0f, 0.5f };

// The host's bypass, automated first to one value and then, on the very
// sample of a program switch, to the other.
const Target bypassReleased { "BypassReleased", "Bypass", 1.0f, 0.0f, 0.0f };
const Target bypassEngaged { "BypassEngaged", "Bypass", 0.0f, 1.0f, 0.0f };

enum class Order
{
    automationThenEdit,
    automationThenProgram,
    editThenAutomation,
    bypassOnSwitch,
    // The host plays a lane of the program parameter and a lane of a knob.
    programAutomationThenAutomation
};

struct OrderCase
{
    Order order;
    const Target* target;
    int blockSize;
    Pace pace;
    // Unless given, every gap, and three runs of each in real time.
    int runs = 0;
    std::vector<int> gaps = {};
};

std::string nameOf (const OrderCase& c)
{
    const char* orders[] = { "AutomationThenEdit", "AutomationThenProgram", "EditThenAutomation", "OnProgramSwitch",
                             "ProgramAutomationThenAutomation" };
    const char* paces[] = { "RealTime", "OfflineThread", "OfflineMessage" };
    return std::string (paces[(int) c.pace]) + "_" + orders[(int) c.order] + "_" + c.target->name + "_Block"
           + std::to_string (c.blockSize);
}

void PrintTo (const OrderCase& c, std::ostream* os) { *os << nameOf (c); }

// What the host shows at the end.
struct Shown
{
    float value = 0.0f;
    int program = 0;
};

// Offline the host cuts its blocks at its changes: changes on one sample come
// with one process call.
bool inOneCall (const OrderCase& c, int gap)
{
    return c.pace != Pace::realTime && gap == 0;
}

// The host's last change. At the same sample the host queues the automated
// value for the process call before it makes the edit. A process call makes
// the program change it brings before its values, which belong to the new
// program.
Shown lastChange (const OrderCase& c, int gap)
{
    switch (c.order)
    {
        case Order::automationThenEdit:    return { c.target->edited, 0 };
        case Order::automationThenProgram: return { inOneCall (c, gap) ? c.target->automated : c.target->inPrograms, switchedProgram };
        case Order::editThenAutomation:    return { gap == 0 ? c.target->edited : c.target->automated, 0 };
        case Order::bypassOnSwitch:        return { c.target->edited, switchedProgram };
        case Order::programAutomationThenAutomation: return { c.target->automated, switchedProgram };
    }

    return {};
}

std::unique_ptr<HostedPlugin> loadPrepared (int blockSize, Pace pace, const std::function<void (HostedPlugin&)>& before = {})
{
    juce::String error;
    auto plugin = HostedPlugin::load (bundle(), rate, blockSize, error);

    if (plugin == nullptr)
    {
        ADD_FAILURE() << error;
        return {};
    }

    if (before)
        before (*plugin);

    if (! plugin->prepare (rate, blockSize, 2, pace))
    {
        ADD_FAILURE() << "the plug-in refuses stereo";
        return {};
    }

    return plugin;
}

juce::AudioBuffer<float> testSignal()
{
    juce::AudioBuffer<float> audio (2, length);
    fillTestSignal (audio, rate);
    return audio;
}

// A render in which the host shows the program and value from the start.
const juce::AudioBuffer<float>& steadyRender (const Target& target, Shown shown, int blockSize)
{
    static std::map<std::tuple<std::string, float, int, int>, juce::AudioBuffer<float>> renders;
    const auto key = std::make_tuple (std::string (target.parameter), shown.value, shown.program, blockSize);

    if (const auto found = renders.find (key); found != renders.end())
        return found->second;

    auto& audio = renders[key];
    audio = testSignal();
    const auto plugin = loadPrepared (blockSize, Pace::offlineOnMessageThread, [&] (HostedPlugin& p)
    {
        p.instance().setCurrentProgram (shown.program);
        p.findParameter (target.parameter)->setValueNotifyingHost (shown.value);
    });

    if (plugin != nullptr)
        plugin->play (audio);

    return audio;
}

double energy (const juce::AudioBuffer<float>& audio, int from)
{
    double sum = 0.0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = from; i < audio.getNumSamples(); ++i)
            sum += (double) audio.getSample (ch, i) * audio.getSample (ch, i);
    return sum;
}

// The energy of the difference relative to the reference's, in dB.
double residualDb (const juce::AudioBuffer<float>& heard, const juce::AudioBuffer<float>& reference, int from)
{
    juce::AudioBuffer<float> difference;
    difference.makeCopyOf (heard);
    for (int ch = 0; ch < difference.getNumChannels(); ++ch)
        difference.addFrom (ch, 0, reference, ch, 0, difference.getNumSamples(), -1.0f);
    return 10.0 * std::log10 (juce::jmax (1.0e-30, energy (difference, from)) / juce::jmax (1.0e-30, energy (reference, from)));
}

// Heard against a steady render of what the host shows: the same settings
// differ by about -117 dB or less, different ones here by -5 dB or more.
constexpr double sameSettingsDb = -60.0;

// The program parameter's point at the first change and the target's
// automated value `second` samples in, both inside process calls.
std::vector<HostedPlugin::TimedChange> programLaneThenKnobLane (HostedPlugin& plugin, const Target& target, int second)
{
    auto* program = plugin.findParameter ("Program");
    EXPECT_NE (program, nullptr);
    const auto programValue = (float) switchedProgram / (float) (plugin.instance().getNumPrograms() - 1);
    return { { firstChange, Kind::automation, program, programValue, 0 },
             { second, Kind::automation, plugin.findParameter (target.parameter), target.automated, 0 } };
}

class ChangeOrder : public ::testing::TestWithParam<OrderCase>
{
};

TEST_P (ChangeOrder, ThePluginPlaysWhatTheHostShowsAndTheHostShowsItsLastChange)
{
    const auto& c = GetParam();
    const int runs = c.runs > 0 ? c.runs : c.pace == Pace::realTime ? runsInRealTime : 1;
    const auto gaps = c.gaps.empty() ? std::vector<int> (std::begin (gapsMs), std::end (gapsMs)) : c.gaps;
    double worstDb = -400.0;
    int judgedRuns = 0, overwrittenRuns = 0;

    for (const int gapMs : gaps)
    {
        for (int run = 0; run < runs; ++run)
        {
            SCOPED_TRACE ("gap " + std::to_string (gapMs) + " ms, run " + std::to_string (run + 1));
            const int second = firstChange + juce::roundToInt (gapMs * rate / 1000.0);

            auto plugin = loadPrepared (c.blockSize, c.pace);
            ASSERT_NE (plugin, nullptr);
            auto* parameter = plugin->findParameter (c.target->parameter);
            ASSERT_NE (parameter, nullptr);

            const HostedPlugin::TimedChange automatedAt { firstChange, Kind::automation, parameter, c.target->automated, 0 };
            const HostedPlugin::TimedChange editedAt { firstChange, Kind::edit, parameter, c.target->edited, 0 };
            std::vector<HostedPlugin::TimedChange> changes;

            switch (c.order)
            {
                case Order::automationThenEdit:
                    changes = { automatedAt, { second, Kind::edit, parameter, c.target->edited, 0 } };
                    break;
                case Order::automationThenProgram:
                    changes = { automatedAt, { second, Kind::program, nullptr, 0.0f, switchedProgram } };
                    break;
                case Order::editThenAutomation:
                    changes = { editedAt, { second, Kind::automation, parameter, c.target->automated, 0 } };
                    break;
                case Order::bypassOnSwitch:
                    changes = { automatedAt,
                                { second, Kind::automation, parameter, c.target->edited, 0 },
                                { second, Kind::program, nullptr, 0.0f, switchedProgram } };
                    break;
                case Order::programAutomationThenAutomation:
                    changes = programLaneThenKnobLane (*plugin, *c.target, second);
                    break;
            }

            auto audio = testSignal();
            plugin->play (audio, changes, HostedPlugin::pacedSecondsAfterChange, true);
            pumpMessages (100);

            const Shown shown { parameter->getValue(), plugin->instance().getCurrentProgram() };
            const auto expected = lastChange (c, gapMs);
            EXPECT_EQ (shown.program, expected.program);

            // In real time a switch on the very instant of the automation may
            // come with the automation's process call, which then brings the
            // automated value into the new program.
            const bool switchCameWithTheAutomation = c.pace == Pace::realTime && c.order == Order::automationThenProgram && gapMs == 0
                                                     && std::abs (shown.value - c.target->automated) <= 1.0e-4f;
            // The host itself may write the values it reads back after a
            // switch over automation it has queued, before its call returns:
            // what it shows and sends is then the host's own doing.
            ++judgedRuns;
            if (plugin->queuedAutomationOverwritten() > 0)
            {
                ++overwrittenRuns;
                continue;
            }

            if (! switchCameWithTheAutomation)
            {
                EXPECT_NEAR (shown.value, expected.value, 1.0e-4f) << "the host does not show its last change";
            }

            const double residual = residualDb (audio, steadyRender (*c.target, shown, c.blockSize), compareFrom);
            worstDb = juce::jmax (worstDb, residual);
            EXPECT_LT (residual, sameSettingsDb) << "what plays is not what the host shows";
        }
    }

    std::cout << nameOf (c) << ": the largest residual against what the host shows " << juce::String (worstDb, 1) << " dB"
              << (overwrittenRuns > 0 ? "; in " + juce::String (overwrittenRuns) + " run(s) the host wrote a read-back over its queued automation"
                                      : juce::String())
              << std::endl;
    EXPECT_LT (overwrittenRuns, judgedRuns) << "no run was judged";
}

std::vector<OrderCase> orderCases()
{
    std::vector<OrderCase> cases;
    for (const auto pace : { Pace::realTime, Pace::offline, Pace::offlineOnMessageThread })
    {
        for (const int blockSize : { 64, 256, 1024 })
        {
            for (const auto order : { Order::automationThenEdit, Order::automationThenProgram, Order::editThenAutomation,
                                      Order::programAutomationThenAutomation })
                for (const auto* target : { &knob, &model })
                    cases.push_back ({ order, target, blockSize, pace });

            for (const auto* target : { &bypassReleased, &bypassEngaged })
                cases.push_back ({ Order::bypassOnSwitch, target, blockSize, pace });
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Hosts, ChangeOrder, ::testing::ValuesIn (orderCases()),
                          [] (const ::testing::TestParamInfo<OrderCase>& info) { return nameOf (info.param); });

// A knob's point 20 ms after the program parameter's, played live again and
// again: whenever the plug-in makes the switch, the knob's value lands in the
// new program.
INSTANTIATE_TEST_SUITE_P (Repeated, ChangeOrder,
                          ::testing::Values (OrderCase { Order::programAutomationThenAutomation, &knob, 256, Pace::realTime, 20, { 20 } }),
                          [] (const ::testing::TestParamInfo<OrderCase>& info) { return nameOf (info.param) + "_20Runs"; });
} // namespace
