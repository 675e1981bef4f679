/*
 * Builds a thin horizontal slider over 0..1 with a row of labels whose count, layout, editing and
 * colours depend on the type: level, pan or dry/wet. The constructor creates the labels and wires
 * the editable ones back into the slider. updateLabels turns the current value into texts and
 * colours, and resized places everything. The look-and-feel members are shared by the slider and
 * the labels; the pan and dry/wet extras also hold per-label text colours that updateLabels
 * rewrites. Nothing here listens to the slider, so the owner must call updateLabels after each
 * value change.
 */
#include "ui/widgets/Slider.h"

#include "ui/widgets/UiConstants.h"

#include <cmath>

namespace Quorvi
{
namespace
{
constexpr int rowHeight = 15;
constexpr double goldenRatio = 1.6180340051651;

// One more than the highest label index each layout uses: level uses labels 0..1, pan 0..2 and
// dry/wet 0..4. The constructor creates at least this many labels, so its fixed indexing stays in
// range.
int labelsUsedBy (int type)
{
    return type == Slider::level ? 2 : (type == Slider::pan ? 3 : 5);
}

// Reads the value as a linear gain and shows decibels with two decimals: 0.5 gives 20·log10(0.5) ≈
// -6.02, shown as "-6.02 dB", and 1.0 gives "+0.00 dB". Zero, negative values and anything below
// 1e-5 floor at -100 and show "-INF dB".
juce::String levelText (double value)
{
    const auto decibels = value > 0.0 ? juce::jmax (20.0 * std::log10 (value), -100.0) : -100.0;

    if (decibels <= -100.0)
        return "-INF dB";

    return (decibels >= 0.0 ? "+" : "") + juce::String (decibels, 2) + " dB";
}

// Maps 0..1 to -100..100 percent but shows only the magnitude, so 0.25 and 0.75 both give "50%";
// the side label shows the direction. Exactly 0.5 gives an empty text.
juce::String panText (double value)
{
    const auto percent = juce::roundToInt (200.0 * value - 100.0);

    if (value < 0.5)
        return juce::String (std::abs (percent)) + "%";
    if (value > 0.5)
        return juce::String (percent) + "%";
    return {};
}

// Shows the dry share, so 0.3 gives "70%"; updateLabels passes 1 - value to get the wet share.
juce::String dryWetText (double value)
{
    return juce::String (juce::roundToInt (100.0 - 100.0 * value)) + "%";
}
} // namespace

// NaN counts as 0, and the amount is clamped to 0..1. Darkening grows quickly (exponent 1/golden
// ratio ≈ 0.618), while the blend towards orange stays small until near 1 (exponent log 0.1 / log
// 0.5 ≈ 3.32). At 0.5 the darkening is about 0.65 and the orange blend exactly 0.1; at 1 the
// result is fully orange.
juce::Colour Slider::getAmountColour (float amount)
{
    const auto p = std::isnan (amount) ? 0.0 : juce::jlimit (0.0, 1.0, (double) amount);
    const auto darkening = juce::jlimit (0.0, 1.0, std::pow (p, 1.0 / goldenRatio));
    const auto towardsOrange = juce::jlimit (0.0, 1.0, std::pow (p, std::log (0.1) / std::log (0.5)));
    return UiConstants::grey.darker ((float) darkening).interpolatedWith (UiConstants::orange, (float) towardsOrange);
}

//==============================================================================
Slider::LookAndFeel::LookAndFeel (int type)
    : type_ (type)
{
}

void Slider::LookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPos, float, float, juce::Slider::SliderStyle,
                                            juce::Slider& slider)
{
    // Track thickness is a quarter of the height (a third for dry/wet), capped at 6 px: a height
    // of 15 gives 3.75, or 5 for dry/wet.
    const auto thickness = juce::jmin ((float) height * (type_ == dryWet ? 0.333f : 0.25f), 6.0f);
    const auto centreY = (float) y + (float) height * 0.5f;
    const auto start = (float) x;
    const auto end = (float) (x + width);
    const juce::PathStrokeType stroke (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    // Strokes one segment along the centre line with rounded ends, so each coloured part is drawn
    // on top of the full-width background stroke.
    auto strokeTrack = [&] (float from, float to, juce::Colour colour)
    {
        juce::Path track;
        track.startNewSubPath (from, centreY);
        track.lineTo (to, centreY);
        g.setColour (colour);
        g.strokePath (track, stroke);
    };

    strokeTrack (start, end, slider.findColour (juce::Slider::backgroundColourId));

    const auto value = (float) slider.getValue();

    // Pan fills from the middle out to the thumb: sky blue when the value is below 0.5, rose when
    // it is above.
    if (type_ == pan)
    {
        strokeTrack ((float) x + (float) width * 0.5f, sliderPos, value < 0.5f ? UiConstants::skyBlue : UiConstants::rose);
    }
    else if (type_ == dryWet)
    {
        // Dry/wet splits the track at the thumb: the left part is coloured by the value and the
        // right part by 1 - value, so the larger share is the more orange.
        strokeTrack (start, sliderPos, getAmountColour (value));
        strokeTrack (sliderPos, end, getAmountColour (1.0f - value));
    }
    else
    {
        strokeTrack (start, sliderPos, slider.findColour (juce::Slider::trackColourId));
    }

    // The dry/wet thumb is drawn 1.5 times the size of the others.
    const auto diameter = (float) getSliderThumbRadius (slider) * (type_ == dryWet ? 1.5f : 1.0f);
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre ({ sliderPos, centreY }));
}

