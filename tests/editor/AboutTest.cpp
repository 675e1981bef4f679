/*
 * Checks the About content's layout: the rectangle of each region at scales 1 and 2, the fallback
 * to the scale-1 size for scales no editor can have, and that small bounds leave no negative area.
 * The fixture reopens the editor, then builds each content after writing the processor's uiScale_,
 * so the content picks up the scale when it is constructed.
 */
#include "PanelsTestSupport.h"

#include <limits>

using namespace PanelsTest;

namespace
{
using Content = Quorvi::Vorlake::About::Content<Editor>;
using Rect = juce::Rectangle<int>;

class AboutTest : public PanelsFixture
{
protected:
    void SetUp() override
    {
        PanelsFixture::SetUp();
        reopenEditor();
    }

    std::unique_ptr<Content> contentAtScale (float scale)
    {
        processor->uiScale_ = scale;
        return std::make_unique<Content> (*editor, false);
    }
};
} // namespace

TEST_F (AboutTest, LayoutFollowsTheScale)
{
    struct Case
    {
        float scale;
        Rect size, logo, title, version, caption, credits, format, notices;
    };

    // At scale 2 most values are exactly double those at scale 1, but the logo's x (99) and the
    // right column's x (413) are one more than double.
    const Case cases[] = {
        { 1.0f, { 0, 0, 460, 350 }, { 49, 34, 131, 131 }, { 206, 24, 230, 24 }, { 206, 64, 230, 41 },
          { 24, 175, 412, 16 }, { 24, 201, 412, 38 }, { 24, 249, 412, 48 }, { 24, 302, 412, 24 } },
        // The left column is 365 wide: 0.444 of the scaled width, truncated.
        { 2.0f, { 0, 0, 920, 700 }, { 99, 68, 262, 262 }, { 413, 48, 459, 48 }, { 413, 128, 459, 82 },
          { 48, 350, 824, 32 }, { 48, 402, 824, 76 }, { 48, 498, 824, 96 }, { 48, 604, 824, 48 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        const auto content = contentAtScale (c.scale);
        const auto& layout = content->layout_;

        EXPECT_EQ (content->getBounds(), c.size);
        EXPECT_EQ (layout[Content::logoCell], c.logo);
        EXPECT_EQ (layout[Content::titleRow], c.title);
        EXPECT_EQ (layout[Content::versionBlock], c.version);
        EXPECT_EQ (layout[Content::captionRow], c.caption);
        EXPECT_EQ (layout[Content::creditsArea], c.credits);
        EXPECT_EQ (layout[Content::formatBlock], c.format);
        EXPECT_EQ (layout[Content::noticesBlock], c.notices);
        EXPECT_EQ (content->logo_->getBounds(), c.logo);
        EXPECT_EQ (content->credits_->getBounds(), c.credits);
        // The text height follows the scale exactly: 16 at scale 1, 32 at scale 2.
        EXPECT_FLOAT_EQ (content->scaledMetrics_[Content::textHeight], 16.0f * c.scale);
    }
}

TEST_F (AboutTest, ScaleNoEditorCanHaveDrawsAtScaleOne)
{
    // Zero, negative, huge, NaN and infinite scales all give the 460 by 350 size of scale 1.
    for (const float scale : { 0.0f, -2.0f, 1.0e30f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (scale);
        const auto content = contentAtScale (scale);
        EXPECT_EQ (content->getBounds(), Rect (0, 0, 460, 350));
    }

    // Tiny or empty sizes leave no area negative.
    const auto content = contentAtScale (1.0f);
    // The bounds tried are empty, narrow-and-tall and wide-and-short.
    for (const auto size : { Rect (0, 0, 0, 0), Rect (0, 0, 30, 700), Rect (0, 0, 920, 40) })
    {
        content->setBounds (size);
        for (const auto& area : content->layout_)
        {
            EXPECT_GE (area.getWidth(), 0);
            EXPECT_GE (area.getHeight(), 0);
        }
    }
}
