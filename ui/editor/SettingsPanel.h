/*
 * Builds the settings strip of a distortion editor: two knobs seeded from the processor's
 * input-volume and dry/wet parameters, a meter, four oversampling toggles and four labels. Every
 * child is owned through a unique_ptr member and added in the constructor. resized lays the
 * children out in three runs cut from one rectangle: input controls from the left edge, dry/wet
 * from the right edge, and the oversampling label and toggles centred between them. toggles()
 * fixes the index order that showOversampling relies on, and the static text functions feed the
 * knobs' popup bubbles.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/widgets/Knob.h"
#include "ui/widgets/Toggle.h"
#include "ui/widgets/UiConstants.h"

#include <array>
#include <memory>

namespace Quorvi::Vorlake::Panel::Settings
{
// The strip under the top bar: input volume with its meter, the oversampling
// choice and the dry/wet mix. Laid out in a 530 x 31 space that the editor scales.
template <typename Processor, typename Editor>
class Distortion : public juce::Component
{
public:
    using Toggle = Quorvi::Control::Toggle<Processor>;

    // The same group id is given to all four toggle buttons in setUpToggle.
    static constexpr int oversamplingRadioGroup = 9435;

    Distortion (Processor& processor, Editor& editor)
        : processor_ (&processor), editor_ (&editor)
    {
        setComponentID ("FXSETTINGS");

        // Alt + double-click returns the input knob to 0.5, which inputGainText shows as 0 dB
        // because 2 x 0.5 is unity gain; the dry/wet knob returns to 1.0, fully wet.
        setUpKnob (inputKnob_, 0.5, *processor.inputVol_, &inputGainText);
        setUpKnob (dryWetKnob_, 1.0, *processor.dryWet_, &dryWetText);

        setUpToggle (toggleOff_, "OFF");
        setUpToggle (toggle2x_, "2x");
        setUpToggle (toggle4x_, "4x");
        setUpToggle (toggle8x_, "8x");

        meter_ = std::make_unique<Quorvi::Meter>();
        addAndMakeVisible (*meter_);

        setUpLabel (inputLabel_, {}, "INPUT");
        setUpLabel (ovLabel_, "ovLabel_", "OVERSAMPLING");
        setUpLabel (dryLabel_, {}, "DRY");
        setUpLabel (wetLabel_, {}, "WET");
    }

    void paint (juce::Graphics& g) override
    {
        // Black at 70% opacity lets whatever the parent painted show through.
        g.setColour (UiConstants::black.withMultipliedAlpha (0.7f));
        g.fillRect (getLocalBounds());
    }

    void resized() override
    {
        // The top pixel row stays uncovered. The three rectangles start as copies, so each run is
        // trimmed without affecting the others.
        auto left = getLocalBounds().withTrimmedTop (1);
        auto middle = left;
        auto right = left;

        // The left run takes 5 + 38 + 30 + 10 + 58 = 141 pixels from the left edge.
        left.removeFromLeft (5);
        inputLabel_->setBounds (left.removeFromLeft (38));
        inputKnob_->setBounds (left.removeFromLeft (30));
        left.removeFromLeft (10);
        meter_->setBounds (left.removeFromLeft (58));

        // The right run takes 30 + 5 + 30 + 5 + 30 = 100 pixels from the right edge.
        wetLabel_->setBounds (right.removeFromRight (30));
        right.removeFromRight (5);
        dryWetKnob_->setBounds (right.removeFromRight (30));
        right.removeFromRight (5);
        dryLabel_->setBounds (right.removeFromRight (30));

        // 210 is the middle run's width: a 90-pixel label plus four 30-pixel toggles. At the
        // 530-pixel layout width the offset is (530 - 210) / 2 = 160, so the run spans 160 to 370,
        // clear of the left run ending at 141 and the right run starting at 430.
        middle.removeFromLeft (juce::roundToInt ((getWidth() - 210) * 0.5));
        ovLabel_->setBounds (middle.removeFromLeft (90));
        // Toggles are placed in toggles() order, so they read Off, 2x, 4x, 8x from left to right.
        for (auto* toggle : toggles())
            toggle->setBounds (middle.removeFromLeft (30));
    }

    // Lights the toggle of one oversampling index and darkens the others, all
    // without notification. The toggles sit in components of their own, so
    // their radio group cannot do this for them.
    void showOversampling (int index)
    {
        const auto all = toggles();
        // An index outside 0 to 3 matches no element and leaves all four darkened.
        for (size_t i = 0; i < all.size(); ++i)
            all[i]->button_->setToggleState ((int) i == index, juce::dontSendNotification);
    }

    // Element i stands for oversampling index i.
    std::array<Toggle*, 4> toggles() const { return { toggleOff_.get(), toggle2x_.get(), toggle4x_.get(), toggle8x_.get() }; }

    static juce::String inputGainText (double value)
    {
        const auto v = (float) value;
        // The parameter is doubled into a gain before conversion, so 0.5 reads 0 dB and 1.0 reads
        // about +6 dB.
        return juce::Decibels::toString (juce::Decibels::gainToDecibels (2.0f * v));
    }

    static juce::String dryWetText (double value)
    {
        const auto v = (float) value;
        // For 0.25 the dry share is 75 and the wet share 25; the two always add up to 100.
        return "Dry =" + juce::String (100.0f - 100.0f * v) + "%, " + "Wet =" + juce::String (100.0f * v) + "%";
    }

    Processor* processor_;
    Editor* editor_;
    std::unique_ptr<juce::Label> inputLabel_;
    std::unique_ptr<Quorvi::Knob> inputKnob_;
    std::unique_ptr<Quorvi::Meter> meter_;
    std::unique_ptr<juce::Label> ovLabel_;
    std::unique_ptr<Toggle> toggleOff_;
    std::unique_ptr<Toggle> toggle2x_;
    std::unique_ptr<Toggle> toggle4x_;
    std::unique_ptr<Toggle> toggle8x_;
    std::unique_ptr<juce::Label> dryLabel_;
    std::unique_ptr<Quorvi::Knob> dryWetKnob_;
    std::unique_ptr<juce::Label> wetLabel_;

private:
    // The knob's position is seeded from the parameter without notification, so nothing is sent
    // back while the editor is being built.
    void setUpKnob (std::unique_ptr<Quorvi::Knob>& knob, double doubleClickValue,
                    juce::AudioParameterFloat& parameter, juce::String (*text) (double))
    {
        knob = std::make_unique<Quorvi::Knob>();
        knob->setDoubleClickReturnValue (true, doubleClickValue, juce::ModifierKeys::altModifier);
        knob->setValue (parameter.get(), juce::dontSendNotification);
        // No parent yet: the bubble becomes a window of its own.
        knob->setPopupDisplayEnabled (true, true, nullptr, 2000);
        knob->textFromValueFunction = text;
        addAndMakeVisible (*knob);
    }

    void setUpToggle (std::unique_ptr<Toggle>& toggle, const juce::String& text)
    {
        toggle = std::make_unique<Toggle> (processor_);
        addAndMakeVisible (*toggle);
        toggle->button_->setButtonText (text);
        // The group id is set after the toggle is added to this component.
        toggle->button_->setRadioGroupId (oversamplingRadioGroup, juce::sendNotification);
    }

    void setUpLabel (std::unique_ptr<juce::Label>& label, const juce::String& name, const juce::String& text)
    {
        label = std::make_unique<juce::Label> (name, juce::String());
        label->setText (text, juce::dontSendNotification);
        addAndMakeVisible (*label);
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Distortion)
};
} // namespace Quorvi::Vorlake::Panel::Settings
