/*
 * Checks two control widgets templated on the plugin's audio processor. The toggle draws itself
 * through its own look-and-feel: static helpers place a text area and a state bar inside its
 * bounds, the bar colour shows the toggle state and the text colour shows the mouse state. The
 * page control has two page buttons, A and B, with a copy button between them. It reads the active
 * page of the current program when it is built, and copying writes the lit page's stored values
 * into the other page of that program. Helpers read and fill those per-page values directly on the
 * processor's program slots.
 */
#include "ControlsTestSupport.h"

#include "plugin/PluginProcessor.h"
#include "ui/widgets/Page.h"
#include "ui/widgets/Toggle.h"
#include "ui/widgets/UiConstants.h"

#include <gtest/gtest.h>

#include <array>

using namespace ControlsTest;

namespace
{
using Toggle = Quorvi::Control::Toggle<VorlakeHalvendrickAudioProcessor>;
using Page = Quorvi::Page<VorlakeHalvendrickAudioProcessor>;

struct ToggleGeometry
{
    int height;
    int textY, textHeight;
    int barY, barHeight;
};

// Every size is clamped at 0: the text needs 20 rows, the bar 18.
TEST (Toggle, TextAndBarGeometry)
{
    // At height 30 the text starts at row 8 and takes 30 - 20 = 10 rows, and the bar starts at 30
    // - 10 = 20 and is 2 rows high. Below 18 the bar keeps its top at row 8 and loses height: 17
    // gives 1 row and 16 gives none.
    const ToggleGeometry cases[] = {
        { 30, 8, 10, 20, 2 }, { 40, 8, 20, 30, 2 }, { 21, 8, 1, 11, 2 }, { 20, 8, 0, 10, 2 },
        { 18, 8, 0, 8, 2 },   { 17, 8, 0, 8, 1 },   { 16, 8, 0, 8, 0 },  { 4, 8, 0, 8, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("height " + juce::String (c.height));
        const juce::Rectangle<int> bounds (0, 0, 30, c.height);
        const auto text = Toggle::LookAndFeel::getTextArea (bounds);
        const auto bar = Toggle::LookAndFeel::getBarArea (bounds);

        EXPECT_EQ (text, juce::Rectangle<int> (0, c.textY, 30, c.textHeight));
        // The bar is inset by one pixel on each side, so a 30-wide bounds gives 28, and a 1-wide
        // bounds gives 0 instead of a negative width.
        EXPECT_EQ (bar, juce::Rectangle<int> (1, c.barY, 28, c.barHeight));
    }

    EXPECT_EQ (Toggle::LookAndFeel::getBarArea ({ 0, 0, 1, 30 }).getWidth(), 0);
}

struct ToggleRows
{
    juce::Colour bar;
    bool inkAbove8 = false, inkInText = false, inkBelowText = false;
    juce::Colour brightestText;
};

// The 30-high toggle: what is drawn in the text rows, the two bar rows and the rest.
ToggleRows paintToggle (Toggle& toggle)
{
    const auto image = paint (toggle);
    ToggleRows rows;
    // The bar colour is sampled at row 20 and must match row 21, and row 22 below it must be
    // empty.
    rows.bar = image.getPixelAt (15, 20);
    EXPECT_EQ (image.getPixelAt (15, 21), rows.bar);
    EXPECT_EQ (image.getPixelAt (0, 20).getAlpha(), 0); // inset by one pixel
    EXPECT_EQ (image.getPixelAt (15, 22).getAlpha(), 0);

    float brightest = -1.0f;
    // Every other pixel that is not fully transparent is marked as above row 8, inside the text
    // rows 8 to 17, or below them. The brightest fully opaque pixel stands for the text colour.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            if (pixel.getAlpha() == 0 || y == 20 || y == 21)
                continue;
            (y < 8 ? rows.inkAbove8 : (y < 18 ? rows.inkInText : rows.inkBelowText)) = true;
            if (pixel.getAlpha() == 255 && pixel.getBrightness() > brightest)
            {
                brightest = pixel.getBrightness();
                rows.brightestText = pixel;
            }
        }
    return rows;
}

TEST (Toggle, BarShowsTheStateTextShowsTheMouse)
{
    Toggle toggle (nullptr);
    toggle.setSize (30, 30);
    toggle.button_->setButtonText ("2x");

    // At rest the bar is grey darkened by 1.0, which is (82, 82, 82), and the grey text stays
    // inside its rows. Switching the toggle on turns only the bar orange.
    auto rows = paintToggle (toggle);
    EXPECT_EQ (rows.bar, UiConstants::grey.darker (1.0f));
    EXPECT_EQ (rows.bar, juce::Colour (82, 82, 82));
    EXPECT_TRUE (rows.inkInText);
    EXPECT_FALSE (rows.inkAbove8);
    EXPECT_FALSE (rows.inkBelowText);
    EXPECT_EQ (rows.brightestText, UiConstants::grey);

    toggle.button_->setToggleState (true, juce::dontSendNotification);
    rows = paintToggle (toggle);
    EXPECT_EQ (rows.bar, UiConstants::orange);
    EXPECT_EQ (rows.brightestText, UiConstants::grey);

    // Hovered: white text whether on or off.
    for (bool on : { true, false })
    {
        toggle.button_->setToggleState (on, juce::dontSendNotification);
        toggle.button_->setState (juce::Button::buttonOver);
        rows = paintToggle (toggle);
        EXPECT_EQ (rows.brightestText, juce::Colours::white);
        EXPECT_EQ (rows.bar, on ? UiConstants::orange : juce::Colour (82, 82, 82));
    }

    // Pressed, the text takes the colour (110, 109, 109), which is neither the resting grey nor
    // the hover white.
    toggle.button_->setState (juce::Button::buttonDown);
    EXPECT_EQ (paintToggle (toggle).brightestText, juce::Colour (110, 109, 109));
}

TEST (Toggle, CaptionFont)
{
    Toggle toggle (nullptr);
    // A button height of 30 is passed in, and the font comes back 15 high and semibold, with a
    // kerning factor of 0.01.
    const auto font = toggle.lookAndFeel_.getTextButtonFont (*toggle.button_, 30);
    EXPECT_EQ (font.getHeight(), 15.0f);
    EXPECT_EQ (font.getExtraKerningFactor(), 0.01f);
    EXPECT_EQ (font.getTypefaceName(), UiConstants::fontSemiBold->getName());
    EXPECT_EQ (font.getTypefaceStyle(), UiConstants::fontSemiBold->getStyle());
}

TEST (Toggle, ClickTogglesAndLowTogglesDrawNoText)
{
    Toggle toggle (nullptr);
    // At 19 rows the text area has no height, so the caption set below is never drawn.
    toggle.setSize (30, 19);
    toggle.button_->setButtonText ("OFF");
    EXPECT_EQ (toggle.button_->getBounds(), toggle.getLocalBounds());

    toggle.button_->triggerClick();
    // triggerClick posts the click, so the message loop runs for 50 ms before the state is read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (toggle.button_->getToggleState());

    // Only the bar is drawn: rows 9 and 10.
    const auto image = paint (toggle);
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 30; ++x)
        {
            if (y != 9 && y != 10)
            {
                EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
            }
        }
}

