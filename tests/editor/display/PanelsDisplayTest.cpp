/*
 * These tests drive the top panel's preset menu, preset list and logo button under a display. They
 * check the message boxes, menu and about dialog those open: title, text, icon and buttons. They
 * also check what each answer or dismissal leaves in the user folder and in the processor, and
 * that closing the editor dismisses every one. The fixture skips without a display, then runs the
 * shared panels setup and reopens the editor. Each test finds its window with waitForModal,
 * answers it, and calls waitUntilNoModal before checking files and state.
 */
#include "../PanelsTestSupport.h"

#include "ui/editor/Dialogs.h"

#include <sys/stat.h>

using namespace PanelsTest;

namespace
{
// Calls keyPressed straight on the component, without focus or key mappings, so what is tested is
// the alert's own handling of Return and Escape.
void pressKey (juce::Component& target, const juce::KeyPress& key)
{
    target.keyPressed (key);
}

// Menus, message boxes and the about dialog are windows of their own.
class EditorUnderDisplayPanels : public PanelsFixture
{
protected:
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "no display";

        PanelsFixture::SetUp();
        reopenEditor();
    }

    // Null both when nothing became modal and when the modal component is not an alert window, so
    // one ASSERT_NE covers both cases.
    juce::AlertWindow* waitForAlert()
    {
        return dynamic_cast<juce::AlertWindow*> (waitForModal());
    }
};
} // namespace

TEST_F (EditorUnderDisplayPanels, SavePresetAsksBeforeWriting)
{
    // Five ways to end the overwrite question; only yes and Return are expected to write the file.
    enum class Answer { yes, no, returnKey, escapeKey, resize };

    const auto file = userFolder().getChildFile ("ZUZU Vozo Voruze.qvhkp");

    for (const auto answer : { Answer::no, Answer::escapeKey, Answer::resize, Answer::yes, Answer::returnKey })
    {
        SCOPED_TRACE ((int) answer);
        // The file is deleted at the start of every round, so whether it exists afterwards shows
        // only what this round's answer did.
        file.deleteFile();
        // The active path is reset to the bare file name each round; after a saving answer it must
        // be the file's full path, otherwise it stays as set here.
        Quorvi::PresetFiles::setActivePresetPath (*processor, "ZUZU Vozo Voruze.qvhkp");

        // Result 1 opens the overwrite question even though the file was just deleted.
        menu().handleMenuResult (1);
        auto* alert = waitForAlert();
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getName(), "ZUZU Vozo Voruze is already exist.");
        EXPECT_EQ (alert->getDescription(), "ZUZU Vozo Voruze is already exist.. Are you sure you want to overwrite this preset?");
        EXPECT_EQ (alert->getAlertType(), juce::MessageBoxIconType::QuestionIcon);
        EXPECT_EQ (alert->getNumButtons(), 2);

        switch (answer)
        {
            case Answer::yes:       alert->triggerButtonClick ("YES"); break;
            case Answer::no:        alert->triggerButtonClick ("NO"); break;
            case Answer::returnKey: pressKey (*alert, juce::KeyPress (juce::KeyPress::returnKey)); break;
            case Answer::escapeKey: pressKey (*alert, juce::KeyPress (juce::KeyPress::escapeKey)); break;
            // A resize dismisses the question, and the checks below count it as a refusal like NO
            // and Escape.
            case Answer::resize:    editor->setSize (750, 919); break;
        }
        waitUntilNoModal();

        // Return is expected to act as YES; every other way out leaves the file unwritten and the
        // path unchanged.
        const bool saved = answer == Answer::yes || answer == Answer::returnKey;
        EXPECT_EQ (file.existsAsFile(), saved);
        EXPECT_EQ (Quorvi::PresetFiles::activePresetPath (*processor), saved ? file.getFullPathName() : "ZUZU Vozo Voruze.qvhkp");
    }
}

