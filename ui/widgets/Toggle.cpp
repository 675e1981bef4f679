/*
 * Draws a toggle button as a caption above a thin bar whose colour alone shows the on state. The
 * caption and bar rectangles are exposed as static helpers so other code can match this layout.
 */
#include "ui/widgets/Toggle.h"

#include "ui/widgets/UiConstants.h"

namespace Quorvi::Control
{
namespace
{
// The caption and the bar share the button less 8 pixels at the top and the bottom.
juce::Rectangle<int> getContentArea (juce::Rectangle<int> buttonBounds)
{
    return buttonBounds.withTrimmedTop (8).withTrimmedBottom (8);
}

constexpr int barHeight = 2;
constexpr int gapAboveBar = 2;
} // namespace

juce::Font ToggleLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    // Ignores the button height and always returns the semi-bold face at 15 pt.
    return juce::Font (UiConstants::fontSemiBold).withHeight (15.0f).withExtraKerningFactor (0.01f);
}

juce::Rectangle<int> ToggleLookAndFeel::getBarArea (juce::Rectangle<int> buttonBounds)
{
    // For a 40 px tall button, the content spans y 8..32. The bar is its bottom 2 px (y 30..32),
    // inset 1 px at each side, and the text area spans y 8..28, leaving a 2 px gap above the bar.
    return getContentArea (buttonBounds).removeFromBottom (barHeight).reduced (1, 0);
}

juce::Rectangle<int> ToggleLookAndFeel::getTextArea (juce::Rectangle<int> buttonBounds)
{
    auto area = getContentArea (buttonBounds);
    area.removeFromBottom (barHeight + gapAboveBar);
    return area;
}

void ToggleLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto bounds = button.getLocalBounds();

    g.setColour (button.getToggleState() ? UiConstants::orange : UiConstants::grey.darker (1.0f));
    g.fillRoundedRectangle (getBarArea (bounds).toFloat(), 0.1f);

    g.setFont (getTextButtonFont (button, button.getHeight()));

    // The caption colour ignores the toggle state: white on hover, a darker grey while pressed,
    // grey otherwise.
    if (shouldDrawButtonAsHighlighted)
        g.setColour (shouldDrawButtonAsDown ? UiConstants::grey.darker (0.5f) : juce::Colours::white);
    else
        g.setColour (UiConstants::grey);

    g.drawText (button.getButtonText(), getTextArea (bounds), juce::Justification::centred, true);
}
} // namespace Quorvi::Control