//==============================================================================
std::array<float, 10> pageValues (VorlakeHalvendrickAudioProcessor& processor, int page)
{
    // Loads, one atomic at a time, the ten stored values of one page in the current program's
    // slot.
    std::array<float, 10> values {};
    auto& slot = processor.programs_[(size_t) processor.currentProgram_.load()];
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = slot.values[(size_t) page][i].load();
    return values;
}

void fillPage (VorlakeHalvendrickAudioProcessor& processor, int page, float base)
{
    // Stores base, base + 0.01, up to base + 0.09, so pages filled from 0.1 and from 0.6 differ in
    // every entry.
    auto& slot = processor.programs_[(size_t) processor.currentProgram_.load()];
    for (size_t i = 0; i < 10; ++i)
        slot.values[(size_t) page][i].store (base + 0.01f * (float) i);
}

std::vector<float> parameterValues (VorlakeHalvendrickAudioProcessor& processor)
{
    std::vector<float> values;
    // The normalised value of every host parameter, taken so the test can show that a copy leaves
    // them unchanged.
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

struct CopyCase
{
    int activePage;
    int from, to;
};

TEST (Page, CopyMovesTheLitPageIntoTheOtherAndNothingElse)
{
    // Each case lights one page through the program's activeChannel before the Page is built, then
    // copies from that page into the other.
    for (const auto& c : { CopyCase { 0, 0, 1 }, CopyCase { 1, 1, 0 } })
    {
        SCOPED_TRACE ("active page " + juce::String (c.activePage));
        VorlakeHalvendrickAudioProcessor processor;
        processor.setCurrentProgram (3);
        processor.programs_[3].activeChannel = c.activePage;
        fillPage (processor, 0, 0.1f);
        fillPage (processor, 1, 0.6f);
        ASSERT_NE (pageValues (processor, 0), pageValues (processor, 1));

        Page page (processor);
        EXPECT_EQ (page.pageButtons_[(size_t) c.activePage]->getToggleState(), true);
        EXPECT_EQ (page.pageButtons_[(size_t) (1 - c.activePage)]->getToggleState(), false);

        const auto source = pageValues (processor, c.from);
        const auto parameters = parameterValues (processor);
        // The parameters, both flags, the active page and the copy button's state are captured
        // first, so the checks after the click show that only the target page changed.
        const auto controlsFlag = processor.controlsNeedUpdate_.load();
        const auto presetFlag = processor.presetStateChanged_.load();
        const auto copyState = page.copyButton_->getToggleState();

        page.copyButton_->onClick();

        EXPECT_EQ (pageValues (processor, c.to), source);
        EXPECT_EQ (pageValues (processor, c.from), source);
        EXPECT_EQ (parameterValues (processor), parameters);
        EXPECT_EQ (processor.controlsNeedUpdate_.load(), controlsFlag);
        EXPECT_EQ (processor.presetStateChanged_.load(), presetFlag);
        EXPECT_EQ (processor.programs_[3].activeChannel.load(), c.activePage);
        EXPECT_EQ (page.pageButtons_[(size_t) c.activePage]->getToggleState(), true);
        EXPECT_EQ (page.copyButton_->getToggleState(), copyState);
    }
}

TEST (Page, CopyWithNeitherPageLitDoesNothing)
{
    VorlakeHalvendrickAudioProcessor processor;
    fillPage (processor, 0, 0.1f);
    fillPage (processor, 1, 0.6f);
    Page page (processor);
    // With A switched off and B not lit, no page is lit, so the copy has no source and the two
    // pages keep their different fills.
    page.pageButtons_[0]->setToggleState (false, juce::dontSendNotification);

    page.copyButton_->onClick();
    EXPECT_NE (pageValues (processor, 0), pageValues (processor, 1));
}

TEST (Page, ClickLightsOneButtonOfTheGroup)
{
    VorlakeHalvendrickAudioProcessor processor;
    Page page (processor);
    EXPECT_TRUE (page.pageButtons_[0]->getToggleState());

    // The page buttons act as one group: clicking B switches A off.
    page.pageButtons_[1]->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (page.pageButtons_[0]->getToggleState());
    EXPECT_TRUE (page.pageButtons_[1]->getToggleState());

    // Clicking the lit button keeps it lit.
    page.pageButtons_[1]->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (page.pageButtons_[1]->getToggleState());
}

TEST (Page, LayoutFromTheLeft)
{
    VorlakeHalvendrickAudioProcessor processor;
    Page page (processor);

    // The buttons are laid out from the left: A is 30 wide, the copy button 12, then B 30, ending
    // at x = 72, and any width beyond that is left empty.
    page.setSize (127, 30);
    EXPECT_EQ (page.pageButtons_[0]->getBounds(), juce::Rectangle<int> (0, 0, 30, 30));
    EXPECT_EQ (page.copyButton_->getBounds(), juce::Rectangle<int> (30, 0, 12, 30));
    EXPECT_EQ (page.pageButtons_[1]->getBounds(), juce::Rectangle<int> (42, 0, 30, 30));

    // Narrower than 72: the B button is cut short.
    page.setSize (60, 30);
    EXPECT_EQ (page.pageButtons_[1]->getBounds(), juce::Rectangle<int> (42, 0, 18, 30));
    // At width 20, A already fills the whole width, so the copy button and B get zero width.
    page.setSize (20, 30);
    EXPECT_EQ (page.copyButton_->getWidth(), 0);
    EXPECT_EQ (page.pageButtons_[1]->getWidth(), 0);
}

TEST (Page, CaptionColours)
{
    VorlakeHalvendrickAudioProcessor processor;
    Page page (processor);
    page.setSize (127, 30);

    // Returns the brightest fully opaque pixel of a painted button, which stands for its caption
    // colour.
    auto brightest = [] (juce::Component& button)
    {
        const auto image = paint (button);
        juce::Colour best;
        float brightness = -1.0f;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                if (pixel.getAlpha() == 255 && pixel.getBrightness() > brightness)
                {
                    brightness = pixel.getBrightness();
                    best = pixel;
                }
            }
        return best;
    };

    // The lit page A draws its caption white, and the unlit B draws it grey darkened by 0.5.
    EXPECT_EQ (brightest (*page.pageButtons_[0]), juce::Colours::white);
    EXPECT_EQ (brightest (*page.pageButtons_[1]), UiConstants::grey.darker (0.5f));

    // Hovered: grey, even on the lit page.
    page.pageButtons_[0]->setState (juce::Button::buttonOver);
    EXPECT_EQ (brightest (*page.pageButtons_[0]), UiConstants::grey);
}

TEST (Page, TakesTheActivePageOfAnyProgram)
{
    VorlakeHalvendrickAudioProcessor processor;
    // With program 11 on page B, the page buttons follow that program instead of page A.
    processor.setCurrentProgram (11);
    processor.programs_[11].activeChannel = 1;
    Page page (processor);
    EXPECT_TRUE (page.pageButtons_[1]->getToggleState());
    EXPECT_FALSE (page.pageButtons_[0]->getToggleState());
    EXPECT_EQ (page.pageNames_.joinIntoString (","), "A,B");
}
} // namespace
