#include "ui/widgets/UiConstants.h"

#include <gtest/gtest.h>

TEST (UiConstants, CharacterSetsKeepTheSecondZero)
{
    EXPECT_EQ (UiConstants::digitChars, "01234567890");
    EXPECT_EQ (UiConstants::signedDecimalChars, "01234567890-.");
    EXPECT_EQ (UiConstants::decimalChars, "01234567890.");
}

TEST (UiConstants, DerivedColours)
{
    EXPECT_EQ (UiConstants::greyTranslucent.getAlpha(), 26);
    EXPECT_EQ (UiConstants::greyTranslucent.withAlpha ((juce::uint8) 255), UiConstants::grey);
    EXPECT_EQ (UiConstants::darkGrey, juce::Colour (0xff171717));
    EXPECT_EQ (UiConstants::greySecondary, UiConstants::grey);
    EXPECT_EQ (UiConstants::blackSecondary, UiConstants::black);
    EXPECT_NE (&UiConstants::greySecondary, &UiConstants::grey);
}
