/*
 * Checks the shared UI constants: the character sets used by input filters, derived colours, the
 * meter's colour ramp and bar paths, position-to-name maps, the credits and the embedded
 * typefaces. Maps are compared through ordered copies. The meter paths are checked by painting
 * them and counting pixels, and the typefaces by the names they report and by comparing text
 * widths across weights.
 */
#include "ImageProbe.h"

#include "ui/widgets/UiConstants.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// Copies an unordered map into a std::map so it can be compared with a std::map literal and
// printed in key order when a check fails.
std::map<int, juce::String> sorted (const std::unordered_map<int, juce::String>& map)
{
    return { map.begin(), map.end() };
}
} // namespace

TEST (UiConstants, CharacterSetsKeepTheSecondZero)
{
    EXPECT_EQ (UiConstants::digitChars, "01234567890");
    EXPECT_EQ (UiConstants::signedDecimalChars, "01234567890-.");
    EXPECT_EQ (UiConstants::decimalChars, "01234567890.");
}

TEST (UiConstants, DerivedColours)
{
    // greyTranslucent is grey with an alpha of 26 out of 255, about 10%, and is plain grey once
    // made opaque.
    EXPECT_EQ (UiConstants::greyTranslucent.getAlpha(), 26);
    EXPECT_EQ (UiConstants::greyTranslucent.withAlpha ((juce::uint8) 255), UiConstants::grey);
    EXPECT_EQ (UiConstants::darkGrey, juce::Colour (0xff171717));
    EXPECT_EQ (UiConstants::greySecondary, UiConstants::grey);
    EXPECT_EQ (UiConstants::blackSecondary, UiConstants::black);

    // The meter ramp: grey at index 0, six greens, three yellows, then red at index 10.
    const juce::Colour meter[] = { UiConstants::grey,   UiConstants::green,  UiConstants::green, UiConstants::green,
                                   UiConstants::green,  UiConstants::green,  UiConstants::green, UiConstants::yellow,
                                   UiConstants::yellow, UiConstants::yellow, UiConstants::red };
    ASSERT_EQ (UiConstants::meterColours.size(), 11);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ (UiConstants::meterColours[i], meter[i]) << i;
}

TEST (UiConstants, PositionMaps)
{
    using Map = std::map<int, juce::String>;
    EXPECT_EQ (sorted (UiConstants::oversamplingChoices.byPosition), (Map { { 0, "OFF" }, { 1, "2x" }, { 2, "4x" }, { 3, "8x" } }));
    EXPECT_EQ (UiConstants::oversamplingChoices.name, "OVERSAMPLING");
    EXPECT_EQ (sorted (UiConstants::fxQualityChoices.byPosition), (Map { { 0, "1x" }, { 1, "2x" }, { 2, "4x" }, { 3, "8x" } }));
    EXPECT_EQ (UiConstants::fxQualityChoices.name, "FX QUALITY");
    EXPECT_EQ (sorted (UiConstants::pageNames), (Map { { 0, "A" }, { 1, "B" } }));

    // The long names by position; the short ones only through the pairs.
    EXPECT_EQ (sorted (UiConstants::uiSizeNames.byPosition),
               (Map { { 0, "ENORMOUS" }, { 1, "LARGE" }, { 2, "MEDIUM" }, { 3, "SMALL" }, { 4, "MINI" } }));
    ASSERT_EQ (UiConstants::uiSizeNames.names.size(), 5);
    EXPECT_EQ (UiConstants::uiSizeNames.names[0], juce::StringArray ("ENORMOUS", "XL"));
    EXPECT_EQ (UiConstants::uiSizeNames.names[4], juce::StringArray ("MINI", "XS"));
}

TEST (UiConstants, CreditsAreFourteenDistinctNames)
{
    // Duplicates and empty strings are removed first, so 14 counts distinct names however often
    // one repeats.
    juce::StringArray names (UiConstants::credits);
    names.removeDuplicates (false);
    names.removeEmptyStrings();
    EXPECT_EQ (names.size(), 14);
}

