/*
 * Tests the film-strip controls by painting them headlessly over generated strips whose frames
 * each carry their own colour, then reading which frame shows. The tests cover knob value to
 * frame, stretching and bad strips, the model selector's snapped positions, its menu and click
 * handling, the frame tables of the four-state buttons, the knob variants' text conversions, and
 * midi-learn. Menus are captured by subclasses that override showModelMenu and showMidiLearnMenu,
 * so no popup opens. Broadcast messages and asynchronous clicks are handled by running the message
 * loop briefly.
 */
#include "ControlsTestSupport.h"

#include "ui/widgets/FilmStrip.h"
#include "ui/widgets/UiConstants.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ControlsTest;

namespace
{
// A knob value and the frame it must show in a 101-frame strip.
struct KnobFrameCase
{
    double value;
    int frame;
};

class MainKnobFrame : public ::testing::TestWithParam<KnobFrameCase>
{
};

// Any value above the minimum shows at least frame 1; only the maximum shows the last.
TEST_P (MainKnobFrame, ShowsTheCeilingFrame)
{
    QuorviKnob10 knob ("gainKnob_");
    // 101 frames of 8 by 8 pixels: frame 0 plus one for each hundredth of the value.
    knob.setFilmStrip (makeStrip (101, 8, 8), 101, false);
    knob.setSize (8, 8);
    knob.setValue (GetParam().value, juce::dontSendNotification);

    // Values between frames round up: 0.501 gives 50.1 and shows frame 51, while 0.5 lands exactly
    // on 50 and 0.001 already shows frame 1.
    EXPECT_EQ (frameShownBy (knob), GetParam().frame);
}

// Each case is named after its value in thousandths, for example value_501.
INSTANTIATE_TEST_SUITE_P (Values, MainKnobFrame,
                          ::testing::Values (KnobFrameCase { 0.0, 0 }, KnobFrameCase { 0.001, 1 },
                                             KnobFrameCase { 0.5, 50 }, KnobFrameCase { 0.501, 51 },
                                             KnobFrameCase { 0.999, 100 }, KnobFrameCase { 1.0, 100 }),
                          [] (const auto& info) { return "value_" + std::to_string (juce::roundToInt (info.param.value * 1000)); });

TEST (FilmStripKnob, StretchesTheFrameOverItsBounds)
{
    QuorviKnob knob ("k");
    // Three frames of 4 by 2 pixels with the stretch flag set; 0.5 must show the middle frame
    // across the whole 40 by 30 knob.
    knob.setFilmStrip (makeStrip (3, 4, 2), 3, true);
    knob.setSize (40, 30);
    knob.setValue (0.5, juce::dontSendNotification);

    // Away from the edges, where the scaling blends in the neighbouring frames.
    const auto image = paint (knob);
    // On failure, each sample point reports its coordinates.
    for (auto [x, y] : { std::pair { 10, 10 }, std::pair { 20, 15 }, std::pair { 30, 20 } })
        EXPECT_EQ (frameOf (image.getPixelAt (x, y)), 1) << x << ", " << y;
}

TEST (FilmStripKnob, BadStripsDrawNothing)
{
    QuorviKnob knob ("k");
    knob.setSize (10, 10);
    knob.setValue (1.0, juce::dontSendNotification);

    // No image at all.
    EXPECT_TRUE (isBlank (paint (knob)));

    // A null image, and a valid image with no frames.
    knob.setFilmStrip (juce::Image(), 5, false);
    EXPECT_TRUE (isBlank (paint (knob)));
    // Zero and negative frame counts are both expected to draw nothing.
    knob.setFilmStrip (makeStrip (4, 4, 4), 0, false);
    EXPECT_TRUE (isBlank (paint (knob)));
    knob.setFilmStrip (makeStrip (4, 4, 4), -3, false);
    EXPECT_TRUE (isBlank (paint (knob)));

    // More frames than the image has rows: the frames have no height.
    knob.setFilmStrip (makeStrip (1, 4, 4), 50, false);
    // Four rows split into 50 frames gives each frame a height of 0.
    EXPECT_TRUE (isBlank (paint (knob)));
}

TEST (FilmStripKnob, ZeroWidthRangeShowsTheFirstFrame)
{
    QuorviKnob knob ("k");
    knob.setFilmStrip (makeStrip (5, 4, 4), 5, false);
    knob.setSize (4, 4);
    // A range whose minimum equals its maximum, so the value has no position between them.
    knob.setRange (0.5, 0.5, 0.0);
    knob.setValue (0.5, juce::dontSendNotification);

    EXPECT_EQ (frameShownBy (knob), 0);
}

//==============================================================================
// A selector that records the menus it would show instead of opening them.
class RecordingTypeKnob : public QuorviTypeKnob
{
public:
    // Records the menu instead of showing it, so its items can be read without a popup.
    void showModelMenu (juce::PopupMenu menu) override { shownMenus.push_back (std::move (menu)); }

