/*
 * Checks each button's look by painting it through a LookAndFeel in the normal, over and down
 * states, once toggled off and once toggled on. looksOf builds and paints one button. checkButton
 * requires the button's three images, then compares the six paintings pixel by pixel through
 * ImageProbe. Copy is the one type expected to look different when toggled. The direction of its
 * arrow is read from the horizontal centre of the painted alpha.
 */
#include "ImageProbe.h"

#include "ui/widgets/Buttons.h"
#include "ui/widgets/LookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
struct Looks
{
    // Paintings of one button, one for each mouse state, all taken with the same toggle state.
    juce::Image normal, over, down;
};

// The button drawn in each of its three mouse states, with its toggle state set.
template <typename ButtonType>
Looks looksOf (bool toggledOn)
{
    Quorvi::LookAndFeel lookAndFeel;
    ButtonType button;
    button.setLookAndFeel (&lookAndFeel);
    button.setSize (40, 40);
    button.setToggleState (toggledOn, juce::dontSendNotification);

    Looks looks;
    // Each state is set and then painted in turn; the pointer aims into looks, so each painting
    // lands in its own field.
    for (auto [state, image] : { std::pair { juce::Button::buttonNormal, &looks.normal },
                                 std::pair { juce::Button::buttonOver, &looks.over },
                                 std::pair { juce::Button::buttonDown, &looks.down } })
    {
        button.setState (state);
        *image = ImageProbe::paint (button);
    }

    // Clears the button's pointer to the local LookAndFeel before either of them goes out of
    // scope.
    button.setLookAndFeel (nullptr);
    return looks;
}

template <typename ButtonType>
void checkButton (const char* name, bool changesWhenToggled)
{
    SCOPED_TRACE (name);
    ButtonType button;
    // ASSERT_NE returns from checkButton alone at the first null image, so the later checks are
    // skipped for this type only.
    for (auto* image : { button.getNormalImage(), button.getOverImage(), button.getDownImage() })
        ASSERT_NE (image, nullptr);

    const auto off = looksOf<ButtonType> (false);
    const auto on = looksOf<ButtonType> (true);

    // Each state draws something, and over and down differ from normal.
    for (auto* image : { &off.normal, &off.over, &off.down, &on.normal, &on.over, &on.down })
        EXPECT_GT (ImageProbe::countVisible (*image), 20);
    EXPECT_FALSE (ImageProbe::samePixels (off.normal, off.over));
    EXPECT_FALSE (ImageProbe::samePixels (off.normal, off.down));

    // Across all three states, the toggled painting must differ from the untoggled one exactly
    // when changesWhenToggled is set; for the other types, toggling must leave the pixels
    // unchanged.
    EXPECT_EQ (! ImageProbe::samePixels (off.normal, on.normal), changesWhenToggled);
    EXPECT_EQ (! ImageProbe::samePixels (off.over, on.over), changesWhenToggled);
    EXPECT_EQ (! ImageProbe::samePixels (off.down, on.down), changesWhenToggled);
}
} // namespace

// Each call runs under its own SCOPED_TRACE, so a failure names the button type.
TEST (Buttons, OnlyCopyChangesItsLookWhenToggled)
{
    checkButton<Quorvi::Button::Copy> ("Copy", true);
    checkButton<Quorvi::Button::Gear> ("Gear", false);
    checkButton<Quorvi::Button::Hamburger> ("Hamburger", false);
    checkButton<Quorvi::Button::Logo> ("Logo", false);
    checkButton<Quorvi::Button::Next> ("Next", false);
    checkButton<Quorvi::Button::Prev> ("Prev", false);
}

// Copy points forward (A into B) when off and backward when on: the mass of
// the arrow lies towards the side it points away from.
TEST (Buttons, CopyArrowDirection)
{
    // Alpha-weighted mean column: each pixel counts in proportion to its opacity. For a
    // 40-pixel-wide painting the plain centre is 19.5, the mean of columns 0 to 39.
    auto massCentreX = [] (const juce::Image& image)
    {
        double sum = 0.0, weight = 0.0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const double a = image.getPixelAt (x, y).getAlpha();
                sum += a * x;
                weight += a;
            }
        return sum / weight;
    };

    const auto off = looksOf<Quorvi::Button::Copy> (false);
    const auto on = looksOf<Quorvi::Button::Copy> (true);
    // Below 19.5 means more opacity lies left of centre, so the off arrow points right.
    EXPECT_LT (massCentreX (off.normal), 19.5);
    EXPECT_GT (massCentreX (on.normal), 19.5);
}
