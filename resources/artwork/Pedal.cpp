// The pedal: a powder-coated die-cast enclosure with its print and screws.
#include "Artwork.h"
#include "Scene.h"

namespace Artwork
{

namespace
{
    // Outline of the enclosure in background pixels; both the height field and the transparent
    // outside follow from it.
    const juce::Rectangle<float> enclosure { 24.0f, 70.0f, 1012.0f, 1206.0f };
    constexpr float cornerRadius = 64.0f, filletWidth = 30.0f, filletHeight = 20.0f;

    // Face height above the backdrop: zero on and outside the outline, rising as a quarter ellipse
    // over the first filletWidth pixels inside, flat at filletHeight beyond. An inset of 15 gives
    // u = 0.5 and a height of 20 × √0.75 ≈ 17.3.
    float enclosureHeight (float x, float y)
    {
        // Negated so that depth inside the outline is positive, matching enclosureSample, which
        // treats a positive distance as outside.
        const auto inset = -roundedRectDistance (x, y, enclosure, cornerRadius);
        if (inset <= 0.0f)
            return 0.0f;
        if (inset >= filletWidth)
            return filletHeight;
        const auto u = (filletWidth - inset) / filletWidth;
        return filletHeight * std::sqrt (1.0f - u * u);
    }

    Rgba enclosureSample (float x, float y)
    {
        if (roundedRectDistance (x, y, enclosure, cornerRadius) > 0.0f)
            return {};
        const float e = 0.4f;
        // Central differences over ±0.4 px. On the flat face both are zero and the normal points
        // straight up, so only the fillet is shaded apart.
        const auto dx = enclosureHeight (x + e, y) - enclosureHeight (x - e, y);
        const auto dy = enclosureHeight (x, y + e) - enclosureHeight (x, y - e);
        const auto n = Vec3 { -dx / (2 * e), -dy / (2 * e), 1.0f }.normalised();

        // Powder coat: a fine orange-peel mottle and a grain per pixel, and a soft
        // fall-off of the light from the top left.
        const auto mottle = 0.03f * valueNoise (x, y, 2.5f, 1) + 0.02f * valueNoise (x, y, 9.0f, 2);
        const auto grain = 0.012f * hashNoise ((int) x, (int) y, 3);
        // Weighted 40% across and 60% down: 1.06 at the top left corner and 0.94 at the bottom
        // right.
        const auto falloff = 1.06f - 0.12f * (0.4f * x / (float) Layout::width + 0.6f * y / (float) Layout::height);
        const auto albedo = Palette::powder * ((1.0f + mottle + grain) * falloff);
        // The broad reflection of a soft box over the upper left of the face.
        const auto sheen = 0.05f * std::exp (-(std::pow (x - 300.0f, 2.0f) + std::pow (y - 330.0f, 2.0f)) / (2.0f * 380.0f * 380.0f));
        // The sheen peaks at 0.05 at (300, 330), spreads with a Gaussian width of 380 px, and is
        // added with less green and blue than red.
        return Rgba::opaque (litSurface (n, { 0, 0, 1 }, albedo, 0.10f, 9.0f) + Vec3 { sheen, sheen * 0.9f, sheen * 0.8f });
    }

    // Draws one screw head on a 48 px square: a single prism with a domed top and a cross recess
    // turned by slotAngle radians, shaded as chrome over transparent ground.
    Canvas screw (float slotAngle)
    {
        constexpr int size = 48;
        const float c = size * 0.5f, head = 14.0f, top = 4.0f;
        const auto sa = std::sin (slotAngle), ca = std::cos (slotAngle);
        Scene scene;
        Prism p;
        // The plan circle sits top × obliqueShift (1.6 px) lower. The oblique view lifts the top
        // face by that much, so the face shows centred on the canvas.
        p.shape = [=] (float x, float y) { return std::hypot (x - c, y - c - top * obliqueShift) - head; };
        p.top = top;
        p.edgeRadius = 4.0f;
        p.relief = [=] (float x, float y)
        {
            // A cross-head recess.
            const auto qx = x - c, qy = y - c - top * obliqueShift;
            const auto u = qx * ca + qy * sa, v = -qx * sa + qy * ca;
            auto slot = [] (float along, float across)
            {
                // Gives 1 inside a bar about 3.2 px wide and 16 px long, fading to 0 by |across| =
                // 2.4 and |along| = 9.5.
                return (1.0f - smoothstep (1.6f, 2.4f, std::abs (across))) * (1.0f - smoothstep (8.0f, 9.5f, std::abs (along)));
            };
            // At the 14 px rim the dome lies 0.012 × 196 ≈ 2.35 below the centre; with the slots
            // subtracted, the relief stays at or below zero.
            const auto dome = -0.012f * (qx * qx + qy * qy);
            return dome - 2.5f * std::max (slot (u, v), slot (v, u));
        };
        p.material = [] (const Hit& h)
        {
            return chrome (h.normal, Scene::viewDirection(), Vec3 { 0.78f, 0.79f, 0.82f }) * (1.0f - 0.4f * h.shadow);
        };
        scene.add (p);
        Canvas canvas (size, size);
        // With a ground shadow opacity of 0.5, the canvas outside the head holds only its shadow
        // and contact darkening, as black with alpha.
        canvas.shade ({ 0, 0, size, size }, 4, [&] (float x, float y) { return scene.sample (x, y, 0.5f); });
        return canvas;
    }

    juce::Point<float> knobCentre (int i)
    {
        return { (float) Layout::knobX[i] + Layout::knobSize * 0.5f, (float) Layout::knobY + Layout::knobSize * 0.5f };
    }

