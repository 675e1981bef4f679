/*
 * Checks the gestures the editor reports to the host around parameter writes. Hand builds mouse,
 * wheel and key events and delivers them straight to a widget's handlers. GestureLog, attached to
 * the processor, records each gesture's parameter index and the values written inside it, and
 * read() sorts them into gestures, still-open ones, faults and stray values. The tests require
 * each widget action to be one balanced gesture holding every value it writes, a drag to stay one
 * gesture while programs, pages, presets or state change under it, and closing the editor mid-drag
 * to end the gesture.
 */
#include "EditorTestSupport.h"

#include "../common/GestureLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace EditorTest;

namespace
{
// Mouse, wheel and keys delivered to a widget as its window would deliver them.
class Hand
{
public:
    void press (juce::Component& c, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // The press point is the widget's centre, and it doubles as the mouse-down position that
        // every later event reports.
        downAt_ = centre (c);
        at_ = downAt_;
        c.mouseDown (event (c, mods));
    }

    void move (juce::Component& c, float dy)
    {
        // Moves only vertically from the current point while the down position stays, so after a
        // nonzero move the event is flagged as a drag.
        at_ = at_.translated (0.0f, dy);
        c.mouseDrag (event (c, juce::ModifierKeys::leftButtonModifier));
    }

    void release (juce::Component& c, int clicks = 1)
    {
        c.mouseUp (event (c, {}, clicks));
    }

    void drag (juce::Component& c, float dy)
    {
        // Two half moves, so a drag covers its full distance over two drag events.
        press (c);
        move (c, dy / 2.0f);
        move (c, dy / 2.0f);
        release (c);
    }

    void click (juce::Component& c, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        press (c, mods);
        release (c);
    }

    // JUCE reports the double-click after the second click's release.
    void doubleClick (juce::Component& c)
    {
        // A full click comes first, then a press and a release counted as the second click, then
        // the double-click itself.
        click (c);
        press (c);
        release (c, 2);
        c.mouseDoubleClick (event (c, {}, 2));
    }

    void wheel (juce::Component& c, float deltaY)
    {
        // Both points are reset to the centre so the wheel event is not flagged as a drag.
        downAt_ = at_ = centre (c);
        c.mouseWheelMove (event (c, {}), { 0.0f, deltaY, false, false, false });
    }

private:
    static juce::Point<float> centre (juce::Component& c) { return c.getLocalBounds().getCentre().toFloat(); }

    juce::MouseEvent event (juce::Component& c, juce::ModifierKeys mods, int clicks = 1)
    {
        // Each event its own time: the slider drops a wheel event that repeats the last one's.
        time_ += 10;
        // The event time and the mouse-down time are both this instant; the last argument marks a
        // drag once the point has left the down position.
        const juce::Time when (time_);
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at_, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, when,
                                 downAt_, when, clicks, at_ != downAt_);
    }

    juce::Point<float> downAt_, at_;
    // The clock starts at the real time and only grows, by 10 ms per event.
    juce::int64 time_ = juce::Time::currentTimeMillis();
};

