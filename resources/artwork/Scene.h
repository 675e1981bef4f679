#pragma once

#include "Canvas.h"

// The controls are stacks of upright prisms (a plan shape given by its signed
// distance, a bottom and a top height) seen in a slight oblique view from the
// front: a point at height z is drawn `obliqueShift` × z pixels higher, so top
// faces keep their plan shape and the front walls show below them.
namespace Artwork
{

constexpr float obliqueShift = 0.4f;

struct Hit
{
    int prism = -1;        // -1: the panel the control stands on
    bool onTop = false;
    float x = 0, y = 0, z = 0; // world position (plan x, y and height)
    Vec3 normal { 0, 0, 1 };
    float shadow = 0;      // 0 lit .. 1 fully shadowed by a higher part
    float occlusion = 0;   // 0 open .. 1 deep in a corner
};

struct Prism
{
    std::function<float (float, float)> shape;  // signed plan distance, negative inside
    float bottom = 0, top = 0;
    float edgeRadius = 0;                       // rounding of the top edge
    std::function<float (float, float)> relief; // added to the top face height (<= 0), optional
    std::function<Vec3 (const Hit&)> material;  // lit colour of a hit on this prism
    bool castsShadow = true;
};

class Scene
{
public:
    void add (Prism p) { prisms_.push_back (std::move (p)); }

    // What a screen sample sees.
    Hit trace (float sx, float sy) const;

    // A sample as colour: the prisms' materials, or on the panel a black shadow with alpha.
    Rgba sample (float sx, float sy, float groundShadowOpacity = 0.6f) const;

    // The view direction towards the eye (for reflections).
    static Vec3 viewDirection();

private:
    float topHeight (const Prism& p, float x, float y) const;
    bool traceOne (const Prism& p, float sx, float sy, float& s, bool& onTop) const;
    void light (Hit& hit) const;

    std::vector<Prism> prisms_;
};

}