    juce::Point<float> selectorCentre()
    {
        return { (float) Layout::selector.getX() + Layout::selectorCentreX, (float) Layout::selector.getY() + Layout::selectorCentreY };
    }

    void drawText (juce::Graphics& g, const juce::String& text, juce::Font f, float x, float baseline, juce::Justification j)
    {
        g.setFont (f);
        g.drawSingleLineText (text, juce::roundToInt (x), juce::roundToInt (baseline), j);
    }

    void drawPrint (juce::Graphics& g)
    {
        const auto ink = juce::Colour::fromFloatRGBA (Palette::cream.x, Palette::cream.y, Palette::cream.z, 1.0f);
        g.setColour (ink);

        // Knob scales: eleven dots from -135 to +135 degrees, larger at the ends.
        const char* knobNames[] = { "GAIN", "LOW", "MID", "HIGH", "LEVEL" };
        for (int i = 0; i < 5; ++i)
        {
            // Centred a little below the pointer's pivot: the knob stands up
            // towards the eye, so its skirt sits lower than its top face.
            const auto c = knobCentre (i);
            const auto scaleCentre = c.translated (0.0f, 3.0f);
            for (int s = 0; s <= 10; ++s)
            {
                // s = 0 gives −135°, s = 5 straight up and s = 10 +135°, in steps of 27°.
                const auto a = juce::degreesToRadians (-135.0f + 27.0f * (float) s);
                const auto r = (s == 0 || s == 10) ? 3.6f : 2.6f;
                // Angles turn clockwise from straight up, because screen y grows downwards; each
                // dot lies 61 px from the scale centre.
                const auto p = scaleCentre + juce::Point<float> (std::sin (a), -std::cos (a)) * 61.0f;
                g.fillEllipse (p.x - r, p.y - r, 2 * r, 2 * r);
            }
            drawText (g, knobNames[i], font (Weight::bold, 38.0f, 0.12f), c.x, c.y + 98.0f, juce::Justification::horizontallyCentred);
        }

        // A rule under the knob row.
        g.fillRect (juce::Rectangle<float> (96.0f, 470.0f, 868.0f, 3.0f));

        // The product name.
        drawText (g, "Vorlake Halvendrick", font (Weight::bold, 96.0f, 0.0f), 530.0f, 604.0f, juce::Justification::horizontallyCentred);
        g.fillRect (juce::Rectangle<float> (96.0f, 652.0f, 868.0f, 3.0f));

        // The model selector: a tick and a label at each of its three positions.
        const auto sc = selectorCentre();
        for (auto angle : Layout::selectorAngles)
        {
            const auto a = juce::degreesToRadians (angle);
            const juce::Point<float> d (std::sin (a), -std::cos (a));
            juce::Path tick;
            tick.startNewSubPath (sc + d * 46.0f);
            tick.lineTo (sc + d * 54.0f);
            g.strokePath (tick, juce::PathStrokeType (4.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
        }
        const auto selectorFont = font (Weight::bold, 38.0f, 0.1f);
        // Roughly half the cap height. Adding it to the centre's y as a baseline puts the side
        // labels' capitals about level with the selector's centre.
        const auto capHalf = selectorFont.getAscent() * 0.36f;
        drawText (g, "DRVE", selectorFont, sc.x - 66.0f, sc.y + capHalf, juce::Justification::right);
        drawText (g, "GVNR", selectorFont, sc.x, sc.y - 62.0f, juce::Justification::horizontallyCentred);
        drawText (g, "SHRD", selectorFont, sc.x + 66.0f, sc.y + capHalf, juce::Justification::left);

        // The maker's mark and name.
        const auto markBox = juce::Rectangle<float> (402.0f, 1110.0f, 96.0f, 96.0f);
        drawMark (g, markBox, ink, ink.darker (0.35f));
        g.setColour (ink);
        drawText (g, "Quorvi", font (Weight::semibold, 64.0f, 0.04f), 494.0f, 1179.0f, juce::Justification::left);
    }
}

// Stacks the layers in order: backdrop, the enclosure's shadow, the enclosure, its print, then the
// four screws.
Canvas renderBackground()
{
    Canvas bg (Layout::width, Layout::height);
    const auto all = juce::Rectangle<int> (0, 0, Layout::width, Layout::height);

    // A dark backdrop, a little lighter behind the pedal so its shadow shows.
    bg.shade (all, 1, [] (float x, float y)
    {
        const auto d = std::hypot ((x - 530.0f) / 700.0f, (y - 700.0f) / 800.0f);
        // Gives 0.075 at the centre, about 0.023 at d = 1, and tends to 0.015 far away.
        const auto v = 0.015f + 0.06f * std::exp (-d * d * 2.0f);
        return Rgba::opaque ({ v, v, v });
    });

    // The enclosure goes on its own canvas so its shadow can be made from it and laid down first,
    // leaving the shadow beneath the body.
    Canvas body (Layout::width, Layout::height);
    body.shade (all, 3, enclosureSample);
    bg.composite (body.shadow (16.0f, 0.9f), 8, 16);
    bg.composite (body);

    bg.draw (drawPrint, 0.96f);

    // Screw centres in background pixels; subtracting 24, half the screw canvas, centres each head
    // on its point.
    const juce::Point<int> screws[] = { { 86, 140 }, { 974, 140 }, { 86, 1206 }, { 974, 1206 } };
    const float slotAngles[] = { 0.3f, 1.1f, 0.75f, 0.1f };
    for (int i = 0; i < 4; ++i)
        bg.composite (screw (slotAngles[i]), screws[i].x - 24, screws[i].y - 24);

    return bg;
}

}
