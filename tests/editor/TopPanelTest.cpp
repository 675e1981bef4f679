/*
 * Tests the top bar's fixed layout, the option that hides the gear button, and what the host is
 * told when a page button is clicked. NotificationLog is registered as a listener for its whole
 * lifetime and records single parameter changes and program-change announcements. A test can then
 * require that a page switch reaches the host only as a program change. click triggers the button
 * and calls pump (50) before the test checks the state.
 */
#include "PanelsTestSupport.h"

#include <vector>

using namespace PanelsTest;

namespace
{
// What the host is told: changes value by value, and announcements of a
// program change (after which it reads every value again).
class NotificationLog : public juce::AudioProcessorListener
{
public:
    explicit NotificationLog (juce::AudioProcessor& p) : processor_ (p) { processor_.addListener (this); }
    // Removing the listener in the destructor means the processor must outlive the log and never
    // calls a destroyed one.
    ~NotificationLog() override { processor_.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changes.push_back ({ index, value });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.programChanged)
            ++programChanges;
    }

    std::vector<std::pair<int, float>> changes;
    int programChanges = 0;

private:
    juce::AudioProcessor& processor_;
};

class TopPanelTest : public PanelsFixture
{
protected:
    void openEditor() { reopenEditor(); }

    void click (juce::Button& button)
    {
        button.triggerClick();
        pump (50);
    }

};
} // namespace

TEST_F (TopPanelTest, LaysOutTheBarInItsOwnSpace)
{
    openEditor();
    top().setBounds (0, 0, 530, 30);

    EXPECT_EQ (top().getComponentID(), "TOP");
    EXPECT_EQ (top().logoButton_->getBounds(), juce::Rectangle<int> (0, 0, 30, 30));
    EXPECT_EQ (top().presetMenu_->getBounds(), juce::Rectangle<int> (104, 4, 22, 22));
    EXPECT_EQ (top().presetList_->getBounds(), juce::Rectangle<int> (130, 0, 277, 30));
    // The selector starts at x 403, before the list ends at 130 + 277 = 407, so the two overlap by
    // 4 pixels. The child order checked next decides which one is on top.
    EXPECT_EQ (top().pageSelector_->getBounds(), juce::Rectangle<int> (403, 0, 127, 30));
    EXPECT_EQ (top().gearButton_->getBounds(), juce::Rectangle<int> (500, 0, 30, 30));
    EXPECT_TRUE (top().gearButton_->isVisible());

    // The page selector lies over the end of the list.
    EXPECT_GT (top().getIndexOfChildComponent (top().pageSelector_.get()),
               top().getIndexOfChildComponent (top().presetList_.get()));

    auto& list = *top().presetList_;
    EXPECT_EQ (list.comboBox_->getBounds(), juce::Rectangle<int> (0, 3, 277, 24));
    // The two 12-pixel navigation buttons sit inside the right end of the combo box, from x 247 to
    // 271.
    EXPECT_EQ (list.navigationButtons_[0]->getBounds(), juce::Rectangle<int> (247, 3, 12, 24));
    EXPECT_EQ (list.navigationButtons_[1]->getBounds(), juce::Rectangle<int> (259, 3, 12, 24));
}

TEST_F (TopPanelTest, SettingsButtonCanBeLeftHidden)
{
    openEditor();
    TopPanelOptions options;
    options.showGear = false;
    // This second bar is built from options with the gear off. The gear stays a child but is
    // hidden.
    Top bar (*processor, *editor, options);
    bar.setBounds (0, 0, 530, 30);

    EXPECT_EQ (bar.gearButton_->getParentComponent(), &bar);
    EXPECT_FALSE (bar.gearButton_->isVisible());
}

TEST_F (TopPanelTest, ClickingAPageButtonAppliesThatPageOnce)
{
    auto& slot = currentSlot (*processor);
    std::array<float, ProgramSlot::numValues> pageB {};
    for (size_t i = 0; i < pageB.size(); ++i)
        pageB[i] = slot.values[0][i].load();
    // Page B starts as a copy of page A. Values 1 and 3 to 8 are then set to 0.05·i, for example
    // 0.2 at index 4, so the pages differ there.
    for (size_t i : { 1u, 3u, 4u, 5u, 6u, 7u, 8u })
        pageB[i] = 0.05f * (float) i;
    for (size_t i = 0; i < pageB.size(); ++i)
        slot.values[1][i].store (pageB[i]);

    // Each page's preset file holds that page, so that neither shows the modified mark.
    writePreset (*processor, userFolder().getChildFile ("Page A.qvhkp"));
    // activeChannel selects which page writePreset saves. It is set back to 0 so that the editor
    // opens on page A.
    slot.activeChannel = 1;
    writePreset (*processor, userFolder().getChildFile ("Page B.qvhkp"));
    slot.activeChannel = 0;
    slot.setPresetPath (0, "Page A.qvhkp");
    slot.setPresetPath (1, "Page B.qvhkp");

    openEditor();
    auto& buttons = top().pageSelector_->pageButtons_;
    ASSERT_TRUE (buttons[0]->getToggleState());
    // The flag is cleared here so the last check shows that switching pages never sets it.
    processor->presetNameNeedsUpdate_ = false;

    const auto expectPageApplied = [&] (const NotificationLog& log, int page, const char* what)
    {
        SCOPED_TRACE (what);
        // The host hears of the page as a whole, never of stale single values.
        EXPECT_TRUE (log.changes.empty());
        // There must be no single value changes and at least one program change. After that, every
        // parameter must equal the chosen page's stored value.
        EXPECT_GE (log.programChanges, 1);
        for (size_t i = 0; i < ProgramSlot::numValues; ++i)
            EXPECT_NEAR (processor->getParameters()[(int) i]->getValue(), slot.values[(size_t) page][i].load(), 1.0e-5f);
        EXPECT_EQ (slot.activePage(), page);
        // The copy button is on only while a page other than 0 is active.
        EXPECT_EQ (top().pageSelector_->copyButton_->getToggleState(), page != 0);
        EXPECT_EQ (top().presetList_->comboBox_->getText(), page == 0 ? "Page A" : "Page B");
    };

    {
        NotificationLog log (*processor);
        click (*buttons[1]);
        expectPageApplied (log, 1, "B from A");
        for (size_t i = 0; i < pageB.size(); ++i)
            EXPECT_EQ (slot.values[1][i].load(), pageB[i]);
    }
    {
        NotificationLog log (*processor);
        // Clicking the page that is already active must apply it again, with the same
        // announcements as a switch.
        click (*buttons[1]);
        expectPageApplied (log, 1, "B again");
    }
    {
        NotificationLog log (*processor);
        click (*buttons[0]);
        expectPageApplied (log, 0, "A from B");
    }

    EXPECT_FALSE (processor->presetNameNeedsUpdate_.load());
}
