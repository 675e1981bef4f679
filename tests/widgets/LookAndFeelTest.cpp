/*
 * Tests the look-and-feel by reading its colours and fonts and by painting its drawing methods
 * into transparent images with ImageProbe. The tests then check chosen pixels, pixel counts and
 * path geometry. Text buttons, popup-menu items, the combo box, the corner resizer and the
 * call-out box background are each covered, and each test that attaches the look-and-feel to a
 * component detaches it before the look-and-feel is destroyed. MouseLookAndFeel supplies the hover
 * state, which otherwise needs a real pointer.
 */
#include "ImageProbe.h"

#include "ui/widgets/LookAndFeel.h"
#include "ui/widgets/UiConstants.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour black = juce::Colours::black;
const juce::Colour white = juce::Colours::white;
// ARGB 0 is transparent black; entries that expect it are compared exactly, so transparent white
// would not match.
const juce::Colour transparent { 0 };

// The mouse is over a component only when a real pointer is over a window on
// screen; this look-and-feel says where it is instead.
struct MouseLookAndFeel : Quorvi::LookAndFeel
{
    bool mouseOver = false;
    // Set by each case before painting; the value is given for every component alike.
    bool isUnderMouse (const juce::Component&) const override { return mouseOver; }
};
} // namespace

TEST (LookAndFeel, ColourTable)
{
    // Each id is paired with the exact colour the look-and-feel must report. Comparisons are
    // exact, so any change to a brighter() or alpha factor in the look-and-feel must be matched
    // here.
    const struct
    {
        int id;
        juce::Colour colour;
    } table[] = {
        { juce::ComboBox::backgroundColourId, black.brighter (0.2f) },
        { juce::ComboBox::textColourId, UiConstants::grey.brighter (1.0f) },
        { juce::PopupMenu::backgroundColourId, UiConstants::darkGrey },
        { juce::PopupMenu::textColourId, UiConstants::grey },
        { juce::PopupMenu::highlightedTextColourId, white },
        { juce::PopupMenu::highlightedBackgroundColourId, UiConstants::greyTranslucent },
        { juce::TextButton::textColourOffId, UiConstants::grey },
        { juce::DrawableButton::backgroundOnColourId, transparent },
        { juce::Label::textColourId, UiConstants::grey },
        { juce::Label::backgroundWhenEditingColourId, UiConstants::greyTranslucent },
        { juce::TextEditor::highlightedTextColourId, white },
        { juce::TextEditor::focusedOutlineColourId, transparent },
        { juce::TextEditor::highlightColourId, UiConstants::grey.withAlpha (0.5f) },
        { juce::Slider::textBoxBackgroundColourId, transparent },
        { juce::Slider::textBoxHighlightColourId, UiConstants::grey.withAlpha (0.5f) },
        { juce::Slider::textBoxOutlineColourId, transparent },
        { juce::Slider::textBoxTextColourId, UiConstants::grey },
        { juce::Slider::thumbColourId, UiConstants::grey },
        { juce::Slider::backgroundColourId, UiConstants::grey.withAlpha (0.15f) },
        { juce::Slider::trackColourId, UiConstants::grey.withAlpha (0.5f) },
        { juce::BubbleComponent::backgroundColourId, black },
        { juce::BubbleComponent::outlineColourId, black },
        { juce::TooltipWindow::textColourId, UiConstants::grey.brighter (0.5f) },
        { juce::CaretComponent::caretColourId, white },
        { juce::ListBox::backgroundColourId, black.brighter (0.15f).withAlpha (0.666f) },
        { juce::ListBox::outlineColourId, black },
    };

    Quorvi::LookAndFeel lookAndFeel;
    // A stock V4 look-and-feel supplies the expected values for ids the table leaves alone.
    juce::LookAndFeel_V4 dark;

    for (auto& entry : table)
    {
        // The trace shows the failing id in hex, the form JUCE colour ids are declared in.
        SCOPED_TRACE (juce::String::toHexString (entry.id).toStdString());
        EXPECT_EQ (lookAndFeel.findColour (entry.id), entry.colour);
    }

    // Ids outside the table keep the dark scheme's values.
    for (int id : { (int) juce::ResizableWindow::backgroundColourId, (int) juce::TextButton::buttonColourId,
                    (int) juce::TextButton::textColourOnId, (int) juce::ScrollBar::thumbColourId })
        EXPECT_EQ (lookAndFeel.findColour (id), dark.findColour (id));
}