// Path 0 is every bar at once; bars 1..10 run left to right without overlapping.
TEST (UiConstants, MeterPaths)
{
    ASSERT_EQ (UiConstants::meterPaths.size(), 11);
    ASSERT_EQ (UiConstants::segmentPaths.size(), 11);

    // Path 0 covers x from 4 to 54 and y from 7 to 23, bar 1 spans x from 4 to 11.55, and bar 10
    // spans x from 46.45 to 54.
    const auto bounds = UiConstants::meterPaths[0].getBounds();
    EXPECT_EQ (bounds, juce::Rectangle<float> (4.0f, 7.0f, 50.0f, 16.0f));
    EXPECT_EQ (UiConstants::meterPaths[1].getBounds(), juce::Rectangle<float>::leftTopRightBottom (4.0f, 7.0f, 11.55f, 23.0f));
    EXPECT_EQ (UiConstants::meterPaths[10].getBounds(), juce::Rectangle<float>::leftTopRightBottom (46.45f, 7.0f, 54.0f, 23.0f));

    auto paint = [] (const juce::Path& path)
    {
        return ImageProbe::paint (60, 30, [&] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::white);
            g.fillPath (path);
        }, 8.0f);
    };

    const auto all = paint (UiConstants::meterPaths[0]);
    std::vector<juce::Image> bars;
    for (int i = 1; i <= 10; ++i)
    {
        // segmentPaths must hold the same outline as meterPaths for each bar.
        EXPECT_EQ (UiConstants::segmentPaths[i].toString(), UiConstants::meterPaths[i].toString()) << i;
        bars.push_back (paint (UiConstants::meterPaths[i]));
    }

    // For each pixel, counts the bar images that are opaque there. More than one is an overlap,
    // none where path 0 is opaque is a gap, and any where path 0 is clear is extra.
    int overlaps = 0, uncovered = 0, extra = 0;

    for (int y = 0; y < all.getHeight(); ++y)
    {
        for (int x = 0; x < all.getWidth(); ++x)
        {
            int covering = 0;
            for (auto& bar : bars)
                covering += bar.getPixelAt (x, y).getAlpha() == 255 ? 1 : 0;

            const bool inAll = all.getPixelAt (x, y).getAlpha() == 255;
            overlaps += covering > 1 ? 1 : 0;
            uncovered += inAll && covering == 0 ? 1 : 0;
            extra += ! inAll && covering > 0 ? 1 : 0;
        }
    }

    EXPECT_EQ (overlaps, 0);
    EXPECT_EQ (uncovered, 0);
    EXPECT_EQ (extra, 0);
}

// What JUCE's FreeType reader reports for each embedded file (from its name table).
TEST (UiConstants, TypefacesAreTheFourOpenSansFaces)
{
    const struct
    {
        const char* what;
        const UiConstants::EmbeddedTypeface& typeface;
        const char* family;
        const char* style;
    } table[] = {
        { "medium", UiConstants::fontMedium, "Open Sans Medium", "Regular" },
        { "regular", UiConstants::fontRegular, "Open Sans", "Regular" },
        { "semibold", UiConstants::fontSemiBold, "Open Sans", "Semibold" },
        { "bold", UiConstants::fontBold, "Open Sans", "Bold" },
    };

    for (auto& entry : table)
    {
        SCOPED_TRACE (entry.what);
        ASSERT_NE (entry.typeface.get(), nullptr);
        EXPECT_GT (entry.typeface.size(), 20000);
        EXPECT_EQ (entry.typeface->getName(), entry.family);
        EXPECT_EQ (entry.typeface->getStyle(), entry.style);
    }

    // Each weight sets the same text wider than the lighter one before it.
    float previousWidth = 0.0f;

    for (auto* typeface : { &UiConstants::fontRegular, &UiConstants::fontMedium, &UiConstants::fontSemiBold,
                            &UiConstants::fontBold })
    {
        // Text is measured at height 100, and the loop runs from regular up to bold.
        const float width = juce::Font (*typeface).withHeight (100.0f).getStringWidthFloat ("VORLAKE HALVENDRICK 0123456789");
        EXPECT_GT (width, previousWidth);
        previousWidth = width;
    }

    // One typeface per face, shared by every font made from it.
    EXPECT_EQ (juce::Font (UiConstants::fontBold).getTypefacePtr(), juce::Font (UiConstants::fontBold).getTypefacePtr());
}