//==============================================================================
Slider::SliderVisible::SliderVisible (juce::OwnedArray<juce::Label>& labels)
    : labels_ (labels)
{
}

// The labels follow the slider's visibility, so hiding the slider through getSlider() also hides
// its captions. labels_ refers to the owning Slider's array, which is declared before slider_ and
// therefore outlives it.
void Slider::SliderVisible::visibilityChanged()
{
    for (auto* label : labels_)
        label->setVisible (isVisible());
}

//==============================================================================
Slider::Slider (int type)
    : Slider (type, UiConstants::stringLists[type])
{
}

// type_ is clamped to 0..2 before the look-and-feel members are built from it. This works because
// type_ is declared before them and members are initialised in declaration order.
Slider::Slider (int type, const juce::StringArray& labelTexts)
    : type_ (juce::jlimit (0, 2, type)),
      lookAndFeel_ (type_),
      sideLookAndFeel_ (type_),
      dryLookAndFeel_ (type_),
      wetLookAndFeel_ (type_)
{
    // A longer text list adds extra labels. A shorter one is padded with empty labels, because
    // StringArray returns an empty string for an index out of range.
    const auto numLabels = juce::jmax (labelTexts.size(), labelsUsedBy (type_));
    for (int i = 0; i < numLabels; ++i)
        labels_.add (new juce::Label (juce::String(), labelTexts[i]));

    // SliderVisible keeps a reference to labels_, so the labels are created first.
    slider_ = std::make_unique<SliderVisible> (labels_);
    slider_->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider_->setRange (0.0, 1.0, 0.0);
    // A double-click resets to 0.5: the centre for pan, 50% for dry/wet and about -6.02 dB for
    // level.
    slider_->setDoubleClickReturnValue (true, 0.5);
    slider_->setLookAndFeel (&lookAndFeel_);
    addAndMakeVisible (*slider_);

    for (auto* label : labels_)
        label->setLookAndFeel (&lookAndFeel_);

    switch (type_)
    {
        case level:
            labels_[0]->setJustificationType (juce::Justification::centredLeft);
            labels_[1]->setJustificationType (juce::Justification::centredRight);
            // The level value label accepts up to 6 characters of a signed decimal dB figure and
            // converts it back to gain. -6 gives 10^(-0.3) ≈ 0.501, and -100 or lower gives 0. The
            // slider clamps results to its 0..1 range, so +6 dB ends at 1.
            makeEditable (1, 6, UiConstants::signedDecimalChars,
                          [] (double t) { return t > -100.0 ? std::pow (10.0, 0.05 * t) : 0.0; });
            slider_->textFromValueFunction = levelText;
            break;

        case pan:
            labels_[0]->setJustificationType (juce::Justification::centredLeft);
            labels_[2]->setJustificationType (juce::Justification::centredRight);
            // Label 2 gets its own look-and-feel so that updateLabels can recolour the side text
            // without touching the other labels.
            labels_[2]->setLookAndFeel (&sideLookAndFeel_);
            labels_[1]->setJustificationType (juce::Justification::centredRight);
            // A typed pan percent is signed, with left negative: -50 gives 0.25 and 100 gives 1.0,
            // even though the label itself shows only the magnitude.
            makeEditable (1, 6, UiConstants::signedDecimalChars, [] (double t) { return (t + 100.0) / 200.0; });
            slider_->textFromValueFunction = panText;
            break;

        default:
            labels_[0]->setJustificationType (juce::Justification::centredLeft);
            labels_[2]->setJustificationType (juce::Justification::centred);
            labels_[3]->setJustificationType (juce::Justification::centredLeft);
            // Each percentage label gets its own look-and-feel so that updateLabels can give the
            // two labels different amount colours.
            labels_[3]->setLookAndFeel (&dryLookAndFeel_);
            labels_[4]->setJustificationType (juce::Justification::centredRight);
            labels_[4]->setLookAndFeel (&wetLookAndFeel_);
            labels_[1]->setJustificationType (juce::Justification::centredRight);
            // Typing 70 in the dry label gives 1 - 0.7 = 0.3, the same value as typing 30 in the
            // wet label.
            makeEditable (3, 3, UiConstants::digitChars, [] (double t) { return 1.0 - t / 100.0; });
            makeEditable (4, 3, UiConstants::digitChars, [] (double t) { return t / 100.0; });
            slider_->textFromValueFunction = dryWetText;
            break;
    }

    for (auto* label : labels_)
        addAndMakeVisible (label);
}

