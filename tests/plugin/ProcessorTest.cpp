/*
 * Google Test cases that drive the plugin processor directly, the way a host would. They check the
 * parameter table, bus layouts, the twelve two-page program slots, the editor flags and audio
 * before and after preparation. They also cover on/off fading, what host listeners hear, and
 * bit-exact rendering. Most tests read private members such as programs_, dspReady_ and
 * distortion_ to see state a host cannot. Every block goes through process, which holds the
 * callback lock. Two subclasses widen the accepted layouts or log forwarded changes, and HostLog
 * records listener notifications.
 */
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace PluginTest;

namespace
{
// Accepts every layout, so that a block can arrive with one input and two
// outputs, as a host that ignores the processor's answer would deliver it.
class AnyLayoutProcessor : public VorlakeHalvendrickAudioProcessor
{
public:
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
};

// Records which single parameter changes reach the effect's change handler.
class WatchedProcessor : public VorlakeHalvendrickAudioProcessor
{
public:
    void notifyDspParameterChanged (int index) override
    {
        // Indices are recorded only once dspReady_ is set, so changes made before preparation
        // leave forwarded empty. The base handler runs in every case.
        if (dspReady_)
            forwarded.push_back (index);
        VorlakeHalvendrickAudioProcessor::notifyDspParameterChanged (index);
    }

    std::vector<int> forwarded;
};

// A disabled channel set leaves that bus out entirely. This is how the table below builds its
// layouts with no input bus, no output bus or no buses at all.
juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    juce::AudioProcessor::BusesLayout layout;
    if (! input.isDisabled())
        layout.inputBuses.add (input);
    if (! output.isDisabled())
        layout.outputBuses.add (output);
    return layout;
}

// Writes a 0.5-amplitude sine as if sampled at 48 kHz. offset is the absolute position of the
// block's first sample, so blocks filled with offset block * size join into one unbroken wave. At
// 220 Hz, for example, one period spans about 218 samples.
void fillSine (juce::AudioBuffer<float>& buffer, int channel, int offset, float frequency = 220.0f)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (channel, i,
                          0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (offset + i) / 48000.0));
}

void process (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    // processBlock runs under the processor's callback lock, as JUCE's plugin wrappers call it.
    const juce::ScopedLock lock (processor.getCallbackLock());
    processor.processBlock (buffer, midi);
}
} // namespace

TEST (ProcessorParameters, HostParametersMatchTheirTable)
{
    struct Row
    {
        const char* name;
        const char* identifier;
        int numSteps;
        bool isDiscrete;
        float ownUnitsDefault;
    };
    // Each row gives a parameter's display name and ID, the numSteps and discreteness stored in
    // parameterInfos_, and its default in its own units. The normalised defaults come from
    // defaultPage.
    const Row rows[] = {
        { "onBypass", "TVHK_000000", 0, false, 1.0f },
        { "inputVol", "TVHK_000010", 1, false, 0.5f },
        { "type", "TVHK_000100", 2, true, 1.0f },
        { "gain", "TVHK_000200", 1, false, 0.799f },
        { "low", "TVHK_000300", 1, false, 0.783f },
        { "mid", "TVHK_000400", 1, false, 0.663f },
        { "high", "TVHK_000500", 1, false, 0.673f },
        { "level", "TVHK_000600", 1, false, 0.418f },
        { "dryWet", "TVHK_000700", 1, false, 1.0f },
        { "oversampling", "TVHK_000710", 3, true, 0.0f },
    };

    VorlakeHalvendrickAudioProcessor processor;
    const auto defaults = defaultPage();
    ASSERT_EQ (processor.getParameters().size(), numParameters);
    ASSERT_EQ (processor.parameterInfos_.size(), numParameters);

    for (int k = 0; k < numParameters; ++k)
    {
        SCOPED_TRACE (rows[k].name);
        // Casting to the type that carries an ID lets the test read getParameterID. A null result
        // stops the loop before dereferencing.
        auto* parameter = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[k]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getName (100), rows[k].name);
        EXPECT_EQ (parameter->getParameterID(), rows[k].identifier);
        EXPECT_EQ (parameter->getLabel(), "");

        const auto& info = *processor.parameterInfos_[k];
        EXPECT_EQ (info.index, k);
        EXPECT_EQ (info.name, rows[k].name);
        EXPECT_EQ (info.numSteps, rows[k].numSteps);
        EXPECT_EQ (info.isDiscrete, rows[k].isDiscrete);
        // info.value is in the parameter's own units: type reads 1.0 here, while its normalised
        // default is just under one half.
        EXPECT_FLOAT_EQ (info.value, rows[k].ownUnitsDefault);
        EXPECT_NEAR (processor.getDefaultNormalisedValue (k), defaults[(size_t) k], 1.0e-7f);
        EXPECT_NEAR (processor.getProgramValue (k), defaults[(size_t) k], 1.0e-7f);
    }

    EXPECT_EQ (processor.type_->getCurrentChoiceName(), "GVNR");
    EXPECT_EQ (processor.oversampling_->choices, juce::StringArray ({ "1 x", "2 x", "4 x", "8 x" }));
    EXPECT_TRUE (processor.onBypass_->get());
    // Index 10 is one past the last parameter and -1 is before the first. Out-of-range queries
    // give an empty name or 0.
    EXPECT_EQ (processor.getParameterInfoName (10), "");
    EXPECT_EQ (processor.getDefaultNormalisedValue (-1), 0.0f);
    EXPECT_EQ (processor.getProgramValue (10), 0.0f);
}

