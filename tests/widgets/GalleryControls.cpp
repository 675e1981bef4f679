/*
 * Registers the control sheets as gallery entries. Each sheet function builds fresh widgets, sets
 * a value or button state on each, renders them with Gallery::render, captions them with the local
 * captioned, and lays the cells out with Gallery::row or Gallery::column. Film-strip widgets take
 * their images from embedded resources or, when a resource is absent, from strips drawn here with
 * the same frame counts. Animated widgets have their timers stopped and are stepped by calling
 * timerCallback directly, so each picture shows a fixed tick. The macro and the four switch
 * entries at the end register each sheet as a painter.
 */
#include "Gallery.h"

#include "ui/widgets/Animation.h"
#include "ui/widgets/FilmStrip.h"
#include "ui/widgets/Knob.h"
#include "ui/widgets/LookAndFeel.h"
#include "ui/widgets/Page.h"
#include "ui/widgets/Slider.h"
#include "ui/widgets/Toggle.h"
#include "ui/widgets/UiConstants.h"

#include <BinaryData.h>

#include <array>
#include <atomic>

namespace
{
// Same colour as Gallery::sheetBackground; unqualified uses inside this namespace pick this one.
const juce::Colour sheetBackground (0xff202020);

// The pedal's images when they are embedded; otherwise a drawn stand-in
// with the same frame layout, so that every entry still shows its states.
juce::Image embeddedImage (const char* resourceName)
{
    int size = 0;
    // getNamedResource writes the byte count into size; a null pointer means the resource is not
    // embedded, and the default-constructed image returned then fails the isValid test the strip
    // functions make.
    if (const auto* data = VhBinary::getNamedResource (resourceName, size))
        return juce::ImageCache::getFromMemory (data, size);
    return {};
}

// Frames are stacked top to bottom, so the strip is width by height times numFrames; each frame
// holds a disc 0.8 of the frame height and a white pointer turned linearly from startDegrees to
// endDegrees.
juce::Image standInKnobStrip (int numFrames, int width, int height, float startDegrees, float endDegrees)
{
    juce::Image strip (juce::Image::ARGB, width, height * numFrames, true);
    juce::Graphics g (strip);

    for (int i = 0; i < numFrames; ++i)
    {
        const auto frame = juce::Rectangle<float> (0.0f, (float) (i * height), (float) width, (float) height);
        const auto disc = frame.withSizeKeepingCentre ((float) height * 0.8f, (float) height * 0.8f);
        g.setColour (juce::Colour (0xff303030));
        g.fillEllipse (disc);
        g.setColour (juce::Colour (0xff5a5a5a));
        g.drawEllipse (disc.reduced (1.0f), 2.0f);

        // With 101 frames from -135 to 135, frame 50 gives t = 0.5 and an angle of 0; a single
        // frame gives t = 0 and avoids dividing by zero.
        const auto t = numFrames > 1 ? (float) i / (float) (numFrames - 1) : 0.0f;
        const auto angle = juce::degreesToRadians (startDegrees + t * (endDegrees - startDegrees));
        juce::Path pointer;
        // The pointer is built above the origin, so rotating first and then translating to the
        // disc centre swings it about that centre.
        pointer.addRoundedRectangle (-2.0f, -disc.getHeight() * 0.45f, 4.0f, disc.getHeight() * 0.3f, 2.0f);
        g.setColour (juce::Colours::white);
        g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (disc.getCentre()));
    }
    return strip;
}

// Four 140 by 218 frames in the order off, off pressed, on, on pressed: odd frames get a smaller,
// darker cap, and the two on frames a red dot near the top.
juce::Image standInFootSwitchStrip()
{
    const int w = 140, h = 218;
    juce::Image strip (juce::Image::ARGB, w, h * 4, true);
    juce::Graphics g (strip);
    const char* captions[] = { "OFF", "OFF*", "ON", "ON*" };

    for (int i = 0; i < 4; ++i)
    {
        const auto frame = juce::Rectangle<float> (0.0f, (float) (i * h), (float) w, (float) h);
        const auto pressed = (i % 2) == 1;
        const auto cap = frame.withSizeKeepingCentre (pressed ? 84.0f : 90.0f, pressed ? 84.0f : 90.0f);
        g.setColour (juce::Colour (pressed ? 0xff9a9a9a : 0xffc8c8c8));
        g.fillEllipse (cap);
        g.setColour (i >= 2 ? juce::Colours::red : juce::Colour (0xff400000));
        g.fillEllipse (frame.getCentreX() - 8.0f, frame.getY() + 14.0f, 16.0f, 16.0f);
        g.setColour (juce::Colours::black);
        g.setFont (juce::Font (UiConstants::fontBold).withHeight (20.0f));
        g.drawText (captions[i], cap, juce::Justification::centred);
    }
    return strip;
}

