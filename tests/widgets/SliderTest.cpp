/*
 * Checks the composite slider widget, which pairs a slider with a row of labels whose number and
 * texts depend on an int type: 0 shows a level in decibels, 1 a pan position with its side, 2 a
 * dry/wet mix with two amounts. Most tests set the inner slider's value without notification and
 * then call updateLabels before reading the label texts or colours. Other tests cover typing a
 * value into a label, the input filters of its editor, layout at set sizes, visibility, and
 * painting with short text lists or unknown types.
 */
#include "ControlsTestSupport.h"

#include "ui/widgets/Slider.h"
#include "ui/widgets/UiConstants.h"

#include <gtest/gtest.h>

using namespace ControlsTest;

namespace
{
// Caption lists, one per type. Their lengths give the label counts the tests expect: 2 for level,
// 3 for pan and 5 for dry/wet, with empty entries where updateLabels writes the values.
const juce::StringArray levelTexts { "LEVEL", "" };
const juce::StringArray panTexts { "PAN", "", "" };
const juce::StringArray dryWetTexts { "DRY", "WET", "MIX", "", "" };

// Reads labels from index 0 upward until getLabel returns null, so the count comes from the slider
// itself and not from the caption list.
juce::StringArray labelTexts (Quorvi::Slider& slider)
{
    juce::StringArray texts;
    for (int i = 0; auto* label = slider.getLabel (i); ++i)
        texts.add (label->getText());
    return texts;
}

juce::Colour textColour (Quorvi::Slider& slider, int label)
{
    return slider.getLabel (label)->findColour (juce::Label::textColourId);
}

struct LabelCase
{
    int type;
    double value;
    const char* texts; // the labels' texts joined with '|'
};

TEST (CompositeSlider, LabelTextsFollowTheValue)
{
    // Level shows 20*log10(value), so 0.5 gives -6.02 dB and 0.0000105 gives -99.58 dB, while
    // 0.000001 (-120 dB) shows -INF like 0. Pan shows |value - 0.5| * 200 as a percent with its
    // side, so 0.25 gives 50% L, and the centre shows no percent. Dry/wet shows dry as 1 - value
    // and wet as value, so 0.3 gives 70% and 30%.
    const LabelCase cases[] = {
        { 0, 1.0, "LEVEL|+0.00 dB" },
        { 0, 0.5, "LEVEL|-6.02 dB" },
        { 0, 0.0, "LEVEL|-INF dB" },
        { 0, 0.000001, "LEVEL|-INF dB" },
        { 0, 0.0000105, "LEVEL|-99.58 dB" },
        { 1, 0.0, "PAN|100%|L" },
        { 1, 0.25, "PAN|50%|L" },
        { 1, 0.5, "PAN||CENTER" },
        { 1, 0.75, "PAN|50%|R" },
        { 1, 1.0, "PAN|100%|R" },
        { 2, 0.0, "DRY|WET|MIX|100%|0%" },
        { 2, 0.3, "DRY|WET|MIX|70%|30%" },
        { 2, 1.0, "DRY|WET|MIX|0%|100%" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("type " + juce::String (c.type) + ", value " + juce::String (c.value));
        const juce::StringArray* texts[] = { &levelTexts, &panTexts, &dryWetTexts };
        Quorvi::Slider slider (c.type, *texts[c.type]);
        // With dontSendNotification no value listener runs, so updateLabels is called before the
        // texts are read.
        slider.getSlider()->setValue (c.value, juce::dontSendNotification);
        slider.updateLabels();
        EXPECT_EQ (labelTexts (slider).joinIntoString ("|"), c.texts);
    }
}

TEST (CompositeSlider, SideColours)
{
    Quorvi::Slider slider (1, panTexts);
    const std::pair<double, juce::Colour> cases[] = { { 0.1, UiConstants::skyBlue },
                                                      { 0.9, UiConstants::rose },
                                                      { 0.5, UiConstants::grey } };
    // Label 2 of a pan slider carries the side colour: sky blue below 0.5, rose above it and grey
    // at exactly 0.5, while the PAN caption at label 0 stays grey.
    for (const auto& [value, colour] : cases)
    {
        slider.getSlider()->setValue (value, juce::dontSendNotification);
        slider.updateLabels();
        EXPECT_EQ (textColour (slider, 2), colour) << value;
        EXPECT_EQ (textColour (slider, 0), UiConstants::grey);
    }
}

TEST (CompositeSlider, DryAndWetColouredByTheirOwnAmount)
{
    EXPECT_EQ (Quorvi::Slider::getAmountColour (0.0f), UiConstants::grey);
    EXPECT_EQ (Quorvi::Slider::getAmountColour (1.0f), UiConstants::orange);

    // Half way: grey darkened by 0.5^(1/phi), then a tenth of the way to orange.
    const auto half = UiConstants::grey.darker ((float) std::pow (0.5, 1.0 / 1.6180340051651))
                          .interpolatedWith (UiConstants::orange, 0.1f);
    EXPECT_EQ (Quorvi::Slider::getAmountColour (0.5f), half);

    // Out of range and not-a-number amounts stay in the range of colours.
    EXPECT_EQ (Quorvi::Slider::getAmountColour (-3.0f), UiConstants::grey);
    EXPECT_EQ (Quorvi::Slider::getAmountColour (7.0f), UiConstants::orange);
    EXPECT_EQ (Quorvi::Slider::getAmountColour (std::nanf ("")), UiConstants::grey);

    // At value 0.5 both amounts are 0.5, so the dry label (3) and the wet label (4) both take the
    // halfway colour, and the MIX caption stays grey.
    Quorvi::Slider slider (2, dryWetTexts);
    slider.getSlider()->setValue (0.0, juce::dontSendNotification);
    slider.updateLabels();
    EXPECT_EQ (textColour (slider, 3), UiConstants::orange); // all dry
    EXPECT_EQ (textColour (slider, 4), UiConstants::grey);

    slider.getSlider()->setValue (0.5, juce::dontSendNotification);
    slider.updateLabels();
    EXPECT_EQ (textColour (slider, 3), half);
    EXPECT_EQ (textColour (slider, 4), half);
    EXPECT_EQ (textColour (slider, 2), UiConstants::grey);
}

TEST (CompositeSlider, TypedValuesSetTheSlider)
{
    struct Case
    {
        int type, label;
        const char* text;
        double value;
    };
    // Typed text is read in the label's own units and turned back into a slider value: -6.0206 dB
    // gives 0.5, -100 dB gives 0, pan -50 gives 0.5 - 50/200 = 0.25, and 70 gives 0.3 when typed
    // as dry (label 3) but 0.7 when typed as wet (label 4).
    const Case cases[] = { { 0, 1, "-6.0206", 0.5 }, { 0, 1, "-100", 0.0 }, { 0, 1, "0", 1.0 },
                           { 1, 1, "-50", 0.25 },    { 1, 1, "100", 1.0 },  { 2, 3, "70", 0.3 },
                           { 2, 4, "70", 0.7 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + "/" + juce::String (c.label) + ": " + c.text);
        const juce::StringArray* texts[] = { &levelTexts, &panTexts, &dryWetTexts };
        Quorvi::Slider slider (c.type, *texts[c.type]);
        auto* label = slider.getLabel (c.label);
        EXPECT_TRUE (label->isEditableOnSingleClick());
        int notifications = 0;
        // The test expects exactly one value-change callback, except for -100 typed into a level
        // slider, where the resulting value 0 brings none.
        slider.getSlider()->onValueChange = [&] { ++notifications; };
        label->setText (c.text, juce::sendNotificationSync);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_NEAR (slider.getSlider()->getValue(), c.value, 1e-4);
        EXPECT_EQ (notifications, c.value == 0.0 && c.type == 0 ? 0 : 1);
    }
}

TEST (CompositeSlider, EditorsRestrictTheirInput)
{
    // The level editor keeps only signed-decimal characters and stops at six: '-12.5x678' loses
    // the x, and what is left is cut to '-12.56'.
    Quorvi::Slider level (0, levelTexts);
    auto* label = level.getLabel (1);
    label->showEditor();
    ASSERT_NE (label->getCurrentTextEditor(), nullptr);
    label->getCurrentTextEditor()->setText ("");
    label->getCurrentTextEditor()->insertTextAtCaret ("-12.5x678");
    EXPECT_EQ (label->getCurrentTextEditor()->getText(), "-12.56");
    label->hideEditor (true);

    // The dry/wet amount editor takes digits only, so the minus sign and the point are dropped
    // from '-4.56'.
    Quorvi::Slider dryWet (2, dryWetTexts);
    label = dryWet.getLabel (4);
    label->showEditor();
    ASSERT_NE (label->getCurrentTextEditor(), nullptr);
    label->getCurrentTextEditor()->setText ("");
    label->getCurrentTextEditor()->insertTextAtCaret ("-4.56");
    EXPECT_EQ (label->getCurrentTextEditor()->getText(), "456");
    label->hideEditor (true);
}

TEST (CompositeSlider, Layout)
{
    // Level: the slider takes the top 15 rows, and the two labels split the 25 rows below it into
    // equal halves.
    Quorvi::Slider level (0, levelTexts);
    level.setSize (100, 40);
    EXPECT_EQ (level.getSlider()->getBounds(), juce::Rectangle<int> (0, 0, 100, 15));
    EXPECT_EQ (level.getLabel (0)->getBounds(), juce::Rectangle<int> (0, 15, 50, 25));
    EXPECT_EQ (level.getLabel (1)->getBounds(), juce::Rectangle<int> (50, 15, 50, 25));

    Quorvi::Slider pan (1, panTexts);
    pan.setSize (101, 50);
    EXPECT_EQ (pan.getLabel (0)->getBounds(), juce::Rectangle<int> (0, 15, 50, 20));
    EXPECT_EQ (pan.getLabel (2)->getBounds(), juce::Rectangle<int> (51, 15, 50, 20));
    EXPECT_EQ (pan.getLabel (1)->getBounds(), juce::Rectangle<int> (54, 35, 38, 15));

    // Dry/wet at 120 wide: DRY and WET each take a quarter at the edges, MIX takes the middle
    // half, and the two 38-wide value boxes sit on the bottom 15 rows.
    Quorvi::Slider dryWet (2, dryWetTexts);
    dryWet.setSize (120, 50);
    EXPECT_EQ (dryWet.getLabel (0)->getBounds(), juce::Rectangle<int> (0, 15, 30, 20));
    EXPECT_EQ (dryWet.getLabel (1)->getBounds(), juce::Rectangle<int> (90, 15, 30, 20));
    EXPECT_EQ (dryWet.getLabel (2)->getBounds(), juce::Rectangle<int> (30, 15, 60, 20));
    EXPECT_EQ (dryWet.getLabel (3)->getBounds(), juce::Rectangle<int> (15, 35, 38, 15));
    EXPECT_EQ (dryWet.getLabel (4)->getBounds(), juce::Rectangle<int> (67, 35, 38, 15));

    // Too small for its parts: the value boxes shrink to nothing, nothing fails.
    dryWet.setSize (10, 8);
    EXPECT_EQ (dryWet.getSlider()->getHeight(), 8);
    EXPECT_EQ (dryWet.getLabel (3)->getWidth(), 0);
    EXPECT_EQ (dryWet.getLabel (4)->getWidth(), 0);
    paint (dryWet);
}

TEST (CompositeSlider, LabelsFollowTheSliderVisibility)
{
    // Hiding the inner slider hides all five labels, and showing it shows them again, without any
    // call to updateLabels.
    Quorvi::Slider slider (2, dryWetTexts);
    slider.getSlider()->setVisible (false);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE (slider.getLabel (i)->isVisible());
    slider.getSlider()->setVisible (true);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (slider.getLabel (i)->isVisible());
}

TEST (CompositeSlider, WithoutTextsEveryTypeStillWorks)
{
    // The product's own text lists are empty; short lists leave the labels empty.
    for (int type : { 0, 1, 2, -1, 7 })
    {
        // Types -1 and 7 fall outside 0..2. Every slider must still have at least two labels,
        // return null for indexes outside its label range, and paint through.
        SCOPED_TRACE (type);
        Quorvi::Slider fromConstants (type);
        Quorvi::Slider shortList (type, juce::StringArray { "ONLY" });
        for (auto* slider : { &fromConstants, &shortList })
        {
            slider->setSize (150, 45);
            slider->getSlider()->setValue (0.3, juce::dontSendNotification);
            slider->updateLabels();
            EXPECT_GE (labelTexts (*slider).size(), 2);
            EXPECT_EQ (slider->getLabel (-1), nullptr);
            EXPECT_EQ (slider->getLabel (labelTexts (*slider).size()), nullptr);
            paint (*slider);
        }
        EXPECT_EQ (shortList.getLabel (0)->getText(), "ONLY");
    }
}

TEST (CompositeSlider, TrackShowsTheAmounts)
{
    Quorvi::Slider dryWet (2, dryWetTexts);
    dryWet.setSize (200, 45);
    dryWet.getSlider()->setValue (0.0, juce::dontSendNotification);
    auto image = paint (*dryWet.getSlider());
    // All dry: the track right of the thumb in the dry colour, orange.
    EXPECT_EQ (image.getPixelAt (150, 7), UiConstants::orange);

    // For pan, row 7 of the track is sky blue at x = 70 when the value is 0.1 and rose at x = 130
    // when it is 0.9, the same colours as the side label.
    Quorvi::Slider pan (1, panTexts);
    pan.setSize (200, 45);
    pan.getSlider()->setValue (0.1, juce::dontSendNotification);
    image = paint (*pan.getSlider());
    EXPECT_EQ (image.getPixelAt (70, 7), UiConstants::skyBlue);
    pan.getSlider()->setValue (0.9, juce::dontSendNotification);
    image = paint (*pan.getSlider());
    EXPECT_EQ (image.getPixelAt (130, 7), UiConstants::rose);
}
} // namespace
