#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace Quorvi::Animation
{
// Plays a filmstrip forward from frame 1, holds the last frame, plays it back
// to frame 1 and repeats; a click opens the web address when one is set.
class Strip : public juce::Component,
              public juce::Timer
{
public:
    // frameHeight must be at least 1 and not above the image height; otherwise nothing is drawn.
    Strip (juce::Image image, int frameHeight);
    ~Strip() override;

    void setUrl (const juce::String& url);
    void setUrl (const char* url);
    void setHoldFactor (int holdFactor);

    void timerCallback() override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

protected:
    juce::Image image_;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    int numFrames_ = 0;
    int timerHz_ = 24;
    int currentFrame_ = 1;
    int holdCount_ = 0;
    bool reversing_ = false;
    int holdFactor_ = 9;
    juce::String url_;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Strip)
};

// Scrolls a list of lines upward one pixel per tick and starts again from the
// bottom edge once the last line has left the top. The list must outlive it.
class ScrollingString : public juce::Component,
                        public juce::Timer
{
public:
    explicit ScrollingString (const juce::StringArray& lines);
    ~ScrollingString() override;

    // Rows of 16 x scale pixels.
    void setFontHeight (float scale);
    void setFont (const juce::Font& font);

    void timerCallback() override;
    void paint (juce::Graphics&) override;
    void resized() override;

protected:
    const juce::StringArray& lines_;
    juce::Font font_;
    float scale_ = 1.0f;
    int offset_ = 0;
    int blockHeight_ = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScrollingString)
};

// Cycles through a list of strings: scrambles the shown one letter by letter
// while fading it, then reveals the next. The list must outlive it.
class ScrambledString : public juce::Component,
                        public juce::Timer
{
public:
    explicit ScrambledString (const juce::StringArray& strings);
    ~ScrambledString() override;

    void setTextColour (juce::Colour colour);
    void setFont (const juce::Font& font);

    void timerCallback() override;
    void paint (juce::Graphics&) override;
    void resized() override;

protected:
    const juce::StringArray& strings_;
    int timerHz_ = 24;
    int cycleTicks_ = 144;
    float alpha_ = 1.0f;
    int currentIndex_ = 0;
    int nextIndex_ = 0;
    int tick_ = 0;
    int scrambleTicks_ = 0;
    int cursor_ = 0;
    juce::Colour textColour_;
    juce::Font font_;
    std::string currentText_;
    std::string nextText_;
    std::string shownText_;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScrambledString)
};
} // namespace Quorvi::Animation
