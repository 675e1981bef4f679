// The knob, the model selector and the foot switch strips.
#include "Artwork.h"
#include "Scene.h"

namespace Artwork
{

namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;

    // Plan direction of an angle measured clockwise from 12 o'clock.
    struct Direction
    {
        float dx, dy;
        explicit Direction (float degrees)
            : dx (std::sin (juce::degreesToRadians (degrees))), dy (-std::cos (juce::degreesToRadians (degrees))) {}
        float along (float x, float y) const { return x * dx + y * dy; }
        float across (float x, float y) const { return x * -dy + y * dx; }
    };

    float segmentDistance (float along, float across, float from, float to)
    {
        const auto a = juce::jlimit (from, to, along);
        return std::hypot (along - a, across);
    }

    float circle (float x, float y, float cx, float cy, float r) { return std::hypot (x - cx, y - cy) - r; }

    // Hexagon with flats at top and bottom (corners left and right); inradius r.
    float hexagon (float x, float y, float r)
    {
        const float kx = -0.866025404f, ky = 0.5f, kz = 0.577350269f;
        x = std::abs (x);
        y = std::abs (y);
        const auto d = 2.0f * std::min (kx * x + ky * y, 0.0f);
        x -= d * kx;
        y -= d * ky;
        x -= juce::jlimit (-kz * r, kz * r, x);
        y -= r;
        return std::hypot (x, y) * (y < 0 ? -1.0f : 1.0f);
    }

    // A capsule from the origin along +y, radius r1 there and r2 at length h.
    float unevenCapsule (float x, float y, float r1, float r2, float h)
    {
        x = std::abs (x);
        const auto b = (r1 - r2) / h;
        const auto a = std::sqrt (1.0f - b * b);
        const auto k = -b * x + a * y;
        if (k < 0.0f)
            return std::hypot (x, y) - r1;
        if (k > a * h)
            return std::hypot (x, y - h) - r2;
        return x * a + y * b - r1;
    }

    float smoothUnion (float a, float b, float k)
    {
        const auto h = clamp01 (0.5f + 0.5f * (b - a) / k);
        return b + (a - b) * h - k * h * (1.0f - h);
    }

    Vec3 grey (float v) { return { v, v, v }; }

    // An upright disc: a knob's skirt, a washer, the switch's plunger.
    Prism cylinder (float cx, float cy, float radius, float bottom, float top, float edgeRadius)
    {
        Prism p;
        p.shape = [=] (float x, float y) { return circle (x, y, cx, cy, radius); };
        p.bottom = bottom;
        p.top = top;
        p.edgeRadius = edgeRadius;
        return p;
    }

    // A top face that falls away from its centre like a shallow dome.
    std::function<float (float, float)> dome (float cx, float cy, float k)
    {
        return [=] (float x, float y)
        {
            const auto r = std::hypot (x - cx, y - cy);
            return -k * r * r;
        };
    }

    // Black plastic: lit like any surface, plus a faint reflection of the room
    // that grows towards grazing angles and brings out the knurling.
    Vec3 plasticSurface (const Hit& h, Vec3 view, Vec3 albedo, float specular, float shininess)
    {
        const auto facing = clamp01 (h.normal.dot (view));
        const auto fresnel = 0.05f + 0.3f * std::pow (1.0f - facing, 3.0f);
        return litSurface (h.normal, view, albedo, specular, shininess, h.shadow)
             + chrome (h.normal, view, { 1.0f, 1.0f, 1.0f }) * (fresnel * (1.0f - 0.5f * h.shadow));
    }

    // Plastic with a cream line printed on its top face along the pointer.
    std::function<Vec3 (const Hit&)> pointerMaterial (Direction pointer, float cx, float cy, float from, float to,
                                                      float halfWidth, Vec3 albedo, float specular, float shininess)
    {
        const auto view = Scene::viewDirection();
        return [=] (const Hit& h)
        {
            const auto qx = h.x - cx, qy = h.y - cy;
            const auto line = segmentDistance (pointer.along (qx, qy), pointer.across (qx, qy), from, to);
            const auto paint = h.onTop ? 1.0f - smoothstep (halfWidth - 0.25f, halfWidth + 0.25f, line) : 0.0f;
            return mix (plasticSurface (h, view, albedo, specular, shininess),
                        // Kept below full cream so that the lit side does not burn out to white.
                        litSurface (h.normal, view, Palette::cream * 0.85f, specular * 0.3f, shininess, h.shadow), paint);
        };
    }

