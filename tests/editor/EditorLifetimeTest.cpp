/*
 * Checks which open editor's look-and-feel serves as JUCE's global default as editors open and
 * close, and that none is left as the default once all are closed. It also opens, resizes, draws
 * and closes editors repeatedly while an audio thread runs. AudioThread feeds random noise through
 * processBlock under the processor's callback lock until it is destroyed. defaultIsQuorvi reports
 * whether the default is still a Quorvi look-and-feel.
 */
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace EditorTest;

namespace
{
class EditorLifetime : public ::testing::Test
{
protected:
    void SetUp() override { resetScratchFolders(); }
};

bool defaultIsQuorvi()
{
    return dynamic_cast<Quorvi::LookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()) != nullptr;
}

// Plays audio through the processor on its own thread, as a host does.
class AudioThread
{
public:
    explicit AudioThread (Processor& processor) : processor_ (processor)
    {
        processor_.setPlayConfigDetails (2, 2, 48000.0, 256);
        processor_.prepareToPlay (48000.0, 256);
        // Started only after prepareToPlay, so run never processes an unprepared processor.
        thread_ = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        // Cleared before join, so the loop ends after its current block; resources are released
        // only once the thread has stopped.
        running_ = false;
        thread_.join();
        processor_.releaseResources();
    }

    int blocks() const { return blocks_.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (1);
        while (running_)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (c, i, random.nextFloat() - 0.5f);
            {
                // As a host does, processBlock runs only while holding the callback lock and only
                // if the processor is not suspended.
                const juce::ScopedLock lock (processor_.getCallbackLock());
                if (! processor_.isSuspended())
                    processor_.processBlock (buffer, midi);
            }
            ++blocks_;
            std::this_thread::yield();
        }
    }

    Processor& processor_;
    std::atomic<bool> running_ { true };
    std::atomic<int> blocks_ { 0 };
    std::thread thread_;
};
} // namespace

TEST_F (EditorLifetime, DefaultLookAndFeelPassesToAnEditorStillOpen)
{
    Processor a, b, c;
    auto editorA = openEditor (a);
    auto editorB = openEditor (b);
    auto editorC = openEditor (c);
    // The editor opened last owns the default.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &editorC->lookAndFeel_);

    // Closing the owner hands the default to an editor still open, so it never names C's destroyed
    // look-and-feel.
    editorC.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &editorB->lookAndFeel_);
    EXPECT_TRUE (hasContent (snapshot (*editorA)));
    EXPECT_TRUE (hasContent (snapshot (*editorB)));

    // Closing one that is not the default's owner leaves the default alone.
    editorA.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &editorB->lookAndFeel_);

    // Something drawn with the default now still finds a live look-and-feel.
    juce::TextButton button ("x");
    button.setSize (40, 20);
    EXPECT_EQ (&button.getLookAndFeel(), &editorB->lookAndFeel_);
    EXPECT_TRUE (hasContent (snapshot (button)));

    editorB.reset();
    EXPECT_FALSE (defaultIsQuorvi());
    // With every editor closed, the button must still draw with whatever default remains.
    EXPECT_TRUE (hasContent (snapshot (button)));

    // Two editors on one processor, one after the other, as hosts do.
    auto again = openEditor (a);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &again->lookAndFeel_);
    again.reset();
    EXPECT_FALSE (defaultIsQuorvi());
}

TEST_F (EditorLifetime, OpeningAndClosingWhileAudioRuns)
{
    Processor processor;
    AudioThread audio (processor);

    for (int i = 0; i < 25; ++i)
    {
        auto editor = openEditor (processor);
        processor.gain_->setValueNotifyingHost ((float) (i % 10) / 10.0f);
        pumpMessages (5);
        // Called directly, so the timer's work runs every round no matter how the message loop is
        // timed.
        editor->timerCallback();
        // Grows from the 375x460 minimum by 27x33 per round; round 24 asks for 1023x1252.
        editor->setSize (375 + 27 * i, 460 + 33 * i);
        editor->timerCallback();
        (void) snapshot (*editor, 0.5f);
    }

    EXPECT_GT (audio.blocks(), 0);
    EXPECT_FALSE (defaultIsQuorvi());
}
