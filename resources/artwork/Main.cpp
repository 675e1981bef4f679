// Renders the pedal artwork into PNG files:
//   vh_artwork <images folder> <mock-up folder>
// The images folder gets the five committed images; the mock-up folder gets the
// whole pedal with every strip at its place, at full and half size, and crops.
#include "Artwork.h"

#include <iostream>

namespace Artwork
{

// Each weight is loaded once, on the first call, from the font folder; if any font file cannot be
// read, the process prints the path and exits with status 1.
juce::Font font (Weight weight, float height, float kerning)
{
    static const auto load = [] (const char* name)
    {
        const auto file = juce::File (VH_ARTWORK_FONT_DIR).getChildFile (name);
        juce::MemoryBlock data;
        if (! file.loadFileAsData (data))
        {
            std::cerr << "missing font " << file.getFullPathName() << "\n";
            std::exit (1);
        }
        return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    };
    static const juce::Typeface::Ptr faces[] = { load ("OpenSans-Regular.ttf"), load ("OpenSans-Semibold.ttf"), load ("OpenSans-Bold.ttf") };
    // The weight's integer value indexes faces, so it must be 0, 1 or 2, in the order Regular,
    // Semibold, Bold.
    juce::Font f (faces[(int) weight]);
    f.setHeight (height);
    f.setExtraKerningFactor (kerning);
    return f;
}

}

namespace
{
using namespace Artwork;

// Frames stacked top to bottom.
Canvas stack (const std::vector<Canvas>& frames)
{
    // Every frame is taken to be the size of the first one; frame i lands at y = h * i, so three
    // 90 px frames make a 270 px strip.
    const auto w = frames.front().getWidth(), h = frames.front().getHeight();
    Canvas strip (w, h * (int) frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        strip.composite (frames[i], 0, h * (int) i);
    return strip;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // JUCE's FileOutputStream writes after any existing content, so the old file is deleted first
    // to make the PNG replace it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return false;
    }
    std::cout << file.getFullPathName() << " " << image.getWidth() << " x " << image.getHeight() << "\n";
    return true;
}

juce::Image frameOf (const juce::Image& strip, int frameHeight, int frame)
{
    // Picks frame number frame from a vertical strip; for example, frame 2 of 218 px frames is
    // rows 436 to 653.
    return strip.getClippedImage ({ 0, frame * frameHeight, strip.getWidth(), frameHeight });
}

// The pedal as the editor composes it: the background, the strips over it with alpha.
juce::Image mockup (const juce::Image& background, const juce::Image& knobs, const juce::Image& selector,
                    const juce::Image& footSwitch, const int knobFrames[5], int selectorFrame, int switchFrame)
{
    // A transparent canvas the size of the whole layout. The background is drawn first, so the
    // strips' alpha composites over it.
    juce::Image out (juce::Image::ARGB, Layout::width, Layout::height, true, juce::SoftwareImageType());
    juce::Graphics g (out);
    g.drawImageAt (background, 0, 0);
    for (int i = 0; i < 5; ++i)
        g.drawImageAt (frameOf (knobs, Layout::knobSize, knobFrames[i]), Layout::knobX[i], Layout::knobY);
    g.drawImageAt (frameOf (selector, Layout::selector.getHeight(), selectorFrame), Layout::selector.getX(), Layout::selector.getY());
    g.drawImageAt (frameOf (footSwitch, Layout::footSwitch.getHeight(), switchFrame), Layout::footSwitch.getX(), Layout::footSwitch.getY());
    return out;
}

// Half size, drawn the way the editor draws the pedal: one scale transform.
juce::Image halfSize (const juce::Image& full)
{
    // Odd sizes are truncated by the integer division.
    juce::Image out (juce::Image::ARGB, full.getWidth() / 2, full.getHeight() / 2, true, juce::SoftwareImageType());
    juce::Graphics g (out);
    g.addTransform (juce::AffineTransform::scale (0.5f));
    g.drawImageAt (full, 0, 0);
    return out;
}
}

