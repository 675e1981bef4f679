/*
 * Checks the binding between the editor's widgets and the processor's parameters in both
 * directions. Each widget action must write its parameter exactly once and only when the value
 * changes, while a timer refresh must show host changes without writing anything.
 * HostNotifications counts the writes the host hears, and because the editor's timer is stopped,
 * each test decides when a refresh happens by calling timerCallback. Further tests tie the foot
 * switch and the input meter to what processBlock plays, and the gear button to the stored
 * settings flag.
 */
#include "EditorTestSupport.h"
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace EditorTest;

namespace
{
class EditorBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetScratchFolders();
        editor = openEditor (processor);
        editor->stopTimer(); // the tests tick it themselves
        notifications = std::make_unique<HostNotifications> (processor);
    }

    void TearDown() override
    {
        // These are released in reverse order of creation: the notifications first, then the
        // editor.
        notifications.reset();
        editor.reset();
    }

    // Clicks a button the way the mouse does: the click arrives as a message.
    void click (juce::Button& button)
    {
        button.triggerClick();
        // Delivers the queued click so its handler has run before the test reads any state.
        pumpMessages (20);
    }

    // Returns the toggle state of each oversampling toggle in panel order; the index of the lit
    // one equals the parameter's choice index, as the toggle test checks.
    std::array<bool, 4> oversamplingShown() const
    {
        std::array<bool, 4> shown {};
        const auto toggles = editor->settingsPanel_->toggles();
        for (size_t i = 0; i < toggles.size(); ++i)
            shown[i] = toggles[i]->button_->getToggleState();
        return shown;
    }

    Processor processor;
    EditorPtr editor;
    std::unique_ptr<HostNotifications> notifications;
};
} // namespace

