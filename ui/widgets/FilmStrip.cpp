/*
 * Knobs and buttons that draw one frame of a vertical image strip, chosen from their value or
 * button state, plus knob variants that turn the 0..1 value into display text and back, and
 * variants that offer a right-click MIDI-learn menu. Each setFilmStrip stores the image and
 * derives the frame size, with the frame height being the strip height divided by the frame count.
 * paint then picks a frame index and hands it to drawStripFrame, which checks that the source
 * rectangle lies inside the strip. Menus are shown asynchronously, and their result returns
 * through a handler that is called only while the component still exists.
 */
#include "ui/widgets/FilmStrip.h"

#include "ui/widgets/UiConstants.h"

#include <cmath>

namespace
{
// The frame for a value: the ceiling, so that any value above the minimum
// shows at least frame 1 and only the maximum shows the last frame.
int frameForValue (double value, double minimum, double maximum, int numFrames)
{
    // For a range of 0..1 with 5 frames: value 0.1 gives ceil(0.4) = 1, value 0.5 gives 2, and
    // value 1.0 gives 4, the last frame.
    const auto width = maximum - minimum;

    // The negated test also catches a NaN width. Zero frames or an empty range gives frame 0
    // instead of a division by zero.
    if (numFrames < 1 || ! (width > 0.0))
        return 0;

    const auto frame = std::ceil ((numFrames - 1) * ((value - minimum) / width));

    // Values below the minimum, and NaN, land here as frame 0.
    if (! (frame > 0.0))
        return 0;

    // The comparison is made on the double before the cast, so values far above the maximum clamp
    // to the last frame without overflowing int.
    return frame >= numFrames - 1 ? numFrames - 1 : (int) frame;
}

// Draws one frame stretched over (0, 0, width, height). A frame that lies
// outside the strip draws nothing.
void drawStripFrame (juce::Graphics& g, const juce::Image& strip, int frame, int frameWidth, int frameHeight,
                     int width, int height)
{
    if (! strip.isValid() || frameWidth <= 0 || frameHeight <= 0 || frame < 0)
        return;

    // Frames are stacked top to bottom, so frame n starts n frame heights down.
    const juce::Rectangle<int> source (0, frame * frameHeight, frameWidth, frameHeight);

    // Rejects a frame index past the end of the strip, so nothing outside the image is read.
    if (! strip.getBounds().contains (source))
        return;

    // Scales the chosen frame to the component's whole size. The false means the image's own
    // colours are drawn, not its alpha filled with the current brush.
    g.drawImage (strip, 0, 0, width, height, source.getX(), source.getY(), source.getWidth(), source.getHeight(),
                 false);
}

// Item ids 1 and 2 are the codes sendMidiLearnMessage matches. A dismissed menu returns 0 and so
// sends nothing.
juce::PopupMenu createMidiLearnMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, "Learn");
    menu.addSeparator();
    menu.addItem (2, "Clear Controllers");
    return menu;
}

void sendMidiLearnMessage (juce::ActionBroadcaster& broadcaster, const juce::String& className,
                           const juce::String& componentName, int result)
{
    if (result == 1)
        broadcaster.sendActionMessage (className + " midiLearn paramName:" + componentName);
    else if (result == 2)
        broadcaster.sendActionMessage (className + " midiClear paramName:" + componentName);
}

template <typename ComponentType>
void showMidiLearnMenuFor (ComponentType& component, juce::PopupMenu menu)
{
    // forComponent holds the component through a checked pointer, so target arrives as null if the
    // component is deleted before the menu answers.
    menu.showMenuAsync (juce::PopupMenu::Options(),
                        juce::ModalCallbackFunction::forComponent (
                            +[] (int result, ComponentType* target)
                            {
                                if (target != nullptr)
                                    target->handleMidiLearnResult (result);
                            },
                            &component));
}

// Output-filter frequencies: lowest + (highest - lowest) (81^x - 1) / 80, and back.
juce::String frequencyText (double value, double lowest, double highest)
{
    // HP knob (5..1000) at value 0.5: 81^0.5 = 9, (9 - 1) / 80 = 0.1, and 5 + 995 * 0.1 gives
    // "104.50 Hz". Value 0 gives the lowest frequency and value 1 the highest.
    return juce::String (lowest + (highest - lowest) * (std::pow (81.0, value) - 1.0) / 80.0, 2) + " Hz";
}

double frequencyValue (double frequency, double lowest, double highest)
{
    // The inverse of frequencyText: 104.5 gives 99.5 / 995 * 80 + 1 = 9, and log 9 / log 81 = 0.5.
    // A frequency far enough below the lowest makes the ratio non-positive, and it maps to 0
    // instead of taking a log.
    const auto ratio = (frequency - lowest) / (highest - lowest) * 80.0 + 1.0;
    return ratio > 0.0 ? std::log (ratio) / std::log (81.0) : 0.0;
}

