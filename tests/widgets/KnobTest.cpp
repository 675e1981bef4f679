/*
 * Tests the meter and knob widgets by painting them into images and reading pixels at computed
 * spots. The meter tests sample the centre of each bar's path and compare the lit bars with the
 * level, including levels above 1, infinite, negative and not-a-number. The knob tests sample the
 * value ring, the gap in it and the disc of a 60 x 40 knob. They also send mouse events to check
 * the disc colour during a drag, destruction during a drag, tiny sizes and what the text box
 * accepts.
 */
#include "ControlsTestSupport.h"

#include "ui/widgets/Knob.h"
#include "ui/widgets/UiConstants.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ControlsTest;

namespace
{
// The meter at the settings strip's size, 58 x 30: its inner area is 50 x 16,
// exactly the bars' extent in path units, so path units are pixels.
juce::Image paintMeter (float level)
{
    Quorvi::Meter meter;
    meter.setSize (58, 30);
    meter.setLevel (level);
    return paint (meter);
}

juce::Colour barPixel (const juce::Image& image, int bar)
{
    // Bars are indexed 1 to 10 here, matching countLitBars. The centre of a bar path's bounds is
    // read as a pixel, which holds because path units equal pixels at this meter size.
    const auto centre = UiConstants::meterPaths[bar].getBounds().getCentre();
    return image.getPixelAt ((int) centre.x, (int) centre.y);
}

int countLitBars (const juce::Image& image)
{
    int lit = 0;
    for (int bar = 1; bar <= 10; ++bar)
    {
        const auto pixel = barPixel (image, bar);
        // Only full alpha counts as lit, and a lit bar must match its own colour exactly.
        if (pixel.getAlpha() == 255)
        {
            EXPECT_EQ (pixel, UiConstants::meterColours[bar]) << "bar " << bar;
            ++lit;
        }
        else
        {
            // Unlit: only the faint outline of all bars, grey at 8 %.
            EXPECT_NEAR (pixel.getAlpha(), 0.08 * 255, 2.0) << "bar " << bar;
        }
    }
    return lit;
}

TEST (Meter, LitBarsFollowTheLevel)
{
    // Each pair is a level and the number of lit bars expected. The count is the tenths of the
    // level, rounded down: 0.099 lights none, 0.35 lights 3 and 0.95 lights 9. Any level of 1 or
    // more, including infinity, lights all 10.
    const std::pair<float, int> cases[] = { { 0.0f, 0 },  { 0.099f, 0 }, { 0.1f, 1 },   { 0.35f, 3 },
                                            { 0.69f, 6 }, { 0.95f, 9 },  { 1.0f, 10 },  { 1.5f, 10 },
                                            { 1.0e30f, 10 }, { std::numeric_limits<float>::infinity(), 10 },
                                            { -0.05f, 0 } };

    for (const auto& [level, lit] : cases)
    {
        SCOPED_TRACE ("level " + juce::String (level));
        EXPECT_EQ (countLitBars (paintMeter (level)), lit);
    }
}

TEST (Meter, BarsAreGreenYellowRed)
{
    const auto image = paintMeter (1.0f);
    // Bars 1 to 6 must be green, 7 to 9 yellow and 10 red, each compared exactly at full level.
    for (int bar = 1; bar <= 6; ++bar)
        EXPECT_EQ (barPixel (image, bar), UiConstants::green);
    for (int bar = 7; bar <= 9; ++bar)
        EXPECT_EQ (barPixel (image, bar), UiConstants::yellow);
    EXPECT_EQ (barPixel (image, 10), UiConstants::red);
}

TEST (Meter, NegativeLevelDrawsNothing)
{
    // A negative level leaves the image blank, without even the faint outline that countLitBars
    // expects for unlit bars at level 0.
    for (float level : { -0.1f, -0.5f, -1.0e30f, -std::numeric_limits<float>::infinity() })
        EXPECT_TRUE (isBlank (paintMeter (level))) << level;
}

TEST (Meter, NotANumberLightsNothing)
{
    // Unlike a negative level, NaN keeps the outline: countLitBars checks every unlit bar for its
    // faint alpha.
    EXPECT_EQ (countLitBars (paintMeter (std::nanf (""))), 0);
}

TEST (Meter, TinyMeterDoesNotFail)
{
    Quorvi::Meter meter;
    // At 3 x 5 nothing is drawn at all, and painting must still complete.
    meter.setSize (3, 5);
    meter.setLevel (0.5f);
    EXPECT_TRUE (isBlank (paint (meter)));
}

//==============================================================================
// A knob sized 60 x 40: r = 14, ring at radius 18 around (30, 20).
struct KnobPicture
{
    explicit KnobPicture (Quorvi::Knob& knob)
        : image (paint (knob))
    {
    }

    // The ring's arc centred at 15 degrees clockwise from 12 o'clock.
    juce::Colour ring() const
    {
        // At 15 degrees, x = 30 + 18 sin 15° ≈ 34.66 and y = 20 - 18 cos 15° ≈ 2.61, truncated to
        // (34, 2).
        const auto a = juce::degreesToRadians (15.0);
        return image.getPixelAt ((int) (30.0 + 18.0 * std::sin (a)), (int) (20.0 - 18.0 * std::cos (a)));
    }