juce::Image mainKnobStrip()
{
    auto image = embeddedImage ("knob_png");
    // 101 frames of 128 by 128 from -135 to 135 degrees, the same frame count the knob sheets pass
    // to setFilmStrip.
    return image.isValid() ? image : standInKnobStrip (101, 128, 128, -135.0f, 135.0f);
}

juce::Image selectorStrip()
{
    auto image = embeddedImage ("selector_png");
    // Three 360 by 90 frames at -45, 0 and 45 degrees, one per selector position.
    return image.isValid() ? image : standInKnobStrip (3, 360, 90, -45.0f, 45.0f);
}

juce::Image footSwitchStrip()
{
    auto image = embeddedImage ("footswitch_png");
    return image.isValid() ? image : standInFootSwitchStrip();
}

juce::Image aboutLogoStrip()
{
    auto image = embeddedImage ("about_logo_png");
    // 37 frames of 240 by 240 over a full turn, so the last frame repeats the first.
    return image.isValid() ? image : standInKnobStrip (37, 240, 240, 0.0f, 360.0f);
}

// A band 16 logical pixels high with 12-point text, both multiplied by scale; text too wide for
// the band ends in an ellipsis.
juce::Image caption (const juce::String& text, int width, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * scale), juce::roundToInt (16.0f * scale), true);
    juce::Graphics g (image);
    g.setColour (UiConstants::grey);
    g.setFont (juce::Font (UiConstants::fontSemiBold).withHeight (12.0f * scale));
    g.drawText (text, image.getBounds(), juce::Justification::centred, true);
    return image;
}

juce::Image captioned (const juce::Image& picture, const juce::String& text, float scale)
{
    // The caption takes the picture's logical width, at least 40: a 128-pixel render at scale 2
    // gives 64, so a 128 by 32 caption; a 30-pixel render at scale 1 gives a 40-pixel caption
    // wider than the picture. The 2-pixel gap is not scaled.
    return Gallery::column ({ picture, caption (text, juce::jmax (40, juce::roundToInt ((float) picture.getWidth() / scale)), scale) },
                            2, sheetBackground);
}

// Filmstrip knobs at their place size (128 x 128 in pedal coordinates) and at
// the half size the editor draws by default.
juce::Image knobSheet (float scale)
{
    std::vector<juce::Image> cells;
    // The pairs 0.0 and 0.001, and 0.5 and 0.501, put two values a hair apart side by side; each
    // caption is the knob's own text for its value.
    for (double value : { 0.0, 0.001, 0.5, 0.501, 1.0 })
    {
        QuorviKnob10 knob ("gainKnob_");
        knob.setFilmStrip (mainKnobStrip(), 101, false);
        knob.setSize (64, 64);
        knob.setValue (value, juce::dontSendNotification);
        cells.push_back (captioned (Gallery::render (knob, scale), knob.getTextFromValue (knob.getValue()), scale));
    }
    return Gallery::row (cells, 8, sheetBackground);
}

juce::Image selectorSheet (float scale)
{
    std::vector<juce::Image> cells;
    for (double value : { 0.0, 0.5, 1.0 })
    {
        QuorviTypeKnob selector;
        selector.setFilmStrip (selectorStrip(), 3, false);
        selector.setSize (180, 45);
        selector.setValue (value, juce::dontSendNotification);
        const char* names[] = { "DRVE", "GVNR", "SHRD" };
        // roundToInt (value * 2) maps 0, 0.5 and 1 to indexes 0, 1 and 2, so the middle cell is
        // captioned GVNR.
        cells.push_back (captioned (Gallery::render (selector, scale), names[juce::roundToInt (selector.getValue() * 2.0)], scale));
    }
    return Gallery::row (cells, 8, sheetBackground);
}

