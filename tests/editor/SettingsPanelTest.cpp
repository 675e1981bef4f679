/*
 * Tests the settings strip of a freshly opened editor: the fixed bounds of its children in a
 * 530-wide base space, its label and toggle texts, the text functions of the gain and dry/wet
 * knobs, and how it is drawn over the pedal. The fixture resets the scratch folders and opens one
 * editor per test.
 */
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

using namespace EditorTest;

namespace
{
class SettingsStrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetScratchFolders();
        editor = openEditor (processor);
    }

    Processor processor;
    EditorPtr editor;
};
} // namespace

TEST_F (SettingsStrip, LaysOutItsWidgetsInItsBaseSpace)
{
    auto& strip = *editor->settingsPanel_;
    EXPECT_EQ (strip.getComponentID(), "FXSETTINGS");
    // In base coordinates the strip spans y 29 to 60 across the full 530 width.
    EXPECT_EQ (strip.getBounds(), juce::Rectangle<int> (0, 29, 530, 31));

    const auto toggles = strip.toggles();
    const struct
    {
        juce::Component* component;
        juce::Rectangle<int> bounds;
    } expected[] = {
        { strip.inputLabel_.get(), { 5, 1, 38, 30 } },   { strip.inputKnob_.get(), { 43, 1, 30, 30 } },
        { strip.meter_.get(), { 83, 1, 58, 30 } },       { strip.ovLabel_.get(), { 160, 1, 90, 30 } },
        { toggles[0], { 250, 1, 30, 30 } },             { toggles[1], { 280, 1, 30, 30 } },
        { toggles[2], { 310, 1, 30, 30 } },             { toggles[3], { 340, 1, 30, 30 } },
        { strip.dryLabel_.get(), { 430, 1, 30, 30 } },   { strip.dryWetKnob_.get(), { 465, 1, 30, 30 } },
        { strip.wetLabel_.get(), { 500, 1, 30, 30 } },
    };
    for (const auto& e : expected)
        EXPECT_EQ (e.component->getBounds(), e.bounds) << e.component->getName();

    // The whole strip scales with the editor; its own layout never changes.
    editor->setSize (1060, 1300);
    // After resizing to double the base size, ovLabel_ stands for all children: its bounds stay
    // those of the base layout.
    EXPECT_EQ (strip.ovLabel_->getBounds(), juce::Rectangle<int> (160, 1, 90, 30));

    EXPECT_EQ (strip.ovLabel_->getName(), "ovLabel_");
    EXPECT_EQ (strip.inputLabel_->getText(), "INPUT");
    EXPECT_EQ (strip.ovLabel_->getText(), "OVERSAMPLING");
    EXPECT_EQ (strip.dryLabel_->getText(), "DRY");
    EXPECT_EQ (strip.wetLabel_->getText(), "WET");
    const char* texts[] = { "OFF", "2x", "4x", "8x" };
    for (size_t i = 0; i < toggles.size(); ++i)
        EXPECT_EQ (toggles[i]->button_->getButtonText(), texts[i]);
}

TEST_F (SettingsStrip, KnobValueTexts)
{
    using Strip = Editor::SettingsPanel;
    const struct
    {
        double value;
        const char* gain;
        const char* mix;
    } cases[] = {
        { 0.5, "+0.00 dB", "Dry =50%, Wet =50%" },
        { 1.0, "+6.02 dB", "Dry =0%, Wet =100%" },
        { 0.25, "-6.02 dB", "Dry =75%, Wet =25%" },
        { 0.375, "-2.50 dB", "Dry =62.5%, Wet =37.5%" },
        { 0.0, "-INF dB", "Dry =100%, Wet =0%" },
        { 0.000001, "-INF dB", "Dry =99.9999%, Wet =0.0001%" },
        { 0.001, "-53.98 dB", "Dry =99.9%, Wet =0.1%" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (Strip::inputGainText (c.value), c.gain) << c.value;
        EXPECT_EQ (Strip::dryWetText (c.value), c.mix) << c.value;
    }

    // The knobs show them in their bubbles.
    EXPECT_EQ (editor->settingsPanel_->inputKnob_->getTextFromValue (0.5), "+0.00 dB");
    EXPECT_EQ (editor->settingsPanel_->dryWetKnob_->getTextFromValue (1.0), "Dry =0%, Wet =100%");
}

TEST_F (SettingsStrip, IsDrawnTranslucentOverThePedal)
{
    editor->settingsPanel_->setVisible (true);
    const auto withStrip = snapshot (*editor);
    editor->settingsPanel_->setVisible (false);
    const auto without = snapshot (*editor);

    // A point of the strip's empty middle: 30 % of the pedal shows through.
    const auto covered = withStrip.getPixelAt (150, 44);
    const auto pedal = without.getPixelAt (150, 44);
    EXPECT_NEAR (covered.getBrightness(), pedal.getBrightness() * 0.3f, 0.03f);
}