TEST (ProcessorBuses, LayoutsAcceptedAndRefused)
{
    using Set = juce::AudioChannelSet;
    struct Row
    {
        const char* description;
        Set input, output;
        bool accepted;
    };
    // Only matching mono or stereo on both sides is accepted. A channel mismatch, wider sets or a
    // missing bus is refused.
    const Row rows[] = {
        { "mono to mono", Set::mono(), Set::mono(), true },
        { "stereo to stereo", Set::stereo(), Set::stereo(), true },
        { "mono to stereo", Set::mono(), Set::stereo(), false },
        { "stereo to mono", Set::stereo(), Set::mono(), false },
        { "quadraphonic", Set::quadraphonic(), Set::quadraphonic(), false },
        { "stereo to quadraphonic", Set::stereo(), Set::quadraphonic(), false },
        { "no output bus", Set::stereo(), Set::disabled(), false },
        { "no input bus", Set::disabled(), Set::stereo(), false },
        { "no buses", Set::disabled(), Set::disabled(), false },
    };

    VorlakeHalvendrickAudioProcessor processor;
    for (const auto& row : rows)
        EXPECT_EQ (processor.isBusesLayoutSupported (layoutOf (row.input, row.output)), row.accepted) << row.description;
}

TEST (ProcessorPrograms, FreshProcessorHoldsDefaultProgramsBeforePreparation)
{
    VorlakeHalvendrickAudioProcessor processor;
    const auto defaults = defaultPage();

    EXPECT_FALSE (processor.isPrepared_);
    EXPECT_FALSE (processor.dspReady_);
    // Twelve slots, each with two pages of numParameters values, all starting on page A.
    EXPECT_EQ (processor.getNumPrograms(), 12);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ (processor.getProgramName (i), "ZUZU Vozo Voruze");
        EXPECT_EQ (processor.programs_[(size_t) i].activeChannel, 0);
        for (int page = 0; page < 2; ++page)
            for (int k = 0; k < numParameters; ++k)
                EXPECT_NEAR (processor.programs_[(size_t) i].values[(size_t) page][(size_t) k], defaults[(size_t) k], 1.0e-7f);
    }

    // Selecting a program before preparation pushes its values but leaves the effect unrefreshed.
    processor.programs_[4].values[0][3] = 0.125f;
    // Gain is index 3, edited only in the stored slot. Reading 0.125 back from gain_ shows
    // setCurrentProgram copies the stored page into the host parameters.
    processor.setCurrentProgram (4);
    EXPECT_FLOAT_EQ (valueOf (processor.gain_), 0.125f);
    EXPECT_FALSE (processor.dspReady_);
    // A program change raises all three editor flags even before preparation.
    EXPECT_TRUE (processor.controlsNeedUpdate_ && processor.presetNameNeedsUpdate_ && processor.presetStateChanged_);

    processor.prepareToPlay (48000.0, 256);
    EXPECT_TRUE (processor.dspReady_);
    // Preparation hands the effect the values already in force, so its gain matches the program
    // chosen before it was prepared.
    EXPECT_FLOAT_EQ (processor.distortion_.getParameter (3), valueOf (processor.gain_));
}

