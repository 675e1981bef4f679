/*
 * Provides the base look-and-feel from which the interface's other look-and-feels derive. The
 * constructor starts from V4's dark scheme and setupColours then overrides chosen colour IDs with
 * the palette. Most text uses one shared semi-bold 14 font, while text buttons and large text use
 * bold 17. Text buttons and combo boxes are flat, and popup menu items are drawn by hand with a
 * triangle tick. createCornerResizerPath is static, so the resize-corner geometry can be built
 * without a window. Hover checks go through the virtual isUnderMouse, which drawButtonText uses
 * here and subclasses also use.
 */
#include "ui/widgets/LookAndFeel.h"

#include "ui/widgets/UiConstants.h"

namespace Quorvi
{
namespace
{
// Shared by small text, popup menus, combo boxes, labels and slider popups, so a change here
// changes all of them.
juce::Font semiBold14()
{
    return juce::Font (UiConstants::fontSemiBold).withHeight (14.0f).withExtraKerningFactor (0.05f);
}
} // namespace

LookAndFeel::LookAndFeel()
    : juce::LookAndFeel_V4 (juce::LookAndFeel_V4::getDarkColourScheme())
{
    // Runs after the base has applied the dark scheme, so these entries win and every ID not set
    // here keeps the scheme's colour.
    setupColours();
}

void LookAndFeel::setupColours()
{
    const auto black = juce::Colours::black;
    const auto white = juce::Colours::white;
    const auto transparent = juce::Colour (0);

    setColour (juce::ComboBox::backgroundColourId, black.brighter (0.2f));
    setColour (juce::ComboBox::textColourId, UiConstants::grey.brighter (1.0f));
    setColour (juce::PopupMenu::backgroundColourId, UiConstants::darkGrey);
    setColour (juce::PopupMenu::textColourId, UiConstants::grey);
    setColour (juce::PopupMenu::highlightedTextColourId, white);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, UiConstants::greyTranslucent);
    setColour (juce::TextButton::textColourOffId, UiConstants::grey);
    setColour (juce::DrawableButton::backgroundOnColourId, transparent);
    setColour (juce::Label::textColourId, UiConstants::grey);
    setColour (juce::Label::backgroundWhenEditingColourId, UiConstants::greyTranslucent);
    setColour (juce::TextEditor::highlightedTextColourId, white);
    setColour (juce::TextEditor::focusedOutlineColourId, transparent);
    setColour (juce::TextEditor::highlightColourId, UiConstants::grey.withAlpha (0.5f));
    // A transparent background and outline leave only grey text in slider text boxes.
    setColour (juce::Slider::textBoxBackgroundColourId, transparent);
    setColour (juce::Slider::textBoxHighlightColourId, UiConstants::grey.withAlpha (0.5f));
    setColour (juce::Slider::textBoxOutlineColourId, transparent);
    setColour (juce::Slider::textBoxTextColourId, UiConstants::grey);
    setColour (juce::Slider::thumbColourId, UiConstants::grey);
    setColour (juce::Slider::backgroundColourId, UiConstants::grey.withAlpha (0.15f));
    setColour (juce::Slider::trackColourId, UiConstants::grey.withAlpha (0.5f));
    setColour (juce::BubbleComponent::backgroundColourId, UiConstants::black);
    setColour (juce::BubbleComponent::outlineColourId, UiConstants::blackSecondary);
    setColour (juce::TooltipWindow::textColourId, UiConstants::grey.brighter (0.5f));
    setColour (juce::CaretComponent::caretColourId, white);
    setColour (juce::ListBox::backgroundColourId, black.brighter (0.15f).withAlpha (0.666f));
    setColour (juce::ListBox::outlineColourId, black);
}

juce::Font LookAndFeel::getSmallTextFont()
{
    return semiBold14();
}

juce::Font LookAndFeel::getLargeTextFont()
{
    return juce::Font (UiConstants::fontBold).withHeight (17.0f);
}

