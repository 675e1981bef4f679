// The committed pedal artwork: sizes the editor relies on, and strips whose
// frames show what the controls mean (the knob's pointer angle, the selector's
// direction, the foot switch's states, the about logo's animation).
#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>

#include <cmath>

namespace
{

juce::Image loadArtwork (const char* name)
{
    return juce::ImageFileFormat::loadFrom (juce::File (VH_RESOURCES_DIR).getChildFile ("images").getChildFile (name));
}

juce::Image frameOf (const juce::Image& strip, int frameHeight, int frame)
{
    return strip.getClippedImage ({ 0, frame * frameHeight, strip.getWidth(), frameHeight });
}

// Mean absolute difference per channel over two equal-sized images, 0..255.
double meanDifference (const juce::Image& a, const juce::Image& b)
{
    double sum = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                 + std::abs (p.getBlue() - q.getBlue()) + std::abs (p.getAlpha() - q.getAlpha());
        }
    return sum / (4.0 * a.getWidth() * a.getHeight());
}

// Pixels where any channel differs by more than a few levels.
int changedPixels (const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            n += (std::abs (p.getRed() - q.getRed()) > 6 || std::abs (p.getGreen() - q.getGreen()) > 6
                  || std::abs (p.getBlue() - q.getBlue()) > 6 || std::abs (p.getAlpha() - q.getAlpha()) > 6) ? 1 : 0;
        }
    return n;
}

// The printed pointer lines are cream: light, opaque and warm (red well above
// blue). The black plastic's highlights are light too, but neutral grey.
bool isPointerPaint (juce::Colour c)
{
    return c.getAlpha() > 200 && c.getRed() > 150 && c.getGreen() > 140 && c.getRed() - c.getBlue() > 18;
}

// Centroid of the pointer paint relative to a centre; false when there is none.
bool pointerCentroid (const juce::Image& frame, juce::Point<double> centre, juce::Point<double>& out)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < frame.getHeight(); ++y)
        for (int x = 0; x < frame.getWidth(); ++x)
            if (isPointerPaint (frame.getPixelAt (x, y)))
            {
                sx += x + 0.5;
                sy += y + 0.5;
                ++n;
            }
    if (n < 20)
        return false;
    out = { sx / n - centre.x, sy / n - centre.y };
    return true;
}

// Degrees clockwise from 12 o'clock.
double clockAngle (juce::Point<double> d)
{
    return juce::radiansToDegrees (std::atan2 (d.x, -d.y));
}

struct ArtworkCase
{
    const char* name;
    int width, height, frames;
};

void PrintTo (const ArtworkCase& c, std::ostream* os) { *os << c.name; }

class ArtworkFile : public ::testing::TestWithParam<ArtworkCase> {};

TEST_P (ArtworkFile, HasTheSizeTheEditorExpects)
{
    const auto c = GetParam();
    const auto image = loadArtwork (c.name);
    ASSERT_TRUE (image.isValid()) << c.name;
    EXPECT_EQ (image.getWidth(), c.width);
    EXPECT_EQ (image.getHeight(), c.height);
    EXPECT_EQ (image.getHeight() % c.frames, 0);
}

INSTANTIATE_TEST_SUITE_P (Images, ArtworkFile,
    ::testing::Values (ArtworkCase { "background.png", 1060, 1300, 1 },
                       ArtworkCase { "knob.png", 128, 12928, 101 },
                       ArtworkCase { "selector.png", 360, 270, 3 },
                       ArtworkCase { "footswitch.png", 140, 872, 4 },
                       ArtworkCase { "about_logo.png", 240, 8880, 37 }),
    [] (const auto& info)
    {
        return juce::File::createLegalFileName (juce::String (info.param.name).upToFirstOccurrenceOf (".", false, false))
            .removeCharacters ("_").toStdString();
    });

TEST (Artwork, BackgroundPrintsUnderEveryKnobAndNothingUnderTheTopBar)
{
    const auto background = loadArtwork ("background.png");
    ASSERT_TRUE (background.isValid());
    auto printIn = [&] (juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += isPointerPaint (background.getPixelAt (x, y)) ? 1 : 0;
        return n;
    };

    // The top bar and the settings strip cover the top 120 rows.
    EXPECT_EQ (printIn ({ 0, 0, 1060, 120 }), 0);

    // A label just below each knob's place, centred on it.
    for (int x : { 187, 327, 466, 605, 745 })
    {
        EXPECT_GT (printIn ({ x, 380, 128, 45 }), 150) << "knob at " << x;
        EXPECT_LT (printIn ({ x - 12, 380, 12, 45 }) + printIn ({ x + 128, 380, 12, 45 }), 5) << "knob at " << x;
    }
}