TEST (ProcessorPrograms, OutOfRangeProgramIndicesChangeNothing)
{
    VorlakeHalvendrickAudioProcessor processor;
    processor.setCurrentProgram (5);
    // Program 5 is chosen first and the flags are lowered. Any later move of the current program,
    // a value, a path or a flag then shows up.
    clearEditorFlags (processor);
    const auto before = snapshot (processor);

    // 12 is one past the last slot; the other indices cover negative and far-out values down to
    // the smallest int.
    for (int index : { 12, -1, 1000, std::numeric_limits<int>::min() })
    {
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getProgramName (index), "") << index;
    }

    EXPECT_TRUE (snapshot (processor) == before);
    EXPECT_FALSE (processor.controlsNeedUpdate_ || processor.presetNameNeedsUpdate_ || processor.presetStateChanged_);
}

TEST (ProcessorPrograms, ChangesLandInTheActivePageAndSurviveProgramSwitches)
{
    VorlakeHalvendrickAudioProcessor processor;
    const auto defaults = defaultPage();
    processor.prepareToPlay (48000.0, 256);

    processor.setCurrentProgram (2);
    clearEditorFlags (processor);
    processor.gain_->setValueNotifyingHost (0.25f);
    processor.low_->setValueNotifyingHost (0.75f);
    *processor.type_ = 2;
    // Value edits raise the controls and state flags but not the name flag; the program name
    // follows the page's path, not its values.
    EXPECT_TRUE (processor.controlsNeedUpdate_ && processor.presetStateChanged_);
    EXPECT_FALSE (processor.presetNameNeedsUpdate_);

    const auto& slot = processor.programs_[2];
    EXPECT_FLOAT_EQ (slot.values[0][3], 0.25f);
    EXPECT_FLOAT_EQ (slot.values[0][4], 0.75f);
    // Type index 2 is stored normalised as 1.0; program 7 below reads back index 1, its default.
    EXPECT_FLOAT_EQ (slot.values[0][2], 1.0f);
    // Edits land only on page A (the active page) of program 2. Page B and the gain of other
    // programs keep their defaults.
    EXPECT_NEAR (slot.values[1][3], defaults[3], 1.0e-7f);
    for (int i : { 0, 1, 3, 11 })
        EXPECT_NEAR (processor.programs_[(size_t) i].values[0][3], defaults[3], 1.0e-7f) << i;

    std::vector<float> stored;
    for (int k = 0; k < numParameters; ++k)
        stored.push_back (processor.getProgramValue (k));

    processor.setCurrentProgram (7);
    // Program 7 still shows its defaults, so program 2's edits never reached another program.
    EXPECT_NEAR (valueOf (processor.gain_), defaults[3], 1.0e-5f);
    EXPECT_EQ (processor.type_->getIndex(), 1);

    processor.setCurrentProgram (2);
    for (int k = 0; k < numParameters; ++k)
        EXPECT_EQ (processor.getProgramValue (k), stored[(size_t) k]) << k;
    EXPECT_FLOAT_EQ (valueOf (processor.gain_), 0.25f);
    EXPECT_EQ (processor.type_->getIndex(), 2);
    EXPECT_TRUE (processor.dspReady_);
}