    std::vector<juce::PopupMenu> shownMenus;
};

// IDs of the ticked items, in menu order.
std::vector<int> tickedItems (const juce::PopupMenu& menu)
{
    std::vector<int> ticked;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().isTicked)
            ticked.push_back (it.getItem().itemID);
    return ticked;
}

TEST (ModelSelector, ThreePositionsShowThreeFramesAndTickTheirModel)
{
    RecordingTypeKnob selector;
    selector.setFilmStrip (makeStrip (3, 6, 6), 3, false);
    selector.setSize (6, 6);

    const double requested[] = { 0.0, 0.5, 1.0 };
    // The selector snaps to multiples of its interval, the float 0.4999975 widened to double, so
    // 0.5 and 1.0 come back as one and two intervals.
    const double snapped[] = { 0.0, 0.4999974966049194, 0.9999949932098389 };

    for (int position = 0; position < 3; ++position)
    {
        selector.setValue (requested[position], juce::dontSendNotification);
        EXPECT_NEAR (selector.getValue(), snapped[position], 1e-12);
        // Doubling and rounding turns a snapped value back into position 0, 1 or 2.
        EXPECT_EQ (juce::roundToInt (selector.getValue() * 2.0), position);
        EXPECT_EQ (frameShownBy (selector), position);

        const auto menu = selector.createModelMenu();
        // Item IDs are positions plus one, which leaves 0 for a dismissed menu.
        EXPECT_EQ (tickedItems (menu), std::vector<int> { position + 1 });
        EXPECT_EQ (menu.getNumItems(), 3);
    }
}

TEST (ModelSelector, MenuItemsNameTheModels)
{
    RecordingTypeKnob selector;
    const auto menu = selector.createModelMenu();
    juce::StringArray names;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        EXPECT_TRUE (it.getItem().isEnabled);
        names.add (juce::String (it.getItem().itemID) + ":" + it.getItem().text);
    }
    // IDs 1 to 3 follow the positions in order.
    EXPECT_EQ (names.joinIntoString (" "), "1:DRVE 2:GVNR 3:SHRD");
}

TEST (ModelSelector, MenuFontIsTwiceTheSize)
{
    QuorviTypeKnob::PopupMenuFont2xLaf lookAndFeel;
    const auto font = lookAndFeel.getPopupMenuFont();
    EXPECT_EQ (font.getHeight(), 28.0f);
    EXPECT_EQ (font.getExtraKerningFactor(), 0.05f);
    EXPECT_EQ (font.getTypefaceName(), UiConstants::fontSemiBold->getName());
    EXPECT_EQ (font.getTypefaceStyle(), UiConstants::fontSemiBold->getStyle());
}

