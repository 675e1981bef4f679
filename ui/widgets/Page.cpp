/*
 * Paints the A/B page captions as bare text with no button frame, taking the caption colour from
 * the hover and toggle states.
 */
#include "ui/widgets/Page.h"

#include "ui/widgets/UiConstants.h"

namespace Quorvi
{
void PageLookAndFeel::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool)
{
}

void PageLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                      bool shouldDrawButtonAsHighlighted, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));

    // Hover takes priority over the toggle state, so the lit page shows grey, not white, while the
    // mouse is over it.
    if (shouldDrawButtonAsHighlighted)
        g.setColour (UiConstants::grey);
    else if (button.getToggleState())
        g.setColour (juce::Colours::white);
    else
        g.setColour (UiConstants::grey.darker (0.5f));

    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}
} // namespace Quorvi
