/*
 * Builds the about dialog: a borderless, always-on-top modal window centred on the editor, holding
 * a component that draws a frame, the title, the version, format credits and notices, and hosts an
 * animated logo and scrolling credits. Every size is a base metric times the editor's UI scale.
 * The constructor sizes the component from that scale, and resized recomputes the scaled metrics
 * and the layout rectangles that paint reads, so paint relies on resized having run. Losing focus,
 * a click in the content or Escape closes the window. showAboutDialog assembles all of this and
 * returns the window, which deletes itself when dismissed.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "plugin/ProductInfo.h"
#include "ui/editor/Dialogs.h"
#include "ui/widgets/Animation.h"
#include "ui/widgets/UiConstants.h"

#include "BinaryData.h"

#include <cmath>
#include <memory>

namespace Quorvi::Vorlake::About
{
// The window of the about dialog: a click elsewhere (focus lost) or Escape closes it.
class DialogWindow : public juce::DialogWindow
{
public:
    using juce::DialogWindow::DialogWindow;

    // Escape reaches here because the window is built with Escape triggering the close button; the
    // window owns its content, so this deletes the content too.
    void closeButtonPressed() override
    {
        delete this;
    }

    void focusLost (FocusChangeType) override
    {
        // While the dialog is up, the topmost modal component is this window; it entered modal
        // state with delete-when-dismissed set, so ending that state deletes it.
        if (auto* modal = juce::Component::getCurrentlyModalComponent (0))
            modal->exitModalState (0);
    }
};

// The scale the dialog is drawn at; a scale no editor size can give is taken as 1.
inline float usableScale (float scale)
{
    // 1.5 is kept, while 0.1, 9 or NaN all give 1.
    return std::isfinite (scale) && scale >= 0.25f && scale <= 8.0f ? scale : 1.0f;
}

// Editor must expose processor_ with an atomic uiScale_; the content reads it through scale().
template <typename Editor>
class Content : public juce::Component
{
public:
    // Indices into metrics_ and scaledMetrics_. Their order must match the ten values the
    // constructor adds, and numMetrics counts them.
    enum Metric
    {
        frameThickness,
        frameInset,
        outerMargin,
        logoInset,
        titleHeight,
        textHeight,
        smallTextHeight,
        gap,
        valueBoxHeight,
        valueBoxCorner,
        numMetrics
    };

    // The areas that resized computes, in layout_ order.
    enum Area
    {
        logoCell,
        titleRow,
        versionBlock,
        captionRow,
        creditsArea,
        formatBlock,
        noticesBlock,
        numAreas
    };

    Content (Editor& editor, bool showExtraCredit)
        : editor_ (editor), showExtraCredit_ (showExtraCredit), editorWatch_ (&editor)
    {
        // At scale 1 these are the sizes in pixels, e.g. a frame 4 thick, a 24 margin and a
        // 24-high title.
        metrics_.addArray ({ 4.0f, 10.0f, 24.0f, 10.0f, 24.0f, 16.0f, 12.0f, 5.0f, 20.0f, 1.5f });

        int logoSize = 0;
        const auto* logoData = VhBinary::getNamedResource ("about_logo_png", logoSize);
        logo_ = std::make_unique<Quorvi::Animation::Strip> (UiConstants::loadImage (logoData, logoSize), 240);
        addAndMakeVisible (*logo_);
        logo_->setUrl (ProductInfo::homeUrl);

        credits_ = std::make_unique<Quorvi::Animation::ScrollingString> (UiConstants::credits);
        credits_->setFont (juce::Font (UiConstants::fontRegular));
        addAndMakeVisible (*credits_);

        // The copy gives scaledMetrics_ one entry per metric, so resized can set each one by
        // index.
        scaledMetrics_ = metrics_;
        // One empty rectangle per Area, so that each area can then be set by its index.
        for (int i = 0; i < numAreas; ++i)
            layout_.add ({});

        const float s = scale();
        // At scale 2 the component is 920×700.
        setSize ((int) (460.0f * s), (int) (350.0f * s));
    }

    void resized() override
    {
        const float s = scale();
        for (int i = 0; i < numMetrics; ++i)
            scaledMetrics_.set (i, metrics_[i] * s);

        // At scale 1 and 460×350, the area is 412×302 from (24, 24): the top and bottom halves are
        // 151 high, and the left column is (int) 182.928 = 182 wide.
        const auto margin = metric (outerMargin);
        const auto area = getLocalBounds().reduced (margin);

        const int topHeight = area.getHeight() / 2;
        const int bottomHeight = area.getHeight() - topHeight;
        const int leftWidth = juce::jmin ((int) ((float) area.getWidth() * 0.444f), area.getWidth());

        // A logo square centred in the left half of the top row, e.g. 151 − 2×10 = 131 at scale 1,
        // placed at (49, 34).
        const int side = juce::jmax (0, topHeight - 2 * metric (logoInset));
        layout_.set (logoCell, { area.getX() + (leftWidth - side) / 2, area.getY() + (topHeight - side) / 2, side, side });

        // The right column is 230 wide at scale 1. Below the 24-high title it skips a text row of
        // 16, then gives the version block 5 + 16 + 20 = 41. Each jmin keeps a removal within what
        // is left, so a very small size gives empty rectangles, never negative ones.
        auto right = juce::Rectangle<int> (area.getX() + leftWidth, area.getY(), area.getWidth() - leftWidth, topHeight);
        layout_.set (titleRow, right.removeFromTop (juce::jmin (right.getHeight(), metric (titleHeight))));
        right.removeFromTop (juce::jmin (right.getHeight(), metric (textHeight)));
        const int versionHeight = (int) (scaledMetrics_[gap] + scaledMetrics_[textHeight] + scaledMetrics_[valueBoxHeight]);
        layout_.set (versionBlock, right.removeFromTop (juce::jmin (right.getHeight(), versionHeight)));

        // The bottom half is filled from both ends: notices of 24, a gap of 5, format credits of
        // 48, and the 16-high caption from the top. That leaves 58, and after the 10-pixel credit
        // insets above and below, the credits get 38 at scale 1.
        auto bottom = juce::Rectangle<int> (area.getX(), area.getY() + topHeight, area.getWidth(), bottomHeight);
        layout_.set (noticesBlock, bottom.removeFromBottom (juce::jmin (bottom.getHeight(), (int) (2.0f * scaledMetrics_[smallTextHeight]))));
        bottom.removeFromBottom (juce::jmin (bottom.getHeight(), metric (gap)));
        layout_.set (formatBlock, bottom.removeFromBottom (juce::jmin (bottom.getHeight(), (int) (4.0f * scaledMetrics_[smallTextHeight]))));
        layout_.set (captionRow, bottom.removeFromTop (juce::jmin (bottom.getHeight(), metric (textHeight))));

        const int creditsInset = (int) (2.0f * scaledMetrics_[gap]);
        bottom.removeFromTop (juce::jmin (bottom.getHeight(), creditsInset));
        bottom.removeFromBottom (juce::jmin (bottom.getHeight(), creditsInset));
        layout_.set (creditsArea, bottom);

        logo_->setBounds (layout_[logoCell]);
        credits_->setBounds (layout_[creditsArea]);
        credits_->setFontHeight (s);
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (UiConstants::orange);
        // The jmax calls keep the frame's size from going negative when the component is smaller
        // than twice the inset.
        const auto inset = scaledMetrics_[frameInset];
        auto frame = getLocalBounds().toFloat();
        frame = { frame.getX() + inset, frame.getY() + inset,
                  juce::jmax (0.0f, frame.getWidth() - 2.0f * inset), juce::jmax (0.0f, frame.getHeight() - 2.0f * inset) };
        g.drawRect (frame, scaledMetrics_[frameThickness]);

        g.setFont (juce::Font (UiConstants::fontBold).withHeight (scaledMetrics_[titleHeight]));
        // Minimum horizontal scale 1, so the title is never squeezed, only cut to one line.
        g.drawFittedText (DialogText::displayName.toUpperCase(), layout_[titleRow], juce::Justification::centred, 1, 1.0f);

        drawInfoLine (g, layout_[versionBlock], ProductInfo::versionCaption, ProductInfo::version);
        drawFormatCredits (g);
        drawNotices (g);

        g.setFont (juce::Font (UiConstants::fontRegular).withHeight (scaledMetrics_[textHeight]));
        g.setColour (UiConstants::grey);
        g.drawText (UiConstants::developedByCaption, layout_[captionRow], juce::Justification::centred, true);
    }

    // A click anywhere in the content ends the modal state, which deletes the window.
    void mouseDown (const juce::MouseEvent&) override
    {
        if (auto* modal = juce::Component::getCurrentlyModalComponent (0))
            modal->exitModalState (0);
    }

    // A caption row, a gap, then a rounded box of valueBoxHeight, clipped to what is left, with
    // the value centred inside it.
    void drawInfoLine (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& caption, const juce::String& value)
    {
        g.setFont (juce::Font (UiConstants::fontRegular).withHeight (scaledMetrics_[textHeight]));
        g.setColour (UiConstants::grey);
        g.drawText (caption, area.removeFromTop (juce::jmin (area.getHeight(), metric (textHeight))),
                    juce::Justification::centredLeft, true);

        area.removeFromTop (juce::jmin (area.getHeight(), metric (gap)));
        const auto box = area.withHeight (juce::jmin (area.getHeight(), metric (valueBoxHeight)));
        g.setColour (UiConstants::grey.withAlpha (0.15f));
        g.fillRoundedRectangle (box.toFloat(), scaledMetrics_[valueBoxCorner]);

        g.setFont (juce::Font (UiConstants::fontSemiBold).withHeight (scaledMetrics_[textHeight]));
        g.setColour (juce::Colours::white);
        g.drawText (value, box, juce::Justification::centred, true);
    }

    void drawFormatCredits (juce::Graphics& g)
    {
        // Three chosen entries of formatCredits, plus a fourth line when the extra credit is on.
        // The format block is four small-text rows high, so all of them fit.
        juce::StringArray lines { ProductInfo::formatCredits[1], ProductInfo::formatCredits[3], ProductInfo::formatCredits[6] };
        if (showExtraCredit_)
            lines.add (ProductInfo::fftCredit);

        g.setFont (juce::Font (UiConstants::fontRegular).withHeight (scaledMetrics_[smallTextHeight]));
        g.setColour (UiConstants::grey.brighter (0.2f));
        drawRows (g, layout_[formatBlock], lines);
    }

    void drawNotices (juce::Graphics& g)
    {
        g.setFont (juce::Font (UiConstants::fontRegular).withHeight (scaledMetrics_[smallTextHeight]));
        g.setColour (UiConstants::grey.darker (0.4f));
        // The notices block is two small-text rows high, one per notice.
        drawRows (g, layout_[noticesBlock], { ProductInfo::yearNotice, ProductInfo::trademarkNotice });
    }

    Editor& editor_;
    juce::Array<juce::Rectangle<int>> layout_;
    std::unique_ptr<Quorvi::Animation::Strip> logo_;
    std::unique_ptr<Quorvi::Animation::ScrollingString> credits_;
    juce::Array<float> metrics_;
    juce::Array<float> scaledMetrics_;
    bool showExtraCredit_;

private:
    // The editor can close while the dialog is still on screen: its scale is
    // read only while it exists.
    float scale()
    {
        // editor_ is dereferenced only while the SafePointer still points at the editor; after
        // that, the last scale read stays in use.
        if (editorWatch_ != nullptr)
            lastScale_ = usableScale (editor_.processor_->uiScale_.load (std::memory_order_relaxed));

        return lastScale_;
    }

    int metric (Metric m) const
    {
        // Truncates, e.g. a gap of 5 at scale 1.5 gives 7.5 and so 7 pixels.
        return (int) scaledMetrics_[m];
    }

    void drawRows (juce::Graphics& g, juce::Rectangle<int> area, const juce::StringArray& lines)
    {
        // Each line takes the next row from the top; lines past the area's height get empty
        // rectangles.
        for (const auto& line : lines)
            g.drawText (line, area.removeFromTop (juce::jmin (area.getHeight(), metric (smallTextHeight))),
                        juce::Justification::centred, true);
    }

    juce::Component::SafePointer<juce::Component> editorWatch_;
    float lastScale_ = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
};
} // namespace Quorvi::Vorlake::About

// Builds the about dialog over the editor and shows it modally. The window
// deletes itself when it is dismissed. (JUCE's launch options can be neither
// copied nor moved, so the window is returned instead of them.)
template <typename Editor>
juce::DialogWindow* showAboutDialog (Editor& editor, bool showExtraCredit)
{
    // The options serve only as a bag of settings; the window is built by hand from them below.
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = {};
    options.dialogBackgroundColour = juce::Colours::black;
    options.content.setOwned (new Quorvi::Vorlake::About::Content<Editor> (editor, showExtraCredit));
    options.componentToCentreAround = &editor;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;

    // The arguments are the title, the background, Escape triggering the close button, adding to
    // the desktop, and a desktop scale taken from the editor.
    auto* window = new Quorvi::Vorlake::About::DialogWindow (options.dialogTitle, options.dialogBackgroundColour,
                                                             options.escapeKeyTriggersCloseButton, true,
                                                             juce::Component::getApproximateScaleFactorForComponent (&editor));
    window->setUsingNativeTitleBar (options.useNativeTitleBar);
    window->setAlwaysOnTop (true);
    // Without a title bar before the content arrives, the window fits the
    // content exactly; removed afterwards, its height would stretch the content.
    window->setTitleBarHeight (0);
    // With the second argument true, the window resizes itself to fit the content.
    window->setContentOwned (options.content.release(), true);
    window->centreAroundComponent (options.componentToCentreAround, window->getWidth(), window->getHeight());
    window->setResizable (options.resizable, options.useBottomRightCornerResizer);
    // Modal with keyboard focus and no callback, and deleted when dismissed, so every
    // exitModalState path above destroys it.
    window->enterModalState (true, nullptr, true);

    return window;
}