// The slider's own parsing of a typed value (suffix, blanks and '+' signs removed).
double parseNumber (juce::Slider& slider, const juce::String& text)
{
    // The qualified call skips virtual dispatch, so a subclass's getValueFromText that calls this
    // does not recurse into itself.
    return slider.juce::Slider::getValueFromText (text);
}
} // namespace

//==============================================================================
QuorviKnob::QuorviKnob (const juce::String& componentName)
    : QuorviKnob (componentName, 0.0)
{
}

QuorviKnob::QuorviKnob (const juce::String& componentName, double interval)
    : juce::Slider (componentName)
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // Every knob works on 0..1. An interval of 0 leaves the value continuous.
    setRange (0.0, 1.0, interval);
}

QuorviKnob::~QuorviKnob()
{
    filmStrip_ = {};
}

void QuorviKnob::setFilmStrip (juce::Image image, int numFrames, bool isVertical)
{
    filmStrip_ = image;

    // An invalid image or a frame count below 1 zeroes the frame sizes, and paint then draws
    // nothing.
    if (filmStrip_.isValid() && numFrames >= 1)
    {
        numFrames_ = numFrames;
        isVertical_ = isVertical;
        // Integer division: a strip 500 pixels tall with 3 frames gives frames 166 tall, and the 2
        // leftover rows are never drawn.
        frameHeight_ = filmStrip_.getHeight() / numFrames;
        frameWidth_ = filmStrip_.getWidth();
    }
    else
    {
        numFrames_ = 0;
        frameHeight_ = 0;
        frameWidth_ = 0;
    }

    repaint();
}

void QuorviKnob::paint (juce::Graphics& g)
{
    if (! filmStrip_.isValid() || numFrames_ < 1)
        return;

    const auto frame = frameForValue (getValue(), getMinimum(), getMaximum(), numFrames_);
    drawStripFrame (g, filmStrip_, frame, frameWidth_, frameHeight_, getWidth(), getHeight());
}

//==============================================================================
QuorviKnob10::QuorviKnob10 (const juce::String& componentName)
    : QuorviKnob (componentName, 0.001)
{
}

juce::String QuorviKnob10::getTextFromValue (double value)
{
    // Shows 0..1 as 0..10; getValueFromText below scales typed text back by 0.1.
    return juce::String (value * 10.0);
}

double QuorviKnob10::getValueFromText (const juce::String& text)
{
    return parseNumber (*this, text) * 0.1;
}

//==============================================================================
juce::Font QuorviTypeKnob::PopupMenuFont2xLaf::getPopupMenuFont()
{
    return juce::Font (UiConstants::fontSemiBold).withHeight (28.0f).withExtraKerningFactor (0.05f);
}

// The single-precision 0.4999975: the three positions lie just below 0, 0.5 and 1.
QuorviTypeKnob::QuorviTypeKnob()
    : QuorviKnob (juce::String(), 0.49999749660491943)
{
}

QuorviTypeKnob::~QuorviTypeKnob() = default;

void QuorviTypeKnob::mouseDown (const juce::MouseEvent& e)
{
    mouseDownPosition_ = e.getPosition();
    QuorviKnob::mouseDown (e);
}

void QuorviTypeKnob::mouseUp (const juce::MouseEvent& e)
{
    // Only a release at the press position (a click without a drag) opens the menu, while a drag
    // turns the knob. The far-off reset keeps a later release from matching a stale press.
    if (e.getPosition() == mouseDownPosition_)
    {
        mouseDownPosition_ = { -1000, -1000 };
        showModelMenu (createModelMenu());
    }

    QuorviKnob::mouseUp (e);
}

juce::PopupMenu QuorviTypeKnob::createModelMenu()
{
    // Doubling and rounding maps the three knob positions to 0, 1 and 2, which tick the matching
    // menu item.
    const auto current = juce::roundToInt (getValue() * 2.0);

    juce::PopupMenu menu;
    menu.setLookAndFeel (&popupLaf_);
    menu.addItem (1, "DRVE", true, current == 0);
    menu.addItem (2, "GVNR", true, current == 1);
    menu.addItem (3, "SHRD", true, current == 2);
    return menu;
}

void QuorviTypeKnob::handleModelMenuResult (int result)
{
    // A dismissed menu (0) changes nothing. Items 1..3 set 0, 0.5 and 1, and listeners are
    // notified before setValue returns.
    if (result >= 1 && result <= 3)
        setValue ((result - 1) * 0.5, juce::sendNotificationSync);
}

