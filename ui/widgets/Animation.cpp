/*
 * Implements three timer-driven widgets that only change state in their timer callbacks and draw
 * it on repaint. Strip steps through the frames of a vertical filmstrip, forward one frame per
 * tick, then holds the last frame and steps back one frame per tick. ScrollingString moves its
 * whole block of lines up one pixel per 12 Hz tick and wraps it to the bottom edge; setFontHeight
 * must run after any setFont, because only setFontHeight computes the block height.
 * ScrambledString runs a fixed 144-tick cycle per string, and tick_ is the one clock that every
 * phase is keyed to. Each constructor starts its timer and each destructor stops it.
 */
#include "ui/widgets/Animation.h"

#include <cmath>
#include <cstring>

namespace Quorvi::Animation
{
// The frame count is found by integer division: a 512-pixel-tall image with 64-pixel frames gives
// 8 frames, and leftover rows are ignored. An invalid image or a frameHeight of zero or less gives
// 0 frames, which makes paint draw nothing.
Strip::Strip (juce::Image image, int frameHeight)
    : image_ (image),
      frameWidth_ (image.isValid() ? image.getWidth() : 0),
      frameHeight_ (frameHeight),
      numFrames_ (image.isValid() && frameHeight > 0 ? image.getHeight() / frameHeight : 0)
{
    startTimerHz (timerHz_);
}

Strip::~Strip()
{
    stopTimer();
}

void Strip::setUrl (const juce::String& url)
{
    url_ = url;
}

void Strip::setUrl (const char* url)
{
    url_ = juce::String::fromUTF8 (url);
}

void Strip::setHoldFactor (int holdFactor)
{
    holdFactor_ = holdFactor;
}

void Strip::timerCallback()
{
    const auto lastFrame = numFrames_ - 1;

    if (! reversing_)
    {
        ++currentFrame_;
        holdCount_ = 0;

        // The frame is clamped to the last one, and reaching it switches to the reverse phase.
        if (currentFrame_ > lastFrame)
            currentFrame_ = lastFrame;

        if (currentFrame_ == lastFrame)
            reversing_ = true;
    }
    else
    {
        ++holdCount_;
        // The hold lasts holdFactor seconds expressed in ticks: 9 x 24 = 216 ticks by default.
        const auto holdTicks = holdFactor_ * timerHz_;

        if (holdCount_ >= holdTicks)
        {
            // Pinning the count at holdTicks makes every later tick in this phase pass the test.
            // After one hold, the strip steps back one frame per tick instead of one per hold.
            holdCount_ = holdTicks;
            --currentFrame_;

            // Reversal stops at frame 1, and playback starts from 1, so frame 0 of the strip is
            // never shown.
            if (currentFrame_ < 1)
                currentFrame_ = 1;

            if (currentFrame_ == 1)
                reversing_ = false;
        }
    }

    repaint();
}

void Strip::paint (juce::Graphics& g)
{
    if (! image_.isValid() || frameWidth_ <= 0 || frameHeight_ <= 0 || currentFrame_ < 0
        || currentFrame_ >= numFrames_)
        return;

    // Frame n's source rows start at n x frameHeight, and the frame is scaled to fill the whole
    // component.
    g.drawImage (image_, 0, 0, getWidth(), getHeight(), 0, currentFrame_ * frameHeight_, frameWidth_, frameHeight_);
}

void Strip::mouseDown (const juce::MouseEvent&)
{
    if (url_.isNotEmpty())
        juce::URL (url_).launchInDefaultBrowser();
}

//==============================================================================
ScrollingString::ScrollingString (const juce::StringArray& lines)
    : lines_ (lines)
{
    startTimerHz (12);
}

ScrollingString::~ScrollingString()
{
    stopTimer();
}

void ScrollingString::setFontHeight (float scale)
{
    // An unusable scale (zero, negative, not a number) keeps the natural size.
    scale_ = std::isfinite (scale) && scale > 0.0f ? scale : 1.0f;
    // blockHeight_ is computed only here, from the line count and font height: 5 lines at scale
    // 1.5 give 24-pixel rows and a 120-pixel block. Until this runs, the block is 0 pixels tall
    // and no row gets any height.
    font_.setHeight (16.0f * scale_);
    blockHeight_ = juce::roundToInt ((float) lines_.size() * font_.getHeight());
}

void ScrollingString::setFont (const juce::Font& font)
{
    font_ = font;
}

void ScrollingString::timerCallback()
{
    // The offset counts down until the block sits wholly above the top edge, then jumps to just
    // below the bottom. With a 100-pixel component and a 120-pixel block, one pass from the bottom
    // takes 220 ticks, about 18 s at 12 Hz.
    if (offset_ > -blockHeight_)
        --offset_;
    else
        offset_ = getHeight();

    repaint();
}

void ScrollingString::paint (juce::Graphics& g)
{
    if (lines_.isEmpty())
        return;

    g.setFont (font_);
    g.setColour (juce::Colours::white.darker (0.1f));

    auto y = offset_;
    auto remaining = blockHeight_;
    const auto rowHeight = (int) font_.getHeight();

    for (const auto& line : lines_)
    {
        // Each row takes the smaller of the remaining block height and one font height, so the
        // rows together never exceed blockHeight_.
        const auto h = juce::jmin (remaining, rowHeight);
        g.drawText (line, 0, y, getWidth(), h, juce::Justification::centred, true);
        y += h;
        remaining -= h;
    }
}

void ScrollingString::resized()
{
}

//==============================================================================
namespace
{
// The shown text is a byte string: show it as UTF-8 when it still is, else
// byte by byte, and only up to its first NUL.
juce::String toDisplayText (const std::string& bytes)
{
    // strlen stops at the first NUL, so bytes after it are never shown.
    const auto length = (int) std::strlen (bytes.c_str());

    if (juce::CharPointer_UTF8::isValidString (bytes.c_str(), length))
        return juce::String::fromUTF8 (bytes.c_str(), length);

    juce::String text;
    for (int i = 0; i < length; ++i)
        text += (juce::juce_wchar) (unsigned char) bytes[(size_t) i];
    return text;
}

bool isIndexOf (const std::string& text, int index)
{
    return index >= 0 && (size_t) index < text.size();
}
} // namespace

ScrambledString::ScrambledString (const juce::StringArray& strings)
    : strings_ (strings),
      currentIndex_ (strings.size() - 1),
      textColour_ (juce::Colours::transparentBlack)
{
    startTimerHz (timerHz_);
}

ScrambledString::~ScrambledString()
{
    stopTimer();
}

void ScrambledString::setTextColour (juce::Colour colour)
{
    textColour_ = colour;
}

void ScrambledString::setFont (const juce::Font& font)
{
    font_ = font;
}

void ScrambledString::timerCallback()
{
    const auto numStrings = strings_.size();
    if (tick_ == 0)
    {
        // At tick 0 the cycle loads the string to scramble and the one to reveal. For a next
        // string "HELLO" (5 chars), scrambleTicks_ is 4: ticks 0 to 3 scramble, tick 3 resizes,
        // tick 4 advances the indices, ticks 5 to 9 reveal H, E, L, L, O, and ticks 10 to 143 stay
        // still.
        currentText_ = strings_[currentIndex_].toStdString();
        nextText_ = strings_[nextIndex_].toStdString();
        shownText_ = currentText_;
        scrambleTicks_ = (int) nextText_.size() - 1;
        cursor_ = (int) shownText_.size() - 1;
        repaint();
    }

    if (tick_ >= 0 && tick_ < scrambleTicks_)
    {
        const auto progress = (double) tick_ / (double) scrambleTicks_;
        // Alpha starts at 1.0 and falls toward 1 - 0.556 = 0.444, the floor set by jmax. At
        // progress 0.5 it is about 1 - 0.556 x 0.326 = 0.82.
        alpha_ = (float) juce::jmin (1.0, juce::jmax (0.444, 1.0 - 0.556 * std::pow (progress, 1.6180340051651)));

        // Seeded from the tick, so that every cycle scrambles alike. The tick is
        // spread over the seed's bits: small seeds give nearly equal first draws.
        juce::Random random ((juce::int64) ((juce::uint64) (tick_ + 1) * 0x9e3779b97f4a7c15ull));

        if (isIndexOf (shownText_, cursor_))
        {
            shownText_[(size_t) cursor_] = (char) ('A' + random.nextInt (26));
            // The cursor moves right to left and wraps to the last character.
            cursor_ = cursor_ > 0 ? cursor_ - 1 : (int) shownText_.size() - 1;
        }

        repaint();
    }
    else
    {
        alpha_ = 1.0f;
    }

    if (tick_ == scrambleTicks_ - 1)
    {
        // Padding with NUL hides the positions not yet revealed, because toDisplayText stops at
        // the first NUL.
        shownText_.resize (nextText_.size(), '\0');
        cursor_ = 0;
    }

    const auto revealLength = (int) nextText_.size();

    // This is entered only when the next string is non-empty, since tick_ < 2 x 0 always fails.
    // The modulo below therefore never divides by zero.
    if (tick_ > scrambleTicks_ && tick_ < 2 * revealLength)
    {
        if (isIndexOf (shownText_, cursor_) && isIndexOf (nextText_, cursor_))
            shownText_[(size_t) cursor_] = nextText_[(size_t) cursor_];

        cursor_ = (cursor_ + 1) % revealLength;
        repaint();
    }

    if (tick_ == scrambleTicks_ && numStrings > 0)
    {
        const auto oldIndex = currentIndex_;
        // The string just loaded as the next one becomes current, so the following cycle scrambles
        // what this one revealed.
        currentIndex_ = (oldIndex + 1) % numStrings;
        nextIndex_ = (oldIndex + 2) % numStrings;
        repaint();
    }

    // The tick wraps at 144, which is 6 s per string at 24 Hz.
    tick_ = (tick_ + 1) % cycleTicks_;
}

void ScrambledString::paint (juce::Graphics& g)
{
    g.setFont (font_);
    g.setColour (textColour_.withAlpha (alpha_));
    g.drawText (toDisplayText (shownText_), getLocalBounds(), juce::Justification::centred, true);
}

void ScrambledString::resized()
{
}
} // namespace Quorvi::Animation
