/*
 * Draws the widget library's vector knob and level meter. Each Knob installs its own look-and-feel
 * instance in its constructor and removes it in its destructor, so two flags on that instance
 * belong to one knob alone. mouseDrag sets isDragging_, the onDragEnd handler clears it, and
 * drawRotarySlider reads it to whiten the disc. setInvertArcAlpha flips the direction in which the
 * ring fades. Meter::setLevel turns a level into a count of lit bars, and paint rebuilds a
 * drawable from that count on every repaint.
 */
#include "ui/widgets/Knob.h"

#include "ui/widgets/UiConstants.h"

#include <cmath>

namespace Quorvi
{
namespace
{
constexpr float minArcAlpha = 0.333f;
constexpr int numArcs = 10;
// Ten arcs spaced 30 degrees apart from -135 put the last arc's centre at -135 + 9 × 30 = +135
// degrees, a ring symmetric about the top.
constexpr float arcSpacing = 0.5235988f;    // 30 degrees
constexpr float firstArcAngle = -2.3561945f; // -135 degrees
constexpr float arcHalfWidth = 0.19896754622459412f;
} // namespace

void Knob::LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPosProportional, float rotaryStartAngle,
                                          float rotaryEndAngle, juce::Slider& slider)
{
    // A knob too small for its ring keeps the ring and loses disc and pointer.
    const auto radius = juce::jmax (0.0f, (float) juce::jmin (height / 2, width / 2) - 6.0f);
    // For a 40 by 30 box the radius is min(15, 20) - 6 = 9, so the ring sits at 13, four pixels
    // outside the disc.
    const auto centreX = (float) width * 0.5f + (float) x;
    const auto centreY = (float) height * 0.5f + (float) y;
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    juce::Path ring;
    for (int i = 0; i < numArcs; ++i)
        ring.addCentredArc (centreX, centreY, radius + 4.0f, radius + 4.0f, (float) i * arcSpacing + firstArcAngle,
                            -arcHalfWidth, arcHalfWidth, true);

    // The ring's opacity follows the raw value, not sliderPosProportional, so it assumes the
    // knob's 0 to 1 range. At 0.5 both directions give 0.6665. At 0 the normal direction gives
    // 0.333 and the inverted one gives 1. jlimit keeps a value outside 0 to 1 from producing an
    // invalid alpha.
    const auto value = (float) slider.getValue();
    const auto alpha = invertArcAlpha_ ? 1.0f + (minArcAlpha - 1.0f) * value
                                       : minArcAlpha + (1.0f - minArcAlpha) * value;
    g.setColour (UiConstants::grey.withAlpha (juce::jlimit (0.0f, 1.0f, alpha)));
    g.strokePath (ring, juce::PathStrokeType (2.5f));

    // The disc is white for the whole drag, even when the mouse leaves the knob, because the flag
    // is cleared only in onDragEnd.
    g.setColour (isDragging_ || isUnderMouse (slider) ? juce::Colours::white : UiConstants::grey);
    g.fillEllipse (centreX - radius, centreY - radius, 2.0f * radius, 2.0f * radius);

    juce::Path pointer;
    // The bar is 2.5 wide and runs from the centre straight up. It is rotated about the origin
    // before it is translated, so it turns around the knob's centre.
    pointer.addRectangle (-1.25f, -radius, 2.5f, radius);
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (centreX, centreY));
    g.setColour (juce::Colours::black);
    g.fillPath (pointer);
}

