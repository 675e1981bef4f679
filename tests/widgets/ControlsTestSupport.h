#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Helpers for the control tests: headless painting, filmstrips whose frames
// can be told apart by colour, and synthetic mouse events.
namespace ControlsTest
{
// Frame i is filled with red i, green 255 - i, blue 100 (up to 256 frames).
inline juce::Colour frameColour (int frame)
{
    return juce::Colour ((juce::uint8) frame, (juce::uint8) (255 - frame), (juce::uint8) 100);
}

inline juce::Image makeStrip (int numFrames, int frameWidth, int frameHeight)
{
    juce::Image strip (juce::Image::ARGB, frameWidth, frameHeight * numFrames, true);
    juce::Graphics g (strip);
    for (int i = 0; i < numFrames; ++i)
    {
        g.setColour (frameColour (i));
        g.fillRect (0, i * frameHeight, frameWidth, frameHeight);
    }
    return strip;
}

// The frame whose colour a pixel shows, or -1 for a pixel of no frame colour
// (nothing drawn, or drawn translucent).
inline int frameOf (juce::Colour pixel)
{
    if (pixel.getAlpha() != 255 || pixel.getBlue() != 100 || pixel.getGreen() != 255 - pixel.getRed())
        return -1;
    return pixel.getRed();
}

inline juce::Image paint (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}

inline int frameShownBy (juce::Component& component)
{
    const auto image = paint (component);
    return frameOf (image.getPixelAt (component.getWidth() / 2, component.getHeight() / 2));
}

inline bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                    juce::Point<float> downPosition,
                                    juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, downPosition, now, 1, position != downPosition);
}
} // namespace ControlsTest