TEST (LookAndFeel, FontsPerOperation)
{
    Quorvi::LookAndFeel lookAndFeel;
    juce::TextButton button;
    juce::ComboBox box;
    juce::Label label;
    juce::Slider slider;

    // Semibold fonts are 14 high with an extra kerning factor of 0.05; bold fonts are 17 high with
    // none.
    const struct
    {
        const char* what;
        juce::Font font;
        const UiConstants::EmbeddedTypeface& typeface;
        float height;
        float kerning;
    } table[] = {
        { "text button", lookAndFeel.getTextButtonFont (button, 50), UiConstants::fontBold, 17.0f, 0.0f },
        { "popup menu", lookAndFeel.getPopupMenuFont(), UiConstants::fontSemiBold, 14.0f, 0.05f },
        { "combo box", lookAndFeel.getComboBoxFont (box), UiConstants::fontSemiBold, 14.0f, 0.05f },
        { "label", lookAndFeel.getLabelFont (label), UiConstants::fontSemiBold, 14.0f, 0.05f },
        { "slider bubble", lookAndFeel.getSliderPopupFont (slider), UiConstants::fontSemiBold, 14.0f, 0.05f },
        { "small text", Quorvi::LookAndFeel::getSmallTextFont(), UiConstants::fontSemiBold, 14.0f, 0.05f },
        { "large text", Quorvi::LookAndFeel::getLargeTextFont(), UiConstants::fontBold, 17.0f, 0.0f },
    };

    for (auto& entry : table)
    {
        SCOPED_TRACE (entry.what);
        // Typeface pointers are compared, so the font must use the embedded typeface object
        // itself, not merely one with the same name.
        EXPECT_EQ (entry.font.getTypefacePtr().get(), entry.typeface.get().get());
        EXPECT_FLOAT_EQ (entry.font.getHeight(), entry.height);
        EXPECT_FLOAT_EQ (entry.font.getExtraKerningFactor(), entry.kerning);
    }
}

// Text buttons: white under the mouse whatever their state, no text at all
// when the indents leave no room.
TEST (LookAndFeel, ButtonText)
{
    // Disabled text keeps the grey hue at half its alpha.
    const auto disabledGrey = UiConstants::grey.withMultipliedAlpha (0.5f);
    // A colour of its own, set on the button below, so the "toggled on" case shows that the
    // button's colour is used rather than the scheme's.
    const auto onColour = juce::Colour (0xff40c0ff);

    const struct
    {
        const char* what;
        bool mouseOver, toggled, enabled;
        juce::Colour expected;
    } cases[] = {
        { "normal", false, false, true, UiConstants::grey },
        { "disabled", false, false, false, disabledGrey },
        { "toggled on", false, true, true, onColour },
        { "under the mouse", true, false, true, white },
        { "under the mouse, disabled", true, false, false, white },
        { "under the mouse, toggled on", true, true, true, white },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh look-and-feel for each case; it outlives the button, which detaches from it
        // after painting.
        MouseLookAndFeel lookAndFeel;
        lookAndFeel.mouseOver = c.mouseOver;

        juce::TextButton button ("SAVE");
        button.setLookAndFeel (&lookAndFeel);
        button.setColour (juce::TextButton::textColourOnId, onColour);
        button.setSize (90, 30);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        button.setEnabled (c.enabled);

        // The image starts transparent, so any background the button drew would show up as visible
        // pixels.
        const auto image = ImageProbe::paint (button);
        button.setLookAndFeel (nullptr);

        // Bold 17 has pixels wholly inside its strokes: those carry the text colour itself.
        EXPECT_GT (ImageProbe::countPixels (image, [&] (juce::Colour p) { return ImageProbe::sameColour (p, c.expected, 3); }), 20);
        // Nothing but the text: no background, and no pixel of another hue
        // (edge pixels are too transparent to keep their colour exactly).
        EXPECT_EQ (ImageProbe::countPixels (image, [&] (juce::Colour p)
                   {
                       // Pixels of alpha 64 or more are compared with alpha forced to 255 and a
                       // tolerance of 6. A pixel of the right hue passes whatever its alpha, while
                       // a fill or another hue fails.
                       return p.getAlpha() >= 64 && ! ImageProbe::sameColour (p.withAlpha ((juce::uint8) 255),
                                                                               c.expected.withAlpha ((juce::uint8) 255), 6);
                   }), 0);
    }
}