TEST (ModelSelector, ChoosingAModelSetsTheValueAndNotifiesAtOnce)
{
    RecordingTypeKnob selector;
    std::vector<double> notified;
    selector.onValueChange = [&] { notified.push_back (selector.getValue()); };

    // Item 3 is position 2, a value of about 1.0; onValueChange fires within the call, with no
    // message loop run.
    selector.handleModelMenuResult (3);
    ASSERT_EQ (notified.size(), 1u);
    EXPECT_EQ (juce::roundToInt (notified[0] * 2.0), 2);

    selector.handleModelMenuResult (2);
    ASSERT_EQ (notified.size(), 2u);
    EXPECT_EQ (juce::roundToInt (notified[1] * 2.0), 1);

    // A dismissed menu, and results no menu item has, change nothing.
    for (int result : { 0, -1, 4 })
        selector.handleModelMenuResult (result);
    EXPECT_EQ (notified.size(), 2u);
    EXPECT_EQ (juce::roundToInt (selector.getValue() * 2.0), 1);
}

TEST (ModelSelector, ClickOpensTheMenuDragDoesNot)
{
    RecordingTypeKnob selector;
    selector.setSize (180, 45);
    selector.setValue (0.0, juce::dontSendNotification);

    // Press, drag upward, release elsewhere: the knob turns, no menu.
    const juce::Point<float> start (90.0f, 30.0f), end (90.0f, -120.0f);
    // The drag ends 150 pixels above the press, outside the component; a value above 0 shows that
    // the drag turned the knob.
    selector.mouseDown (mouseEvent (selector, start, start));
    selector.mouseDrag (mouseEvent (selector, end, start));
    selector.mouseUp (mouseEvent (selector, end, start));
    EXPECT_TRUE (selector.shownMenus.empty());
    EXPECT_GT (selector.getValue(), 0.0);

    // Press and release on the same pixel: the menu opens, ticked at the position.
    const auto position = juce::roundToInt (selector.getValue() * 2.0);
    const juce::Point<float> here (20.0f, 20.0f);
    // Down and up fall on one point, so the gesture counts as a click, not a drag.
    selector.mouseDown (mouseEvent (selector, here, here));
    selector.mouseUp (mouseEvent (selector, here, here));
    ASSERT_EQ (selector.shownMenus.size(), 1u);
    EXPECT_EQ (tickedItems (selector.shownMenus[0]), std::vector<int> { position + 1 });

    // A release without a press of its own (the press was used up by the last click) opens nothing.
    selector.mouseUp (mouseEvent (selector, here, here));
    // Still one menu, so the extra release opened nothing.
    EXPECT_EQ (selector.shownMenus.size(), 1u);
}

//==============================================================================
struct SwitchCase
{
    // Whether clicking toggles the button.
    bool toggling;
    bool on;
    // The mouse state the button is painted in.
    juce::Button::ButtonState state;
    int pdt;  // foot switch
    int base; // Quorvi4StateButton
    int led;  // Quorvi4StateButton3PDTLed with the LED on
};

template <typename Button>
int frameOfSwitch (Button& button, const SwitchCase& c)
{
    // Four uniform 5 by 7 frames drawn into a 10 by 14 button, so the centre pixel names the frame
    // whatever the scaling.
    button.setFilmStrip (makeStrip (4, 5, 7));
    button.setSize (10, 14);
    button.setClickingTogglesState (c.toggling);
    button.setToggleState (c.on, juce::dontSendNotification);
    // setState comes after the toggle state, so the painting reflects both.
    button.setState (c.state);
    return frameShownBy (button);
}

TEST (FourStateButtons, FrameTables)
{
    using S = juce::Button;
    // The last three columns are the frames expected from the foot switch, the plain four-state
    // button and the LED variant. Example: toggling and on, the plain button shows 3 when normal
    // and 2 when over, while the other two show 2 for both. When not toggling, the foot switch
    // stays on frame 0 even while down and on.
    const SwitchCase cases[] = {
        // toggling on
        { true, true, S::buttonNormal, 2, 3, 2 },
        { true, true, S::buttonOver, 2, 2, 2 },
        { true, true, S::buttonDown, 3, 2, 3 },
        // toggling off
        { true, false, S::buttonNormal, 0, 0, 0 },
        { true, false, S::buttonOver, 0, 1, 0 },
        { true, false, S::buttonDown, 1, 1, 1 },
        // not toggling
        { false, false, S::buttonNormal, 0, 0, 0 },
        { false, false, S::buttonOver, 0, 1, 0 },
        { false, true, S::buttonDown, 0, 2, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("toggling ") + (c.toggling ? "yes" : "no") + ", on " + (c.on ? "yes" : "no")
                      + ", state " + juce::String ((int) c.state));
        // New buttons for each case, so no state carries over; the LED variant has its LED lit, as
        // its column assumes.
        Quorvi4StateButton3PDT footSwitch ("onSwitch_");
        Quorvi4StateButton base ("b");
        Quorvi4StateButton3PDTLed led ("l");
        led.setLedState (true);

        EXPECT_EQ (frameOfSwitch (footSwitch, c), c.pdt);
        EXPECT_EQ (frameOfSwitch (base, c), c.base);
        EXPECT_EQ (frameOfSwitch (led, c), c.led);
    }
}

