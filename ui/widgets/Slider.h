#pragma once

#include "ui/widgets/LookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Quorvi
{
// A thin horizontal slider with a row of labels: type 0 a level in decibels,
// type 1 a pan with its side, type 2 a dry/wet mix with both percentages.
class Slider : public juce::Component
{
public:
    enum Type
    {
        level = 0,
        pan = 1,
        dryWet = 2
    };

    class LookAndFeel : public Quorvi::LookAndFeel
    {
    public:
        explicit LookAndFeel (int type = level);

        void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                               juce::Slider&) override;

        int type_ = level;
    };

    // Its labels follow its visibility.
    class SliderVisible : public juce::Slider
    {
    public:
        explicit SliderVisible (juce::OwnedArray<juce::Label>& labels);
        void visibilityChanged() override;

    private:
        juce::OwnedArray<juce::Label>& labels_;
    };

    // Label texts from UiConstants::stringLists[type].
    explicit Slider (int type);
    // Label texts given by the caller. A list shorter than the type needs
    // leaves the missing labels empty.
    Slider (int type, const juce::StringArray& labelTexts);
    ~Slider() override;

    SliderVisible* getSlider();
    juce::Label* getLabel (int index);

    // Shows the value texts, and the side or amount colours; call on every value change.
    void updateLabels();

    void resized() override;

    // A colour for an amount 0..1: grey at 0, darkening and turning orange towards 1.
    static juce::Colour getAmountColour (float amount);

protected:
    int type_ = level;
    juce::OwnedArray<juce::Label> labels_;
    std::unique_ptr<SliderVisible> slider_;
    LookAndFeel lookAndFeel_;
    LookAndFeel sideLookAndFeel_;
    LookAndFeel dryLookAndFeel_;
    LookAndFeel wetLookAndFeel_;

private:
    void makeEditable (int labelIndex, int maxLength, const juce::String& allowedChars,
                       std::function<double (double)> textToValue);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Slider)
};
} // namespace Quorvi