template <typename Switch>
juce::Image switchSheet (float scale, bool ledOn = false)
{
    struct State
    {
        bool on;
        juce::Button::ButtonState state;
        bool enabled;
        const char* name;
    };
    // Six states: only the last is disabled, and only the fifth puts the mouse over the switch.
    const State states[] = { { false, juce::Button::buttonNormal, true, "off" },
                             { false, juce::Button::buttonDown, true, "off, pressed" },
                             { true, juce::Button::buttonNormal, true, "on" },
                             { true, juce::Button::buttonDown, true, "on, pressed" },
                             { true, juce::Button::buttonOver, true, "on, hover" },
                             { true, juce::Button::buttonNormal, false, "on, disabled" } };

    std::vector<juce::Image> cells;
    for (const auto& s : states)
    {
        Switch button ("onSwitch_");
        // The if constexpr keeps setLedState out of every other instantiation, so switch types
        // without that method still compile.
        if constexpr (std::is_same_v<Switch, Quorvi4StateButton3PDTLed>)
            button.setLedState (ledOn);
        button.setFilmStrip (footSwitchStrip());
        // 70 by 109 is half of the 140 by 218 frame of the drawn footswitch strip.
        button.setSize (70, 109);
        button.setToggleState (s.on, juce::dontSendNotification);
        button.setState (s.state);
        button.setEnabled (s.enabled);
        cells.push_back (captioned (Gallery::render (button, scale), s.name, scale));
    }
    return Gallery::row (cells, 8, sheetBackground);
}

// Over the settings strip's 70 % black, as in the editor.
juce::Image toggleSheet (float scale)
{
    std::vector<juce::Image> rows;
    const char* texts[] = { "OFF", "2x", "4x", "8x" };

    struct State
    {
        int lit; // which of the four is on
        juce::Button::ButtonState state;
        int stateOf; // which one has the mouse
    };
    // lit picks the one toggle that is on and stateOf the one that receives state; -1 matches no
    // index, so those rows show every toggle in its normal state.
    const State states[] = { { 0, juce::Button::buttonNormal, -1 }, { 2, juce::Button::buttonNormal, -1 },
                             { 2, juce::Button::buttonOver, 1 },    { 2, juce::Button::buttonOver, 2 },
                             { 3, juce::Button::buttonDown, 3 } };

    for (const auto& s : states)
    {
        std::vector<juce::Image> toggles;
        for (int i = 0; i < 4; ++i)
        {
            Quorvi::Control::Toggle<void> toggle (nullptr);
            toggle.setSize (30, 30);
            toggle.button_->setButtonText (texts[i]);
            toggle.button_->setToggleState (i == s.lit, juce::dontSendNotification);
            if (i == s.stateOf)
                toggle.button_->setState (s.state);
            // Each toggle sits on the same near-black as its row, and the row has no gap, so the
            // four join into one strip.
            toggles.push_back (Gallery::render (toggle, scale, juce::Colour (0xff101010)));
        }
        rows.push_back (Gallery::row (toggles, 0, juce::Colour (0xff101010)));
    }
    return Gallery::column (rows, juce::roundToInt (6 * scale), sheetBackground);
}

// The page selector only reads the active page and copies pages.
struct GalleryProgram
{
    int page = 0;
    int activePage() const { return page; }
};

struct GalleryProcessor
{
    // Twelve programs; pageSheet writes the page into programs_[0], the index currentProgram_
    // starts at.
    std::array<GalleryProgram, 12> programs_;
    std::atomic<int> currentProgram_ { 0 };
    // Does nothing, so a copy requested in the gallery changes no program.
    void copyChannel (int, int) {}
};

juce::Image pageSheet (float scale)
{
    // The editor installs the base look as the default; the copy arrow draws through it.
    Quorvi::LookAndFeel defaultLook;
    // Set before any selector is built, so each one is created while this look is the default.
    juce::LookAndFeel::setDefaultLookAndFeel (&defaultLook);

    std::vector<juce::Image> cells;
    for (int page : { 0, 1 })
    {
        for (bool hover : { false, true })
        {
            GalleryProcessor processor;
            processor.programs_[0].page = page;
            Quorvi::Page<GalleryProcessor> selector (processor);
            selector.setSize (127, 30);
            // The copy button is on only for page B, and the hover goes to the button of the lit
            // page.
            selector.copyButton_->setToggleState (page == 1, juce::dontSendNotification);
            if (hover)
                selector.pageButtons_[(size_t) page]->setState (juce::Button::buttonOver);
            cells.push_back (captioned (Gallery::render (selector, scale),
                                        juce::String (page == 0 ? "A" : "B") + (hover ? " lit, hover" : " lit"), scale));
        }
    }

    // Must come before defaultLook is destroyed at the end of this function; every selector has
    // already been destroyed inside the loop.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return Gallery::row (cells, 8, sheetBackground);
}

juce::Image meterSheet (float scale)
{
    std::vector<juce::Image> cells;
    // The list runs from below 0 to above 1; each caption is the level as text, for example 0.35.
    for (float level : { -0.2f, 0.0f, 0.1f, 0.35f, 0.65f, 0.85f, 0.95f, 1.0f, 3.0f })
    {
        Quorvi::Meter meter;
        meter.setSize (58, 30);
        meter.setLevel (level);
        cells.push_back (captioned (Gallery::render (meter, scale, juce::Colour (0xff101010)), juce::String (level), scale));
    }
    return Gallery::row (cells, 6, sheetBackground);
}