TEST (FourStateButtons, LedOffShowsTheOffFrameWhileOn)
{
    Quorvi4StateButton3PDTLed led ("l");
    led.setFilmStrip (makeStrip (4, 5, 5));
    led.setSize (5, 5);
    led.setToggleState (true, juce::dontSendNotification);
    // Toggled on but with the LED unlit, the LED variant shows frame 0; lighting the LED gives
    // frame 2.
    EXPECT_EQ (frameShownBy (led), 0);
    led.setLedState (true);
    EXPECT_EQ (frameShownBy (led), 2);
}

TEST (FootSwitch, ClickTogglesAndDisabledDrawsAtFortyPercent)
{
    Quorvi4StateButton3PDT footSwitch ("onSwitch_");
    // The strip is 140 by 872, so the frame width is the strip width and the frame height is a
    // quarter of the height.
    footSwitch.setFilmStrip (makeStrip (4, 140, 218));
    EXPECT_EQ (footSwitch.getFrameWidth(), 140);
    EXPECT_EQ (footSwitch.getFrameHeight(), 218);
    footSwitch.setSize (70, 109);

    EXPECT_EQ (frameShownBy (footSwitch), 0);
    // The click completes through the message loop, which runs for up to 50 ms before the toggle
    // is checked.
    footSwitch.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (footSwitch.getToggleState());
    // The click flashes the pressed state first.
    footSwitch.setState (juce::Button::buttonNormal);
    // Back in the normal state, an on foot switch shows frame 2, as in the frame table.
    EXPECT_EQ (frameShownBy (footSwitch), 2);

    // Disabled: the same frame at 40 % opacity. Frames in plain colours, so
    // that the frame is still told apart once made translucent.
    juce::Image strip (juce::Image::ARGB, 4, 16, true);
    const juce::Colour plain[] = { juce::Colours::red, juce::Colours::lime, juce::Colours::blue, juce::Colours::white };
    for (int i = 0; i < 4; ++i)
        strip.clear ({ 0, i * 4, 4, 4 }, plain[i]);
    footSwitch.setFilmStrip (strip);
    footSwitch.setEnabled (false);

    // (35, 54) is the centre of the 70 by 109 button; frame 2 of this strip is blue.
    const auto pixel = paint (footSwitch).getPixelAt (35, 54);
    // Forty percent of 255 is 102; the 1.5 tolerance allows for rounding.
    EXPECT_NEAR (pixel.getAlpha(), 0.4 * 255, 1.5);
    // Restoring full alpha gives back pure blue, so only the opacity changed.
    EXPECT_EQ (pixel.withAlpha ((juce::uint8) 255), juce::Colours::blue);

    footSwitch.setEnabled (true);
    EXPECT_EQ (paint (footSwitch).getPixelAt (35, 54), juce::Colours::blue);
}

TEST (FourStateButtons, WithoutAStripNothingIsDrawn)
{
    Quorvi4StateButton3PDT footSwitch ("onSwitch_");
    footSwitch.setSize (20, 20);
    // Without a strip, both frame dimensions are 0.
    EXPECT_EQ (footSwitch.getFrameWidth(), 0);
    EXPECT_EQ (footSwitch.getFrameHeight(), 0);
    EXPECT_TRUE (isBlank (paint (footSwitch)));

    // An image lower than four rows has frames of no height.
    footSwitch.setFilmStrip (juce::Image (juce::Image::ARGB, 10, 3, true));
    // Three rows split into four frames gives a frame height of 0.
    EXPECT_EQ (footSwitch.getFrameHeight(), 0);
    EXPECT_TRUE (isBlank (paint (footSwitch)));

    footSwitch.setFilmStrip (juce::Image());
    EXPECT_TRUE (isBlank (paint (footSwitch)));
}

