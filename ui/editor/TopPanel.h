#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/editor/About.h"
#include "ui/editor/PresetList.h"
#include "ui/editor/PresetMenu.h"
#include "ui/widgets/Buttons.h"
#include "ui/widgets/Page.h"
#include "ui/widgets/UiConstants.h"

#include <memory>

struct TopPanelOptions
{
    bool showGear = true;
    bool showExtraCredit = false;
    int baseWidth = 530;
    int baseHeight = 650;
};

namespace Quorvi::Vorlake::Panel
{
// The bar across the top of the editor, laid out in its own 530 x 30 space
// (the editor scales it), and the switch between the two pages of a program.
template <typename Processor, typename Editor>
class Top : public juce::Component
{
public:
    Top (Processor& processor, Editor& editor, TopPanelOptions options)
        : processor_ (&processor), editor_ (&editor), options_ (options)
    {
        setComponentID (UiConstants::topId);

        logoButton_ = std::make_unique<Quorvi::Button::Logo>();
        logoButton_->onClick = [this] { showAboutDialog (*editor_, options_.showExtraCredit); };
        addAndMakeVisible (*logoButton_);

        presetMenu_ = std::make_unique<Menu::Preset<Processor, Editor>> (processor, editor, options_.baseWidth, options_.baseHeight);
        addAndMakeVisible (*presetMenu_);

        presetList_ = std::make_unique<List::Preset<Processor, Editor>> (processor, editor);
        addAndMakeVisible (*presetList_);

        pageSelector_ = std::make_unique<Quorvi::Page<Processor>> (processor);
        addAndMakeVisible (*pageSelector_);

        // A click that lights one page button turns the other off with a click
        // of its own; only the button that is lit acts, so the host hears the
        // new page's values once and never the old page's on the way.
        for (int page = 0; page < 2; ++page)
        {
            auto& button = *pageSelector_->pageButtons_[page];
            button.onClick = [this, page, &button]
            {
                if (button.getToggleState())
                    selectPage (page);
            };
        }

        gearButton_ = std::make_unique<Quorvi::Button::Gear>();
        addChildComponent (*gearButton_);
        gearButton_->setVisible (options_.showGear);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (UiConstants::black);
    }

    void resized() override
    {
        const auto bounds = getLocalBounds();
        auto area = bounds;

        logoButton_->setBounds (area.removeFromLeft (30));
        area.removeFromLeft (65);
        area.removeFromLeft (5);
        presetMenu_->setBounds (area.removeFromLeft (30).reduced (4));

        gearButton_->setBounds (bounds.withLeft (bounds.getRight() - juce::jmin (30, bounds.getWidth())));
        pageSelector_->setBounds (bounds.withLeft (bounds.getRight() - juce::jmin (127, bounds.getWidth())));

        const int width = juce::jmin (area.getWidth(), pageSelector_->getX() - presetMenu_->getRight());
        presetList_->setBounds (area.removeFromLeft (juce::jmax (0, width)));
    }

    void selectPage (int page)
    {
        auto& p = *processor_;
        p.switchPage (page);

        PresetFiles::announcePageChange (p);

        presetList_->showPresetName (PresetFiles::activePresetPath (p));
        pageSelector_->copyButton_->setToggleState (page != 0, juce::dontSendNotification);
    }

    Processor* processor_;
    Editor* editor_;
    TopPanelOptions options_;
    std::unique_ptr<Quorvi::Button::Logo> logoButton_;
    std::unique_ptr<Menu::Preset<Processor, Editor>> presetMenu_;
    std::unique_ptr<List::Preset<Processor, Editor>> presetList_;
    std::unique_ptr<Quorvi::Page<Processor>> pageSelector_;
    std::unique_ptr<Quorvi::Button::Gear> gearButton_;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Top)
};
} // namespace Quorvi::Vorlake::Panel
