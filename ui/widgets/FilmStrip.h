#pragma once

#include "ui/widgets/LookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Controls drawn from filmstrips: equal frames stacked top to bottom in one image.

// A rotary slider that paints the frame matching its value.
class QuorviKnob : public juce::Slider
{
public:
    explicit QuorviKnob (const juce::String& componentName);
    ~QuorviKnob() override;

    // numFrames must be at least 1; a null image (or no frames) leaves the knob blank.
    void setFilmStrip (juce::Image image, int numFrames, bool isVertical);

    void paint (juce::Graphics&) override;

protected:
    // A knob over 0 to 1 in steps of `interval` (0: continuous).
    QuorviKnob (const juce::String& componentName, double interval);

    juce::Image filmStrip_;
    int numFrames_ = 0;
    bool isVertical_ = false;
    int frameWidth_ = 0;
    int frameHeight_ = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorviKnob)
};

// The main knobs: a value that reads as 0 to 10.
class QuorviKnob10 : public QuorviKnob
{
public:
    explicit QuorviKnob10 (const juce::String& componentName);

    juce::String getTextFromValue (double value) override;
    double getValueFromText (const juce::String& text) override;
};

// The three-position model selector: a drag turns it, a click opens a menu of the models.
class QuorviTypeKnob : public QuorviKnob
{
public:
    // The model menu is drawn twice as large as the other menus.
    class PopupMenuFont2xLaf : public Quorvi::LookAndFeel
    {
    public:
        juce::Font getPopupMenuFont() override;
    };

    QuorviTypeKnob();
    ~QuorviTypeKnob() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // The menu for the current position, with that model ticked.
    juce::PopupMenu createModelMenu();
    // Result of the model menu: 1 to 3 chooses a model, 0 (dismissed) changes nothing.
    void handleModelMenuResult (int result);

protected:
    // Opens the menu at the knob; the result arrives later in handleModelMenuResult.
    virtual void showModelMenu (juce::PopupMenu menu);

    PopupMenuFont2xLaf popupLaf_;
    juce::Point<int> mouseDownPosition_ { -1000, -1000 };
};

// Foot switch base: four frames chosen by the on, down and hover states.
class Quorvi4StateButton : public juce::Button
{
public:
    explicit Quorvi4StateButton (const juce::String& componentName);
    ~Quorvi4StateButton() override;

    void setFilmStrip (juce::Image image);

    virtual int getFrameHeight();
    virtual int getFrameWidth();

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

protected:
    // Draws frame `frame` over the whole button, at 40 % opacity while disabled.
    void drawFrame (juce::Graphics&, int frame);

    juce::Image filmStrip_;
    int frameWidth_ = 0;
    int frameHeight_ = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Quorvi4StateButton)
};

// The on/off foot switch: off, off pressed, on, on pressed. Hovering changes nothing.
class Quorvi4StateButton3PDT : public Quorvi4StateButton
{
public:
    explicit Quorvi4StateButton3PDT (const juce::String& componentName);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

// A switch whose on frame follows an LED state.
class Quorvi4StateButton3PDTLed : public Quorvi4StateButton
{
public:
    explicit Quorvi4StateButton3PDTLed (const juce::String& componentName);

    void setLedState (bool on);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

protected:
    bool ledOn_ = false;
    bool lastLedOn_ = true;
};

// The foot switch with a right-click MIDI-learn menu; a right click never toggles it.
class Quorvi4StateButton3PDTMidiLearn : public Quorvi4StateButton3PDT,
                                        public juce::ActionBroadcaster
{
public:
    explicit Quorvi4StateButton3PDTMidiLearn (const juce::String& componentName);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // Result of the MIDI-learn menu: 1 learn, 2 clear, anything else nothing.
    void handleMidiLearnResult (int result);

protected:
    virtual void showMidiLearnMenu (juce::PopupMenu menu);
};

// A filmstrip knob with a right-click MIDI-learn menu.
class QuorviKnobMidiLearn : public QuorviKnob,
                            public juce::ActionBroadcaster
{
public:
    explicit QuorviKnobMidiLearn (const juce::String& componentName);

    void mouseDown (const juce::MouseEvent&) override;

    void handleMidiLearnResult (int result);

protected:
    virtual void showMidiLearnMenu (juce::PopupMenu menu);
};

// Knobs that differ only in their step and value text.
class QuorviOutputFilterHpKnob : public QuorviKnob
{
public:
    explicit QuorviOutputFilterHpKnob (const juce::String& componentName);
    juce::String getTextFromValue (double value) override;
    double getValueFromText (const juce::String& text) override;
};

class QuorviOutputFilterLpKnob : public QuorviKnob
{
public:
    explicit QuorviOutputFilterLpKnob (const juce::String& componentName);
    juce::String getTextFromValue (double value) override;
    double getValueFromText (const juce::String& text) override;
};

class QuorviKnobPlusMin10 : public QuorviKnob
{
public:
    explicit QuorviKnobPlusMin10 (const juce::String& componentName);
    juce::String getTextFromValue (double value) override;
    double getValueFromText (const juce::String& text) override;
};

class QuorviTrebleBoosterFreqKnob : public QuorviKnob
{
public:
    explicit QuorviTrebleBoosterFreqKnob (const juce::String& componentName);
    juce::String getTextFromValue (double value) override;
};

class QuorviPitchSemiToneKnob : public QuorviKnob
{
public:
    explicit QuorviPitchSemiToneKnob (const juce::String& componentName);
    juce::String getTextFromValue (double value) override;
};

class QuorviKnobLin2dB : public QuorviKnob
{
public:
    explicit QuorviKnobLin2dB (const juce::String& componentName);
    juce::String getTextFromValue (double value) override;
    double getValueFromText (const juce::String& text) override;
};