// The look-and-feel members are declared after slider_ and labels_, so they are destroyed first.
// Detaching them here keeps the components from pointing at destroyed objects.
Slider::~Slider()
{
    slider_->setLookAndFeel (nullptr);
    for (auto* label : labels_)
        label->setLookAndFeel (nullptr);
}

// Text entered in the label is parsed, mapped by textToValue and pushed into the slider with a
// notification, so slider listeners react as they would to a drag. An empty or non-numeric entry
// parses as 0.
void Slider::makeEditable (int labelIndex, int maxLength, const juce::String& allowedChars,
                           std::function<double (double)> textToValue)
{
    auto* label = labels_[labelIndex];
    label->setEditable (true);

    // The editor exists only while editing, so the character limits are applied each time it is
    // shown.
    label->onEditorShow = [label, maxLength, allowedChars]
    {
        if (auto* editor = label->getCurrentTextEditor())
            editor->setInputRestrictions (maxLength, allowedChars);
    };

    label->onTextChange = [this, label, textToValue]
    {
        slider_->setValue (textToValue (label->getText().getDoubleValue()), juce::sendNotification);
    };
}

Slider::SliderVisible* Slider::getSlider()
{
    return slider_.get();
}

juce::Label* Slider::getLabel (int index)
{
    // Returns nullptr for any index outside the labels, including negative ones.
    return juce::isPositiveAndBelow (index, labels_.size()) ? labels_[index] : nullptr;
}