std::unique_ptr<juce::DropShadower> LookAndFeel::createDropShadowerForComponent (juce::Component&)
{
    // No component gets a drop shadow.
    return nullptr;
}

// Left empty: text buttons show only their text.
void LookAndFeel::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool)
{
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return juce::Font (UiConstants::fontBold).withHeight (17.0f);
}

bool LookAndFeel::isUnderMouse (const juce::Component& component) const
{
    // false excludes child components from the hover test.
    return component.isMouseOver (false);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);

    // A hovered button is white even when it is disabled, because the 50 % dimming is applied only
    // on the other branch.
    if (isUnderMouse (button))
        g.setColour (juce::Colours::white);
    else
        g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                : juce::TextButton::textColourOffId)
                         .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // For a 100 × 30 button with a 17 pt font: yIndent is min(4, 9) = 4 and cornerSize is 15.
    // fontHeight is 10, so each side indent is min(10, 2 + 7) = 9. That leaves text 82 wide and 22
    // high, on at most two lines.
    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const int cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = button.getWidth() - leftIndent - rightIndent;

    // A button too narrow for its indents draws no text at all.
    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), leftIndent, yIndent, textWidth,
                          button.getHeight() - yIndent * 2, juce::Justification::centred, 2);
}

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRect (0, 0, width, height);
    g.setColour (juce::Colours::black.withAlpha (0.2f));
    // A one-pixel black outline at 20 % alpha around the filled menu.
    g.drawRect (0, 0, width, height);
}

void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                     bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                     bool hasSubMenu, const juce::String& text,
                                     const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                     const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // Puts the one-pixel line halfway down the row. For a row 9 high, 9 × 0.5 - 0.5 = 4 rows
        // are skipped.
        r.removeFromTop (juce::roundToInt ((float) r.getHeight() * 0.5f - 0.5f));
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    const auto textColour = textColourToUse != nullptr ? *textColourToUse
                                                       : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);

    // An inactive item is dimmed and never highlighted, even under the mouse.
    if (! isActive)
    {
        g.setColour (textColour.withMultipliedAlpha (0.5f));
    }
    else if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColour);
    }

    // The side inset is at most 5 pixels and shrinks in narrow menus: 3 pixels for a width of 60.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    // Unlike V4, the font keeps its size however low the row is.
    const auto font = getPopupMenuFont();
    g.setFont (font);

    // The icon column, as wide as the font is high, is reserved on every item, so text lines up
    // whether or not an item has an icon or tick.
    const auto iconArea = r.removeFromLeft (juce::roundToInt (font.getHeight())).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea,
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        // The extra half-font gap follows only a real icon.
        r.removeFromLeft (juce::roundToInt (font.getHeight() * 0.5f));
    }
    else if (isTicked)
    {
        // The centre is measured from the item's origin, not from the icon area's.
        juce::Path triangle;
        // A three-sided polygon with a radius of 0.2 of the row height, turned by -0.5 radians.
        triangle.addPolygon ({ 0.75f * iconArea.getWidth(), 0.55f * iconArea.getHeight() }, 3,
                             0.2f * iconArea.getHeight(), -0.5f);
        g.fillPath (triangle);
    }

    if (hasSubMenu)
    {
        // The arrow's height comes from the font's ascent and its width is 0.6 of that. The strip
        // it takes from the right is removed before the text is placed, so text never runs under
        // it.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto halfH = (float) r.getCentreY();

        juce::Path arrow;
        arrow.startNewSubPath (x, halfH - arrowH * 0.5f);
        arrow.lineTo (x + arrowH * 0.6f, halfH);
        arrow.lineTo (x, halfH + arrowH * 0.5f);
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    // Keeps a 3-pixel margin between the text and the right edge.
    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        // The shortcut text is 75 % of the item font's height. It is right-aligned in the same
        // area as the item text.
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

// drawPopupMenuItem calls this virtually. QuorviTypeKnob's menu look-and-feel overrides it, and
// the tick, icon column and arrow then scale with its font.
juce::Font LookAndFeel::getPopupMenuFont()
{
    return semiBold14();
}

void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                juce::ComboBox& box)
{
    // Only a flat fill; no arrow or outline is drawn for the box.
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRect (0, 0, width, height);
}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return semiBold14();
}

