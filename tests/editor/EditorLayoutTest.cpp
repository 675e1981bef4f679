/*
 * Checks how the editor sizes itself: the default size, the starting size taken from the
 * processor's saved scale or from a settings file, the scale written back on each resize, host
 * resizes held by the constrainer, and a size surviving a state round trip. Each test starts with
 * freshly wiped scratch folders, so a settings file left by an earlier test cannot change the
 * starting size. expectInsideLimits is the shared check that a size lies within the limits and
 * aspect ratio and that uiScale_ equals the width divided by the 530-pixel default.
 */
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace EditorTest;

namespace
{
class EditorLayout : public ::testing::Test
{
protected:
    // Runs before every test, so a settings file or presets left by the previous test cannot move
    // the editor's starting size.
    void SetUp() override { resetScratchFolders(); }

    // The editor reads its starting size from this processor's uiScale_ and writes the scale back
    // on each resize.
    Processor processor;
};

void expectInsideLimits (const Editor& editor)
{
    EXPECT_GE (editor.getWidth(), Editor::minWidth);
    EXPECT_LE (editor.getWidth(), Editor::maxWidth);
    EXPECT_GE (editor.getHeight(), Editor::minHeight);
    EXPECT_LE (editor.getHeight(), Editor::maxHeight);
    // The aspect ratio holds to the pixel.
    EXPECT_NEAR ((double) editor.getWidth() / Editor::aspectRatio, editor.getHeight(), 1.0);
    // The scale is the width relative to 530: 795 wide gives 1.5, and the 375-pixel minimum gives
    // about 0.708.
    EXPECT_FLOAT_EQ (editor.processor_->uiScale_.load(), (float) editor.getWidth() / 530.0f);
}

juce::Rectangle<float> areaInEditor (Editor& editor, juce::Component& child)
{
    // Maps the child's full bounds into editor coordinates, so any scaling applied by parents in
    // between shows up in the result.
    return editor.getLocalArea (&child, child.getLocalBounds().toFloat());
}
} // namespace

TEST_F (EditorLayout, OpensAtTheDefaultSizeWithThePedalAtHalfScale)
{
    auto editor = openEditor (processor);

    EXPECT_EQ (editor->getWidth(), 530);
    EXPECT_EQ (editor->getHeight(), 650);
    EXPECT_FLOAT_EQ (processor.uiScale_.load(), 1.0f);
    EXPECT_EQ (areaInEditor (*editor, *editor->effectContainer_), juce::Rectangle<float> (0, 0, 530, 650));
    EXPECT_EQ (editor->gainKnob_->getBounds(), juce::Rectangle<int> (187, 246, 128, 128));
    EXPECT_EQ (areaInEditor (*editor, *editor->onSwitch_), juce::Rectangle<float> (230, 365, 70, 109));
    EXPECT_EQ (editor->typeKnob_->getParentComponent(), editor->effectContainer_.get());
    // This is 530/650 rounded to float.
    EXPECT_FLOAT_EQ (Editor::aspectRatio, 0.8153846263885498f);
    EXPECT_TRUE (editor->isResizable());
}

TEST_F (EditorLayout, InitialSizeFollowsTheSavedScaleAndStaysInsideTheLimits)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    // The cases set out the rules. A scale that is zero, below 0.5, negative or NaN falls back to
    // 530x650. A scale of 0.5 gives the 375x460 minimum. Scales above 2, including infinity and
    // 3e38, clamp to 1060x1300. A saved default size of 1060x1300 wins even at scale 1. Broken or
    // off-ratio saved sizes are held only to the limits.
    struct Case
    {
        const char* settings; // null: no settings file
        float scale;
        int width, height;    // 0: only inside the limits
    } cases[] = {
        { nullptr, 1.0f, 530, 650 },
        { nullptr, 2.0f, 1060, 1300 },
        { nullptr, 1.5f, 795, 975 },
        { nullptr, 0.0f, 530, 650 },
        { nullptr, 0.49f, 530, 650 },
        { nullptr, 0.5f, 375, 460 },
        { "<s><PluginProperties defaultWidth='1060' defaultHeight='1300'/></s>", 2.0f, 1060, 1300 },
        { "<s><PluginProperties defaultWidth='1060' defaultHeight='1300'/></s>", 1.0f, 1060, 1300 },
        { nullptr, nan, 530, 650 },
        { nullptr, inf, 1060, 1300 },
        { nullptr, -inf, 530, 650 },
        { nullptr, 3.0e38f, 1060, 1300 },
        { nullptr, -7.0f, 530, 650 },
        { "<s><PluginProperties defaultWidth='0' defaultHeight='0'/></s>", 1.0f, 0, 0 },
        { "<s><PluginProperties defaultWidth='-5000' defaultHeight='-1'/></s>", 1.0f, 0, 0 },
        { "<s><PluginProperties defaultWidth='2147483647' defaultHeight='2147483647'/></s>", 4.0f, 1060, 1300 },
        { "<s><PluginProperties defaultWidth='99999999999999999999999' defaultHeight='1e400'/></s>", 1.0f, 0, 0 },
        { "<s><PluginProperties defaultWidth='400' defaultHeight='1300'/></s>", 1.0f, 0, 0 },
        { "<s><PluginProperties defaultWidth='1060' defaultHeight='460'/></s>", 1.0f, 0, 0 },
    };

    for (const auto& c : cases)
    {
        // Names the settings text and scale in any failure message; otherwise the loop hides which
        // case failed.
        SCOPED_TRACE (juce::String (c.settings) + " scale " + juce::String (c.scale));
        // Deleted every round, so the previous case's settings file cannot leak into this one.
        Editor::getSettingsFile().deleteFile();
        if (c.settings != nullptr)
            writeSettingsFile (c.settings);
        // Set before the editor opens, because the starting size is decided when it is created.
        processor.uiScale_ = c.scale;

        auto editor = openEditor (processor);
        if (c.width != 0)
        {
            EXPECT_EQ (editor->getWidth(), c.width);
            EXPECT_EQ (editor->getHeight(), c.height);
        }
        expectInsideLimits (*editor);
    }
}

