#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The widget gallery: every Gallery*.cpp registers named pictures at static
// initialisation; the gallery program draws them all and writes <name>.png.
//
//     static const Gallery::Entry knobs ("knob_gain_1x", [] { ...; return image; });
namespace Gallery
{
using Painter = std::function<juce::Image()>;

// Behind the pictures of a sheet: a dark grey that sets off the widgets' own black.
inline const juce::Colour sheetBackground { 0xff202020 };

struct Entry
{
    Entry (juce::String name, Painter painter);
};

struct Registered
{
    juce::String name;
    Painter painter;
};

// Every entry registered so far, in registration order.
std::vector<Registered>& entries();

// Draws a component and its children over a background at the given scale (2
// for a high-density screen). The component need not be on screen.
juce::Image render (juce::Component& component, float scale,
                    juce::Colour background = juce::Colours::black);

// The image with a caption under it, in grey on the background; scale sizes
// the caption like the image.
juce::Image captioned (const juce::Image& image, const juce::String& caption, float scale,
                       juce::Colour background);

// Puts images side by side with a gap, over a background, top-aligned.
juce::Image row (const std::vector<juce::Image>& images, int gap, juce::Colour background);

// Stacks images with a gap, over a background, left-aligned.
juce::Image column (const std::vector<juce::Image>& images, int gap, juce::Colour background);
} // namespace Gallery
