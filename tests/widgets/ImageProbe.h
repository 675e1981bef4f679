#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Small helpers for tests that paint into an image and read pixels back.
namespace ImageProbe
{
// A transparent ARGB image of width x height painted by `paint`, drawn at `scale`.
inline juce::Image paint (int width, int height, const std::function<void (juce::Graphics&)>& draw,
                          float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * scale),
                       juce::roundToInt ((float) height * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    draw (g);
    return image;
}

// A component with its children, over a transparent background.
inline juce::Image paint (juce::Component& component, float scale = 1.0f)
{
    return paint (component.getWidth(), component.getHeight(),
                  [&] (juce::Graphics& g) { component.paintEntireComponent (g, true); }, scale);
}

inline int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& match)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (match (image.getPixelAt (x, y)))
                ++count;

    return count;
}

inline int countVisible (const juce::Image& image)
{
    return countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; });
}

inline bool sameColour (juce::Colour a, juce::Colour b, int tolerance = 1)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}
} // namespace ImageProbe
