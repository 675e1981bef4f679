#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <functional>
#include <vector>

// A small software shader for the pedal artwork: surfaces are described as
// height fields and materials per sample point, lit by one fixed light from the
// top left, supersampled into a float RGBA canvas. Text and flat print go through
// juce::Graphics and are composited on top.
namespace Artwork
{

struct Vec3
{
    float x = 0, y = 0, z = 0;

    Vec3 operator+ (Vec3 o) const { return { x + o.x, y + o.y, z + o.z }; }
    Vec3 operator- (Vec3 o) const { return { x - o.x, y - o.y, z - o.z }; }
    Vec3 operator* (float s) const { return { x * s, y * s, z * s }; }
    float dot (Vec3 o) const { return x * o.x + y * o.y + z * o.z; }
    float length() const { return std::sqrt (dot (*this)); }
    Vec3 normalised() const { const auto l = length(); return l > 0 ? *this * (1.0f / l) : Vec3 { 0, 0, 1 }; }
};

// Premultiplied colour, components 0..1.
struct Rgba
{
    float r = 0, g = 0, b = 0, a = 0;

    static Rgba opaque (Vec3 c) { return { c.x, c.y, c.z, 1.0f }; }
    static Rgba withAlpha (Vec3 c, float alpha) { return { c.x * alpha, c.y * alpha, c.z * alpha, alpha }; }
    Rgba over (Rgba below) const
    {
        const auto k = 1.0f - a;
        return { r + below.r * k, g + below.g * k, b + below.b * k, a + below.a * k };
    }
    Rgba operator* (float s) const { return { r * s, g * s, b * s, a * s }; }
    Rgba operator+ (Rgba o) const { return { r + o.r, g + o.g, b + o.b, a + o.a }; }
};

Vec3 rgb (juce::uint32 argb);
Vec3 mix (Vec3 a, Vec3 b, float t);
float smoothstep (float edge0, float edge1, float x);
float clamp01 (float x);

// The one light of every image: from the top left and above.
Vec3 lightDirection();

// Diffuse and specular lighting of a non-metal surface with normal n, seen from view.
Vec3 litSurface (Vec3 n, Vec3 view, Vec3 albedo, float specular, float shininess, float shadow = 0.0f);

// A polished metal surface: a studio environment reflected about the normal.
// tint colours what the metal reflects; warmth adds the reflection of a lit LED
// straight above the part in the image.
Vec3 chrome (Vec3 n, Vec3 view, Vec3 tint, float warmth = 0.0f);

// Deterministic noise in -1..1: per pixel, and smooth value noise of a given cell size.
float hashNoise (int x, int y, int seed);
float valueNoise (float x, float y, float cell, int seed);

// Signed distance to a rounded rectangle (negative inside).
float roundedRectDistance (float x, float y, juce::Rectangle<float> r, float cornerRadius);

class Canvas
{
public:
    Canvas (int w, int h);

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    Rgba& at (int x, int y) { return pixels_[(size_t) (y * width_ + x)]; }
    const Rgba& at (int x, int y) const { return pixels_[(size_t) (y * width_ + x)]; }

    void fill (Rgba c);

    // Composites a shader over the area, ss x ss samples per pixel. The shader
    // gets sample positions in canvas coordinates (pixel centres at +0.5).
    void shade (juce::Rectangle<int> area, int ss, const std::function<Rgba (float, float)>& shader);

    // Composites another canvas over this one at an offset, with an opacity.
    void composite (const Canvas& top, int dx = 0, int dy = 0, float opacity = 1.0f);

    // Draws with juce::Graphics into a transparent layer and composites it over.
    void draw (const std::function<void (juce::Graphics&)>& painter, float opacity = 1.0f);

    // A soft shadow of this canvas's coverage: blurred alpha in the given colour.
    Canvas shadow (float sigma, float opacity, Vec3 colour = {}) const;

    juce::Image toImage (bool keepAlpha) const;
    static Canvas fromImage (const juce::Image& image);

private:
    int width_, height_;
    std::vector<Rgba> pixels_;
};

}