void QuorviTypeKnob::showModelMenu (juce::PopupMenu menu)
{
    // The knob may be gone by the time the menu answers.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                        [knob = juce::Component::SafePointer<QuorviTypeKnob> (this)] (int result)
                        {
                            if (knob != nullptr)
                                knob->handleModelMenuResult (result);
                        });
}

//==============================================================================
Quorvi4StateButton::Quorvi4StateButton (const juce::String& componentName)
    : juce::Button (componentName)
{
    setClickingTogglesState (true);
}

Quorvi4StateButton::~Quorvi4StateButton()
{
    filmStrip_ = {};
}

void Quorvi4StateButton::setFilmStrip (juce::Image image)
{
    filmStrip_ = image;
    frameHeight_ = getFrameHeight();
    frameWidth_ = getFrameWidth();
    repaint();
}

int Quorvi4StateButton::getFrameHeight()
{
    // The strip holds four frames stacked vertically.
    return filmStrip_.isValid() ? filmStrip_.getHeight() / 4 : 0;
}

int Quorvi4StateButton::getFrameWidth()
{
    return filmStrip_.isValid() ? filmStrip_.getWidth() : 0;
}

void Quorvi4StateButton::drawFrame (juce::Graphics& g, int frame)
{
    if (! filmStrip_.isValid())
        return;

    // A disabled button is drawn at 40% opacity.
    g.setOpacity (isEnabled() ? 1.0f : 0.4f);
    drawStripFrame (g, filmStrip_, frame, frameWidth_, frameHeight_, getWidth(), getHeight());
}

void Quorvi4StateButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    int frame = 0;

    // A toggling button shows 0 when off, 1 when off and hovered, 2 when on and hovered, and 3
    // when on. A momentary button shows 2 while pressed, 1 while hovered, and 0 otherwise.
    if (getClickingTogglesState())
        frame = getToggleState() ? (highlighted ? 2 : 3) : (highlighted ? 1 : 0);
    else
        frame = down ? 2 : (highlighted ? 1 : 0);

    drawFrame (g, frame);
}

//==============================================================================
Quorvi4StateButton3PDT::Quorvi4StateButton3PDT (const juce::String& componentName)
    : Quorvi4StateButton (componentName)
{
}

void Quorvi4StateButton3PDT::paintButton (juce::Graphics& g, bool, bool down)
{
    int frame = 0;

    // Ignores hover: the frame reflects only the toggle state and the press. A non-toggling button
    // always shows frame 0.
    if (getClickingTogglesState())
        frame = getToggleState() ? (down ? 3 : 2) : (down ? 1 : 0);

    drawFrame (g, frame);
}

//==============================================================================
Quorvi4StateButton3PDTLed::Quorvi4StateButton3PDTLed (const juce::String& componentName)
    : Quorvi4StateButton (componentName)
{
}

void Quorvi4StateButton3PDTLed::setLedState (bool on)
{
    ledOn_ = on;

    // Repaints only when the LED state changes, so repeated calls with the same state cost
    // nothing.
    if (on != lastLedOn_)
    {
        repaint();
        lastLedOn_ = ledOn_;
    }
}

void Quorvi4StateButton3PDTLed::paintButton (juce::Graphics& g, bool, bool down)
{
    int frame = 0;

    // An on button that is not pressed shows frame 2 only while the LED is lit; otherwise it shows
    // frame 0, the same as off.
    if (getClickingTogglesState())
        frame = getToggleState() ? (down ? 3 : (ledOn_ ? 2 : 0)) : (down ? 1 : 0);
    else
        frame = down ? 2 : 0;

    drawFrame (g, frame);
}

//==============================================================================
Quorvi4StateButton3PDTMidiLearn::Quorvi4StateButton3PDTMidiLearn (const juce::String& componentName)
    : Quorvi4StateButton3PDT (componentName)
{
}

void Quorvi4StateButton3PDTMidiLearn::mouseDown (const juce::MouseEvent& e)
{
    // A right-button press is not passed on, so it neither toggles nor presses the button. The
    // menu opens on the release instead.
    if (! e.mods.isRightButtonDown())
        juce::Button::mouseDown (e);
}

void Quorvi4StateButton3PDTMidiLearn::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        showMidiLearnMenu (createMidiLearnMenu());
    else
        juce::Button::mouseUp (e);
}

void Quorvi4StateButton3PDTMidiLearn::handleMidiLearnResult (int result)
{
    sendMidiLearnMessage (*this, "Quorvi4StateButton3PDTMidiLearn", getName(), result);
}

void Quorvi4StateButton3PDTMidiLearn::showMidiLearnMenu (juce::PopupMenu menu)
{
    showMidiLearnMenuFor (*this, std::move (menu));
}