TEST_F (EditorBindings, EachWidgetWritesItsParameterOnceAndOnlyOnChange)
{
    struct Case
    {
        const char* name;
        std::function<void (Editor&)> act;
        juce::AudioProcessorParameter* parameter;
        float expected; // normalised
    };

    // Builds an action that sets the knob with a synchronous notification, so the write lands
    // before the count is read.
    auto knobTo = [] (juce::Slider& (*knob) (Editor&), double value)
    {
        return [knob, value] (Editor& e) { knob (e).setValue (value, juce::sendNotificationSync); };
    };

    // The type selector takes three positions, 0, 0.5 and 1, each written as the same normalised
    // value.
    const Case cases[] = {
        { "gain", knobTo ([] (Editor& e) -> juce::Slider& { return *e.gainKnob_; }, 0.25), processor.gain_, 0.25f },
        { "low", knobTo ([] (Editor& e) -> juce::Slider& { return *e.lowKnob_; }, 0.125), processor.low_, 0.125f },
        { "mid", knobTo ([] (Editor& e) -> juce::Slider& { return *e.midKnob_; }, 1.0), processor.mid_, 1.0f },
        { "high", knobTo ([] (Editor& e) -> juce::Slider& { return *e.highKnob_; }, 0.0), processor.high_, 0.0f },
        { "level", knobTo ([] (Editor& e) -> juce::Slider& { return *e.levelKnob_; }, 0.75), processor.level_, 0.75f },
        { "input", knobTo ([] (Editor& e) -> juce::Slider& { return *e.settingsPanel_->inputKnob_; }, 0.25), processor.inputVol_, 0.25f },
        { "dry/wet", knobTo ([] (Editor& e) -> juce::Slider& { return *e.settingsPanel_->dryWetKnob_; }, 0.375), processor.dryWet_, 0.375f },
        // The selector snaps to 0.4999975, which is model 1.
        { "type first", knobTo ([] (Editor& e) -> juce::Slider& { return *e.typeKnob_; }, 0.0), processor.type_, 0.0f },
        { "type middle", knobTo ([] (Editor& e) -> juce::Slider& { return *e.typeKnob_; }, 0.5), processor.type_, 0.5f },
        { "type last", knobTo ([] (Editor& e) -> juce::Slider& { return *e.typeKnob_; }, 1.0), processor.type_, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Counting starts afresh for each case, and the action must produce one write, to this
        // parameter's index, holding the expected value.
        notifications->reset();
        c.act (*editor);
        EXPECT_EQ (notifications->count(), 1);
        EXPECT_EQ (notifications->lastIndex(), c.parameter->getParameterIndex());
        EXPECT_FLOAT_EQ (c.parameter->getValue(), c.expected);

        // The same value again changes nothing, so nothing is written.
        notifications->reset();
        c.act (*editor);
        EXPECT_EQ (notifications->count(), 0);
    }

    // The selector is left on the last case's 1.0, which times 2 rounds to 2, the last of the
    // three positions.
    EXPECT_EQ (juce::roundToInt (editor->typeKnob_->getValue() * 2.0), 2);
}

TEST_F (EditorBindings, FootSwitchClickWritesItsNewState)
{
    // The test starts from off, with the switch refreshed to match and the count cleared.
    processor.onBypass_->setValueNotifyingHost (0.0f);
    editor->timerCallback();
    notifications->reset();

    click (*editor->onSwitch_);
    EXPECT_TRUE (editor->onSwitch_->getToggleState());
    EXPECT_EQ (notifications->count(), 1);
    EXPECT_EQ (PluginTest::valueOf (processor.onBypass_), 1.0f);

    // The count is cumulative, so the second click brings it to 2 and writes off.
    click (*editor->onSwitch_);
    EXPECT_EQ (notifications->count(), 2);
    EXPECT_EQ (PluginTest::valueOf (processor.onBypass_), 0.0f);
}

TEST_F (EditorBindings, OversamplingTogglesShowExactlyTheClickedOneBeforeAnyRefresh)
{
    // This is choice 2 of four, normalised through the parameter's own range, and it is shown
    // after one refresh.
    processor.oversampling_->setValueNotifyingHost (processor.oversampling_->convertTo0to1 (2.0f));
    editor->timerCallback();
    EXPECT_EQ (oversamplingShown(), (std::array<bool, 4> { false, false, true, false }));

    const auto toggles = editor->settingsPanel_->toggles();
    // Clicking the toggle that is already lit writes nothing, and any other toggle writes once.
    // The sequence walks 2, 3, 0, 1, 1, 2, so the first and fifth cases repeat the current choice.
    struct Case
    {
        int clicked;
        int writes;
    } cases[] = { { 2, 0 }, { 3, 1 }, { 0, 1 }, { 1, 1 }, { 1, 0 }, { 2, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.clicked);
        notifications->reset();
        // No timerCallback runs between clicks, so the toggles must show the click on their own.
        click (*toggles[(size_t) c.clicked]->button_);

        std::array<bool, 4> expected {};
        expected[(size_t) c.clicked] = true;
        EXPECT_EQ (oversamplingShown(), expected);
        EXPECT_EQ (notifications->count(), c.writes);
        EXPECT_EQ (processor.oversampling_->getIndex(), c.clicked);
    }

    // The test ends on choice 2 of 0 to 3, which is 2/3 normalised.
    EXPECT_FLOAT_EQ (PluginTest::valueOf (processor.oversampling_), 2.0f / 3.0f);
}

TEST_F (EditorBindings, RefreshShowsHostChangesWithoutWritingAnyParameter)
{
    processor.gain_->setValueNotifyingHost (0.2f);
    processor.high_->setValueNotifyingHost (0.9f);
    processor.type_->setValueNotifyingHost (1.0f);
    processor.onBypass_->setValueNotifyingHost (0.0f);
    processor.inputVol_->setValueNotifyingHost (0.3f);
    processor.dryWet_->setValueNotifyingHost (0.6f);
    processor.oversampling_->setValueNotifyingHost (1.0f);
    // These are the writes the host has made so far; the refresh must add none.
    const int hostWrites = notifications->count();

    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());

    editor->timerCallback();

    EXPECT_EQ (notifications->count(), hostWrites);
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ (processor.getParameters()[(int) i]->getValue(), values[i]) << i;

    EXPECT_FLOAT_EQ ((float) editor->gainKnob_->getValue(), 0.2f);
    EXPECT_FLOAT_EQ ((float) editor->highKnob_->getValue(), 0.9f);
    EXPECT_EQ (juce::roundToInt (editor->typeKnob_->getValue() * 2.0), 2);
    EXPECT_FALSE (editor->onSwitch_->getToggleState());
    EXPECT_FLOAT_EQ ((float) editor->settingsPanel_->inputKnob_->getValue(), 0.3f);
    EXPECT_FLOAT_EQ ((float) editor->settingsPanel_->dryWetKnob_->getValue(), 0.6f);
    // An oversampling value of 1.0 normalised is the last of the four choices.
    EXPECT_EQ (oversamplingShown(), (std::array<bool, 4> { false, false, false, true }));
    // After the refresh, controlsNeedUpdate_ is false, so the next tick has nothing pending.
    EXPECT_FALSE (processor.controlsNeedUpdate_.load());

    // A quiet tick sets nothing.
    editor->gainKnob_->setValue (0.7, juce::dontSendNotification);
    // The parameter still holds 0.2, yet the knob keeps 0.7, because a tick with nothing pending
    // does not push parameter values back into the widgets.
    editor->timerCallback();
    EXPECT_FLOAT_EQ ((float) editor->gainKnob_->getValue(), 0.7f);
}