TEST (ProcessorPages, CopyChannelCopiesValuesOnly)
{
    VorlakeHalvendrickAudioProcessor processor;
    processor.setCurrentProgram (3);
    processor.gain_->setValueNotifyingHost (0.2f);
    processor.dryWet_->setValueNotifyingHost (0.6f);
    processor.programs_[3].setPresetPath (1, "Other.qvhkp");
    clearEditorFlags (processor);
    // Only the live parameter values are kept, to show the copy does not change what the host
    // sees.
    const auto parametersBefore = snapshot (processor).parameters;

    // Copies page A (0) onto page B (1) of the current program, 3.
    processor.copyChannel (0, 1);

    const auto& slot = processor.programs_[3];
    for (size_t k = 0; k < (size_t) numParameters; ++k)
        EXPECT_EQ (slot.values[1][k].load(), slot.values[0][k].load()) << k;
    // Page B keeps its own preset path, and the active page stays A.
    EXPECT_EQ (slot.getPresetPath (1), "Other.qvhkp");
    EXPECT_EQ (slot.activeChannel, 0);
    EXPECT_EQ (snapshot (processor).parameters, parametersBefore);
    EXPECT_FALSE (processor.controlsNeedUpdate_ || processor.presetNameNeedsUpdate_ || processor.presetStateChanged_);
    // Page B of another program keeps its default gain.
    EXPECT_NEAR (processor.programs_[2].values[1][3], defaultPage()[3], 1.0e-7f);

    // Page B now shows the copy; page A keeps its own values.
    processor.gain_->setValueNotifyingHost (0.9f);
    processor.switchPage (1);
    EXPECT_FLOAT_EQ (valueOf (processor.gain_), 0.2f);
    EXPECT_FLOAT_EQ (valueOf (processor.dryWet_), 0.6f);
    processor.switchPage (0);
    EXPECT_FLOAT_EQ (valueOf (processor.gain_), 0.9f);

    const auto before = snapshot (processor);
    // Page 2 and page -1 are out of range as the source or the target. Both calls leave every
    // value, path, page, flag and parameter as it was.
    processor.copyChannel (2, 0);
    processor.copyChannel (0, -1);
    EXPECT_TRUE (snapshot (processor) == before);
}

TEST (ProcessorPrograms, ProgramNameFollowsTheActivePagePath)
{
    const auto fullPath = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Bright Lead.qvhkp");
    struct Row
    {
        juce::String pathA, pathB;
        int activePage;
        juce::String expected;
    };
    // The name is the active page's file name without folder or extension. An empty path on the
    // inactive page does not matter.
    const Row rows[] = {
        { fullPath.getFullPathName(), "Unused.qvhkp", 0, "Bright Lead" },
        { "Crunch.qvhkp", "Fuzz Wall.qvhkp", 1, "Fuzz Wall" },
        { "Sub/Folder/Deep Tone.qvhkp", "", 0, "Deep Tone" },
    };

    VorlakeHalvendrickAudioProcessor processor;
    for (const auto& row : rows)
    {
        auto& slot = processor.programs_[6];
        slot.setPresetPath (0, row.pathA);
        slot.setPresetPath (1, row.pathB);
        // activeChannel is set directly rather than through switchPage, so only the name lookup
        // runs.
        slot.activeChannel = row.activePage;
        EXPECT_EQ (processor.getProgramName (6), row.expected);
    }
}

TEST (ProcessorAudio, BlockBeforePreparationPassesInputThrough)
{
    VorlakeHalvendrickAudioProcessor stereo;
    juce::AudioBuffer<float> buffer (2, 128);
    fillSine (buffer, 0, 0);
    fillSine (buffer, 1, 0, 330.0f);
    juce::AudioBuffer<float> input (buffer);
    process (stereo, buffer);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ (buffer.getSample (channel, i), input.getSample (channel, i));

    // With one input and two outputs, a block before preparation passes the input on channel 0 and
    // clears channel 1 to zero.
    AnyLayoutProcessor monoToStereo;
    ASSERT_TRUE (monoToStereo.setBusesLayout (layoutOf (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo())));
    // Channel 1 is refilled with a sine, so a zero there shows it was cleared rather than left
    // untouched.
    fillSine (buffer, 0, 0);
    fillSine (buffer, 1, 0, 330.0f);
    process (monoToStereo, buffer);
    for (int i = 0; i < 128; ++i)
    {
        ASSERT_EQ (buffer.getSample (0, i), input.getSample (0, i));
        ASSERT_EQ (buffer.getSample (1, i), 0.0f);
    }
}