void Slider::updateLabels()
{
    if (labels_.isEmpty())
        return;

    const auto value = slider_->getValue();

    // Only level and pan show a value text in label 1; for dry/wet, label 1 keeps its constructor
    // text.
    if (type_ == level || type_ == pan)
        labels_[1]->setText (slider_->getTextFromValue (value), juce::dontSendNotification);

    if (type_ == pan)
    {
        // Side 0 is left (below 0.5), 1 is right (above 0.5) and 2 is centre (exactly 0.5); the
        // index selects both the colour and the UiConstants::sideNames entry.
        const auto side = value < 0.5 ? 0 : (value > 0.5 ? 1 : 2);
        const juce::Colour sideColours[] = { UiConstants::skyBlue, UiConstants::rose, UiConstants::grey };
        sideLookAndFeel_.setColour (juce::Label::textColourId, sideColours[side]);
        labels_[2]->setText (UiConstants::sideNames[side], juce::dontSendNotification);
        // Changing a colour on a look-and-feel does not repaint the label by itself, hence the
        // explicit repaint.
        labels_[2]->repaint();
    }
    else if (type_ == dryWet)
    {
        // At 0.3 the dry label shows "70%" and the wet label "30%". Each label's colour uses its
        // own share, so the larger share is the more orange.
        labels_[3]->setText (slider_->getTextFromValue (value), juce::dontSendNotification);
        labels_[4]->setText (slider_->getTextFromValue (1.0 - value), juce::dontSendNotification);
        dryLookAndFeel_.setColour (juce::Label::textColourId, getAmountColour ((float) (1.0 - value)));
        wetLookAndFeel_.setColour (juce::Label::textColourId, getAmountColour ((float) value));
        labels_[3]->repaint();
        labels_[4]->repaint();
    }
}

void Slider::resized()
{
    const auto bounds = getLocalBounds();
    const auto w = bounds.getWidth();
    const auto half = w / 2;
    const auto quarter = w / 4;

    auto area = bounds;
    // The slider always takes the top 15 px row.
    slider_->setBounds (area.removeFromTop (rowHeight));

    // Level has no bottom row, so its two labels share all of the remaining height; the other
    // types keep the bottom 15 px for value boxes.
    auto bottomRow = type_ == level ? juce::Rectangle<int>() : area.removeFromBottom (rowHeight);
    auto band = area;

    // A value box of up to 38 pixels, `inset` from the left or the right edge.
    auto valueBox = [&] (int inset, bool fromRight)
    {
        // Width is w - inset, limited to 0..38. With w = 120 and an inset of 9, the box is 38
        // wide; measured from the right of a row starting at x 0, it starts at 120 - 9 - 38 = 73.
        const auto boxWidth = juce::jlimit (0, 38, w - inset);
        const auto boxX = fromRight ? bottomRow.getRight() - inset - boxWidth : bottomRow.getX() + inset;
        return juce::Rectangle<int> (boxX, bottomRow.getY(), boxWidth, bottomRow.getHeight());
    };

    switch (type_)
    {
        case level:
            labels_[0]->setBounds (band.removeFromLeft (half));
            labels_[1]->setBounds (band.removeFromLeft (half));
            break;

        case pan:
            // Labels 0 and 2 split the middle band into halves, and label 1 sits near the right
            // end of the bottom row.
            labels_[0]->setBounds (band.removeFromLeft (half));
            labels_[2]->setBounds (band.removeFromRight (half));
            labels_[1]->setBounds (valueBox (9, true));
            break;

        default:
            // The two outer labels get a quarter of the width each and label 2 takes the rest, so
            // w = 200 gives 50, 100 and 50. The two value boxes sit 15 px in from each end of the
            // bottom row.
            labels_[0]->setBounds (band.removeFromLeft (quarter));
            labels_[1]->setBounds (band.removeFromRight (quarter));
            labels_[2]->setBounds (band);
            labels_[3]->setBounds (valueBox (15, false));
            labels_[4]->setBounds (valueBox (15, true));
            break;
    }
}
} // namespace Quorvi
