#pragma once

#include "Canvas.h"

namespace Artwork
{

// Where the strips sit on the pedal, in the background's coordinates.
namespace Layout
{
    constexpr int width = 1060, height = 1300;
    constexpr int knobY = 246, knobSize = 128;
    constexpr int knobX[] = { 187, 327, 466, 605, 745 };
    constexpr int knobFrames = 101;
    const juce::Rectangle<int> selector { 362, 958, 360, 90 };
    const juce::Rectangle<int> footSwitch { 460, 730, 140, 218 };

    // Inside the strips' frames.
    constexpr float knobCentre = 64.0f;               // the pointer turns about the frame centre
    constexpr float selectorCentreX = 168.0f, selectorCentreY = 46.0f; // under the foot switch
    constexpr float selectorAngles[] = { -90.0f, 0.0f, 90.0f };
    constexpr float ledX = 70.0f, ledY = 33.0f, switchX = 70.0f, switchY = 121.0f;

    constexpr int logoSize = 240, logoFrames = 37;
}

// Pointer angle of a knob frame, degrees clockwise from 12 o'clock.
inline float knobAngle (int frame) { return -135.0f + 270.0f * (float) frame / (float) (Layout::knobFrames - 1); }

enum class Weight { regular, semibold, bold };
juce::Font font (Weight weight, float height, float kerning = 0.05f);

// The palette of the print and the enclosure.
namespace Palette
{
    const Vec3 powder = rgb (0xffb8391b);   // deep orange-red powder coat
    const Vec3 cream = rgb (0xfff3e9d2);    // the print
    const Vec3 orange = rgb (0xffed562b);   // the interface's accent
}

// The maker's mark in its 30 x 30 box: facet 0..2, left (lighter) or right piece.
juce::Path markPiece (int facet, bool leftPiece);
juce::Path markFacet (int facet);
// Fills the six pieces into a box, lighter and darker colour.
void drawMark (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour light, juce::Colour dark);

Canvas renderBackground();
Canvas renderKnobFrame (int frame);
Canvas renderSelectorFrame (int position);
Canvas renderFootSwitchFrame (bool on, bool pressed);
Canvas renderLogoFrame (int frame);

}
