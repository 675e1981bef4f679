/*
 * Implements the artwork's software renderer. A Canvas is a width × height grid of float Rgba
 * pixels, filled by a per-pixel shader sampled on an ss × ss grid, by compositing another Canvas
 * at an offset, or by painting with JUCE's Graphics into a temporary image; each result is laid
 * over the old pixels with Rgba::over. Free helpers give shaders the colour maths, a fixed light,
 * a Blinn-Phong style lit surface, a studio-reflecting chrome, hash-based value noise and a
 * rounded-rectangle distance. shadow() blurs the alpha with a separable Gaussian, and toImage and
 * fromImage convert to and from 8-bit JUCE images.
 */
#include "Canvas.h"

#include <algorithm>

namespace Artwork
{

Vec3 rgb (juce::uint32 argb)
{
    // The alpha byte is dropped: 0xff804020 gives about 0.502, 0.251 and 0.125.
    return { (float) ((argb >> 16) & 0xff) / 255.0f, (float) ((argb >> 8) & 0xff) / 255.0f, (float) (argb & 0xff) / 255.0f };
}

// Linear blend with no clamping: t=0 gives a, t=1 gives b and t=0.5 the midpoint.
Vec3 mix (Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

float clamp01 (float x) { return std::min (1.0f, std::max (0.0f, x)); }

float smoothstep (float edge0, float edge1, float x)
{
    // Clamped before the cubic, so x below edge0 gives 0 and above edge1 gives 1; smoothstep (0,
    // 2, 1) has t=0.5 and returns 0.5.
    const auto t = clamp01 ((x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

Vec3 lightDirection()
{
    // Normalised only once. The light sits to the left, above (negative y is up the image) and in
    // front.
    static const auto l = Vec3 { -0.5f, -0.7f, 1.0f }.normalised();
    return l;
}

Vec3 litSurface (Vec3 n, Vec3 view, Vec3 albedo, float specular, float shininess, float shadow)
{
    const auto l = lightDirection();
    const auto h = (l + view).normalised();
    // lit scales the direct diffuse and the shine but not the 0.35 ambient. The light's z is about
    // 0.758, so a flat face shows its full albedo when unshadowed and about 0.415 of it when fully
    // shadowed.
    const auto lit = 1.0f - shadow;
    // Normalised so that a flat face shows its albedo.
    const auto diffuse = (0.35f + 0.65f * std::max (0.0f, n.dot (l)) * lit) / (0.35f + 0.65f * l.z);
    // A white highlight around the half vector of light and view, also removed by shadow.
    const auto shine = specular * std::pow (std::max (0.0f, n.dot (h)), shininess) * lit;
    return albedo * diffuse + Vec3 { shine, shine, shine };
}

Vec3 chrome (Vec3 n, Vec3 view, Vec3 tint, float warmth)
{
    // The view direction mirrored about the normal; the studio below is looked up along this
    // reflection.
    const auto r = n * (2.0f * n.dot (view)) - view;
    const auto l = lightDirection();
    const auto up = r.z;
    // Studio: a soft bright ceiling, a dark band at the horizon, a grey floor.
    float v;
    // Brightness follows the reflection's height: 0.16 at the horizon and 0.48 straight up. Below
    // the horizon it grows to 0.38 at up = -2/3 and stays there.
    if (up > 0.0f)
        v = 0.16f + 0.40f * std::pow (up, 0.6f) - 0.08f * std::pow (up, 6.0f);
    else
        v = 0.18f + 0.2f * std::min (1.0f, -up * 1.5f);

    // The side towards the light is brighter; a soft box near the light.
    const auto toward = r.dot (l);
    v += 0.16f * std::max (0.0f, toward);
    // The power of 24 keeps the soft box a narrow bright spot around the light's mirror direction,
    // and the next line keeps the sum non-negative.
    v += 1.3f * std::pow (std::max (0.0f, toward), 24.0f);
    v = std::max (0.0f, v);

    auto c = tint * v;
    if (warmth > 0.0f)
    {
        // A lit LED above the part reflects on surfaces that face up the image.
        const auto ledDir = Vec3 { 0.0f, -0.93f, 0.37f };
        // Applies only with warmth above 0: adds a mostly red glow to reflections that point up
        // and out, scaled by warmth.
        const auto k = warmth * std::pow (std::max (0.0f, r.dot (ledDir)), 12.0f);
        c = c + Vec3 { 0.9f, 0.12f, 0.05f } * k;
    }
    return c;
}

float hashNoise (int x, int y, int seed)
{
    // Mixes the integer coordinates and the seed with products that wrap modulo 2^32, so equal
    // inputs always give equal values. The low 16 bits map 0 to -1 and 65535 to 1.
    auto h = (juce::uint32) x * 374761393u + (juce::uint32) y * 668265263u + (juce::uint32) seed * 1442695041u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (float) (h & 0xffff) / 32767.5f - 1.0f;
}

float valueNoise (float x, float y, float cell, int seed)
{
    // cell is the lattice spacing in the units of x and y; floor keeps negative coordinates in the
    // correct cell.
    const auto fx = x / cell, fy = y / cell;
    const auto ix = (int) std::floor (fx), iy = (int) std::floor (fy);
    auto tx = fx - (float) ix, ty = fy - (float) iy;
    // The smoothstep fade gives zero slope at each lattice point, so neighbouring cells join
    // without creases.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const auto a = hashNoise (ix, iy, seed), b = hashNoise (ix + 1, iy, seed);
    const auto c = hashNoise (ix, iy + 1, seed), d = hashNoise (ix + 1, iy + 1, seed);
    // Bilinear blend of the four corner hashes, so the result stays within -1..1.
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float roundedRectDistance (float x, float y, juce::Rectangle<float> r, float cornerRadius)
{
    // Signed distance: negative inside, zero on the edge, positive outside. For the box 0,0,10,10
    // with radius 2, the centre (5,5) gives -5 and the point (12,5) gives 2.
    const auto qx = std::abs (x - r.getCentreX()) - r.getWidth() * 0.5f + cornerRadius;
    const auto qy = std::abs (y - r.getCentreY()) - r.getHeight() * 0.5f + cornerRadius;
    const auto ox = std::max (qx, 0.0f), oy = std::max (qy, 0.0f);
    return std::sqrt (ox * ox + oy * oy) + std::min (std::max (qx, qy), 0.0f) - cornerRadius;
}

// Negative sizes become 0, giving an empty canvas with no pixels.
Canvas::Canvas (int w, int h)
    : width_ (std::max (0, w)), height_ (std::max (0, h)), pixels_ ((size_t) (width_ * height_))
{
}

void Canvas::fill (Rgba c)
{
    // Replaces every pixel; nothing is blended.
    std::fill (pixels_.begin(), pixels_.end(), c);
}

void Canvas::shade (juce::Rectangle<int> area, int ss, const std::function<Rgba (float, float)>& shader)
{
    // The area is clipped to the canvas, so the shader is called only for pixels that exist; ss
    // below 1 is raised to 1.
    area = area.getIntersection ({ 0, 0, width_, height_ });
    ss = std::max (1, ss);
    // Each pixel averages ss × ss samples taken at sub-cell centres: with ss = 3 the offsets are
    // 1/6, 1/2 and 5/6 of a pixel in each direction.
    const auto weight = 1.0f / (float) (ss * ss);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            Rgba sum;
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx)
                    sum = sum + shader ((float) x + ((float) sx + 0.5f) / (float) ss,
                                        (float) y + ((float) sy + 0.5f) / (float) ss);
            auto& p = at (x, y);
            // The averaged sample is laid over the existing pixel, so the shader's alpha decides
            // how much of the old pixel shows through.
            p = (sum * weight).over (p);
        }
}

void Canvas::composite (const Canvas& top, int dx, int dy, float opacity)
{
    // Pixels of top that land outside this canvas at offset dx, dy are skipped; opacity scales the
    // whole sample before it is laid over.
    for (int y = 0; y < top.height_; ++y)
    {
        const auto ty = y + dy;
        if (ty < 0 || ty >= height_)
            continue;
        for (int x = 0; x < top.width_; ++x)
        {
            const auto tx = x + dx;
            if (tx < 0 || tx >= width_)
                continue;
            auto& p = at (tx, ty);
            p = (top.at (x, y) * opacity).over (p);
        }
    }
}

void Canvas::draw (const std::function<void (juce::Graphics&)>& painter, float opacity)
{
    // A cleared ARGB layer the size of the canvas; the inner block ends the Graphics before the
    // layer is read back and composited.
    juce::Image layer (juce::Image::ARGB, width_, height_, true, juce::SoftwareImageType());
    {
        juce::Graphics g (layer);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        painter (g);
    }
    composite (fromImage (layer), 0, 0, opacity);
}

static std::vector<float> gaussianKernel (float sigma)
{
    // The radius is 3 sigma rounded up, at least 1: sigma 2 gives radius 6 and 13 taps, which are
    // then normalised to sum to 1.
    const auto radius = std::max (1, (int) std::ceil (sigma * 3.0f));
    std::vector<float> k ((size_t) (2 * radius + 1));
    float sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += k[(size_t) (i + radius)] = std::exp (-0.5f * (float) (i * i) / (sigma * sigma));
    for (auto& v : k)
        v /= sum;
    return k;
}

// One pass of a separable blur, along x (step 1) or y (step width).
static void blurPass (const std::vector<float>& in, std::vector<float>& out, int width, int height, bool vertical,
                      const std::vector<float>& kernel)
{
    const auto radius = (int) kernel.size() / 2;
    const auto length = vertical ? height : width;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto pos = vertical ? y : x;
            float s = 0;
            // Taps that fall outside the canvas are dropped without renormalising, so the blurred
            // alpha fades toward the canvas edges.
            for (int i = std::max (-radius, -pos); i <= radius && pos + i < length; ++i)
                s += kernel[(size_t) (i + radius)] * in[(size_t) (vertical ? (y + i) * width + x : y * width + x + i)];
            out[(size_t) (y * width + x)] = s;
        }
}

Canvas Canvas::shadow (float sigma, float opacity, Vec3 colour) const
{
    const auto k = gaussianKernel (sigma);
    // Only alpha is blurred: along rows into t, then down columns back into a. Because the
    // Gaussian is separable, this equals a 2-D blur.
    std::vector<float> a ((size_t) (width_ * height_)), t (a.size());
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = pixels_[i].a;
    blurPass (a, t, width_, height_, false, k);
    blurPass (t, a, width_, height_, true, k);

    Canvas out (width_, height_);
    for (size_t i = 0; i < a.size(); ++i)
        out.pixels_[i] = Rgba::withAlpha (colour, clamp01 (a[i] * opacity));
    return out;
}

juce::Image Canvas::toImage (bool keepAlpha) const
{
    juce::Image image (keepAlpha ? juce::Image::ARGB : juce::Image::RGB, width_, height_, true, juce::SoftwareImageType());
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    // Clamps to 0..1 and rounds to the nearest of 256 levels.
    auto to8 = [] (float v) { return (juce::uint8) std::lround (clamp01 (v) * 255.0f); };
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
        {
            auto p = at (x, y);
            // Without alpha, the pixel is first laid over opaque black.
            if (! keepAlpha)
                p = p.over (Rgba { 0, 0, 0, 1 });
            // Premultiplied: the colour never exceeds the alpha.
            const auto a = to8 (p.a);
            const auto r = std::min (to8 (p.r), a), g = std::min (to8 (p.g), a), b = std::min (to8 (p.b), a);
            const auto dest = data.getPixelPointer (x, y);
            if (keepAlpha)
                reinterpret_cast<juce::PixelARGB*> (dest)->setARGB (a, r, g, b);
            else
                reinterpret_cast<juce::PixelRGB*> (dest)->setARGB (255, r, g, b);
        }
    return image;
}

Canvas Canvas::fromImage (const juce::Image& image)
{
    Canvas c (image.getWidth(), image.getHeight());
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < c.height_; ++y)
        for (int x = 0; x < c.width_; ++x)
        {
            const auto p = data.getPixelPointer (x, y);
            juce::PixelARGB argb;
            // ARGB and RGB pixels are read as such; any other format is read as a single alpha
            // channel.
            if (image.getFormat() == juce::Image::ARGB)
                argb.set (*reinterpret_cast<const juce::PixelARGB*> (p));
            else if (image.getFormat() == juce::Image::RGB)
                argb.set (*reinterpret_cast<const juce::PixelRGB*> (p));
            else
                argb.set (*reinterpret_cast<const juce::PixelAlpha*> (p));
            // Each 0..255 component becomes 0..1.
            c.at (x, y) = { argb.getRed() / 255.0f, argb.getGreen() / 255.0f, argb.getBlue() / 255.0f, argb.getAlpha() / 255.0f };
        }
    return c;
}

}
