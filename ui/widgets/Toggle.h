#pragma once

#include "ui/widgets/LookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Quorvi::Control
{
// Caption over a thin indicator bar: the bar alone shows the on state.
class ToggleLookAndFeel : public Quorvi::LookAndFeel
{
public:
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    // Where drawButtonText puts the caption and the bar inside a button of this size.
    static juce::Rectangle<int> getTextArea (juce::Rectangle<int> buttonBounds);
    static juce::Rectangle<int> getBarArea (juce::Rectangle<int> buttonBounds);
};

// One text button that stays on or off when clicked. The owner sets its text,
// radio group, click handler and state directly through button_.
template <typename P>
class Toggle : public juce::Component
{
public:
    using LookAndFeel = ToggleLookAndFeel;

    explicit Toggle (P* processor)
        : processor_ (processor)
    {
        button_ = std::make_unique<juce::TextButton>();
        button_->setLookAndFeel (&lookAndFeel_);
        button_->setClickingTogglesState (true);
        addAndMakeVisible (*button_);
    }

    ~Toggle() override
    {
        button_->setLookAndFeel (nullptr);
    }

    void resized() override
    {
        button_->setBounds (getLocalBounds());
    }

    P* processor_ = nullptr;
    std::unique_ptr<juce::TextButton> button_;
    LookAndFeel lookAndFeel_;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Toggle)
};
} // namespace Quorvi::Control