juce::Font LookAndFeel::getLabelFont (juce::Label&)
{
    return semiBold14();
}

juce::Font LookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return semiBold14();
}

int LookAndFeel::getSliderPopupPlacement (juce::Slider&)
{
    // Both flags are set, so the value bubble may open above or below the slider.
    return juce::BubbleComponent::above | juce::BubbleComponent::below;
}

juce::Path LookAndFeel::createCornerResizerPath (float w, float h)
{
    // Three cells and two gaps fill the height. For a 20 × 20 corner each cell is (20 - 3.24) / 3,
    // about 5.59.
    constexpr float gap = 1.618034f;
    const float cell = juce::jmax (0.0f, (h - 2.0f * gap) / 3.0f);

    juce::Path path;
    auto addCell = [&path] (juce::Rectangle<float> r)
    {
        // A height of less than two gaps gives zero-size cells, which are skipped so that no
        // degenerate shapes enter the path.
        if (! r.isEmpty())
            path.addRoundedRectangle (r, 1.0f, 1.0f);
    };

    // Rectangle::removeFrom* never takes more than is left, which is the rule
    // for every cell and gap here.
    juce::Rectangle<float> area (0.0f, 0.0f, juce::jmax (0.0f, w), juce::jmax (0.0f, h));

    // Layout for a square corner: three cells stacked at the right edge and two cells along the
    // bottom from the left. One more cell sits diagonally inside, which forms a staircase of one,
    // two and three cells.
    auto column = area.removeFromRight (cell);
    addCell (column.removeFromTop (cell));
    column.removeFromTop (gap);
    addCell (column.removeFromTop (cell));
    column.removeFromTop (gap);
    addCell (column.removeFromTop (cell));

    auto row = area.removeFromBottom (cell);
    addCell (row.removeFromLeft (cell));
    row.removeFromLeft (gap);
    addCell (row.removeFromLeft (cell));

    area.removeFromRight (gap);
    area.removeFromBottom (gap);
    // The inner cell sits one gap above and left of the row and the column, so it lines up with
    // the second cells of each.
    addCell (area.removeFromBottom (cell).removeFromRight (cell));

    // Scaling is about the origin, so a 20-pixel corner shrinks to 16 pixels toward its top-left.
    path.applyTransform (juce::AffineTransform::scale (0.8f));
    return path;
}

void LookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    // Dragging takes priority over hover.
    if (isMouseDragging)
        g.setColour (UiConstants::orange);
    else if (isMouseOver)
        g.setColour (UiConstants::grey);
    else
        g.setColour (UiConstants::grey.withAlpha (0.3f));

    g.fillPath (createCornerResizerPath ((float) w, (float) h));
}

void LookAndFeel::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
                                            juce::Image& cachedImage)
{
    // The shadow is rendered once into the caller's cached image and reused on later paints. A box
    // with zero width or height leaves the cache null.
    if (cachedImage.isNull() && box.getWidth() > 0 && box.getHeight() > 0)
    {
        cachedImage = juce::Image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
        juce::Graphics shadow (cachedImage);
        // Black shadow with a radius of 8, offset 2 pixels down.
        juce::DropShadow (UiConstants::blackSecondary, 8, { 0, 2 }).drawForPath (shadow, path);
    }

    g.drawImageAt (cachedImage, 0, 0);

    // The fill covers the shadow under the box, so the shadow shows only around its edge.
    g.setColour (box.findColour (juce::PopupMenu::backgroundColourId));
    g.fillPath (path);

    g.setColour (UiConstants::blackSecondary);
    g.strokePath (path, juce::PathStrokeType (1.0f));
}
} // namespace Quorvi