// The question names page 0's preset, but page 1 is selected before answering, so YES must save
// the preset of the page selected when the answer comes: only Second.qvhkp may appear.
TEST_F (EditorUnderDisplayPanels, SaveAnswerActsOnThePageOfTheMoment)
{
    auto& slot = currentSlot (*processor);
    slot.setPresetPath (0, "First.qvhkp");
    slot.setPresetPath (1, "Second.qvhkp");

    menu().handleMenuResult (1);
    auto* alert = waitForAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "First is already exist.");

    editor->topPanel_->selectPage (1);
    alert->triggerButtonClick ("YES");
    waitUntilNoModal();

    EXPECT_FALSE (userFolder().getChildFile ("First.qvhkp").exists());
    EXPECT_TRUE (userFolder().getChildFile ("Second.qvhkp").existsAsFile());
}

// The question is left unanswered while the editor is destroyed; the user folder must stay empty,
// so closing the editor never counts as a saving answer.
TEST_F (EditorUnderDisplayPanels, ClosingTheEditorWhileAQuestionIsOpenSavesNothing)
{
    menu().handleMenuResult (1);
    ASSERT_NE (waitForAlert(), nullptr);

    editor.reset();
    waitUntilNoModal();
    EXPECT_EQ (userFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (EditorUnderDisplayPanels, MissingUserManualIsReported)
{
    // The manual points at a file that does not exist, and the opener fails the test if called, so
    // result 9 must report the missing manual instead of opening anything.
    menu().userManual_ = userFolder().getChildFile ("no such manual.pdf");
    menu().openFile_ = [] (const juce::File&) { FAIL() << "nothing to open"; };

    menu().handleMenuResult (9);
    auto* alert = waitForAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Vorlake Halvendrick");
    EXPECT_EQ (alert->getDescription(), "Vorlake Halvendrick. User Manual not found");
    EXPECT_EQ (alert->getAlertType(), juce::MessageBoxIconType::WarningIcon);
    // One button only: a warning with nothing to choose, dismissed here with Return.
    EXPECT_EQ (alert->getNumButtons(), 1);

    pressKey (*alert, juce::KeyPress (juce::KeyPress::returnKey));
    waitUntilNoModal();
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}

TEST_F (EditorUnderDisplayPanels, NewerPresetIsAppliedAndReported)
{
    // The preset is written with 0.125; its presetVersion attribute is then raised to 1.5, so it
    // reads as coming from a newer version.
    const auto file = writePreset (*processor, userFolder().getChildFile ("From The Future.qvhkp"), 0.125f);
    auto document = juce::parseXML (file);
    ASSERT_NE (document, nullptr);
    auto* properties = document->getChildByName ("Properties");
    ASSERT_NE (properties, nullptr);
    properties->setAttribute ("presetVersion", "1.5");
    ASSERT_TRUE (document->writeTo (file));

    auto& list = *editor->topPanel_->presetList_;
    list.refreshPresetList();
    list.loadPresetAtIndex (0);

    auto* alert = waitForAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "From The Future.qvhkp");
    EXPECT_EQ (alert->getDescription(), "From The Future.qvhkp. " + Quorvi::DialogText::newerPresetVersionMessage());
    EXPECT_TRUE (Quorvi::DialogText::newerPresetVersionMessage().startsWith (
        "was made using a newer version of Vorlake Halvendrick\nTo use this preset correctly, please install the newest version from: \n"));
    EXPECT_EQ (alert->getAlertType(), juce::MessageBoxIconType::WarningIcon);
    // The newer preset is still applied: the active path becomes its full path, parameter 3 holds
    // 0.125, and the warning is shown on top of that.
    EXPECT_EQ (Quorvi::PresetFiles::activePresetPath (*processor), file.getFullPathName());
    EXPECT_FLOAT_EQ (processor->getParameters()[3]->getValue(), 0.125f);

    pressKey (*alert, juce::KeyPress (juce::KeyPress::escapeKey));
    waitUntilNoModal();
}

// A file that is no preset of this product (another product's, not a preset
// document, nothing readable at all) applies nothing, keeps the program's
// name, and says so in the editor's own message box.
TEST_F (EditorUnderDisplayPanels, FilesThatAreNoPresetsChangeNothingAndAreReported)
{
    const auto folder = userFolder();
    const auto write = [&] (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        folder.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize());
    };
    const auto text = [] (const juce::String& s) { return juce::MemoryBlock (s.toRawUTF8(), s.getNumBytesAsUTF8()); };

    const auto other = writePreset (*processor, folder.getChildFile ("Another Product.qvhkp"), 0.125f);
    auto document = juce::parseXML (other);
    ASSERT_NE (document, nullptr);
    document->getChildByName ("Properties")->setAttribute ("deviceProductID", "com.example.SomethingElse");
    ASSERT_TRUE (document->writeTo (other));

    // Zero bytes.
    write ("Empty.qvhkp", {});
    write ("Binary.qvhkp", juce::MemoryBlock ("\xff\xfe\x00\xd8\x00\xdc\xc0\x80<\x00", 10));
    static const char badUtf8[] = "<VorlakeHalvendrick a=\"\xc3\x28\xe2\x82\"/>";
    write ("BadUtf8.qvhkp", juce::MemoryBlock (badUtf8, sizeof (badUtf8) - 1));
    // Cut off inside an attribute value, so the XML never closes.
    write ("Unclosed.qvhkp", text ("<quorviPatch><Properties a=\"1"));
    // A document type declaration whose entity refers to itself; like every file here it may only
    // be reported.
    write ("Doctype.qvhkp", text ("<!DOCTYPE x [<!ENTITY a \"&a;&a;\">]><x>&a;</x>"));
    // 100000 levels of nesting: 3 characters for each opening tag and 4 for each closing one,
    // 700000 characters in all.
    write ("Deep.qvhkp", text (juce::String::repeatedString ("<a>", 100000) + juce::String::repeatedString ("</a>", 100000)));
    // Well-formed, with a Properties element, but its deviceProductID belongs to someone else.
    write ("Other Root.qvhkp", text ("<VorlakeHalvendrick><Properties deviceProductID=\"someone else\"/></VorlakeHalvendrick>"));
    // 3 << 20 is 3145728 bytes, all zero.
    write ("Huge.qvhkp", juce::MemoryBlock (3 << 20, true));
    // A named pipe with no writer: opening it for reading blocks, so a load that waited on it
    // would hang the test.
    ASSERT_EQ (mkfifo (folder.getChildFile ("Fifo.qvhkp").getFullPathName().toRawUTF8(), 0644), 0);
    // A link to /dev/zero, which never ends when read.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (folder.getChildFile ("Zero.qvhkp"), true));
    // A link to a name that does not exist, so it is no regular file.
    ASSERT_TRUE (folder.getChildFile ("nothing").createSymbolicLink (folder.getChildFile ("Dangling.qvhkp"), true));

    auto& list = *editor->topPanel_->presetList_;
    list.refreshPresetList();
    // Twelve names were made; the floor of 11 allows the dangling link to be missing from the
    // list.
    ASSERT_GE (list.presetFiles_.size(), 11);
    // The whole patch and the program name are taken before any load and compared after each one,
    // so no file may change either of them.
    const auto before = processor->createPatchXml (false)->toString();
    const auto name = processor->getProgramName (0);

    for (int i = 0; i < list.presetFiles_.size(); ++i)
    {
        const auto file = list.presetFiles_[i];
        SCOPED_TRACE (file.getFileName());
        list.loadPresetAtIndex (i);

        // A link to nothing is no longer there to choose: nothing is said.
        if (file.existsAsFile())
        {
            auto* alert = waitForAlert();
            ASSERT_NE (alert, nullptr);
            EXPECT_EQ (alert->getName(), file.getFileName());
            EXPECT_EQ (alert->getDescription(), file.getFileName() + ". is not a preset of Vorlake Halvendrick");
            EXPECT_EQ (alert->getAlertType(), juce::MessageBoxIconType::WarningIcon);
            // The alert must use the editor's look and feel rather than the process default.
            EXPECT_EQ (&alert->getLookAndFeel(), &editor->getLookAndFeel());
            pressKey (*alert, juce::KeyPress (juce::KeyPress::returnKey));
            waitUntilNoModal();
        }

        // The modified-mark comparison also runs after each failed load and must leave the patch
        // and name as they were.
        list.updateModifiedMarker();
        EXPECT_EQ (processor->getProgramName (0), name);
        EXPECT_EQ (processor->createPatchXml (false)->toString(), before);
    }
}