TEST (LookAndFeel, ButtonTextNeedsRoomBetweenItsIndents)
{
    // Indents are min(round(17 * 0.6), 2 + min(w, h) / 2 / 2) on each side.
    const struct
    {
        int width, height;
        bool drawsText;
    } cases[] = {
        { 8, 30, false },  // corner 4, indents 4 + 4: no room
        { 6, 6, false },   // corner 3, indents 3 + 3
        { 10, 30, true },  // corner 5, indents 4 + 4: two pixels for the text
        { 90, 30, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.width) + " x " + std::to_string (c.height));
        Quorvi::LookAndFeel lookAndFeel;
        juce::TextButton button ("SAVE");
        button.setLookAndFeel (&lookAndFeel);
        button.setSize (c.width, c.height);
        // At scale 4 the two units of text room in the 10-wide case span eight device pixels, so
        // any text drawn there shows.
        const auto image = ImageProbe::paint (button, 4.0f);
        button.setLookAndFeel (nullptr);
        // The image starts transparent, so visible pixels mean text was drawn there.
        EXPECT_EQ (ImageProbe::countVisible (image) > 0, c.drawsText);
    }
}

namespace
{
// Draws one active item with no separator, no submenu, and empty text and shortcut, so only the
// highlight, tick or icon can show.
juce::Image paintMenuItem (Quorvi::LookAndFeel& lookAndFeel, juce::Rectangle<int> area, bool ticked,
                           const juce::Drawable* icon, bool highlighted = false)
{
    return ImageProbe::paint (area.getWidth(), area.getHeight(), [&] (juce::Graphics& g)
    {
        lookAndFeel.drawPopupMenuItem (g, area, false, true, highlighted, ticked, false, {}, {}, icon, nullptr);
    });
}

std::unique_ptr<juce::Drawable> blueDot()
{
    // A 6 x 6 filled square, which gives the 36 pixels counted when it is drawn at its own size.
    return juce::Drawable::createFromSVG (*juce::parseXML (
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="6" height="6"><rect width="6" height="6" fill="#0000ff"/></svg>)"));
}
} // namespace

// A ticked item without icon shows a small triangle centred at (0.75, 0.55) of
// its icon area, whose width is the rounded font height (14) however low the
// row is; an icon replaces the triangle.
TEST (LookAndFeel, PopupItemTickTriangle)
{
    Quorvi::LookAndFeel lookAndFeel;
    const auto grey = UiConstants::grey;

    for (int rowHeight : { 22, 10 })
    {
        SCOPED_TRACE (rowHeight);
        const juce::Rectangle<int> area (0, 0, 200, rowHeight);
        // The icon area is the row less one unit at the top and the bottom. For row 22 the centre
        // is (10.5, 11) with radius 4; for row 10 it is (10.5, 4.4) with radius 1.6.
        const float iconHeight = (float) rowHeight - 2.0f;
        const juce::Point<float> centre (0.75f * 14.0f, 0.55f * iconHeight);
        const float radius = 0.2f * iconHeight;

        const auto ticked = paintMenuItem (lookAndFeel, area, true, nullptr);
        const auto plain = paintMenuItem (lookAndFeel, area, false, nullptr);

        // An unticked item without icon or text draws nothing at all.
        EXPECT_EQ (ImageProbe::countVisible (plain), 0);
        // The wide tolerance of 40 allows for antialiasing at the triangle's centre pixel.
        EXPECT_TRUE (ImageProbe::sameColour (ticked.getPixelAt ((int) centre.x, (int) centre.y), grey, 40));

        // Everything drawn lies within the triangle's circumcircle: it is a
        // small mark, not a tick shape across the icon area.
        for (int y = 0; y < ticked.getHeight(); ++y)
        {
            for (int x = 0; x < ticked.getWidth(); ++x)
            {
                if (ticked.getPixelAt (x, y).getAlpha() > 0)
                {
                    // Pixel centres are at x + 0.5, and the extra unit allows for antialiased edge
                    // pixels.
                    EXPECT_LE (centre.getDistanceFrom ({ (float) x + 0.5f, (float) y + 0.5f }), radius + 1.0f)
                        << "at " << x << ", " << y;
                }
            }
        }
    }

    const juce::Rectangle<int> area (0, 0, 200, 22);
    const auto icon = blueDot();
    const auto withIcon = paintMenuItem (lookAndFeel, area, true, icon.get());
    const auto iconOnly = paintMenuItem (lookAndFeel, area, false, icon.get());

    // Identical pixels show that the tick adds nothing once an icon is given.
    EXPECT_TRUE (ImageProbe::samePixels (withIcon, iconOnly));
    // Exactly 36 strongly blue pixels means the icon is drawn at its own 6 x 6 size, not stretched
    // to the icon area.
    EXPECT_EQ (ImageProbe::countPixels (withIcon, [] (juce::Colour c) { return c.getBlue() > 200 && c.getRed() < 50; }), 36);
    // No pixel close to the tick's grey remains.
    EXPECT_EQ (ImageProbe::countPixels (withIcon, [&] (juce::Colour c) { return ImageProbe::sameColour (c, grey, 40); }), 0);
}

TEST (LookAndFeel, PopupItemHighlightAndSeparator)
{
    Quorvi::LookAndFeel lookAndFeel;
    const juce::Rectangle<int> area (0, 0, 100, 20);

    // Highlighted: the row less one pixel all round is filled.
    const auto highlighted = paintMenuItem (lookAndFeel, area, false, nullptr, true);
    // Transparent (0, 0) and (99, 19) with filled (1, 1) and (98, 18) pin the fill to the 98 x 18
    // rectangle starting at (1, 1).
    EXPECT_EQ (highlighted.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_TRUE (ImageProbe::sameColour (highlighted.getPixelAt (1, 1), UiConstants::greyTranslucent, 2));
    EXPECT_TRUE (ImageProbe::sameColour (highlighted.getPixelAt (98, 18), UiConstants::greyTranslucent, 2));
    EXPECT_EQ (highlighted.getPixelAt (99, 19).getAlpha(), 0);

    // Separator: one line at round(h / 2 - 0.5) from the top, 5 pixels in from each side.
    const auto separator = ImageProbe::paint (100, 20, [&] (juce::Graphics& g)
    {
        lookAndFeel.drawPopupMenuItem (g, area, true, true, false, false, false, {}, {}, nullptr, nullptr);
    });
    // 90 pixels is one row running from x = 5 to 94, at round(20 / 2 - 0.5) = round(9.5) = 10.
    EXPECT_EQ (ImageProbe::countVisible (separator), 90);
    EXPECT_TRUE (ImageProbe::sameColour (separator.getPixelAt (5, 10), UiConstants::grey.withAlpha (0.3f)));
    EXPECT_TRUE (ImageProbe::sameColour (separator.getPixelAt (94, 10), UiConstants::grey.withAlpha (0.3f)));
}

TEST (LookAndFeel, ComboBoxIsItsFillAndText)
{
    Quorvi::LookAndFeel lookAndFeel;
    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    box.setSize (80, 24);
    const auto empty = ImageProbe::paint (box);
    box.addItemList ({ "OFF", "2x" }, 1);
    box.setSelectedId (2, juce::dontSendNotification);
    const auto withText = ImageProbe::paint (box);
    box.setLookAndFeel (nullptr);

    // No frame, no arrow: every pixel is the fill.
    const auto fill = black.brighter (0.2f);
    // Every one of the 1920 pixels equals the fill exactly, so the fill is a plain rectangle with
    // no rounded or antialiased corners.
    EXPECT_EQ (ImageProbe::countPixels (empty, [&] (juce::Colour c) { return c == fill; }), 80 * 24);
    // The selected item's text must change at least one pixel from the fill.
    EXPECT_GT (ImageProbe::countPixels (withText, [&] (juce::Colour c) { return c != fill; }), 0);
}

// For a w x h corner the cells are s = (h - 2 * 1.618034) / 3 wide with 1.618034
// between them, then the whole figure is scaled by 0.8.
TEST (LookAndFeel, CornerResizerCells)
{
    const float gap = 1.618034f;
    // For a 20 x 20 corner, s = (20 - 3.236068) / 3 ≈ 5.588.
    const float s = (20.0f - 2.0f * gap) / 3.0f;
    ASSERT_NEAR (s, 5.588f, 0.001f);

    // Cell origins along each axis are 0, s + gap ≈ 7.206 and 2s + 2gap ≈ 14.412.
    const float a = 0.0f, b = s + gap, c = 2.0f * s + 2.0f * gap;
    // Six filled cells: the right column, the bottom row and the middle cell. The three cells
    // nearest the top-left stay empty.
    const juce::Point<float> cells[] = { { c, a }, { c, b }, { c, c }, { a, c }, { b, c }, { b, b } };
    const juce::Point<float> emptyCells[] = { { a, a }, { b, a }, { a, b } };

    const auto path = Quorvi::LookAndFeel::createCornerResizerPath (20.0f, 20.0f);
    // The figure ends at c + s = 20 before scaling and at 16 after the 0.8 scale.
    EXPECT_NEAR (path.getBounds().getRight(), 16.0f, 0.01f);
    EXPECT_NEAR (path.getBounds().getBottom(), 16.0f, 0.01f);

    // Both helpers scale by 0.8 last, as the path does, so they give points in the path's own
    // coordinates.
    auto cellCentre = [s] (juce::Point<float> topLeft) { return (topLeft + juce::Point<float> (s, s) * 0.5f) * 0.8f; };
    auto gapCentre = [s, gap] (juce::Point<float> topLeft) { return (topLeft + juce::Point<float> (s + gap * 0.5f, s * 0.5f)) * 0.8f; };

    for (auto cell : cells)
    {
        EXPECT_TRUE (path.contains (cellCentre (cell)));
        // Corners are rounded by 1 only: a point 0.3 inside each corner is in.
        EXPECT_TRUE (path.contains ((cell + juce::Point<float> (0.3f, 0.3f)) * 0.8f));
        EXPECT_TRUE (path.contains ((cell + juce::Point<float> (s - 0.3f, s - 0.3f)) * 0.8f));
    }

    for (auto cell : emptyCells)
        EXPECT_FALSE (path.contains (cellCentre (cell)));

    // Gaps between the cells of the bottom row and of the right column.
    EXPECT_FALSE (path.contains (gapCentre ({ a, c })));
    // The gap between the right column's top and middle cells, at y = s + gap / 2.
    EXPECT_FALSE (path.contains (juce::Point<float> (c + s * 0.5f, s + gap * 0.5f) * 0.8f));
}

TEST (LookAndFeel, CornerResizerColours)
{
    Quorvi::LookAndFeel lookAndFeel;

    const struct
    {
        bool over, dragging;
        juce::Colour expected;
    } cases[] = {
        { false, false, UiConstants::grey.withAlpha (0.3f) },
        { true, false, UiConstants::grey },
        { false, true, UiConstants::orange },
        { true, true, UiConstants::orange },
    };

    // Dragging takes priority over hover: both dragging cases expect orange, whatever over is.
    for (auto& c : cases)
    {
        const auto image = ImageProbe::paint (20, 20, [&] (juce::Graphics& g)
        {
            lookAndFeel.drawCornerResizer (g, 20, 20, c.over, c.dragging);
        });
        // The centre of the bottom-right cell, (2s + 2 gap + s / 2) * 0.8.
        EXPECT_TRUE (ImageProbe::sameColour (image.getPixelAt (13, 13), c.expected));
    }

    // Degenerate corners draw nothing and do not fail.
    for (auto size : { 0, 1, 3 })
        ImageProbe::paint (4, 4, [&] (juce::Graphics& g) { lookAndFeel.drawCornerResizer (g, size, size, true, false); });
}

TEST (LookAndFeel, CallOutShadowIsRenderedOnce)
{
    Quorvi::LookAndFeel lookAndFeel;
    juce::Component parent;
    parent.setSize (400, 400);
    juce::Component content;
    content.setSize (40, 30);
    // The box points at a 10 x 10 area inside a 400 x 400 parent and is then sized 120 x 90, the
    // size the cached image must match.
    juce::CallOutBox box (content, { 100, 100, 10, 10 }, &parent);
    box.setLookAndFeel (&lookAndFeel);
    box.setSize (120, 90);

    juce::Path shape;
    shape.addRectangle (20.0f, 20.0f, 80.0f, 50.0f);

    // It starts null, so the first call renders the shadow into it.
    juce::Image cached;
    juce::Image target (juce::Image::ARGB, 120, 90, true);
    {
        juce::Graphics g (target);
        lookAndFeel.drawCallOutBoxBackground (box, g, shape, cached);
    }
    ASSERT_TRUE (cached.isValid());
    EXPECT_EQ (cached.getBounds(), box.getLocalBounds());
    // (60, 74) lies 4 pixels below the shape's bottom edge at 70.
    EXPECT_GT (cached.getPixelAt (60, 74).getAlpha(), 0);   // the shadow below the shape
    // An exact match inside the shape means its fill is opaque over the shadow.
    EXPECT_EQ (target.getPixelAt (60, 45), lookAndFeel.findColour (juce::PopupMenu::backgroundColourId));

    // A cached image is drawn as it is, never rendered again.
    juce::Image marker (juce::Image::ARGB, 120, 90, true);
    marker.setPixelAt (2, 2, juce::Colours::red);
    // The cache is replaced by a marker whose only content is one red pixel; a fresh render would
    // give (60, 74) some alpha again.
    cached = marker;
    {
        juce::Graphics g (target);
        lookAndFeel.drawCallOutBoxBackground (box, g, shape, cached);
    }
    EXPECT_EQ (cached.getPixelAt (60, 74).getAlpha(), 0);
    // The marker pixel reaching the target shows that the cached image is drawn.
    EXPECT_EQ (target.getPixelAt (2, 2), juce::Colours::red);

    // A box of no size gets no shadow image, and no failure.
    box.setSize (0, 0);
    juce::Image none;
    juce::Graphics g (target);
    lookAndFeel.drawCallOutBoxBackground (box, g, shape, none);
    EXPECT_TRUE (none.isNull());
    // Detached before lookAndFeel, declared first in this test, is destroyed at its end.
    box.setLookAndFeel (nullptr);
}