juce::Image rotaryKnobSheet (float scale)
{
    std::vector<juce::Image> cells;
    for (int i = 0; i < 5; ++i)
    {
        Quorvi::Knob knob;
        knob.setSize (30, 30);
        // Index 3 starts at 0.3 before its drag and index 4 at 0 before its arc is inverted; those
        // two are captioned by name, not by value.
        const double values[] = { 0.0, 0.5, 1.0, 0.3, 0.0 };
        knob.setValue (values[i], juce::dontSendNotification);
        juce::String name = juce::String (values[i]);

        if (i == 3)
        {
            const juce::Point<float> start (15.0f, 15.0f);
            // A left-button press at the centre of the 30 by 30 knob, then a drag to 20 pixels
            // above it, both sent straight to the handlers; only the second event is marked as
            // dragged. The value shown afterwards is whatever the knob's own drag handling makes
            // of it.
            knob.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), start,
                                              juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                              &knob, &knob, juce::Time(), start, juce::Time(), 1, false));
            knob.mouseDrag (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), start.translated (0, -20),
                                              juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                              &knob, &knob, juce::Time(), start, juce::Time(), 1, true));
            name = "dragging";
        }
        if (i == 4)
        {
            knob.setInvertArcAlpha (true);
            name = "inverted";
        }
        cells.push_back (captioned (Gallery::render (knob, scale, juce::Colour (0xff101010)), name, scale));
    }
    return Gallery::row (cells, 8, sheetBackground);
}

juce::Image animationStripSheet (float scale)
{
    std::vector<juce::Image> cells;
    Quorvi::Animation::Strip strip (aboutLogoStrip(), 240);
    // With the timer stopped, only the manual timerCallback calls below advance the frame.
    strip.stopTimer();
    strip.setSize (120, 120);

    int ticks = 0;
    // ticks carries over between pictures, so the list must rise: going from 35 to 250 runs 215
    // more callbacks on the same strip.
    for (int at : { 0, 10, 20, 35, 250, 270, 285 })
    {
        for (; ticks < at; ++ticks)
            strip.timerCallback();
        cells.push_back (captioned (Gallery::render (strip, scale), "tick " + juce::String (at), scale));
    }
    return Gallery::row (cells, 6, sheetBackground);
}

juce::Image scrollerSheet (float scale)
{
    std::vector<juce::Image> cells;
    Quorvi::Animation::ScrollingString credits (UiConstants::credits);
    credits.stopTimer();
    credits.setFont (juce::Font (UiConstants::fontRegular));
    // Unlike the other sheets, the widget itself is sized and its font height set by scale, and it
    // is rendered at 1; captioned still divides the 200 times scale width by scale, giving a
    // caption 200 logical pixels wide.
    credits.setSize (juce::roundToInt (200 * scale), juce::roundToInt (110 * scale));
    credits.setFontHeight (scale);

    int ticks = 0;
    for (int at : { 0, 60, 180, 300, 330 })
    {
        for (; ticks < at; ++ticks)
            credits.timerCallback();
        cells.push_back (captioned (Gallery::render (credits, 1.0f), "tick " + juce::String (at), scale));
    }
    return Gallery::row (cells, 6, sheetBackground);
}

juce::Image scrambledSheet (float scale)
{
    const juce::StringArray words { "QUORVI", "VORLAKE", "HALVENDRICK" };
    std::vector<juce::Image> cells;
    Quorvi::Animation::ScrambledString text (words);
    text.stopTimer();
    text.setFont (juce::Font (UiConstants::fontBold).withHeight (18.0f));
    text.setTextColour (UiConstants::orange);
    text.setSize (160, 30);

    int ticks = 0;
    // Eight ticks, split below into two rows: the first four and the last four.
    for (int at : { 1, 3, 5, 8, 12, 145, 150, 160 })
    {
        for (; ticks < at; ++ticks)
            text.timerCallback();
        cells.push_back (captioned (Gallery::render (text, scale), "tick " + juce::String (at), scale));
    }
    return Gallery::column ({ Gallery::row ({ cells.begin(), cells.begin() + 4 }, 6, sheetBackground),
                              Gallery::row ({ cells.begin() + 4, cells.end() }, 6, sheetBackground) },
                            6, sheetBackground);
}