juce::Label* Knob::LookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = new SliderLabelComp();
    label->setJustificationType (juce::Justification::centred);
    label->setKeyboardType (juce::TextInputTarget::decimalKeyboard);

    // Bar styles draw the text over the bar itself, so the label keeps no background of its own
    // and its editor is partly see-through.
    const auto isBar = slider.getSliderStyle() == juce::Slider::LinearBar
                       || slider.getSliderStyle() == juce::Slider::LinearBarVertical;

    label->setColour (juce::Label::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    label->setColour (juce::Label::backgroundColourId,
                      isBar ? juce::Colours::transparentBlack
                            : slider.findColour (juce::Slider::textBoxBackgroundColourId));
    label->setColour (juce::Label::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    label->setColour (juce::TextEditor::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    label->setColour (juce::TextEditor::backgroundColourId,
                      slider.findColour (juce::Slider::textBoxBackgroundColourId).withAlpha (isBar ? 0.7f : 1.0f));
    label->setColour (juce::TextEditor::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    label->setColour (juce::TextEditor::highlightColourId, slider.findColour (juce::Slider::textBoxHighlightColourId));

    // Runs each time the text editor opens. It limits typing to six characters from the signed
    // decimal set.
    label->onEditorShow = [label]
    {
        if (auto* editor = label->getCurrentTextEditor())
        {
            editor->setKeyboardType (juce::TextInputTarget::decimalKeyboard);
            editor->setInputRestrictions (6, UiConstants::signedDecimalChars);
        }
    };

    return label;
}

//==============================================================================
Knob::Knob()
{
    // Vertical drag only and no visible text box. The range is 0 to 1 in steps of about 0.001.
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setRange (0.0, 1.0, 0.0010000000474974513);
    setLookAndFeel (&lookAndFeel_);
    // mouseDrag sets this flag and only this handler clears it.
    onDragEnd = [this] { lookAndFeel_.isDragging_ = false; };
}

Knob::~Knob()
{
    // A drag still under way ends in the slider's destructor, after this
    // knob's look-and-feel is gone: its handler must not run then.
    onDragEnd = nullptr;
    // lookAndFeel_ is a member and is destroyed before the Slider base. The slider must stop
    // pointing at it here.
    setLookAndFeel (nullptr);
}

void Knob::mouseDrag (const juce::MouseEvent& e)
{
    juce::Slider::mouseDrag (e);
    // Set on every drag event, after the base class has moved the value.
    lookAndFeel_.isDragging_ = true;
}

void Knob::setInvertArcAlpha (bool shouldInvert)
{
    // No repaint is requested, so the change shows at the next paint.
    lookAndFeel_.invertArcAlpha_ = shouldInvert;
}

//==============================================================================
Meter::Meter() = default;

Meter::~Meter() = default;

void Meter::setLevel (float level)
{
    // Every level of 1 or more lights the same ten bars; limiting the count
    // keeps the conversion defined for any level and bounds the paint loop.
    const auto bars = std::isnan (level) ? 0.0f : juce::jlimit (-1.0f, 10.0f, level * 10.0f);
    // Truncation runs toward zero. A level of 0.57 gives 5.7, so 5 bars. A level of -0.05 gives
    // -0.5, so 0, and only the faint outline is drawn. A level of -0.1 gives -1, and the loop
    // below draws nothing.
    numLit_ = (int) bars;
    repaint();
}

void Meter::paint (juce::Graphics& g)
{
    // Replacing the pointer frees the previous paint's composite, so nothing carries over between
    // paints.
    drawable_ = std::make_unique<juce::DrawableComposite>();

    // Entry 0 is drawn faint at 8 % alpha. Entries 1 to numLit_ are drawn opaque, so 5 lit bars
    // need paths 0 to 5.
    for (int i = 0; i <= numLit_; ++i)
    {
        auto* bar = new juce::DrawablePath();
        // An index past the end of either table gets an empty path or a transparent colour instead
        // of reading out of range.
        bar->setPath (i < UiConstants::meterPaths.size() ? UiConstants::meterPaths[i] : juce::Path());
        const auto colour = i < UiConstants::meterColours.size() ? UiConstants::meterColours[i]
                                                                  : juce::Colours::transparentBlack;
        bar->setFill (colour.withAlpha (i == 0 ? 0.08f : 1.0f));
        drawable_->addAndMakeVisible (bar);
    }

    // The composite is fitted, centred, into the bounds inset 4 pixels at the sides and 7 at top
    // and bottom.
    drawable_->drawWithin (g, getLocalBounds().reduced (4, 7).toFloat(), juce::RectanglePlacement::centred, 1.0f);
}
} // namespace Quorvi
