#include "PanelsTestSupport.h"

#include <limits>

using namespace PanelsTest;

namespace
{
using Content = Quorvi::Vorlake::About::Content<Editor>;
using Rect = juce::Rectangle<int>;

class AboutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetUserFolder();
        processor = std::make_unique<Processor>();
        editor = openEditor (*processor);
    }

    std::unique_ptr<Content> contentAtScale (float scale)
    {
        processor->uiScale_ = scale;
        return std::make_unique<Content> (*editor, false);
    }

    std::unique_ptr<Processor> processor;
    EditorPtr editor;
};
} // namespace

TEST_F (AboutTest, LayoutAtScaleOne)
{
    const auto content = contentAtScale (1.0f);
    const auto& layout = content->layout_;

    EXPECT_EQ (content->getBounds(), Rect (0, 0, 460, 350));
    EXPECT_EQ (layout[Content::logoCell], Rect (49, 34, 131, 131));
    EXPECT_EQ (layout[Content::titleRow], Rect (206, 24, 230, 24));
    EXPECT_EQ (layout[Content::versionBlock], Rect (206, 64, 230, 41));
    EXPECT_EQ (layout[Content::captionRow], Rect (24, 175, 412, 16));
    EXPECT_EQ (layout[Content::creditsArea], Rect (24, 201, 412, 38));
    EXPECT_EQ (layout[Content::formatBlock], Rect (24, 249, 412, 48));
    EXPECT_EQ (layout[Content::noticesBlock], Rect (24, 302, 412, 24));
    EXPECT_EQ (content->logo_->getBounds(), layout[Content::logoCell]);
    EXPECT_EQ (content->credits_->getBounds(), layout[Content::creditsArea]);
}

TEST_F (AboutTest, LayoutAtScaleTwo)
{
    const auto content = contentAtScale (2.0f);
    const auto& layout = content->layout_;

    EXPECT_EQ (content->getBounds(), Rect (0, 0, 920, 700));
    EXPECT_EQ (layout[Content::logoCell], Rect (99, 68, 262, 262));
    EXPECT_EQ (layout[Content::titleRow], Rect (413, 48, 459, 48));
    EXPECT_EQ (layout[Content::versionBlock], Rect (413, 128, 459, 82));
    EXPECT_EQ (layout[Content::captionRow], Rect (48, 350, 824, 32));
    EXPECT_EQ (layout[Content::creditsArea], Rect (48, 402, 824, 76));
    EXPECT_EQ (layout[Content::formatBlock], Rect (48, 498, 824, 96));
    EXPECT_EQ (layout[Content::noticesBlock], Rect (48, 604, 824, 48));
    EXPECT_FLOAT_EQ (content->scaledMetrics_[Content::textHeight], 32.0f);
}

TEST_F (AboutTest, ScaleNoEditorCanHaveDrawsAtScaleOne)
{
    for (const float scale : { 0.0f, -2.0f, 1.0e30f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (scale);
        const auto content = contentAtScale (scale);
        EXPECT_EQ (content->getBounds(), Rect (0, 0, 460, 350));
    }

    // Tiny or empty sizes leave no area negative.
    const auto content = contentAtScale (1.0f);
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