juce::Image sliderSheet (float scale)
{
    // The product has no texts for this slider; these show each type's labels.
    const juce::StringArray texts[] = { { "LEVEL", "" }, { "PAN", "", "" }, { "MIX", "", "DRY / WET", "", "" } };
    std::vector<juce::Image> rows;

    for (int type = 0; type < 3; ++type)
    {
        std::vector<juce::Image> cells;
        for (double value : { 0.0, 0.25, 0.5, 0.8, 1.0 })
        {
            // type picks both the layout and texts[type]; type 0 is 32 high and the other two are
            // 47.
            Quorvi::Slider slider (type, texts[type]);
            slider.setSize (150, type == 0 ? 32 : 47);
            slider.getSlider()->setValue (value, juce::dontSendNotification);
            // The value above was set without notification; updateLabels is then called before the
            // render.
            slider.updateLabels();
            cells.push_back (Gallery::render (slider, scale, juce::Colour (0xff101010)));
        }
        rows.push_back (Gallery::row (cells, juce::roundToInt (8 * scale), sheetBackground));
    }
    return Gallery::column (rows, juce::roundToInt (8 * scale), sheetBackground);
}

juce::Image knobVariantSheet (float scale)
{
    // Held through the base type so one loop can set up every variant; each gets the same value
    // 0.7, and its caption is that variant's own text for it.
    std::vector<std::unique_ptr<QuorviKnob>> knobs;
    knobs.push_back (std::make_unique<QuorviOutputFilterHpKnob> ("hp"));
    knobs.push_back (std::make_unique<QuorviOutputFilterLpKnob> ("lp"));
    knobs.push_back (std::make_unique<QuorviKnobPlusMin10> ("pm10"));
    knobs.push_back (std::make_unique<QuorviTrebleBoosterFreqKnob> ("treble"));
    knobs.push_back (std::make_unique<QuorviPitchSemiToneKnob> ("pitch"));
    knobs.push_back (std::make_unique<QuorviKnobLin2dB> ("lin2db"));
    knobs.push_back (std::make_unique<QuorviKnobMidiLearn> ("midi"));

    std::vector<juce::Image> cells;
    for (auto& knob : knobs)
    {
        knob->setFilmStrip (mainKnobStrip(), 101, false);
        knob->setSize (64, 64);
        knob->setValue (0.7, juce::dontSendNotification);
        cells.push_back (captioned (Gallery::render (*knob, scale), knob->getTextFromValue (knob->getValue()), scale));
    }
    return Gallery::row (cells, 8, sheetBackground);
}

// For example knob defines knob1x and knob2x, registered as controls_knob_1x and controls_knob_2x;
// a templated name such as the footswitch's is called with the scale alone, so ledOn stays false.
#define VH_CONTROL_ENTRIES(name, function)                                                        \
    const Gallery::Entry name##1x ("controls_" #name "_1x", [] { return function (1.0f); });      \
    const Gallery::Entry name##2x ("controls_" #name "_2x", [] { return function (2.0f); });

VH_CONTROL_ENTRIES (knob, knobSheet)
VH_CONTROL_ENTRIES (knob_variants, knobVariantSheet)
VH_CONTROL_ENTRIES (selector, selectorSheet)
VH_CONTROL_ENTRIES (footswitch, switchSheet<Quorvi4StateButton3PDT>)
VH_CONTROL_ENTRIES (toggle, toggleSheet)
VH_CONTROL_ENTRIES (page, pageSheet)
VH_CONTROL_ENTRIES (meter, meterSheet)
VH_CONTROL_ENTRIES (rotary_knob, rotaryKnobSheet)
VH_CONTROL_ENTRIES (animation_strip, animationStripSheet)
VH_CONTROL_ENTRIES (scroller, scrollerSheet)
VH_CONTROL_ENTRIES (scrambled, scrambledSheet)
VH_CONTROL_ENTRIES (slider, sliderSheet)

const Gallery::Entry midiSwitch ("controls_footswitch_midilearn_1x",
                                  [] { return switchSheet<Quorvi4StateButton3PDTMidiLearn> (1.0f, false); });
const Gallery::Entry baseSwitch ("controls_4state_button_1x", [] { return switchSheet<Quorvi4StateButton> (1.0f, false); });
// The LED switch is drawn twice, with the LED on and with it off; these four switch entries are
// registered at scale 1 only.
const Gallery::Entry ledSwitchOn ("controls_footswitch_led_on_1x",
                                  [] { return switchSheet<Quorvi4StateButton3PDTLed> (1.0f, true); });
const Gallery::Entry ledSwitchOff ("controls_footswitch_led_off_1x",
                                   [] { return switchSheet<Quorvi4StateButton3PDTLed> (1.0f, false); });
} // namespace
