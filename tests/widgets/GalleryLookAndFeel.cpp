/*
 * Builds reference pictures of the look-and-feel's drawing: text buttons in each state, a column
 * of popup-menu rows, a combo box and corner resizers. Each builder paints at a given scale,
 * captions the pictures where it has several, and joins them into one sheet with the Gallery
 * helpers. The Gallery::Entry objects at the end register each builder under a file name, at 1x
 * and 2x and the corner also at 8x. They do so during static initialisation, through the registry
 * in GalleryMain, so main finds every builder without further wiring.
 */
#include "Gallery.h"

#include "ui/widgets/LookAndFeel.h"
#include "ui/widgets/UiConstants.h"

namespace
{
// Draws as if the mouse were over every component, to show the hover look.
struct HoveredLookAndFeel : Quorvi::LookAndFeel
{
    // Returning true for any component makes the look-and-feel draw its hover state with no
    // pointer present, so the "over, disabled" case can show hover on a disabled button.
    bool isUnderMouse (const juce::Component&) const override { return true; }
};

// Paints a function of (Graphics, width, height) at a scale.
juce::Image paintAt (int width, int height, float scale, const std::function<void (juce::Graphics&)>& paint,
                     juce::Colour background = juce::Colours::black)
{
    // The image is sized in device pixels, each side times scale and rounded, while the transform
    // added below lets paint work in unscaled units. At scale 2 the 230-wide popup menu becomes
    // 460 pixels wide.
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * scale),
                       juce::roundToInt ((float) height * scale), true);
    juce::Graphics g (image);
    // The fill comes before the transform, and its default is opaque black, so translucent drawing
    // shows against a solid ground.
    g.fillAll (background);
    g.addTransform (juce::AffineTransform::scale (scale));
    paint (g);
    return image;
}

juce::Image textButtons (float scale)
{
    // Both look-and-feels are declared before the loop's buttons, and each button detaches itself
    // before the loop ends, so no button points at a destroyed look-and-feel.
    Quorvi::LookAndFeel plain;
    HoveredLookAndFeel hovered;

    // One picture per case. The 8-unit width leaves no room between the text indents, so "too
    // narrow" shows the button without its text.
    struct Case
    {
        const char* caption;
        juce::LookAndFeel* lookAndFeel;
        bool on;
        bool enabled;
        int width;
    };

    // The on colour is the dark scheme's own (white); owners set theirs.
    const Case cases[] = {
        { "normal", &plain, false, true, 90 },
        { "mouse over", &hovered, false, true, 90 },
        { "on", &plain, true, true, 90 },
        { "disabled", &plain, false, false, 90 },
        { "over, disabled", &hovered, false, false, 90 },
        { "too narrow", &plain, false, true, 8 },
    };

    std::vector<juce::Image> images;

    for (auto& c : cases)
    {
        // A fresh button for each case, so no toggle, enabled or size state carries over from the
        // previous picture.
        juce::TextButton button ("SAVE");
        button.setLookAndFeel (c.lookAndFeel);
        button.setSize (c.width, 30);
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setEnabled (c.enabled);
        const auto image = Gallery::render (button, scale);
        // The look-and-feel is detached after rendering and before the button goes out of scope.
        button.setLookAndFeel (nullptr);
        images.push_back (Gallery::captioned (image, c.caption, scale, Gallery::sheetBackground));
    }

    // The 6-unit gap is scaled with the pictures, giving 12 pixels at 2x.
    return Gallery::row (images, juce::roundToInt (6 * scale), Gallery::sheetBackground);
}