    const Vec3 plastic = grey (0.055f);
    const Vec3 chromeTint { 0.93f, 0.95f, 1.0f };
}

Canvas renderKnobFrame (int frame)
{
    const Direction pointer (knobAngle (frame));
    constexpr float skirtTop = 5.0f, bodyTop = 18.0f, skirtRadius = 45.0f, bodyRadius = 36.0f, teeth = 30.0f;
    // The plan centre lies lower so that the top face's centre is the frame centre.
    const float cx = Layout::knobCentre, cy = Layout::knobCentre + bodyTop * obliqueShift;
    const auto view = Scene::viewDirection();

    Scene scene;

    auto skirt = cylinder (cx, cy, skirtRadius, 0.0f, skirtTop, 3.0f);
    skirt.relief = [=] (float x, float y) { return -0.2f * std::max (0.0f, std::hypot (x - cx, y - cy) - bodyRadius); };
    skirt.material = [=] (const Hit& h) { return plasticSurface (h, view, grey (0.08f), 0.5f, 16.0f); };
    scene.add (skirt);

    Prism body;
    body.shape = [=] (float x, float y)
    {
        const auto qx = x - cx, qy = y - cy;
        // The grip turns with the knob.
        const auto a = std::atan2 (pointer.across (qx, qy), -pointer.along (qx, qy));
        const auto u = a * teeth / (2.0f * pi);
        const auto f = u - std::floor (u);
        const auto ridge = std::pow (1.0f - 2.0f * std::abs (f - 0.5f), 0.7f);
        return std::hypot (qx, qy) - (bodyRadius + 2.0f * ridge);
    };
    body.bottom = skirtTop;
    body.top = bodyTop;
    body.edgeRadius = 3.5f;
    body.relief = dome (cx, cy, 0.0045f);
    body.material = pointerMaterial (pointer, cx, cy, 13.0f, 30.0f, 2.45f, plastic, 0.4f, 24.0f);
    scene.add (body);

    Canvas c (Layout::knobSize, Layout::knobSize);
    c.shade ({ 0, 0, Layout::knobSize, Layout::knobSize }, 4, [&] (float x, float y) { return scene.sample (x, y, 0.55f); });
    return c;
}

Canvas renderSelectorFrame (int position)
{
    const Direction pointer (Layout::selectorAngles[juce::jlimit (0, 2, position)]);
    constexpr float hubTop = 3.0f, headTop = 11.5f;
    const float cx = Layout::selectorCentreX, cy = Layout::selectorCentreY + headTop * obliqueShift;
    const auto view = Scene::viewDirection();

    Scene scene;

    auto hub = cylinder (cx, cy, 23.5f, 0.0f, hubTop, 1.5f);
    hub.material = [=] (const Hit& h) { return plasticSurface (h, view, plastic, 0.3f, 20.0f); };
    scene.add (hub);

    // A chicken-head pointer: a round hub with a long tapering beak and a short tail.
    Prism head;
    head.shape = [=] (float x, float y)
    {
        const auto qx = x - cx, qy = y - cy;
        const auto u = pointer.across (qx, qy), v = pointer.along (qx, qy);
        const auto beak = unevenCapsule (u, v, 17.0f, 5.0f, 32.5f);
        const auto tail = unevenCapsule (u, -v, 17.0f, 10.5f, 10.0f);
        return smoothUnion (beak, tail, 4.0f);
    };
    head.bottom = hubTop;
    head.top = headTop;
    head.edgeRadius = 5.0f;
    head.relief = dome (cx, cy, 0.004f);
    head.material = pointerMaterial (pointer, cx, cy, 5.0f, 29.0f, 1.85f, grey (0.045f), 0.8f, 50.0f);
    scene.add (head);

    Canvas c (Layout::selector.getWidth(), Layout::selector.getHeight());
    const auto area = juce::Rectangle<int> ((int) cx - 64, 0, 128, c.getHeight());
    c.shade (area, 4, [&] (float x, float y) { return scene.sample (x, y, 0.55f); });
    return c;
}

