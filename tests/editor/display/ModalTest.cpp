/*
 * Under a real display, these tests close or resize the editor while a menu, message box or dialog
 * is modal. They check that the modal component goes away, the host gets no notification and the
 * editor's look and feel is not left as the process default. The fixture skips each test when
 * DISPLAY is unset. It puts the editor on the desktop with keyboard focus, because a menu closes
 * at once without it. Each test opens a modal component and pumps messages so it appears. It then
 * closes or resizes the editor and pumps again before counting modal components.
 */
#include "EditorTestSupport.h"
#include "ui/editor/Dialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

using namespace EditorTest;

namespace
{
// True when the process-wide default look and feel is the editor's own class; the tests expect
// false once the editor has been closed.
bool defaultIsQuorvi()
{
    return dynamic_cast<Quorvi::LookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()) != nullptr;
}

// Menus and message boxes are windows: these run under a display.
class EditorUnderDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An empty DISPLAY means there is no X server to open windows on, so the test is skipped
        // rather than failed.
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no display";
        resetScratchFolders();
    }

    // A window of its own with the keyboard focus: a menu closes at once
    // while no window of the process has the focus.
    static EditorPtr openOnDesktop (Processor& processor)
    {
        auto editor = openEditor (processor);
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->setWantsKeyboardFocus (true);
        editor->grabKeyboardFocus();
        pumpMessages (50);
        return editor;
    }

    // Calls mouseDown and mouseUp directly with one pair of events at the centre and the same
    // timestamp, so no real pointer motion or desktop hit-testing is involved; the down event
    // carries the left-button modifier, the up event none.
    static void clickWithoutMoving (juce::Component& component)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::Point<float> at (component.getWidth() * 0.5f, component.getHeight() * 0.5f);
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent down (source, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                     &component, &component, now, at, now, 1, false);
        const juce::MouseEvent up (source, at, juce::ModifierKeys(), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                   &component, &component, now, at, now, 1, false);
        component.mouseDown (down);
        component.mouseUp (up);
    }
};
} // namespace

TEST_F (EditorUnderDisplay, ClosingWithTheModelMenuOpen)
{
    Processor processor;
    // Three rounds on one processor: a menu left behind by one closing would still be the modal
    // component when the next round checks.
    for (int round = 0; round < 3; ++round)
    {
        auto editor = openOnDesktop (processor);

        // The click on the type knob is expected to open the model menu, which the next check sees
        // as the modal component.
        clickWithoutMoving (*editor->typeKnob_);
        pumpMessages (100);
        EXPECT_NE (juce::Component::getCurrentlyModalComponent(), nullptr);

        // Notifications are counted only from here, so anything sent to the host while the editor
        // closes fails the test.
        HostNotifications notifications (processor);
        editor.reset();
        pumpMessages (200);
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
        EXPECT_EQ (notifications.count(), 0);
    }
    EXPECT_FALSE (defaultIsQuorvi());
}

TEST_F (EditorUnderDisplay, ResizeAndCloseDismissAMessageBox)
{
    Processor processor;
    auto editor = openEditor (processor);
    editor->addToDesktop (0);
    editor->setVisible (true);

    // -1 means the callback has not run yet; the callback stores the result it is given.
    int answer = -1;
    auto show = [&]
    {
        answer = -1;
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withTitle ("Overwrite?")
                                          .withButton ("YES")
                                          .withButton ("NO")
                                          .withAssociatedComponent (editor.get()),
                                      [&answer] (int result) { answer = result; });
        pumpMessages (100);
        ASSERT_NE (juce::Component::getCurrentlyModalComponent(), nullptr);
    };

    show();
    // Resizing the editor must dismiss the box with result 0, the same result that closing the
    // editor gives below.
    editor->setSize (795, 975);
    pumpMessages (100);
    EXPECT_EQ (answer, 0);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    show();
    editor.reset();
    pumpMessages (200);
    EXPECT_EQ (answer, 0);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

// The real editor closed while each of its modal components is open: the
// hamburger menu, the overwrite question, the user-manual message and the
// about dialog. Nothing may answer into the closed editor.
TEST_F (EditorUnderDisplay, ClosingWhileAPanelsModalComponentIsOpen)
{
    Processor processor;
    const std::function<void (Editor&)> openers[] = {
        [] (Editor& e) { e.topPanel_->presetMenu_->showMenu(); },
        [] (Editor& e) { Quorvi::confirmPresetOverwrite ("Crunch", &e, [safe = juce::Component::SafePointer<Editor> (&e)] (int)
                                                                 { if (safe != nullptr) safe->saveSettings(); }); },
        [] (Editor& e) { Quorvi::showUserManualNotFound (&e); },
        [] (Editor& e) { e.topPanel_->logoButton_->triggerClick(); },
    };

    for (size_t i = 0; i < std::size (openers); ++i)
    {
        SCOPED_TRACE ((int) i);
        auto editor = openOnDesktop (processor);

        openers[i] (*editor);
        pumpMessages (150);
        EXPECT_NE (juce::Component::getCurrentlyModalComponent(), nullptr);

        HostNotifications notifications (processor);
        editor.reset();
        pumpMessages (300);
        EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
        EXPECT_EQ (notifications.count(), 0);
        EXPECT_FALSE (defaultIsQuorvi());
    }
}
