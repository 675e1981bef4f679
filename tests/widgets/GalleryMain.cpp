/*
 * Runs the widget gallery. It keeps a registry of named painters and provides helpers that render
 * a component into a scaled image, put a caption under an image and join images into a row or
 * column. Its main writes each registered picture as a PNG file. Entries register themselves
 * during static initialisation through Entry's constructor; main then calls each painter once, in
 * registration order. It returns 1 if a name repeats, a painter returns an invalid image or a file
 * cannot be written.
 */
#include "Gallery.h"

#include "ui/widgets/UiConstants.h"

#include <iostream>
#include <set>

namespace Gallery
{
std::vector<Registered>& entries()
{
    // A function-local static is built on its first call, so Entry objects in any translation unit
    // can register during static initialisation, whatever order those units start in.
    static std::vector<Registered> all;
    return all;
}

Entry::Entry (juce::String name, Painter painter)
{
    entries().push_back ({ std::move (name), std::move (painter) });
}

juce::Image render (juce::Component& component, float scale, juce::Colour background)
{
    // Sizes are in device pixels: an 80 x 24 component at scale 2 gives a 160 x 48 image.
    const int width = juce::roundToInt ((float) component.getWidth() * scale);
    const int height = juce::roundToInt ((float) component.getHeight() * scale);

    // A zero-size component, or one whose scaled size rounds to zero, gives a null image, which
    // main reports as nothing drawn.
    if (width <= 0 || height <= 0)
        return {};

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.addTransform (juce::AffineTransform::scale (scale));
    // The true argument makes painting ignore the component's own alpha level.
    component.paintEntireComponent (g, true);
    return image;
}

juce::Image captioned (const juce::Image& image, const juce::String& caption, float scale,
                       juce::Colour background)
{
    const auto font = juce::Font (UiConstants::fontRegular).withHeight (11.0f * scale);
    const int captionHeight = juce::roundToInt (16.0f * scale);
    // The picture is widened to the caption's width plus 4 pixels when the caption is wider than
    // the image.
    const int width = juce::jmax (image.getWidth(), juce::roundToInt (font.getStringWidthFloat (caption)) + 4);

    juce::Image result (juce::Image::ARGB, width, image.getHeight() + captionHeight, true);
    juce::Graphics g (result);
    g.fillAll (background);
    // Integer division centres the image, with any odd pixel left over on the right.
    g.drawImageAt (image, (width - image.getWidth()) / 2, 0);
    g.setColour (UiConstants::grey);
    g.setFont (font);
    g.drawText (caption, 0, image.getHeight(), width, captionHeight, juce::Justification::centred, false);
    return result;
}

namespace
{
juce::Image arrange (const std::vector<juce::Image>& images, int gap, juce::Colour background, bool across)
{
    int width = 0;
    int height = 0;

    for (auto& image : images)
    {
        if (across)
        {
            // The gap goes only between images: three images 10 wide with gap 6 give 10 + 16 + 16
            // = 42.
            width += image.getWidth() + (width > 0 ? gap : 0);
            height = juce::jmax (height, image.getHeight());
        }
        else
        {
            height += image.getHeight() + (height > 0 ? gap : 0);
            width = juce::jmax (width, image.getWidth());
        }
    }

    // An empty list, or images that add up to no area, gives a null image.
    if (width <= 0 || height <= 0)
        return {};

    juce::Image sheet (juce::Image::ARGB, width, height, true);
    juce::Graphics g (sheet);
    g.fillAll (background);

    int position = 0;

    for (auto& image : images)
    {
        if (across)
            g.drawImageAt (image, position, 0);
        else
            g.drawImageAt (image, 0, position);

        // Position also moves past a gap after the last image, but that gap lies outside the
        // sheet, since the size was summed above without it.
        position += (across ? image.getWidth() : image.getHeight()) + gap;
    }

    return sheet;
}
} // namespace

juce::Image row (const std::vector<juce::Image>& images, int gap, juce::Colour background)
{
    return arrange (images, gap, background, true);
}

juce::Image column (const std::vector<juce::Image>& images, int gap, juce::Colour background)
{
    return arrange (images, gap, background, false);
}
} // namespace Gallery

// Usage: vh_widget_gallery [output folder]
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    // A relative argument resolves from the working directory. getChildFile uses an absolute path
    // as it is given.
    const auto dir = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : VH_GALLERY_DEFAULT_DIR);

    // createDirectory also succeeds when the folder already exists, so a second run reuses the
    // same folder.
    if (! dir.createDirectory())
    {
        std::cerr << "Cannot create " << dir.getFullPathName() << "\n";
        return 1;
    }

    std::set<juce::String> names;
    int failures = 0;

    for (auto& entry : Gallery::entries())
    {
        // A repeated name is counted as a failure and its painter is never called, so the file
        // keeps the first entry's picture.
        if (! names.insert (entry.name).second)
        {
            std::cerr << "Two gallery entries are named " << entry.name << "\n";
            ++failures;
            continue;
        }

        const auto image = entry.painter();
        const auto file = dir.getChildFile (entry.name + ".png");

        if (! image.isValid())
        {
            std::cerr << entry.name << ": nothing drawn\n";
            ++failures;
            continue;
        }

        // The old file is deleted first because FileOutputStream writes after any existing
        // content. Without this, a rerun would append the new PNG to the old one.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;

        if (! out.openedOk() || ! png.writeImageToStream (image, out))
        {
            std::cerr << "Cannot write " << file.getFullPathName() << "\n";
            ++failures;
        }
    }

    // Reports the pictures actually written: the number of entries minus the failures.
    std::cout << Gallery::entries().size() - (size_t) failures << " pictures in " << dir.getFullPathName() << "\n";
    return failures == 0 ? 0 : 1;
}