Canvas renderFootSwitchFrame (bool on, bool pressed)
{
    const auto view = Scene::viewDirection();
    const float cx = Layout::switchX, cy = Layout::switchY;
    const float lx = Layout::ledX, ly = Layout::ledY + 8.0f * obliqueShift;
    const auto warmth = on ? 0.5f : 0.0f;

    // Fine concentric turning marks on the machined faces.
    auto turned = [=] (const Hit& h, float cxx, float cyy)
    {
        const auto r = std::hypot (h.x - cxx, h.y - cyy);
        return 1.0f + 0.05f * valueNoise (r, 0.0f, 0.6f, 7) + 0.03f * valueNoise (r, 0.0f, 2.5f, 9);
    };

    Scene scene;

    auto washer = cylinder (cx, cy, 57.0f, 0.0f, 2.5f, 1.0f);
    washer.material = [=] (const Hit& h)
    {
        return chrome (h.normal, view, chromeTint * 0.8f, warmth) * (turned (h, cx, cy) * (1.0f - 0.6f * h.shadow));
    };
    scene.add (washer);

    Prism nut;
    nut.shape = [=] (float x, float y) { return hexagon (x - cx, y - cy, 44.0f); };
    nut.bottom = 2.5f;
    nut.top = 12.0f;
    nut.edgeRadius = 1.0f;
    // The chamfer that rounds off the nut's corners.
    nut.relief = [=] (float x, float y) { return -0.7f * std::max (0.0f, std::hypot (x - cx, y - cy) - 43.0f); };
    nut.material = [=] (const Hit& h)
    {
        const auto t = h.onTop ? turned (h, cx, cy) : 1.0f;
        return chrome (h.normal, view, chromeTint, warmth) * (t * (1.0f - 0.6f * h.shadow));
    };
    scene.add (nut);

    auto bushing = cylinder (cx, cy, 28.0f, 12.0f, 17.0f, 1.2f);
    bushing.material = [=] (const Hit& h)
    {
        auto n = h.normal;
        if (! h.onTop)
        {
            // Thread flanks on the visible front wall.
            n.z = 0.55f * std::sin (h.z * 2.0f * pi / 1.4f);
            n = n.normalised();
        }
        return chrome (n, view, chromeTint * 0.9f, warmth) * (1.0f - 0.6f * h.shadow);
    };
    scene.add (bushing);

    // The plunger: lower and a touch smaller while pressed.
    const auto capRadius = pressed ? 20.2f : 22.0f;
    auto cap = cylinder (cx, cy, capRadius, 17.0f, pressed ? 21.0f : 29.0f, 4.0f);
    cap.relief = dome (cx, cy, 1.0f / 90.0f);
    cap.material = [=] (const Hit& h) { return chrome (h.normal, view, chromeTint, warmth) * (1.0f - 0.5f * h.shadow); };
    scene.add (cap);

    // The status LED above the switch: a chrome bezel and a domed lens.
    auto bezel = cylinder (lx, ly, 14.0f, 0.0f, 4.5f, 2.5f);
    bezel.material = [=] (const Hit& h) { return chrome (h.normal, view, chromeTint * 0.9f) * (1.0f - 0.5f * h.shadow); };
    scene.add (bezel);

    auto lens = cylinder (lx, ly, 9.5f, 4.5f, 8.5f, 3.5f);
    lens.castsShadow = false;
    lens.material = [=] (const Hit& h)
    {
        const auto r = std::hypot (h.x - lx, h.y - ly);
        if (on)
        {
            const auto core = mix (Vec3 { 1.0f, 0.16f, 0.06f }, Vec3 { 1.0f, 0.86f, 0.72f }, smoothstep (9.0f, 1.0f, r));
            return core + litSurface (h.normal, view, {}, 0.6f, 60.0f);
        }
        return litSurface (h.normal, view, Vec3 { 0.30f, 0.03f, 0.02f }, 0.9f, 70.0f);
    };
    scene.add (lens);

    Canvas c (Layout::footSwitch.getWidth(), Layout::footSwitch.getHeight());
    c.shade ({ 0, 0, c.getWidth(), c.getHeight() }, 4, [&] (float x, float y) { return scene.sample (x, y, 0.6f); });

    if (on)
    {
        // The LED's light on the panel and in the air around it.
        const auto gx = lx, gy = ly - 8.0f * obliqueShift;
        Canvas glow (c.getWidth(), c.getHeight());
        glow.shade ({ 0, 0, c.getWidth(), c.getHeight() }, 2, [=] (float x, float y)
        {
            const auto r = std::hypot (x - gx, y - gy);
            const auto fade = 1.0f - smoothstep (14.0f, 30.0f, r);
            const auto a = 0.9f * std::exp (-std::max (0.0f, r - 9.0f) / 10.0f) * fade * smoothstep (8.5f, 10.5f, r);
            return Rgba::withAlpha ({ 1.0f, 0.52f, 0.34f }, a);
        });
        c.composite (glow);
    }
    return c;
}

}