TEST (Artwork, KnobPointerTurnsFromMinus135To135InEqualSteps)
{
    const auto strip = loadArtwork ("knob.png");
    ASSERT_EQ (strip.getHeight(), 101 * 128);

    double previous = -1000;
    for (int f = 0; f < 101; ++f)
    {
        const auto frame = frameOf (strip, 128, f);
        juce::Point<double> d;
        ASSERT_TRUE (pointerCentroid (frame, { 64, 64 }, d)) << "frame " << f;
        const auto angle = clockAngle (d);
        const auto expected = -135.0 + 2.7 * f;
        EXPECT_NEAR (angle, expected, 3.0) << "frame " << f;
        EXPECT_GT (angle, previous) << "frame " << f;
        previous = angle;

        if (f > 0)
        {
            EXPECT_GT (changedPixels (frame, frameOf (strip, 128, f - 1)), 40) << "frame " << f;
        }
    }
}

TEST (Artwork, KnobFramesLeaveThePanelVisibleAroundTheKnob)
{
    const auto strip = loadArtwork ("knob.png");
    for (int f : { 0, 50, 100 })
    {
        const auto frame = frameOf (strip, 128, f);
        EXPECT_EQ (frame.getPixelAt (0, 0).getAlpha(), 0) << "frame " << f;
        EXPECT_EQ (frame.getPixelAt (127, 0).getAlpha(), 0) << "frame " << f;
        EXPECT_EQ (frame.getPixelAt (64, 64).getAlpha(), 255) << "frame " << f;
    }
}

TEST (Artwork, SelectorPointsLeftUpAndRight)
{
    // The pointer's pivot sits under the foot switch, in the middle of the pedal.
    const auto strip = loadArtwork ("selector.png");
    ASSERT_EQ (strip.getHeight(), 270);
    const double expected[] = { -90, 0, 90 };
    for (int f = 0; f < 3; ++f)
    {
        juce::Point<double> d;
        ASSERT_TRUE (pointerCentroid (frameOf (strip, 90, f), { 168, 46 }, d)) << "frame " << f;
        EXPECT_NEAR (clockAngle (d), expected[f], 5.0) << "frame " << f;
        EXPECT_GT (d.getDistanceFromOrigin(), 8.0) << "frame " << f;
    }
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b)
            EXPECT_GT (meanDifference (frameOf (strip, 90, a), frameOf (strip, 90, b)), 0.5) << a << " " << b;
}

TEST (Artwork, FootSwitchFramesShowPressAndLight)
{
    // Frames: off, off pressed, on, on pressed.
    const auto strip = loadArtwork ("footswitch.png");
    ASSERT_EQ (strip.getHeight(), 4 * 218);
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            EXPECT_GT (meanDifference (frameOf (strip, 218, a), frameOf (strip, 218, b)), 0.3) << a << " " << b;

    auto litPixels = [&] (int f)
    {
        const auto frame = frameOf (strip, 218, f);
        int n = 0;
        for (int y = 0; y < frame.getHeight(); ++y)
            for (int x = 0; x < frame.getWidth(); ++x)
            {
                const auto c = frame.getPixelAt (x, y);
                n += (c.getAlpha() > 200 && c.getRed() > 235 && c.getRed() > c.getBlue() + 60) ? 1 : 0;
            }
        return n;
    };
    EXPECT_LT (litPixels (0), 5);
    EXPECT_LT (litPixels (1), 5);
    EXPECT_GT (litPixels (2), 60);
    EXPECT_GT (litPixels (3), 60);

    // Pressing moves the switch cap: the frames differ most in the cap's area.
    const auto capArea = juce::Rectangle<int> (40, 90, 60, 60);
    EXPECT_GT (meanDifference (frameOf (strip, 218, 0).getClippedImage (capArea), frameOf (strip, 218, 1).getClippedImage (capArea)), 3.0);
    EXPECT_GT (meanDifference (frameOf (strip, 218, 2).getClippedImage (capArea), frameOf (strip, 218, 3).getClippedImage (capArea)), 3.0);
}

TEST (Artwork, AboutLogoAnimatesEveryFrameAndEndsOnTheMark)
{
    const auto strip = loadArtwork ("about_logo.png");
    ASSERT_EQ (strip.getHeight(), 37 * 240);
    for (int f = 1; f < 37; ++f)
        EXPECT_GT (changedPixels (frameOf (strip, 240, f), frameOf (strip, 240, f - 1)), 40) << "frame " << f;

    // The last frame: the mark on black.
    const auto last = frameOf (strip, 240, 36);
    EXPECT_EQ (last.getPixelAt (2, 2).getBrightness(), 0.0f);
    EXPECT_GT (last.getPixelAt (120, 120).getBrightness() + last.getPixelAt (160, 120).getBrightness(), 0.5f);
}

}
