/*
 * Renders upright prisms in an oblique view. trace finds the prism hit highest under a screen
 * point, light adds shadow and contact darkening from the other prisms, and sample turns the hit
 * into a colour. topHeight gives a top face's height, with its rounded edge and relief; it serves
 * both the tracing and the normals.
 */
#include "Scene.h"

#include <algorithm>

namespace Artwork
{

Vec3 Scene::viewDirection()
{
    static const auto v = Vec3 { 0, obliqueShift, 1 }.normalised();
    return v;
}

// Shadows come from a steeper light than the shading, so that tall parts cast
// short, soft shadows on the panel.
static Vec3 shadowLight()
{
    static const auto l = Vec3 { -0.5f, -0.7f, 2.4f }.normalised();
    return l;
}

// Starts at top and drops by a quarter circle within edgeRadius of the outline. With r = 4, an
// inset of 2 drops 4 − √12 ≈ 0.54, and an inset of 0 drops the full 4. The relief is then added
// and the result clamped to bottom.
float Scene::topHeight (const Prism& p, float x, float y) const
{
    auto h = p.top;
    if (p.edgeRadius > 0)
    {
        const auto inset = -p.shape (x, y);
        const auto r = p.edgeRadius;
        if (inset < r)
        {
            const auto u = r - std::max (0.0f, inset);
            h -= r - std::sqrt (std::max (0.0f, r * r - u * u));
        }
    }
    if (p.relief)
        h += p.relief (x, y);
    return std::max (p.bottom, h);
}

bool Scene::traceOne (const Prism& p, float sx, float sy, float& s, bool& onTop) const
{
    // Top face: solve s = height at the plan point that the screen point shows.
    if (p.shape (sx, sy + p.top * obliqueShift) < 0)
    {
        s = p.top;
        // The plan point shown depends on the height, and the height on the plan point, so four
        // fixed-point passes refine s.
        for (int i = 0; i < 4; ++i)
            s = topHeight (p, sx, sy + s * obliqueShift);
        onTop = true;
        return true;
    }
    // Front wall: walk down the heights; the plan distance bounds each step.
    s = p.top;
    for (int i = 0; i < 64 && s >= p.bottom; ++i)
    {
        const auto d = p.shape (sx, sy + s * obliqueShift);
        if (d < 0.01f)
        {
            onTop = false;
            return true;
        }
        // A plan step of d changes the height by d / obliqueShift, so stepping by the distance
        // cannot pass the wall. After 64 steps, or below bottom, the ray misses.
        s -= std::max (d, 0.01f) / obliqueShift;
    }
    return false;
}

Hit Scene::trace (float sx, float sy) const
{
    Hit best;
    float bestS = -1.0f;
    for (size_t i = 0; i < prisms_.size(); ++i)
    {
        float s;
        bool onTop;
        // The strict comparison keeps the first prism on equal heights; the highest hit is the one
        // seen.
        if (traceOne (prisms_[i], sx, sy, s, onTop) && s > bestS)
        {
            bestS = s;
            best.prism = (int) i;
            best.onTop = onTop;
        }
    }

    if (best.prism < 0)
    {
        best.x = sx;
        best.y = sy;
        best.z = 0;
    }
    else
    {
        const auto& p = prisms_[(size_t) best.prism];
        best.x = sx;
        best.y = sy + bestS * obliqueShift;
        best.z = bestS;
        const float e = 0.2f;
        if (best.onTop)
        {
            const auto dx = topHeight (p, best.x + e, best.y) - topHeight (p, best.x - e, best.y);
            const auto dy = topHeight (p, best.x, best.y + e) - topHeight (p, best.x, best.y - e);
            best.normal = Vec3 { -dx / (2 * e), -dy / (2 * e), 1.0f }.normalised();
        }
        else
        {
            const auto dx = p.shape (best.x + e, best.y) - p.shape (best.x - e, best.y);
            const auto dy = p.shape (best.x, best.y + e) - p.shape (best.x, best.y - e);
            best.normal = Vec3 { dx, dy, 0.0f }.normalised();
        }
    }
    light (best);
    return best;
}

void Scene::light (Hit& hit) const
{
    const auto ls = shadowLight();
    for (size_t i = 0; i < prisms_.size(); ++i)
    {
        const auto& p = prisms_[i];
        if ((int) i == hit.prism)
            continue;

        if (p.castsShadow && p.top > hit.z + 0.5f)
        {
            // The height t along the shadow light from the hit up to the other prism's top, where
            // the outline is tested.
            const auto t = (p.top - hit.z) / ls.z;
            const auto d = p.shape (hit.x + ls.x * t, hit.y + ls.y * t);
            // The penumbra widens with the height gap: a gap of 4 gives a half-width of 1.8.
            const auto soft = 0.8f + 0.25f * (p.top - hit.z);
            hit.shadow = std::max (hit.shadow, 1.0f - smoothstep (-soft, soft, d));
        }

        // Contact darkening where a wall rises from the surface the hit lies on.
        if (p.bottom <= hit.z + 0.5f && p.top > hit.z + 0.5f)
        {
            const auto d = std::max (0.0f, p.shape (hit.x, hit.y));
            hit.occlusion = std::max (hit.occlusion, std::exp (-d / 2.5f));
        }
    }
}

Rgba Scene::sample (float sx, float sy, float groundShadowOpacity) const
{
    const auto hit = trace (sx, sy);
    if (hit.prism < 0)
    {
        // On the panel, shadow and occlusion become black alpha, with occlusion counting half as
        // much under full shadow.
        const auto a = clamp01 (groundShadowOpacity * hit.shadow + 0.45f * hit.occlusion * (1.0f - hit.shadow * 0.5f));
        return { 0, 0, 0, a };
    }
    auto c = prisms_[(size_t) hit.prism].material (hit);
    c = c * (1.0f - 0.45f * hit.occlusion);
    return Rgba::opaque (c);
}

}
