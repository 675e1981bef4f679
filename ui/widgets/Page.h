#pragma once

#include "ui/widgets/Buttons.h"
#include "ui/widgets/LookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace Quorvi
{
// Page captions without a frame: white marks the lit page.
class PageLookAndFeel : public Quorvi::LookAndFeel
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
};

// The A/B page selector: two radio buttons with the copy arrow between them.
// The owner attaches the page buttons' click handlers and keeps the copy
// button's toggle state on exactly while page B is active.
template <typename P>
class Page : public juce::Component
{
public:
    using LookAndFeel = PageLookAndFeel;

    static constexpr int radioGroup = 99999;
    static constexpr int pageButtonWidth = 30;
    static constexpr int copyButtonWidth = 12;

    explicit Page (P& processor)
    {
        pageNames_.add ("A");
        pageNames_.add ("B");

        copyButton_ = std::make_unique<Quorvi::Button::Copy>();
        copyButton_->setBufferedToImage (true);
        addAndMakeVisible (*copyButton_);

        for (int i = 0; i < 2; ++i)
        {
            auto button = std::make_unique<juce::TextButton> (pageNames_[i]);
            button->setRadioGroupId (radioGroup, juce::sendNotification);
            button->setClickingTogglesState (true);
            button->setLookAndFeel (&lookAndFeel_);
            addAndMakeVisible (*button);
            pageButtons_[(size_t) i] = std::move (button);
        }

        copyButton_->onClick = [this, &processor] { copyLitPage (processor); };

        const auto program = juce::jlimit (0, (int) processor.programs_.size() - 1,
                                           processor.currentProgram_.load());
        pageButtons_[(size_t) processor.programs_[(size_t) program].activePage()]
            ->setToggleState (true, juce::sendNotification);
    }

    ~Page() override
    {
        for (auto& button : pageButtons_)
            button->setLookAndFeel (nullptr);
    }

    void resized() override
    {
        auto area = getLocalBounds();
        pageButtons_[0]->setBounds (area.removeFromLeft (pageButtonWidth));
        copyButton_->setBounds (area.removeFromLeft (copyButtonWidth));
        pageButtons_[1]->setBounds (area.removeFromLeft (pageButtonWidth));
    }

    std::array<std::unique_ptr<juce::TextButton>, 2> pageButtons_;
    std::unique_ptr<Quorvi::Button::Copy> copyButton_;
    juce::StringArray pageNames_;
    LookAndFeel lookAndFeel_;

private:
    // Copies the stored values of the lit page into the other page; nothing
    // else changes (no parameter, no flag, no button).
    void copyLitPage (P& processor)
    {
        if (pageButtons_[0]->getToggleState())
            processor.copyChannel (0, 1);
        else if (pageButtons_[1]->getToggleState())
            processor.copyChannel (1, 0);
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Page)
};
} // namespace Quorvi