//==============================================================================
struct TextCase
{
    const char* knob;
    double value;
    const char* text;
};

// Any other kind, lin2db included, falls through to the linear-to-dB knob.
std::unique_ptr<QuorviKnob> makeKnob (const juce::String& kind)
{
    if (kind == "10") return std::make_unique<QuorviKnob10> ("k");
    if (kind == "hp") return std::make_unique<QuorviOutputFilterHpKnob> ("k");
    if (kind == "lp") return std::make_unique<QuorviOutputFilterLpKnob> ("k");
    if (kind == "pm10") return std::make_unique<QuorviKnobPlusMin10> ("k");
    if (kind == "treble") return std::make_unique<QuorviTrebleBoosterFreqKnob> ("k");
    if (kind == "pitch") return std::make_unique<QuorviPitchSemiToneKnob> ("k");
    return std::make_unique<QuorviKnobLin2dB> ("k");
}

TEST (KnobVariants, ValueTexts)
{
    // lin2db reads as a gain of twice the value: 0.5 is unity, 0.00 dB, and 1.0 is 20·log10 2,
    // about 6.02 dB. pitch at 2.0, outside the range, reads as empty text.
    const TextCase cases[] = {
        { "10", 0.0, "0" },           { "10", 0.5, "5" },            { "10", 1.0, "10" },
        { "hp", 0.0, "5.00 Hz" },     { "hp", 0.5, "104.50 Hz" },    { "hp", 1.0, "1000.00 Hz" },
        { "lp", 0.0, "1000.00 Hz" },  { "lp", 0.5, "2900.00 Hz" },   { "lp", 1.0, "20000.00 Hz" },
        { "pm10", 0.0, "-10.00" },    { "pm10", 0.75, "5.00" },      { "pm10", 1.0, "10.00" },
        { "treble", 0.0, "200 hz" },  { "treble", 0.5, "500 hz" },   { "treble", 1.0, "800 hz" },
        { "pitch", 0.0, "-36" },      { "pitch", 1.0 / 49.0, "-24" }, { "pitch", 24.0 / 49.0, "-1" },
        { "pitch", 25.0 / 49.0, "0" }, { "pitch", 26.0 / 49.0, "+1" }, { "pitch", 1.0, "+24" },
        { "pitch", 2.0, "" },
        { "lin2db", 0.0, "-Inf dB" }, { "lin2db", 0.5, "0.00 dB" },  { "lin2db", 1.0, "6.02 dB" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.knob) + " at " + juce::String (c.value));
        // Each case gets a new knob, so no setting carries over.
        EXPECT_EQ (makeKnob (c.knob)->getTextFromValue (c.value), juce::String (c.text));
    }
}

TEST (KnobVariants, TypedTextsGiveBackTheirValue)
{
    // Typed text may carry leading spaces, a plus sign or a unit. For example, "  +2.5" on the 0
    // to 10 knob gives 0.25, within 1e-4.
    const TextCase cases[] = {
        { "10", 0.5, "5" },         { "10", 0.25, "  +2.5" },     { "hp", 0.5, "104.5 Hz" },
        { "hp", 1.0, "1000 Hz" },   { "lp", 0.5, "2900 Hz" },     { "pm10", 0.75, "5.00" },
        { "pm10", 0.0, "-10" },     { "lin2db", 0.5, "0.00 dB" }, { "lin2db", 1.0, "6.0206 dB" },
        { "lin2db", 0.0, "-Inf dB" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.knob) + " from " + c.text);
        EXPECT_NEAR (makeKnob (c.knob)->getValueFromText (c.text), c.value, 1e-4);
    }
}