    // Between two arcs (at 0 degrees there is a gap).
    juce::Colour ringGap() const { return image.getPixelAt (30, 2); }

    // The upper half of the disc, away from the pointer at the default start angle (lower left).
    juce::Colour disc() const { return image.getPixelAt (34, 12); }

    juce::Image image;
};

TEST (RotaryKnob, RingOpacityFollowsTheValue)
{
    Quorvi::Knob knob;
    knob.setSize (60, 40);

    knob.setValue (0.0, juce::dontSendNotification);
    // At value 0 the arc is about one third opaque, 85 of 255 give or take 6, and the gap at 12
    // o'clock has no alpha at all.
    EXPECT_NEAR (KnobPicture (knob).ring().getAlpha(), 0.333 * 255, 6.0);
    EXPECT_EQ (KnobPicture (knob).ringGap().getAlpha(), 0);

    knob.setValue (1.0, juce::dontSendNotification);
    EXPECT_GE (KnobPicture (knob).ring().getAlpha(), 240);

    // With inversion at value 1 the ring is back to one third opacity, the value-0 look of the
    // plain knob.
    knob.setInvertArcAlpha (true);
    EXPECT_NEAR (KnobPicture (knob).ring().getAlpha(), 0.333 * 255, 6.0);
}

TEST (RotaryKnob, RadiusFromTheSmallerHalf)
{
    Quorvi::Knob knob;
    knob.setSize (60, 40);
    const KnobPicture picture (knob);

    // Disc radius 14: (30, 20 - 13) is inside, (30, 20 - 15) outside and inside the ring gap.
    EXPECT_EQ (picture.image.getPixelAt (36, 9), UiConstants::grey);
    EXPECT_EQ (picture.image.getPixelAt (30, 4).getAlpha(), 0);
    EXPECT_EQ (picture.disc(), UiConstants::grey);
}

TEST (RotaryKnob, DiscStaysWhileDraggingUntilRelease)
{
    Quorvi::Knob knob;
    knob.setSize (60, 40);
    knob.setValue (0.2, juce::dontSendNotification);

    // away lies far outside the 60 x 40 bounds; every event below is built with start as its
    // second point.
    const juce::Point<float> start (30.0f, 20.0f), away (200.0f, -100.0f);
    knob.mouseDown (mouseEvent (knob, start, start));
    knob.mouseDrag (mouseEvent (knob, start.translated (0.0f, -10.0f), start));
    // The disc turns white once the knob is pressed and dragged 10 units up.
    EXPECT_EQ (KnobPicture (knob).disc(), juce::Colours::white);

    // Off the knob, still dragging.
    knob.mouseDrag (mouseEvent (knob, away, start));
    EXPECT_EQ (KnobPicture (knob).disc(), juce::Colours::white);

    // Only the release, here even with the pointer off the knob, brings the grey disc back.
    knob.mouseUp (mouseEvent (knob, away, start));
    EXPECT_EQ (KnobPicture (knob).disc(), UiConstants::grey);
}

TEST (RotaryKnob, DestroyedWhileDragging)
{
    auto knob = std::make_unique<Quorvi::Knob>();
    knob->setSize (30, 30);
    const juce::Point<float> start (15.0f, 15.0f);
    knob->mouseDown (mouseEvent (*knob, start, start));
    knob->mouseDrag (mouseEvent (*knob, start.translated (0.0f, -20.0f), start));
    // The knob is destroyed in the middle of a drag, with no mouseUp; the test passes if reset
    // returns.
    knob.reset();
}

TEST (RotaryKnob, TinyKnobDoesNotFail)
{
    Quorvi::Knob knob;
    // The sizes are zero, a 5 x 5 square and a 12 x 200 strip; each is painted only to show that
    // painting completes.
    for (auto [w, h] : { std::pair { 0, 0 }, std::pair { 5, 5 }, std::pair { 12, 200 } })
    {
        knob.setSize (w, h);
        paint (knob);
    }
}

TEST (RotaryKnob, TextBoxRestrictsInput)
{
    Quorvi::Knob knob;
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 20);
    knob.setSize (60, 60);

    juce::Label* box = nullptr;
    // The text box is found among the knob's children by its label type; if there were several,
    // the last one would be kept.
    for (auto* child : knob.getChildren())
        if (auto* label = dynamic_cast<Quorvi::Knob::LookAndFeel::SliderLabelComp*> (child))
            box = label;
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getJustificationType(), juce::Justification::centred);

    box->showEditor();
    auto* editor = box->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText ("");
    // Letters are dropped, and only two of the four trailing nines remain, giving "-1.599".
    editor->insertTextAtCaret ("-1.5abc9999");
    EXPECT_EQ (editor->getText(), "-1.599");
    box->hideEditor (true);
}
} // namespace