juce::Image popupMenu (float scale)
{
    Quorvi::LookAndFeel lookAndFeel;

    // One icon shared by the rows that ask for it. It is owned here and passed as a raw pointer,
    // and it stays alive because paintAt runs the lambda before returning.
    auto icon = juce::Drawable::createFromSVG (*juce::parseXML (R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10"><circle cx="5" cy="5" r="4" fill="#ed562b"/></svg>)svg"));

    // Fields follow drawPopupMenuItem's arguments in order: separator, active, highlighted, ticked
    // and submenu, then the shortcut text and whether the icon is passed.
    struct Item
    {
        const char* text;
        bool separator, active, highlighted, ticked, subMenu;
        const char* shortcut;
        bool withIcon;
    };

    const Item items[] = {
        { "Load Preset...", false, true, false, false, false, "", false },
        { "Save Preset", false, true, true, false, false, "Ctrl+S", false },
        { "", true, true, false, false, false, "", false },
        { "Crunch", false, true, false, true, false, "", false },
        { "Crunch (highlighted)", false, true, true, true, false, "", false },
        { "With icon and tick", false, true, false, true, false, "", true },
        { "Factory Presets", false, true, false, false, true, "", false },
        { "Factory Presets", false, true, true, false, true, "", false },
        { "Unavailable", false, false, false, false, false, "", false },
        { "Unavailable (highlighted)", false, false, true, true, false, "", false },
    };

    constexpr int width = 230;
    constexpr int rowHeight = 22;
    constexpr int separatorHeight = 8;
    // Height starts at 2 for one unit above and below the rows, matching y = 1 below. Nine rows of
    // 22 and one separator of 8 give 2 + 198 + 8 = 208.
    int height = 2;

    for (auto& item : items)
        height += item.separator ? separatorHeight : rowHeight;

    return paintAt (width, height, scale, [&] (juce::Graphics& g)
    {
        // The background covers the whole area before any row is drawn over it.
        lookAndFeel.drawPopupMenuBackground (g, width, height);
        int y = 1;

        for (auto& item : items)
        {
            const int h = item.separator ? separatorHeight : rowHeight;
            // Saving the state per row undoes each setOrigin. Without it the offsets would add up,
            // and the second row would start at 1 + 1 + 22 = 24 instead of 23.
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (0, y);
            // Each row is drawn at the local origin, with its own height: 8 for the separator and
            // 22 otherwise.
            lookAndFeel.drawPopupMenuItem (g, { 0, 0, width, h }, item.separator, item.active, item.highlighted,
                                           item.ticked, item.subMenu, item.text, item.shortcut,
                                           item.withIcon ? icon.get() : nullptr, nullptr);
            y += h;
        }
    });
}

juce::Image comboBox (float scale)
{
    Quorvi::LookAndFeel lookAndFeel;
    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    // Ids start at 1, so the four items get ids 1 to 4.
    box.addItemList ({ "OFF", "2x", "4x", "8x" }, 1);
    // Id 3 is the third item, "4x".
    box.setSelectedId (3, juce::dontSendNotification);
    box.setSize (80, 24);
    // The box is rendered over the sheet background instead of black, so its own fill shows
    // against the sheet.
    auto image = Gallery::render (box, scale, Gallery::sheetBackground);
    box.setLookAndFeel (nullptr);
    return image;
}

juce::Image cornerResizer (float scale)
{
    Quorvi::LookAndFeel lookAndFeel;
    std::vector<juce::Image> images;

    struct Case
    {
        const char* caption;
        bool over, dragging;
    };

    const Case cases[] = { { "normal", false, false }, { "over", true, false }, { "drag", true, true } };

    // Each of the three states is drawn at two sizes, giving six pictures in one row.
    for (int size : { 20, 16 })
    {
        for (auto& c : cases)
        {
            const auto image = paintAt (size, size, scale, [&] (juce::Graphics& g)
            {
                lookAndFeel.drawCornerResizer (g, size, size, c.over, c.dragging);
            });
            // The caption scale is capped at 2, so at 8x each caption is 32 pixels high rather
            // than 128. captioned widens a picture whose caption is wider than it.
            images.push_back (Gallery::captioned (image, c.caption + juce::String (" ") + juce::String (size),
                                                  juce::jmin (scale, 2.0f), Gallery::sheetBackground));
        }
    }

    return Gallery::row (images, juce::roundToInt (6 * scale), Gallery::sheetBackground);
}

// Each name becomes a PNG file name, so names must differ: main skips and counts as a failure any
// later entry whose name repeats.
const Gallery::Entry textButtons1x ("laf_text_button_1x", [] { return textButtons (1.0f); });
const Gallery::Entry textButtons2x ("laf_text_button_2x", [] { return textButtons (2.0f); });
const Gallery::Entry popupMenu1x ("laf_popup_menu_1x", [] { return popupMenu (1.0f); });
const Gallery::Entry popupMenu2x ("laf_popup_menu_2x", [] { return popupMenu (2.0f); });
const Gallery::Entry comboBox1x ("laf_combo_box_1x", [] { return comboBox (1.0f); });
const Gallery::Entry comboBox2x ("laf_combo_box_2x", [] { return comboBox (2.0f); });
const Gallery::Entry corner1x ("laf_corner_resizer_1x", [] { return cornerResizer (1.0f); });
const Gallery::Entry corner2x ("laf_corner_resizer_2x", [] { return cornerResizer (2.0f); });
const Gallery::Entry corner8x ("laf_corner_resizer_8x", [] { return cornerResizer (8.0f); });
} // namespace