TEST (KnobVariants, ImpossibleFrequenciesGiveTheMinimum)
{
    // A negative frequency gives the bottom of the range, 0.
    EXPECT_EQ (makeKnob ("hp")->getValueFromText ("-5000 Hz"), 0.0);
    EXPECT_EQ (makeKnob ("lp")->getValueFromText ("-20000"), 0.0);
}

TEST (KnobVariants, Intervals)
{
    EXPECT_EQ (makeKnob ("10")->getInterval(), 0.001);
    EXPECT_EQ (makeKnob ("treble")->getInterval(), 0.00001);
    // Close to, but not exactly, 1/49, the step between neighbouring pitch cases above.
    EXPECT_EQ (makeKnob ("pitch")->getInterval(), 0.020408159121870995);
    EXPECT_EQ (QuorviTypeKnob().getInterval(), (double) 0.4999975f);
}

//==============================================================================
class MessageCollector : public juce::ActionListener
{
public:
    // Keeps every broadcast message in arrival order.
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    juce::StringArray messages;
};

template <typename Control>
juce::StringArray midiLearnMessages (Control& control)
{
    MessageCollector collector;
    control.addActionListener (&collector);
    // Results 1 and 2 broadcast learn and clear; the two expected messages show that 0, a
    // dismissed menu, and 3, an ID with no item, broadcast nothing.
    for (int result : { 1, 2, 0, 3 })
        control.handleMidiLearnResult (result);
    // Action messages arrive through the message loop, so the loop runs before the listener is
    // removed.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    control.removeActionListener (&collector);
    return collector.messages;
}

TEST (MidiLearn, MenuResultsBroadcastThePrefixAndTheName)
{
    QuorviKnobMidiLearn knob ("gainKnob_");
    // Each message is the class name, the action and paramName: followed by the component name.
    EXPECT_EQ (midiLearnMessages (knob).joinIntoString ("|"),
               "QuorviKnobMidiLearn midiLearn paramName:gainKnob_|QuorviKnobMidiLearn midiClear paramName:gainKnob_");

    Quorvi4StateButton3PDTMidiLearn footSwitch ("onSwitch_");
    EXPECT_EQ (midiLearnMessages (footSwitch).joinIntoString ("|"),
               "Quorvi4StateButton3PDTMidiLearn midiLearn paramName:onSwitch_|"
               "Quorvi4StateButton3PDTMidiLearn midiClear paramName:onSwitch_");
}

class RecordingMidiSwitch : public Quorvi4StateButton3PDTMidiLearn
{
public:
    RecordingMidiSwitch() : Quorvi4StateButton3PDTMidiLearn ("onSwitch_") {}
    // Records the midi-learn menu instead of opening it.
    void showMidiLearnMenu (juce::PopupMenu menu) override { shownMenus.push_back (std::move (menu)); }
    std::vector<juce::PopupMenu> shownMenus;
};

TEST (MidiLearn, RightClickOpensTheMenuAndNeverToggles)
{
    RecordingMidiSwitch footSwitch;
    footSwitch.setSize (20, 20);
    const juce::Point<float> p (10.0f, 10.0f);

    // A right-button press and release on the same point.
    footSwitch.mouseDown (mouseEvent (footSwitch, p, p, juce::ModifierKeys::rightButtonModifier));
    footSwitch.mouseUp (mouseEvent (footSwitch, p, p, juce::ModifierKeys::rightButtonModifier));
    // Lets any asynchronous click handling run before the toggle state is checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_FALSE (footSwitch.getToggleState());
    ASSERT_EQ (footSwitch.shownMenus.size(), 1u);

    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (footSwitch.shownMenus[0]); it.next();)
        items.add (it.getItem().isSeparator ? "-" : juce::String (it.getItem().itemID) + ":" + it.getItem().text);
    // Learn is ID 1 and Clear Controllers ID 2, the results that handleMidiLearnResult acts on,
    // with a separator between them.
    EXPECT_EQ (items.joinIntoString (" "), "1:Learn - 2:Clear Controllers");
}
} // namespace