int main (int argc, char** argv)
{
    // Exit status 2 means bad arguments, 1 means a failed write and 0 means success.
    if (argc < 3)
    {
        std::cerr << "usage: vh_artwork <images folder> <mock-up folder>\n";
        return 2;
    }
    // Initialises JUCE's GUI side for the fonts, images and Graphics used below.
    juce::ScopedJuceInitialiser_GUI juceInit;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto images = cwd.getChildFile (argv[1]), mockups = cwd.getChildFile (argv[2]);
    images.createDirectory();
    mockups.createDirectory();

    std::vector<Canvas> knobFrames, selectorFrames, switchFrames, logoFrames;
    for (int i = 0; i < Layout::knobFrames; ++i)
        knobFrames.push_back (renderKnobFrame (i));
    for (int i = 0; i < 3; ++i)
        selectorFrames.push_back (renderSelectorFrame (i));
    // Switch frames come out as off, off pressed, on, on pressed, so the index is on * 2 +
    // pressed.
    for (auto on : { false, true })
        for (auto pressed : { false, true })
            switchFrames.push_back (renderFootSwitchFrame (on, pressed));
    for (int i = 0; i < Layout::logoFrames; ++i)
        logoFrames.push_back (renderLogoFrame (i));

    // The background and logo are written opaque, while the control strips keep alpha so they can
    // be drawn over the background.
    const auto background = renderBackground().toImage (false);
    const auto knobs = stack (knobFrames).toImage (true);
    const auto selector = stack (selectorFrames).toImage (true);
    const auto footSwitch = stack (switchFrames).toImage (true);
    const auto logo = stack (logoFrames).toImage (false);

    // Because && short-circuits, the first failed write skips all later ones.
    bool ok = writePng (background, images.getChildFile ("background.png"))
           && writePng (knobs, images.getChildFile ("knob.png"))
           && writePng (selector, images.getChildFile ("selector.png"))
           && writePng (footSwitch, images.getChildFile ("footswitch.png"))
           && writePng (logo, images.getChildFile ("about_logo.png"));

    // Knob indices must be below Layout::knobFrames. This mock-up uses selector position 1 and
    // switch frame 2 (on, not pressed); the second uses position 2 and frame 1 (off, pressed).
    const int someKnobs[] = { 35, 62, 50, 71, 44 };
    const auto full = mockup (background, knobs, selector, footSwitch, someKnobs, 1, 2);
    const int otherKnobs[] = { 0, 100, 25, 88, 12 };
    const auto off = mockup (background, knobs, selector, footSwitch, otherKnobs, 2, 1);
    ok = ok && writePng (full, mockups.getChildFile ("mockup_full.png"))
            && writePng (halfSize (full), mockups.getChildFile ("mockup_half.png"))
            && writePng (off, mockups.getChildFile ("mockup_full_off.png"))
            && writePng (halfSize (off), mockups.getChildFile ("mockup_half_off.png"));

    // Every frame of the small strips side by side, and every tenth knob frame.
    auto sheet = [] (const juce::Image& strip, int frameHeight, std::initializer_list<int> frames, juce::Colour backdrop)
    {
        // The sheet is as wide as one strip times the number of listed frames, and the n-th listed
        // frame sits at x = strip width * n.
        juce::Image out (juce::Image::ARGB, strip.getWidth() * (int) frames.size(), frameHeight, true, juce::SoftwareImageType());
        juce::Graphics g (out);
        g.fillAll (backdrop);
        int x = 0;
        for (auto f : frames)
            g.drawImageAt (frameOf (strip, frameHeight, f), strip.getWidth() * x++, 0);
        return out;
    };
    const auto panel = juce::Colour::fromFloatRGBA (Palette::powder.x, Palette::powder.y, Palette::powder.z, 1.0f);
    // These frame heights are literals and must match the heights the strips were stacked with, or
    // the cuts fall mid-frame.
    ok = ok && writePng (sheet (knobs, 128, { 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100 }, panel), mockups.getChildFile ("knob_frames.png"))
            && writePng (sheet (selector, 90, { 0, 1, 2 }, panel), mockups.getChildFile ("selector_frames.png"))
            && writePng (sheet (footSwitch, 218, { 0, 1, 2, 3 }, panel), mockups.getChildFile ("footswitch_frames.png"))
            && writePng (sheet (logo, 240, { 1, 4, 8, 12, 16, 20, 24, 28, 32, 36 }, juce::Colours::black), mockups.getChildFile ("logo_frames.png"));
    return ok ? 0 : 1;
}