TEST_F (EditorLayout, EveryResizeSetsTheScaleAndScalesThePanels)
{
    auto editor = openEditor (processor);

    // 795x975 is 1.5 times the default, so the scale becomes 1.5 and the top bar grows to 45
    // pixels high.
    editor->setSize (795, 975);
    EXPECT_FLOAT_EQ (processor.uiScale_.load(), 1.5f);
    EXPECT_EQ (areaInEditor (*editor, *editor->topPanel_), juce::Rectangle<float> (0, 0, 795, 45));
    // The strip starts 29 units down (43.5 at 1.5, 58 at 2) while the top bar is 30 units high.
    // They overlap by one unit, which is why the child order checked below matters.
    EXPECT_FLOAT_EQ (areaInEditor (*editor, *editor->settingsPanel_).getY(), 43.5f);
    EXPECT_EQ (areaInEditor (*editor, *editor->effectContainer_), juce::Rectangle<float> (0, 0, 795, 975));
    // The pedal's controls keep their places in the background's coordinates.
    EXPECT_EQ (editor->levelKnob_->getBounds(), juce::Rectangle<int> (745, 246, 128, 128));

    // The top bar lies above the strip.
    EXPECT_GT (editor->getIndexOfChildComponent (editor->topPanel_.get()),
               editor->getIndexOfChildComponent (editor->settingsPanel_.get()));

    // At scale 2 the strip spans 58 to 120 pixels, that is 29 to 60 units.
    editor->setSize (1060, 1300);
    EXPECT_FLOAT_EQ (processor.uiScale_.load(), 2.0f);
    EXPECT_EQ (areaInEditor (*editor, *editor->settingsPanel_), juce::Rectangle<float> (0, 58, 1060, 62));
}

TEST_F (EditorLayout, HostResizesAreConstrainedToTheLimitsAndTheAspectRatio)
{
    auto editor = openEditor (processor);

    const juce::Rectangle<int> asked[] = { { 0, 0, 2000, 100 }, { 0, 0, 10, 10 }, { 0, 0, 100000, 100000 },
                                           { 0, 0, 700, 650 }, { 0, 0, 0, 0 } };
    for (const auto& area : asked)
    {
        SCOPED_TRACE (area.toString());
        // Goes through the editor's constrainer, as a host drag does. The areas asked for have a
        // wrong ratio or are tiny, huge or empty.
        editor->setBoundsConstrained (area);
        expectInsideLimits (*editor);
    }

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // The minimum is about 0.708 of the default size and the maximum exactly twice it.
    EXPECT_EQ (constrainer->getMinimumWidth(), 375);
    EXPECT_EQ (constrainer->getMinimumHeight(), 460);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1060);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1300);
}

TEST_F (EditorLayout, ReopenedEditorGetsItsLastSizeBackThroughTheState)
{
    {
        // Closed at the end of this block before the state is read, so the size must already be
        // held by the processor, not only by a live editor.
        auto editor = openEditor (processor);
        editor->setSize (795, 975);
    }

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    Processor restored;
    // The new editor below sizes itself from this second processor, fed only with the saved bytes.
    restored.setStateInformation (state.getData(), (int) state.getSize());
    auto editor = openEditor (restored);
    EXPECT_EQ (editor->getWidth(), 795);
    EXPECT_EQ (editor->getHeight(), 975);
}