class EditorGestures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetScratchFolders();
        open();
        log = std::make_unique<GestureLog> (processor);
    }

    void open()
    {
        // Any earlier editor is destroyed before the new one opens.
        editor.reset();
        editor = openEditor (processor);
        editor->stopTimer(); // the tests tick it themselves

        // The strip's value bubbles are windows of their own, which need a display.
        editor->settingsPanel_->inputKnob_->setPopupDisplayEnabled (false, false, nullptr);
        editor->settingsPanel_->dryWetKnob_->setPopupDisplayEnabled (false, false, nullptr);
    }

    void TearDown() override
    {
        // The editor is destroyed first, while the log still records, because closing it can end a
        // gesture.
        editor.reset();
        log.reset();
    }

    // Every gesture ended, none begun inside another of its parameter, every value inside one.
    static void expectBalanced (const GestureLog::Reading& reading)
    {
        EXPECT_TRUE (reading.faults.isEmpty()) << reading.faults.joinIntoString ("; ");
        EXPECT_TRUE (reading.open.isEmpty()) << reading.open.joinIntoString ("; ");
        EXPECT_TRUE (reading.strays.isEmpty()) << reading.strays.joinIntoString ("; ");
    }

    // One gesture of the parameter, nothing else, every value inside it.
    void expectOneGestureOf (const juce::AudioProcessorParameter& parameter, int minValues)
    {
        const auto reading = log->read();
        // ASSERT_EQ returns only from this helper, so the calling test carries on.
        expectBalanced (reading);
        ASSERT_EQ (reading.gestures.size(), 1u);
        EXPECT_EQ (reading.gestures[0].index, parameter.getParameterIndex());
        EXPECT_GE ((int) reading.gestures[0].values.size(), minValues);
    }

    Processor processor;
    EditorPtr editor;
    std::unique_ptr<GestureLog> log;
    Hand hand;
};
} // namespace

TEST_F (EditorGestures, EachActionIsOneBalancedGestureHoldingEveryValueItWrites)
{
    auto& e = *editor;
    auto& p = processor;
    // Cases run in order on one editor, so each starts from the values the previous one left: the
    // selector wheel step starts at the 1.0 the drag left, and the foot switch alternates.
    const auto toggles = e.settingsPanel_->toggles();
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        const char* name;
        std::function<void()> act;
        juce::AudioProcessorParameter* parameter;
        int gestures; // all of this parameter; the last one holds the action's values
        float value;  // normalised value of the parameter afterwards; NaN: any that moved
    };

    // Alt-click and double-click reset to 0.5, the upward selector drag reaches 1.0, and a
    // downward wheel step from there gives 0.5.
    const Case cases[] = {
        { "knob drag", [&] { hand.drag (*e.gainKnob_, -40.0f); }, p.gain_, 1, nan },
        { "wheel step", [&] { hand.wheel (*e.lowKnob_, 0.1f); }, p.low_, 1, nan },
        { "key step", [&] { e.midKnob_->keyPressed (juce::KeyPress (juce::KeyPress::upKey)); }, p.mid_, 1, nan },
        { "alt-click reset", [&] { hand.click (*e.highKnob_, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier); },
          p.high_, 1, 0.5f },
        // Each click of the double-click is a press of its own, which writes nothing.
        { "double-click reset", [&] { hand.doubleClick (*e.levelKnob_); }, p.level_, 3, 0.5f },
        { "key step inside a drag",
          [&]
          {
              hand.press (*e.gainKnob_);
              hand.move (*e.gainKnob_, 10.0f);
              e.gainKnob_->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
              hand.move (*e.gainKnob_, 10.0f);
              hand.release (*e.gainKnob_);
          },
          p.gain_, 1, nan },
        { "selector drag", [&] { hand.drag (*e.typeKnob_, -100.0f); }, p.type_, 1, 1.0f },
        { "selector wheel step", [&] { hand.wheel (*e.typeKnob_, -0.1f); }, p.type_, 1, 0.5f },
        { "selector menu choice", [&] { e.typeKnob_->handleModelMenuResult (1); }, p.type_, 1, 0.0f },
        { "foot switch click", [&] { hand.click (*e.onSwitch_); }, p.onBypass_, 1, 0.0f },
        { "foot switch click back", [&] { hand.click (*e.onSwitch_); }, p.onBypass_, 1, 1.0f },
        { "oversampling toggle click", [&] { hand.click (*toggles[3]->button_); }, p.oversampling_, 1, 1.0f },
        { "input knob drag", [&] { hand.drag (*e.settingsPanel_->inputKnob_, -30.0f); }, p.inputVol_, 1, nan },
        { "dry/wet knob drag", [&] { hand.drag (*e.settingsPanel_->dryWetKnob_, 30.0f); }, p.dryWet_, 1, nan },
        { "dry/wet knob wheel step", [&] { hand.wheel (*e.settingsPanel_->dryWetKnob_, 0.1f); }, p.dryWet_, 1, nan },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Only this action's gestures and values are read.
        log->clear();
        const float before = c.parameter->getValue();

        c.act();

        const auto reading = log->read();
        expectBalanced (reading);
        ASSERT_EQ ((int) reading.gestures.size(), c.gestures);
        for (const auto& g : reading.gestures)
            EXPECT_EQ (g.index, c.parameter->getParameterIndex()) << log->nameOf (g.index);

        // The host heard the parameter's every value, ending with the one it holds.
        const auto& last = reading.gestures.back();
        // reading.values counts every value logged, so equality means no value fell outside the
        // last gesture.
        ASSERT_FALSE (last.values.empty());
        EXPECT_EQ (last.values.back(), c.parameter->getValue());
        EXPECT_EQ ((int) last.values.size(), reading.values);
        // With no fixed target, the action need only have moved the parameter.
        if (std::isnan (c.value))
            EXPECT_NE (c.parameter->getValue(), before);
        else
            EXPECT_FLOAT_EQ (c.parameter->getValue(), c.value);

        // The refresh that follows writes nothing.
        log->clear();
        e.timerCallback();
        EXPECT_EQ (log->read().values, 0);
    }
}

