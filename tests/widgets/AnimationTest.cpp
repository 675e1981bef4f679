/*
 * Tests three animated widgets by calling their timer callbacks directly and checking the result
 * after each tick: a frame strip (the frame it shows), scrolling credits (the block offset and
 * which rows have ink) and scrambled text (the shown text and its alpha). Subclasses with
 * using-declarations expose protected state such as blockHeight_, offset_, alpha_ and shownText_,
 * so the tests can read it between ticks. Painted images from the support helpers are checked for
 * blank or inked rows.
 */
#include "ControlsTestSupport.h"

#include "ui/widgets/Animation.h"
#include "ui/widgets/UiConstants.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ControlsTest;

namespace
{
// The timers are never served here (the message loop does not run): the tests
// drive the ticks themselves.

std::vector<int> framesOverTicks (Quorvi::Animation::Strip& strip, int numTicks)
{
    // The first entry is the frame shown before any tick, so the result holds numTicks + 1 frames
    // and entry i is the frame after i ticks.
    std::vector<int> frames { frameShownBy (strip) };
    for (int i = 0; i < numTicks; ++i)
    {
        strip.timerCallback();
        frames.push_back (frameShownBy (strip));
    }
    return frames;
}

TEST (AnimationStrip, ForwardHoldBackAndAgain)
{
    // A 37-frame strip with 4-pixel frames, drawn at the size of one frame.
    Quorvi::Animation::Strip strip (makeStrip (37, 4, 4), 4);
    strip.setSize (4, 4);
    EXPECT_TRUE (strip.isTimerRunning());
    // 1000 / 24 is 41 in integer milliseconds, which gives roughly 24 ticks per second.
    EXPECT_EQ (strip.getTimerInterval(), 1000 / 24);

    // Frame 1, frames 2 to 36 one per tick, frame 36 shown 216 times in all,
    // back down to frame 1, then forward again; frame 0 never shows.
    std::vector<int> expected { 1 };
    for (int f = 2; f <= 36; ++f)
        expected.push_back (f);
    // The forward loop already pushed one 36, so 215 more make the 216 showings described above.
    expected.insert (expected.end(), 215, 36);
    for (int f = 35; f >= 1; --f)
        expected.push_back (f);
    for (int f = 2; f <= 36; ++f)
        expected.push_back (f);
    expected.insert (expected.end(), 10, 36);

    // The tick count is one less than the number of expected entries, because the first entry is
    // taken before any tick.
    EXPECT_EQ (framesOverTicks (strip, (int) expected.size() - 1), expected);
}

TEST (AnimationStrip, HoldFactorSetsTheHold)
{
    Quorvi::Animation::Strip strip (makeStrip (4, 2, 2), 2);
    strip.setSize (2, 2);
    // With a hold factor of 0 the last frame of this 4-frame strip (frame 3) shows for a single
    // tick before the strip turns back.
    strip.setHoldFactor (0);
    // 1, 2, 3 (reached), 2 (no hold), 1, 2, ...
    EXPECT_EQ (framesOverTicks (strip, 6), (std::vector<int> { 1, 2, 3, 2, 1, 2, 3 }));
}

TEST (AnimationStrip, UnusableStripsDrawNothing)
{
    struct Case
    {
        juce::Image image;
        int frameHeight;
    };
    // A null image, a zero and a negative frame height, and a frame height of 100 for a strip
    // built like the ones that animate elsewhere.
    const Case cases[] = { { juce::Image(), 4 }, { makeStrip (3, 4, 4), 0 }, { makeStrip (3, 4, 4), -5 },
                           { makeStrip (3, 4, 4), 100 } };

    for (const auto& c : cases)
    {
        Quorvi::Animation::Strip strip (c.image, c.frameHeight);
        strip.setSize (4, 4);
        // Every one of 300 ticks is painted, so no state the ticks reach can make the strip draw.
        for (int i = 0; i < 300; ++i)
        {
            strip.timerCallback();
            EXPECT_TRUE (isBlank (paint (strip)));
        }
    }
}

TEST (AnimationStrip, TwoFramesStayOnTheSecond)
{
    Quorvi::Animation::Strip strip (makeStrip (2, 2, 2), 2);
    strip.setSize (2, 2);
    // With two frames and frame 0 never shown, all 501 samples, the first included, must be frame
    // 1.
    for (int frame : framesOverTicks (strip, 500))
        EXPECT_EQ (frame, 1);
}

TEST (AnimationStrip, ClickWithoutAddressDoesNothing)
{
    Quorvi::Animation::Strip strip (makeStrip (3, 4, 4), 4);
    strip.setSize (4, 4);
    const juce::Point<float> p (1.0f, 1.0f);
    // There is no expectation here: the test passes as long as the press on a strip without an
    // address returns.
    strip.mouseDown (mouseEvent (strip, p, p));
}

//==============================================================================
class OpenScroller : public Quorvi::Animation::ScrollingString
{
public:
    using ScrollingString::ScrollingString;
    using ScrollingString::blockHeight_;
    using ScrollingString::offset_;
};

// Fourteen lines of 16 pixels each at scale 1.0 give the 224-pixel block the tests expect.
juce::StringArray fourteenNames()
{
    juce::StringArray names;
    for (int i = 0; i < 14; ++i)
        names.add ("Person Number " + juce::String (i + 1));
    return names;
}

// For each row of the component, whether anything is drawn in it.
std::vector<bool> inkRows (juce::Component& component)
{
    // A row counts as inked as soon as one of its pixels has non-zero alpha. The inner loop stops
    // at that pixel.
    const auto image = paint (component);
    std::vector<bool> rows ((size_t) image.getHeight(), false);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth() && ! rows[(size_t) y]; ++x)
            rows[(size_t) y] = image.getPixelAt (x, y).getAlpha() != 0;
    return rows;
}

