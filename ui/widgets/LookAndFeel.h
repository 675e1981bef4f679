#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorvi
{
// The widget library's base look-and-feel: V4's dark scheme with the maker's
// palette and fonts, flat text buttons and combo boxes, popup menus with a
// triangle for ticked items, a staircase resize corner and no drop shadows.
// Every other look-and-feel of the interface derives from it.
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();
    ~LookAndFeel() override = default;

    // juce::LookAndFeel
    std::unique_ptr<juce::DropShadower> createDropShadowerForComponent (juce::Component&) override;

    // juce::Button::LookAndFeelMethods
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // juce::PopupMenu::LookAndFeelMethods
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColourToUse) override;
    juce::Font getPopupMenuFont() override;

    // juce::ComboBox::LookAndFeelMethods
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    // juce::Label::LookAndFeelMethods
    juce::Font getLabelFont (juce::Label&) override;

    // juce::Slider::LookAndFeelMethods
    juce::Font getSliderPopupFont (juce::Slider&) override;
    int getSliderPopupPlacement (juce::Slider&) override;

    // juce::ResizableWindow::LookAndFeelMethods
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    // juce::CallOutBox::LookAndFeelMethods
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&,
                                   juce::Image& cachedImage) override;

    void setupColours();

    // SemiBold 14 with kerning 0.05.
    static juce::Font getSmallTextFont();
    // Bold 17.
    static juce::Font getLargeTextFont();

    // The six rounded cells of the resize corner of a w x h window, already
    // scaled to their drawn size.
    static juce::Path createCornerResizerPath (float w, float h);

protected:
    // Whether the mouse is over the component itself (children excluded). Only
    // a real mouse over an on-screen window makes this true, so tests override it.
    virtual bool isUnderMouse (const juce::Component& component) const;
};
} // namespace Quorvi
