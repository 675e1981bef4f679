// The maker's mark: three rising, right-leaning facets in a 30 x 30 box, each
// cut along its diagonal into a lighter left and a darker right piece.
#include "Artwork.h"

namespace Artwork
{

namespace
{
    struct Facet
    {
        juce::Point<float> bottomLeft, bottomRight, topLeft, topRight;
    };

    const Facet facets[] = {
        { { 2.0f, 25.0f }, { 7.0f, 25.0f }, { 4.0f, 17.0f }, { 9.0f, 17.0f } },
        { { 9.5f, 25.0f }, { 14.5f, 25.0f }, { 13.0f, 11.0f }, { 18.0f, 11.0f } },
        { { 17.0f, 25.0f }, { 22.0f, 25.0f }, { 22.0f, 5.0f }, { 27.0f, 5.0f } },
    };

    juce::Path triangle (juce::Point<float> a, juce::Point<float> b, juce::Point<float> c)
    {
        juce::Path p;
        p.addTriangle (a, b, c);
        return p;
    }

    // Where the mark sits in a logo frame: centred, 6.6 px per unit.
    juce::AffineTransform logoTransform()
    {
        const auto scale = 6.6f;
        const auto size = (float) Layout::logoSize;
        return juce::AffineTransform::translation (-14.5f, -15.0f).scaled (scale).translated (size * 0.5f, size * 0.5f);
    }

    float ease (float t)
    {
        t = clamp01 (t);
        return t * t * (3.0f - 2.0f * t);
    }
}

juce::Path markPiece (int facet, bool leftPiece)
{
    const auto& f = facets[juce::jlimit (0, 2, facet)];
    return leftPiece ? triangle (f.bottomLeft, f.topLeft, f.bottomRight)
                     : triangle (f.bottomRight, f.topLeft, f.topRight);
}

juce::Path markFacet (int facet)
{
    const auto& f = facets[juce::jlimit (0, 2, facet)];
    juce::Path p;
    p.startNewSubPath (f.bottomLeft);
    p.lineTo (f.bottomRight);
    p.lineTo (f.topRight);
    p.lineTo (f.topLeft);
    p.closeSubPath();
    return p;
}

void drawMark (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour light, juce::Colour dark)
{
    const auto t = juce::AffineTransform::scale (box.getWidth() / 30.0f, box.getHeight() / 30.0f).translated (box.getX(), box.getY());
    for (int i = 0; i < 3; ++i)
    {
        g.setColour (light);
        g.fillPath (markPiece (i, true), t);
        g.setColour (dark);
        g.fillPath (markPiece (i, false), t);
    }
}

// Frames 1..36 play: the outlines trace in, the facets fill from the bottom one
// after another, a sheen crosses them, a glow swells and settles on the finished mark.
Canvas renderLogoFrame (int frame)
{
    const auto size = Layout::logoSize;
    const auto t = logoTransform();
    const auto f = (float) frame;
    const auto accent = juce::Colour::fromFloatRGBA (Palette::orange.x, Palette::orange.y, Palette::orange.z, 1.0f);
    const auto light = accent.brighter (0.25f), dark = accent.darker (0.35f);

    Canvas mark (size, size);
    mark.draw ([&] (juce::Graphics& g)
    {
        for (int i = 0; i < 3; ++i)
        {
            const auto facet = markFacet (i);
            const auto bounds = facet.getBounds();

            // Fill rising from the bottom edge.
            const auto fill = ease ((f - (9.0f + 3.0f * (float) i)) / 8.0f);
            if (fill > 0.0f)
            {
                juce::Graphics::ScopedSaveState s (g);
                const auto top = bounds.getBottom() - bounds.getHeight() * fill;
                g.reduceClipRegion (juce::Rectangle<float> (0.0f, top, 30.0f, 30.0f).transformedBy (t).toNearestInt());
                g.setColour (light);
                g.fillPath (markPiece (i, true), t);
                g.setColour (dark);
                g.fillPath (markPiece (i, false), t);
            }

            // Outline traced along the edge, fading once the facet is full.
            const auto trace = clamp01 ((f - 2.5f * (float) i) / 6.0f);
            const auto outlineAlpha = 1.0f - ease ((f - 26.0f) / 6.0f);
            if (trace > 0.0f && outlineAlpha > 0.0f)
            {
                juce::Path partial;
                const auto length = facet.getLength();
                const int steps = 120;
                partial.startNewSubPath (facet.getPointAlongPath (0.0f));
                for (int k = 1; k <= steps; ++k)
                    partial.lineTo (facet.getPointAlongPath (length * trace * (float) k / (float) steps));
                g.setColour (accent.withMultipliedAlpha (outlineAlpha));
                g.strokePath (partial, juce::PathStrokeType (0.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded), t);
            }
        }
    });

    // A soft sheen that sweeps across the filled mark.
    const auto sweep = (f - 21.0f) / 9.0f;
    if (sweep > 0.0f && sweep < 1.0f)
    {
        const auto centre = -40.0f + 320.0f * sweep;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                auto& p = mark.at (x, y);
                if (p.a <= 0.0f)
                    continue;
                const auto d = ((float) x + 0.5f * (float) y) - centre;
                const auto k = 0.55f * std::exp (-d * d / 500.0f);
                p = { p.r + (p.a - p.r) * k, p.g + (p.a - p.g) * k, p.b + (p.a - p.b) * k, p.a };
            }
    }

    Canvas c (size, size);
    c.fill ({ 0, 0, 0, 1 });
    // Glow: swells while the last facet fills, settles to a faint halo.
    const auto glow = 0.25f + 0.75f * ease ((f - 22.0f) / 6.0f) - 0.7f * clamp01 ((f - 28.0f) / 8.0f);
    if (f >= 14.0f)
        c.composite (mark.shadow (9.0f, 1.0f, Palette::orange), 0, 0, clamp01 (glow) * ease ((f - 14.0f) / 8.0f) * 0.7f);
    c.composite (mark);
    return c;
}

}