TEST (ProcessorAudio, SuspendedBlockIsSilent)
{
    VorlakeHalvendrickAudioProcessor processor;
    processor.prepareToPlay (48000.0, 128);
    processor.suspendProcessing (true);

    juce::AudioBuffer<float> buffer (2, 128);
    fillSine (buffer, 0, 0);
    fillSine (buffer, 1, 0);
    process (processor, buffer);
    // getMagnitude over both channels: every sample must be zero.
    EXPECT_EQ (buffer.getMagnitude (0, 128), 0.0f);
}

// The same mono signal runs through a mono-to-stereo and a mono-to-mono processor for eight
// blocks. Both outputs of the first must equal the single output of the second, sample for sample.
TEST (ProcessorAudio, OneInputTwoOutputsCarryTheProcessedMonoSignalOnBoth)
{
    AnyLayoutProcessor monoToStereo;
    VorlakeHalvendrickAudioProcessor monoToMono;
    ASSERT_TRUE (monoToStereo.setBusesLayout (layoutOf (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo())));
    ASSERT_TRUE (monoToMono.setBusesLayout (layoutOf (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    monoToStereo.prepareToPlay (48000.0, 256);
    monoToMono.prepareToPlay (48000.0, 256);

    float largestChange = 0.0f;
    for (int block = 0; block < 8; ++block)
    {
        juce::AudioBuffer<float> wide (2, 256), narrow (1, 256);
        fillSine (wide, 0, block * 256);
        // Channel 1 starts silent, so a match there can only come from the processed channel 0.
        wide.clear (1, 0, 256);
        fillSine (narrow, 0, block * 256);
        const juce::AudioBuffer<float> input (narrow);

        process (monoToStereo, wide);
        process (monoToMono, narrow);

        for (int i = 0; i < 256; ++i)
        {
            ASSERT_EQ (wide.getSample (0, i), narrow.getSample (0, i)) << block << ":" << i;
            ASSERT_EQ (wide.getSample (1, i), narrow.getSample (0, i)) << block << ":" << i;
            largestChange = std::max (largestChange, std::abs (narrow.getSample (0, i) - input.getSample (0, i)));
        }
    }
    // The 0.01 bound shows the matching outputs are processed signal, not the input passed
    // through.
    EXPECT_GT (largestChange, 0.01f) << "the signal should have been distorted";
}

TEST (ProcessorLifecycle, ParameterChangesReachTheEffectChangeHandlerOnlyOncePrepared)
{
    WatchedProcessor processor;

    processor.oversampling_->setValueNotifyingHost (1.0f);
    processor.gain_->setValueNotifyingHost (0.3f);
    // Before preparation, host changes still set the effect's values (9 is oversampling, 3 is
    // gain), while forwarded stays empty.
    EXPECT_FLOAT_EQ (processor.distortion_.getParameter (9), 1.0f);
    EXPECT_FLOAT_EQ (processor.distortion_.getParameter (3), 0.3f);
    EXPECT_TRUE (processor.forwarded.empty());

    processor.prepareToPlay (48000.0, 512);
    // After a second preparation with a smaller block, blockSize_ follows the latest call and
    // maxBlockSize_ keeps the largest seen.
    processor.prepareToPlay (48000.0, 128);
    EXPECT_EQ (processor.blockSize_, 128);
    EXPECT_EQ (processor.maxBlockSize_, 512);

    processor.gain_->setValueNotifyingHost (0.4f);
    EXPECT_FLOAT_EQ (processor.distortion_.getParameter (3), 0.4f);
    // Once prepared, one gain change is forwarded exactly once, as index 3.
    EXPECT_EQ (processor.forwarded, std::vector<int> { 3 });

    // A program change pushes all ten values without single notifications.
    processor.forwarded.clear();
    processor.setCurrentProgram (1);
    EXPECT_TRUE (processor.forwarded.empty());
    EXPECT_TRUE (processor.dspReady_);
}

TEST (ProcessorLifecycle, SwitchingTheEffectOffAfterPreparationFadesToTheDryInput)
{
    VorlakeHalvendrickAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    processor.onBypass_->setValueNotifyingHost (0.0f);

    juce::AudioBuffer<float> buffer (2, 256), lastInput;
    // Forty blocks of 256 samples, about 0.21 s at 48 kHz, give the fade time to end before the
    // last block is compared.
    for (int block = 0; block < 40; ++block)
    {
        fillSine (buffer, 0, block * 256);
        fillSine (buffer, 1, block * 256);
        lastInput.makeCopyOf (buffer);
        process (processor, buffer);
    }

    // Long after the fade, the output is the untouched input.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (buffer.getSample (0, i), lastInput.getSample (0, i)) << i;
    // Runs the message loop for up to 250 ms, so callbacks queued on the message thread are
    // dispatched before the processor is destroyed.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
}

TEST (ProcessorLifecycle, FixedAnswersToTheHost)
{
    VorlakeHalvendrickAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Vorlake Halvendrick");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi() || processor.producesMidi() || processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    // No parameter is offered to the host as its bypass; onBypass stays an ordinary parameter.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);

    // createPluginFilter is the factory JUCE's plugin wrappers call; the object it returns must be
    // this processor class.
    std::unique_ptr<juce::AudioProcessor> created { createPluginFilter() };
    EXPECT_NE (dynamic_cast<VorlakeHalvendrickAudioProcessor*> (created.get()), nullptr);
}

// Whatever in-between value a host sends for the switch, the effect, the
// stored page value and the saved document agree on one answer, and a saved
// state reopens as what was playing: on from one half, as the host shows it.
TEST (ProcessorOnOff, InBetweenValuesAreStoredAsTheEffectHearsThem)
{
    struct Case { float sent; bool on; };
    // The threshold is 0.5: 0.49999997, the largest float below 0.5, reads off, and 0.5 reads on.
    const Case cases[] = { { 0.0f, false }, { 0.179f, false }, { 0.4999f, false }, { 0.49999997f, false }, { 0.5f, true },
                           { 0.9f, true }, { 1.0f, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sent, 7).toStdString());
        VorlakeHalvendrickAudioProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        // The mirrored value goes first, so the final value arrives as a change from some other
        // value rather than from the default of 1, except for 0.5, which is sent twice.
        processor.onBypass_->setValueNotifyingHost (1.0f - c.sent);
        processor.onBypass_->setValueNotifyingHost (c.sent);

        // The stored page value is snapped to exactly 1 or 0, not kept as the in-between float.
        EXPECT_EQ (processor.getProgramValue (0), c.on ? 1.0f : 0.0f);
        EXPECT_EQ (HKDistortion::isOnValue (valueOf (processor.onBypass_)), c.on);
        EXPECT_EQ (processor.onBypass_->get(), c.on) << "the host's and the foot switch's reading";

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        auto document = VorlakeHalvendrickAudioProcessor::readStateXml (state.getData(), (int) state.getSize());
        ASSERT_NE (document, nullptr);
        // Walks down from Properties through first children to the saved switch value; its text is
        // true or false.
        auto* value = document->getChildByName ("Properties")->getFirstChildElement()->getFirstChildElement()
                          ->getFirstChildElement();
        ASSERT_NE (value, nullptr);
        EXPECT_EQ (value->getAllSubText(), c.on ? "true" : "false");

        // Reopened, it plays (or passes the input) as before.
        VorlakeHalvendrickAudioProcessor reopened;
        reopened.prepareToPlay (48000.0, 256);
        reopened.setStateInformation (state.getData(), (int) state.getSize());
        juce::AudioBuffer<float> buffer (2, 256), input;
        // Four blocks leave time for any fade after the restore to settle before the last block is
        // checked.
        for (int block = 0; block < 4; ++block)
        {
            fillSine (buffer, 0, block * 256);
            fillSine (buffer, 1, block * 256);
            input.makeCopyOf (buffer);
            process (reopened, buffer);
        }
        bool passedInput = true;
        for (int i = 0; i < 256; ++i)
            passedInput = passedInput && buffer.getSample (0, i) == input.getSample (0, i);
        // An off switch passes the input bit for bit; an on switch changes at least one sample of
        // channel 0.
        EXPECT_EQ (passedInput, ! c.on);
    }
}

//==============================================================================
namespace
{
// What the host hears: changes value by value, and each announcement of a
// program change with the parameter values in force at that moment (a VST3
// host reads them all again then).
class HostLog : public juce::AudioProcessorListener
{
public:
    // Registers on construction and unregisters in the destructor, so it must not outlive the
    // processor it watches.
    explicit HostLog (juce::AudioProcessor& p) : processor_ (p) { processor_.addListener (this); }
    ~HostLog() override { processor_.removeListener (this); }

    // Only the index is kept; an empty list means no single-value announcement was made.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { single.push_back (index); }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // Other change details, such as non-program changes, are ignored.
        if (! details.programChanged)
            return;
        announced.emplace_back();
        // Reads every parameter at the moment of the announcement, so a value put in place later
        // would show here as the old one.
        for (auto* parameter : processor_.getParameters())
            announced.back().push_back (parameter->getValue());
    }

    std::vector<int> single;
    std::vector<std::vector<float>> announced;

private:
    juce::AudioProcessor& processor_;
};
} // namespace

// A program change, a page switch, a preset load and a state restore each
// replace every value: the host is told once they are all in place, never
// value by value (a single value heard late could overwrite an edit).
TEST (ProcessorPrograms, ReplacingAllValuesAnnouncesThemTogether)
{
    // The source has program 4 with gain 0.125 on page A and 0.375 on page B. Its full state and a
    // preset are saved, and both cases that load them expect the page A gain.
    VorlakeHalvendrickAudioProcessor source;
    source.setCurrentProgram (4);
    source.gain_->setValueNotifyingHost (0.125f);
    source.programs_[4].values[1][3] = 0.375f;
    juce::MemoryBlock state;
    source.getStateInformation (state);
    const auto preset = source.createPatchXml (true);

    struct Case
    {
        const char* what;
        std::function<void (VorlakeHalvendrickAudioProcessor&)> operation;
        float gain;
    };
    // Each case ends with gain (index 3) at a known value. The program change and page switch
    // first write it into the stored slot.
    const Case cases[] = {
        { "program change", [] (auto& p) { p.programs_[6].values[0][3] = 0.625f; p.setCurrentProgram (6); }, 0.625f },
        { "page switch", [] (auto& p) { p.programs_[0].values[1][3] = 0.875f; p.switchPage (1); }, 0.875f },
        { "preset load", [&] (auto& p) { p.loadPatchXml (preset.get(), true); }, 0.125f },
        { "state restore", [&] (auto& p) { p.setStateInformation (state.getData(), (int) state.getSize()); }, 0.125f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VorlakeHalvendrickAudioProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        HostLog log (processor);
        c.operation (processor);

        // No single-value announcement at all, and the last program-change announcement already
        // carries the final value of every parameter.
        EXPECT_TRUE (log.single.empty());
        ASSERT_FALSE (log.announced.empty());
        const auto& heard = log.announced.back();
        EXPECT_NEAR (heard[3], c.gain, 1.0e-5f);
        for (int k = 0; k < numParameters; ++k)
            EXPECT_NEAR (heard[(size_t) k], processor.getProgramValue (k), 1.0e-5f) << k;
    }
}

// A host that echoes the values of a program change back as other floats
// selecting the same model and factor (0.99999976 for 8x, where the parameter
// reads 1) leaves the audio alone: no restart, no fade, no crossfade.
TEST (ProcessorPrograms, EchoedValuesAfterAProgramChangeLeaveTheAudioAlone)
{
    // After selecting program 1, whose type and oversampling are stored as fractions just under 1,
    // plays 187 blocks of 256 samples. With echo, block 4 first resends on, type and oversampling
    // as the exact floats stored in the page.
    const auto play = [] (bool echo)
    {
        VorlakeHalvendrickAudioProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        auto& page = processor.programs_[1].values[0];
        page[2] = 2.0f / (2.0f + 0.000001f);
        page[9] = 3.0f / (3.0f + 0.000001f);
        processor.setCurrentProgram (1);

        juce::AudioBuffer<float> output (2, 48000), block (2, 256);
        for (int b = 0; b < 48000 / 256; ++b)
        {
            if (echo && b == 4)
                for (int k : { 0, 2, 9 })
                    processor.getParameters()[k]->setValueNotifyingHost (page[(size_t) k]);
            fillSine (block, 0, b * 256);
            fillSine (block, 1, b * 256, 330.0f);
            process (processor, block);
            for (int ch = 0; ch < 2; ++ch)
                output.copyFrom (ch, b * 256, block, ch, 0, 256);
            // Lets message-thread callbacks run between blocks, so work deferred after the echo
            // can happen during the run and reach the recorded audio.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        }
        return output;
    };

    // Each run uses a fresh processor, and the two outputs must match bit for bit.
    const auto echoed = play (true), quiet = play (false);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < echoed.getNumSamples(); ++i)
            ASSERT_EQ (echoed.getSample (ch, i), quiet.getSample (ch, i)) << "channel " << ch << ", sample " << i;
}

// An export that follows playback (the host switches to offline processing
// between two process calls) sounds as from a fresh preparation, however long
// the effect played or idled before: the file is the same every time.
TEST (ProcessorOffline, AnExportAfterPlaybackStartsAsFromAFreshPreparation)
{
    // Selects oversampling index 3 and prepares. It then plays playedBlocks real-time blocks,
    // silent or a sine pair, switches to offline and records 40 blocks of lower tones.
    const auto render = [] (int playedBlocks, bool silentPlayback)
    {
        VorlakeHalvendrickAudioProcessor processor;
        *processor.oversampling_ = 3;
        processor.prepareToPlay (48000.0, 256);

        juce::AudioBuffer<float> block (2, 256);
        for (int b = 0; b < playedBlocks; ++b)
        {
            fillSine (block, 0, b * 256);
            fillSine (block, 1, b * 256, 330.0f);
            if (silentPlayback)
                block.clear();
            process (processor, block);
        }

        // The switch to offline happens between two process calls with no new prepareToPlay.
        processor.setNonRealtime (true);
        juce::AudioBuffer<float> output (2, 40 * 256);
        for (int b = 0; b < 40; ++b)
        {
            fillSine (block, 0, b * 256, 110.0f);
            fillSine (block, 1, b * 256, 165.0f);
            process (processor, block);
            for (int ch = 0; ch < 2; ++ch)
                output.copyFrom (ch, b * 256, block, ch, 0, 256);
        }
        return output;
    };

    // Rendered offline straight after the preparation.
    const auto first = render (0, true);
    // Ten and 400 silent blocks and 137 blocks of sound must each give the same render as going
    // offline right after preparation.
    for (const auto& [blocks, silent] : { std::pair { 10, true }, std::pair { 400, true }, std::pair { 137, false } })
    {
        const auto again = render (blocks, silent);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < first.getNumSamples(); ++i)
                ASSERT_EQ (again.getSample (ch, i), first.getSample (ch, i))
                    << blocks << (silent ? " silent" : " played") << " blocks before, channel " << ch << ", sample " << i;
    }
}