TEST (ScrollingCredits, FourteenLinesScrollOnePixelPerTick)
{
    const auto names = fourteenNames();
    OpenScroller scroller (names);
    scroller.setSize (200, 300);
    scroller.setFont (juce::Font (UiConstants::fontRegular));
    scroller.setFontHeight (1.0f);
    // 14 lines × 16 pixels = 224.
    EXPECT_EQ (scroller.blockHeight_, 224);
    // 1000 / 12 is 83 ms, which gives roughly 12 ticks per second.
    EXPECT_EQ (scroller.getTimerInterval(), 1000 / 12);

    // At rest the lines take rows of 16 pixels: ink in every row band, none below 224.
    const auto start = inkRows (scroller);
    for (int line = 0; line < 14; ++line)
    {
        // Each line's 16-row band must hold at least one inked row.
        const auto first = start.begin() + line * 16;
        EXPECT_NE (std::find (first, first + 16, true), first + 16) << "line " << line;
    }
    EXPECT_EQ (std::find (start.begin() + 224, start.end(), true), start.end());

    // Each tick moves the block up by one pixel.
    for (int tick = 1; tick <= 224; ++tick)
    {
        scroller.timerCallback();
        EXPECT_EQ (scroller.offset_, -tick);
        // The whole image is compared only every 37 ticks (37, 74, …, 222). Row y must then match
        // start row y + tick, because the block has moved up by tick pixels.
        if (tick % 37 == 0)
        {
            const auto shifted = inkRows (scroller);
            for (int y = 0; y + tick < 300; ++y)
                ASSERT_EQ (shifted[(size_t) y], start[(size_t) (y + tick)]) << "tick " << tick << ", row " << y;
        }
    }

    // All lines have left the top; the next tick starts again at the bottom edge.
    EXPECT_TRUE (isBlank (paint (scroller)));
    // At offset -224 the 224-pixel block is entirely above the top edge, so this tick resets the
    // offset to the component height, 300.
    scroller.timerCallback();
    EXPECT_EQ (scroller.offset_, 300);
    // Twenty more ticks take the offset from 300 to 280, so row y shows start row y - 280 and
    // every row above 280 stays blank.
    for (int tick = 0; tick < 20; ++tick)
        scroller.timerCallback();
    const auto reentering = inkRows (scroller);
    for (int y = 0; y < 300; ++y)
        EXPECT_EQ (reentering[(size_t) y], y >= 280 && start[(size_t) (y - 280)]) << y;
}

TEST (ScrollingCredits, RowsFollowTheScale)
{
    const auto names = fourteenNames();
    OpenScroller scroller (names);
    scroller.setFont (juce::Font (UiConstants::fontRegular));
    // A scale of 1.5 gives 224 × 1.5 = 336.
    scroller.setFontHeight (1.5f);
    EXPECT_EQ (scroller.blockHeight_, 336);

    // Unusable scales keep the natural size.
    for (float scale : { 0.0f, -2.0f, std::nanf (""), std::numeric_limits<float>::infinity() })
    {
        // Zero, negative, NaN and infinite scales each leave the block at its 1.0 height of 224.
        scroller.setFontHeight (scale);
        EXPECT_EQ (scroller.blockHeight_, 224) << scale;
    }
}