TEST_F (EditorGestures, DragStaysOneGestureThroughProgramChangesPageSwitchesAndPresetLoads)
{
    // The preset and state are captured before any case, from the starting parameters.
    const auto preset = processor.createPatchXml (true);
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    struct Case
    {
        const char* name;
        std::function<void()> arrive;
    } const cases[] = {
        { "program change", [&] { processor.setCurrentProgram (3); } },
        { "page switch", [&] { processor.switchPage (1); } },
        { "preset load", [&] { processor.loadPatchXml (preset.get(), true); } },
        { "state restore", [&] { processor.setStateInformation (state.getData(), (int) state.getSize()); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& knob = *editor->midKnob_;
        *processor.mid_ = 0.25f;
        // Mid starts at 0.25, and the refresh shows it before the log is cleared.
        editor->timerCallback();
        log->clear();

        // The sequence is press, move, the change, a refresh, move and release, and the single
        // gesture must hold at least two values.
        hand.press (knob);
        hand.move (knob, -15.0f);
        c.arrive();
        editor->timerCallback();
        hand.move (knob, -15.0f);
        hand.release (knob);

        // The switch itself is no gesture and no value of its own: the host
        // reads everything again.
        expectOneGestureOf (*processor.mid_, 2);
    }
}

TEST_F (EditorGestures, ClosingTheEditorMidDragEndsTheGesture)
{
    struct Case
    {
        const char* name;
        std::function<juce::Component&(Editor&)> widget;
        juce::AudioProcessorParameter* parameter;
        float dy;
    } const cases[] = {
        { "gain knob", [] (Editor& e) -> juce::Component& { return *e.gainKnob_; }, processor.gain_, -20.0f },
        { "held still", [] (Editor& e) -> juce::Component& { return *e.levelKnob_; }, processor.level_, 0.0f },
        { "selector", [] (Editor& e) -> juce::Component& { return *e.typeKnob_; }, processor.type_, 100.0f },
        { "input knob", [] (Editor& e) -> juce::Component& { return *e.settingsPanel_->inputKnob_; }, processor.inputVol_, 20.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case gets a fresh editor, because the previous case destroyed its own.
        open();
        log->clear();

        auto& widget = c.widget (*editor);
        hand.press (widget);
        // The held-still case never moves, so its gesture may hold no value.
        if (c.dy != 0.0f)
            hand.move (widget, c.dy);
        // Destroying the editor while the button is still down must close the open gesture.
        editor.reset();

        expectOneGestureOf (*c.parameter, c.dy != 0.0f ? 1 : 0);
    }
}