//==============================================================================
QuorviKnobMidiLearn::QuorviKnobMidiLearn (const juce::String& componentName)
    : QuorviKnob (componentName)
{
}

void QuorviKnobMidiLearn::mouseDown (const juce::MouseEvent& e)
{
    // A right-button press opens the menu at once and never starts a drag.
    if (e.mods.isRightButtonDown())
        showMidiLearnMenu (createMidiLearnMenu());
    else
        juce::Slider::mouseDown (e);
}

void QuorviKnobMidiLearn::handleMidiLearnResult (int result)
{
    sendMidiLearnMessage (*this, "QuorviKnobMidiLearn", getName(), result);
}

void QuorviKnobMidiLearn::showMidiLearnMenu (juce::PopupMenu menu)
{
    showMidiLearnMenuFor (*this, std::move (menu));
}

//==============================================================================
QuorviOutputFilterHpKnob::QuorviOutputFilterHpKnob (const juce::String& componentName)
    : QuorviKnob (componentName, 0.001)
{
}

juce::String QuorviOutputFilterHpKnob::getTextFromValue (double value)
{
    return frequencyText (value, 5.0, 1000.0);
}

double QuorviOutputFilterHpKnob::getValueFromText (const juce::String& text)
{
    return frequencyValue (parseNumber (*this, text), 5.0, 1000.0);
}

QuorviOutputFilterLpKnob::QuorviOutputFilterLpKnob (const juce::String& componentName)
    : QuorviKnob (componentName, 0.001)
{
}

juce::String QuorviOutputFilterLpKnob::getTextFromValue (double value)
{
    return frequencyText (value, 1000.0, 20000.0);
}

double QuorviOutputFilterLpKnob::getValueFromText (const juce::String& text)
{
    return frequencyValue (parseNumber (*this, text), 1000.0, 20000.0);
}

QuorviKnobPlusMin10::QuorviKnobPlusMin10 (const juce::String& componentName)
    : QuorviKnob (componentName, 0.001)
{
}

juce::String QuorviKnobPlusMin10::getTextFromValue (double value)
{
    // Value 0 shows -10.00, value 0.5 shows 0.00, and value 1 shows 10.00. getValueFromText below
    // undoes this.
    return juce::String (20.0 * value - 10.0, 2);
}

double QuorviKnobPlusMin10::getValueFromText (const juce::String& text)
{
    return (parseNumber (*this, text) + 10.0) / 20.0;
}

QuorviTrebleBoosterFreqKnob::QuorviTrebleBoosterFreqKnob (const juce::String& componentName)
    : QuorviKnob (componentName, 0.00001)
{
}

juce::String QuorviTrebleBoosterFreqKnob::getTextFromValue (double value)
{
    // Limited to the knob's range so that the conversion to int is always defined.
    return juce::String ((int) (200.0 + 600.0 * juce::jlimit (0.0, 1.0, value))) + " hz";
}

// Fifty positions, in steps of just under 1/49.
QuorviPitchSemiToneKnob::QuorviPitchSemiToneKnob (const juce::String& componentName)
    : QuorviKnob (componentName, 0.020408159121870995)
{
}

juce::String QuorviPitchSemiToneKnob::getTextFromValue (double value)
{
    // Positions 0..49: 0 shows -36, 1..25 show -24..0, and 26..49 show +1..+24. For example, value
    // 1.0 gives position 49, shown as "+24".
    const auto position = juce::roundToInt (49.0 * value);

    if (position == 0)
        return "-36";
    if (position >= 1 && position <= 25)
        return juce::String (position - 25);
    if (position >= 26 && position <= 49)
        return "+" + juce::String (position - 25);
    // A value outside 0..1 rounds to a position beyond 0..49 and shows as empty text.
    return {};
}

QuorviKnobLin2dB::QuorviKnobLin2dB (const juce::String& componentName)
    : QuorviKnob (componentName, 0.001)
{
}

juce::String QuorviKnobLin2dB::getTextFromValue (double value)
{
    // Zero would make the log below minus infinity, so it gets its own text.
    if (value == 0.0)
        return "-Inf dB";

    // Value 0.5 doubles to 1, which shows 0.00 dB, and value 1 shows 6.02 dB.
    return juce::String (20.0 * std::log10 (2.0 * value), 2) + " dB";
}

double QuorviKnobLin2dB::getValueFromText (const juce::String& text)
{
    // Typed "-inf" maps back to 0, which is the value that displays as "-Inf dB".
    if (text.trimStart().startsWithIgnoreCase ("-inf"))
        return 0.0;

    // The inverse of getTextFromValue: 0 dB gives 1 / 2 = 0.5.
    return std::pow (10.0, parseNumber (*this, text) / 20.0) / 2.0;
}