TEST_F (EditorUnderDisplayPanels, MenuOpensAndClosingTheEditorDismissesIt)
{
    editor->addToDesktop (0);
    editor->setVisible (true);
    menu().showMenu();
    auto* window = waitForModal();
    ASSERT_NE (window, nullptr);
    // The menu window's font height must equal that of the menu's own look and feel, which shows
    // the menu was drawn with it.
    EXPECT_EQ (window->getLookAndFeel().getPopupMenuFont().getHeight(), menu().menuLookAndFeel_.getPopupMenuFont().getHeight());

    editor.reset();
    waitUntilNoModal();
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}

TEST_F (EditorUnderDisplayPanels, AboutDialogClosesOnClickEscapeAndEditorClose)
{
    enum class Close { click, escape, focus, editor };

    for (const auto how : { Close::click, Close::escape, Close::focus, Close::editor })
    {
        SCOPED_TRACE ((int) how);
        // Only the last way of closing destroys the editor; this check keeps every round starting
        // with one open.
        if (editor == nullptr)
            reopenEditor();

        editor->topPanel_->logoButton_->triggerClick();
        auto* window = dynamic_cast<Quorvi::Vorlake::About::DialogWindow*> (waitForModal());
        ASSERT_NE (window, nullptr);
        auto* content = dynamic_cast<Quorvi::Vorlake::About::Content<Editor>*> (window->getContentComponent());
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (content->getWidth(), 460);
        EXPECT_EQ (content->getHeight(), 350);

        // A SafePointer becomes null when the window is deleted, so the check after the wait
        // proves each way destroys the window, not just hides it.
        juce::Component::SafePointer<juce::Component> watch (window);
        switch (how)
        {
            case Close::click:
                content->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                      content, content, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false));
                break;
            case Close::escape: pressKey (*window, juce::KeyPress (juce::KeyPress::escapeKey)); break;
            // Losing focus is the third way to close the dialog.
            case Close::focus:  window->focusLost (juce::Component::focusChangedDirectly); break;
            case Close::editor: editor.reset(); break;
        }
        waitUntilNoModal();
        EXPECT_EQ (watch.getComponent(), nullptr);
    }
}

TEST_F (EditorUnderDisplayPanels, OpeningTheListRescansTheFolder)
{
    editor->addToDesktop (0);
    editor->setVisible (true);
    auto& list = *editor->topPanel_->presetList_;
    // The combo box starts empty; a preset written after that must appear once the box is pressed,
    // named without its extension.
    ASSERT_EQ (list.comboBox_->getNumItems(), 0);

    writePreset (*processor, userFolder().getChildFile ("Arrived Later.qvhkp"));
    auto& box = *list.comboBox_;
    // Pressing the box rescans the user folder, which is why the count is one straight after this
    // call.
    box.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                     &box, &box, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false));
    EXPECT_EQ (box.getNumItems(), 1);
    EXPECT_EQ (box.getItemText (0), "Arrived Later");

    // Closing the editor with the list open leaves nothing behind.
    ASSERT_NE (waitForModal(), nullptr);
    editor.reset();
    waitUntilNoModal();
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}
