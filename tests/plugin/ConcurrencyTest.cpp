// Automation, audio, model changes, program changes and program listings on
// several threads at once, as a host drives them. Meant to run under ThreadSanitizer as well as plainly.

#include "PluginTestSupport.h"

#include "../common/ThreadWaits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>

using namespace PluginTest;

TEST (ConcurrencyTest, AutomationAudioAndProgramChangesRunTogether)
{
    VorlakeHalvendrickAudioProcessor processor;
    processor.prepareToPlay (48000.0, 128);

    std::atomic<bool> stop { false };
    std::atomic<bool> audioStayedFinite { true };
    std::atomic<int> blocks { 0 };
    std::atomic<int> changes { 0 };

    // The host's audio thread holds the callback lock around each block, as
    // the framework's plug-in clients do, and delivers automation of its own
    // before each block, as the VST3 wrapper does inside its process call
    // (through the processor's hand-over, not the parameters' listeners),
    // now and then with a program change; now and then the host goes from
    // playing to exporting or back.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        juce::Random random (7);
        int offset = 0;
        while (! stop.load())
        {
            const HKDistortion::ProcessCallScope processCall (processor.distortion_);
            processor.parameterChangedInProcessCall (random.nextInt (numParameters), random.nextFloat());
            // The knob and the model that the model thread below changes too.
            processor.parameterChangedInProcessCall (processor.gain_->getParameterIndex(), random.nextFloat());
            if (random.nextInt (8) == 0)
                processor.parameterChangedInProcessCall (processor.type_->getParameterIndex(), 0.5f * (float) random.nextInt (3));

            if (random.nextInt (16) == 0)
                processor.programChangedInProcessCall (random.nextInt (12));

            if (random.nextInt (32) == 0)
                processor.setNonRealtime (random.nextBool());

            for (int i = 0; i < 128; ++i, ++offset)
            {
                const auto sample = 0.4f * (float) std::sin (0.05 * offset);
                buffer.setSample (0, i, sample);
                buffer.setSample (1, i, -sample);
            }
            {
                const juce::ScopedLock lock (processor.getCallbackLock());
                processor.processBlock (buffer, midi);
            }
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 128; ++i)
                    if (! std::isfinite (buffer.getSample (channel, i)))
                        audioStayedFinite = false;
            ++blocks;
        }
    });

    // Host automation on a thread of its own, every parameter in turn.
    std::thread automation ([&]
    {
        juce::Random random (99);
        while (! stop.load())
        {
            const int index = random.nextInt (numParameters);
            processor.getParameters()[index]->setValueNotifyingHost (random.nextFloat());
            ++changes;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    // A host's copy of the changes on a thread of its own, as a JUCE host
    // gives them to the controller: a model change is prepared here at once,
    // while the audio thread and the thread above bring the same parameters.
    std::thread models ([&]
    {
        juce::Random random (11);
        while (! stop.load())
        {
            processor.type_->setValueNotifyingHost (0.5f * (float) random.nextInt (3));
            processor.gain_->setValueNotifyingHost (random.nextFloat());
            ++changes;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    // A host that lists the programs and saves the session meanwhile.
    std::atomic<int> listings { 0 };
    std::thread names ([&]
    {
        while (! stop.load())
        {
            for (int i = 0; i < processor.getNumPrograms(); ++i)
                EXPECT_FALSE (processor.getProgramName (i).isEmpty());
            juce::MemoryBlock state, current;
            processor.getStateInformation (state);
            processor.getCurrentProgramStateInformation (current);
            EXPECT_GT (state.getSize(), 0u);
            ++listings;
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });

    // A second host thread that switches programs, pages and presets and
    // restores states at the same time as the message thread does.
    std::thread host ([&]
    {
        juce::Random random (5);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        const auto preset = processor.createPatchXml (true);
        while (! stop.load())
        {
            switch (random.nextInt (5))
            {
                case 0: processor.setCurrentProgram (random.nextInt (12)); break;
                case 1: processor.switchPage (random.nextInt (2)); break;
                case 2: processor.loadPatchXml (preset.get(), true); break;
                // A host's edit taken as made with no audio running, as the
                // wrapper takes one the moment processing is switched on.
                case 3: processor.parameterChangedWithoutAudio (random.nextInt (numParameters), random.nextFloat()); break;
                default: processor.setStateInformation (state.getData(), (int) state.getSize()); break;
            }
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });

    // This thread is the message thread: program changes, state round trips,
    // page copies, the editor's flag polling and the effect's timer.
    // Enough rounds, and enough blocks and changes among them that the threads
    // really overlapped, however slow the machine (a sanitizer on two cores).
    const auto giveUp = juce::Time::getMillisecondCounter() + 60000;
    int round = 0;
    while ((round < 24 || blocks.load() <= 10 || changes.load() <= 10 || listings.load() <= 10)
           && juce::Time::getMillisecondCounter() < giveUp)
    {
        processor.setCurrentProgram (round % 12);

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        if (round % 3 == 0)
            processor.setStateInformation (state.getData(), (int) state.getSize());
        if (round % 4 == 0)
            processor.copyChannel (0, 1);
        if (round % 5 == 0)
        {
            juce::MemoryBlock current;
            processor.getCurrentProgramStateInformation (current);
            processor.setCurrentProgramStateInformation (current.getData(), (int) current.getSize());
        }

        processor.controlsNeedUpdate_ = false;
        processor.presetStateChanged_ = false;
        processor.presetNameNeedsUpdate_ = false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        ++round;
    }

    stop = true;
    audio.join();
    automation.join();
    models.join();
    names.join();
    host.join();

    EXPECT_TRUE (audioStayedFinite);
    EXPECT_GT (blocks.load(), 10);
    EXPECT_GT (changes.load(), 10);
    EXPECT_GT (round, 10);
    EXPECT_GT (listings.load(), 10);

    // Once the threads are quiet the parameters show the current page again.
    processor.setCurrentProgram (4);
    for (int k = 0; k < numParameters; ++k)
    {
        // Choices snap to their nearest index.
        const float tolerance = k == 2 ? 0.25f : k == 9 ? 1.0f / 6.0f : 1.0e-5f;
        EXPECT_NEAR (processor.getParameters()[k]->getValue(), processor.getProgramValue (k), tolerance) << k;
    }
    for (auto& slot : processor.programs_)
        for (auto& page : slot.values)
            for (auto& value : page)
                EXPECT_TRUE (value.load() >= 0.0f && value.load() <= 1.0f);
}

// The host's listener calls out under a parameter's listener lock: JUCE's
// VST3 wrapper calls the host's performEdit there for an edit made in the
// plug-in's editor, and a host may take its time in it. A process call that
// brings the same parameter's older value meanwhile goes through the
// processor's hand-over and does not wait; JUCE's own way of setting a value
// (the control) waits for the host.
TEST (ConcurrencyTest, AProcessCallNeverWaitsForAHostCallingOutUnderAParameterLock)
{
    struct HostHoldingItsEdit final : juce::AudioProcessorListener
    {
        // Holds the edit open from the moment the process call is under way.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
        {
            inside = true;
            while (! processCallStarting)
                std::this_thread::yield();
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        std::atomic<bool> inside { false }, processCallStarting { false };
    };

    struct Path
    {
        const char* name;
        bool throughProcessorHandOver;
    };

    for (const auto path : { Path { "the processor's hand-over", true }, Path { "JUCE's setValueNotifyingHost", false } })
    {
        SCOPED_TRACE (path.name);
        VorlakeHalvendrickAudioProcessor processor;
        processor.prepareToPlay (48000.0, 128);
        auto* gain = processor.gain_;
        const float older = valueOf (gain);
        const float newer = older < 0.5f ? 0.9f : 0.1f;

        HostHoldingItsEdit host;
        processor.addListener (&host);

        long waits = -1;
        double heldMs = 0.0;
        std::thread audio ([&]
        {
            while (! host.inside)
                std::this_thread::yield();

            const HKDistortion::ProcessCallScope processCall (processor.distortion_);
            const auto before = voluntarySwitchesOfThisThread();
            const auto start = juce::Time::getMillisecondCounterHiRes();
            host.processCallStarting = true;

            if (path.throughProcessorHandOver)
                processor.parameterChangedInProcessCall (gain->getParameterIndex(), older);
            else
                gain->setValueNotifyingHost (older);

            heldMs = juce::Time::getMillisecondCounterHiRes() - start;
            waits = voluntarySwitchesOfThisThread() - before;
        });

        // The editor's write, on the message thread.
        gain->setValueNotifyingHost (newer);
        audio.join();
        processor.removeListener (&host);

        std::cout << path.name << ": " << waits << " waits, " << juce::String (heldMs, 3) << " ms" << std::endl;

        if (path.throughProcessorHandOver)
        {
            EXPECT_EQ (waits, 0);
            EXPECT_EQ (valueOf (gain), older) << "the process call's value is the last one set";
            EXPECT_EQ (processor.getProgramValue (gain->getParameterIndex()), older);
        }
        else
        {
            EXPECT_GT (waits, 0) << "the host's call was not under way: the window was not open";
        }
    }
}