// The foot switch shows what plays, for any value a host may send between
// off and on: on from one half, as the host shows it.
TEST_F (EditorBindings, FootSwitchShowsWhatPlays)
{
    constexpr int blockSize = 256;
    // Audio runs at 48 kHz in stereo blocks of 256 samples.
    processor.prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize), input;
    juce::MidiBuffer midi;

    // The values lie on both sides of one half, plus one half itself.
    for (const float value : { 0.5f, 0.4999f, 0.75f, 0.0f })
    {
        processor.onBypass_->setValueNotifyingHost (value);
        editor->timerCallback();

        // Past the on/off fade, a switched-off effect passes its input unchanged.
        bool passesInput = true;
        // Eight blocks get past the fade; passesInput is reset each block, so only the last block
        // decides.
        for (int block = 0; block < 8; ++block)
        {
            for (int i = 0; i < blockSize; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, 0.5f * std::sin (0.03f * (float) (block * blockSize + i)));
            // Keeps a copy of the block as it was before processing, for comparison.
            input.makeCopyOf (buffer);
            processor.processBlock (buffer, midi);
            passesInput = true;
            for (int i = 0; i < blockSize; ++i)
                passesInput = passesInput && buffer.getSample (0, i) == input.getSample (0, i);
        }

        EXPECT_EQ (editor->onSwitch_->getToggleState(), ! passesInput) << value;
        // So 0.4999 plays as off and 0.5 as on.
        EXPECT_EQ (passesInput, value < 0.5f) << value;
    }
}

namespace
{
// The meter's lit bars are opaque; the unlit ones are drawn at 8 % alpha.
int opaquePixels (juce::Component& meter)
{
    // Counts pixels with alpha above 128, so lit bars count and the faint unlit ones do not.
    const auto image = snapshot (meter);
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;
    return count;
}
} // namespace

TEST_F (EditorBindings, MeterShowsTheInputPeakOnlyWhileTheEffectIsOn)
{
    auto& meter = *editor->settingsPanel_->meter_;
    // Sets the on/off state and the peak directly, refreshes, and returns the lit pixel count.
    auto show = [&] (bool on, float peak)
    {
        processor.onBypass_->setValueNotifyingHost (on ? 1.0f : 0.0f);
        processor.distortion_.peakLevel_ = peak;
        editor->timerCallback();
        return opaquePixels (meter);
    };

    // A higher peak lights more bars: 0.1 lights some, 0.95 more, 1.0 all of them.
    const int nine = show (true, 0.95f);
    const int one = show (true, 0.1f);
    const int all = show (true, 1.0f);
    EXPECT_GT (one, 0);
    EXPECT_GT (nine, one);
    EXPECT_GT (all, nine);

    // When off, the meter shows nothing whatever the peak, and below the lowest lit level it also
    // shows nothing. Any peak from 1 up, even infinity, shows all bars, while NaN and negative
    // peaks show none.
    const struct
    {
        bool on;
        float peak;
        int expected;
    } cases[] = { { false, 0.95f, 0 },   { false, 5.0f, 0 },  { true, 0.0f, 0 },  { true, 0.09f, 0 },
                  { true, 5.0f, all },   { true, 3.0e38f, all }, { true, std::numeric_limits<float>::infinity(), all },
                  { true, std::numeric_limits<float>::quiet_NaN(), 0 }, { true, -1.0f, 0 } };

    for (const auto& c : cases)
        EXPECT_EQ (show (c.on, c.peak), c.expected) << c.peak << (c.on ? " on" : " off");
}

TEST_F (EditorBindings, SettingsButtonShowsAndHidesTheStrip)
{
    // The editor reads settingsVisible_ when it opens, so the flag is written and the editor
    // reopened.
    processor.settingsVisible_ = false;
    editor.reset();
    editor = openEditor (processor);
    EXPECT_FALSE (editor->settingsPanel_->isVisible());

    // Each gear click flips both the stored flag and the strip's visibility.
    click (*editor->topPanel_->gearButton_);
    EXPECT_TRUE (processor.settingsVisible_.load());
    EXPECT_TRUE (editor->settingsPanel_->isVisible());

    click (*editor->topPanel_->gearButton_);
    EXPECT_FALSE (processor.settingsVisible_.load());
    EXPECT_FALSE (editor->settingsPanel_->isVisible());

    processor.settingsVisible_ = true;
    editor.reset();
    editor = openEditor (processor);
    EXPECT_TRUE (editor->settingsPanel_->isVisible());
}