TEST (ScrollingCredits, NoLinesPaintNothingAndKeepTicking)
{
    const juce::StringArray none;
    OpenScroller scroller (none);
    scroller.setSize (50, 40);
    scroller.setFontHeight (1.0f);
    // With no lines the block has no height.
    EXPECT_EQ (scroller.blockHeight_, 0);

    std::vector<int> offsets;
    for (int i = 0; i < 4; ++i)
    {
        scroller.timerCallback();
        offsets.push_back (scroller.offset_);
        EXPECT_TRUE (isBlank (paint (scroller)));
    }
    // The first tick puts the offset at the component height, 40. After that each tick subtracts
    // one, as with lines present.
    EXPECT_EQ (offsets, (std::vector<int> { 40, 39, 38, 37 }));
}

//==============================================================================
class OpenScrambler : public Quorvi::Animation::ScrambledString
{
public:
    using ScrambledString::ScrambledString;
    using ScrambledString::alpha_;
    using ScrambledString::shownText_;

    // Runs n ticks through the protected timer callback.
    void ticks (int n)
    {
        for (int i = 0; i < n; ++i)
            timerCallback();
    }
};

TEST (ScrambledText, ScramblesThenRevealsTheNextString)
{
    const juce::StringArray strings { "ALPHA", "BETA", "GAMMA" };
    OpenScrambler scrambler (strings);
    scrambler.setSize (200, 30);
    scrambler.setTextColour (juce::Colours::white);
    scrambler.setFont (juce::Font (UiConstants::fontBold).withHeight (20.0f));

    // The first cycle goes from the last string to the first.
    scrambler.ticks (1);
    // After one tick the shown text already has the length of the target "ALPHA".
    EXPECT_EQ (scrambler.shownText_.size(), 5u);
    // During the next three ticks the text is still fading in, and every character is either 0 or
    // an uppercase letter.
    for (int i = 0; i < 3; ++i)
    {
        scrambler.ticks (1);
        EXPECT_LT (scrambler.alpha_, 1.0f);
        EXPECT_GE (scrambler.alpha_, 0.444f);
        for (char c : scrambler.shownText_)
            EXPECT_TRUE (c == 0 || (c >= 'A' && c <= 'Z'));
    }

    // Ten ticks in all reveal the target fully at full alpha.
    scrambler.ticks (6);
    EXPECT_EQ (scrambler.shownText_, "ALPHA");
    EXPECT_EQ (scrambler.alpha_, 1.0f);
    EXPECT_FALSE (isBlank (paint (scrambler)));

    // Next cycles: first to second, second to third, third to first.
    scrambler.ticks (144);
    EXPECT_EQ (scrambler.shownText_, "BETA");
    scrambler.ticks (144);
    EXPECT_EQ (scrambler.shownText_, "GAMMA");
    scrambler.ticks (144);
    EXPECT_EQ (scrambler.shownText_, "ALPHA");
}

TEST (ScrambledText, EveryCycleScramblesAlike)
{
    // Two equal strings, so the only difference between cycles would lie in the scrambling itself.
    const juce::StringArray strings { "SAME", "SAME" };
    OpenScrambler scrambler (strings);
    std::vector<std::string> first, second;
    for (int i = 0; i < 3; ++i)
    {
        scrambler.ticks (1);
        first.push_back (scrambler.shownText_);
    }
    // 3 + 141 = 144 ticks, one full cycle, so the next three ticks sit at the same point of the
    // second cycle as the first three did in the first.
    scrambler.ticks (141);
    for (int i = 0; i < 3; ++i)
    {
        scrambler.ticks (1);
        second.push_back (scrambler.shownText_);
    }
    EXPECT_EQ (first, second);
}

TEST (ScrambledText, AwkwardListsDoNotFail)
{
    // An empty list, a lone empty string, empty strings around one letter, a single string,
    // strings of very different lengths, and a UTF-8 string with non-ASCII letters.
    const juce::StringArray lists[] = { {}, { "" }, { "", "X", "" }, { "A" }, { "LONG NAME HERE", "Z" },
                                        { juce::CharPointer_UTF8 ("J\xc3\xb8rgen \xc3\x85se"), "OK" } };

    for (const auto& strings : lists)
    {
        OpenScrambler scrambler (strings);
        scrambler.setSize (100, 20);
        scrambler.setTextColour (juce::Colours::white);
        // 600 ticks with a paint every seventh. There are no expectations: each list passes as
        // long as nothing fails.
        for (int i = 0; i < 600; ++i)
        {
            scrambler.ticks (1);
            if (i % 7 == 0)
                paint (scrambler);
        }
    }
}
} // namespace
