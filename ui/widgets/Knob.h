#pragma once

#include "ui/widgets/LookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Quorvi
{
// A small vector-drawn rotary knob: a ring of ten arcs that grows more opaque
// with the value, a disc that turns white while touched, and a black pointer.
class Knob : public juce::Slider
{
public:
    class LookAndFeel : public Quorvi::LookAndFeel
    {
    public:
        // The knob's text box: the mouse wheel never edits through it.
        class SliderLabelComp : public juce::Label
        {
        public:
            void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
        };

        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
        juce::Label* createSliderTextBox (juce::Slider&) override;

        bool isDragging_ = false;
        bool invertArcAlpha_ = false;
    };

    Knob();
    ~Knob() override;

    void mouseDrag (const juce::MouseEvent&) override;
    void setInvertArcAlpha (bool shouldInvert);

protected:
    LookAndFeel lookAndFeel_;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

// A ten-segment level meter: the faint outline of all bars with the lit bars over it.
class Meter : public juce::Component
{
public:
    Meter();
    ~Meter() override;

    // 0 to 1 lights 0 to 10 bars (truncated); a level of -0.1 or below draws nothing.
    void setLevel (float level);

    void paint (juce::Graphics&) override;

protected:
    int numLit_ = 0;
    std::unique_ptr<juce::DrawableComposite> drawable_;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Meter)
};
} // namespace Quorvi
