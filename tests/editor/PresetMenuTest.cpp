/*
 * Exercises the preset menu by calling handleMenuResult with an item id, or savePresetToFile
 * directly, and then checking the editor size, the settings file, the active preset path, the
 * preset list and the files on disk. The menu's hooks launchSaveDialog_, openFile_ and openUrl_
 * are replaced by lambdas, so no real dialog, file viewer or browser opens. FakeSaveDialog keeps
 * the save callback, so a test decides later which file the dialog answers with, or none. SetUp
 * reopens the editor after the base setup, so each test gets its own editor, menu and list.
 */
#include "PanelsTestSupport.h"

#include <unistd.h>

using namespace PanelsTest;

namespace
{
class PresetMenuTest : public PanelsFixture
{
protected:
    void SetUp() override
    {
        PanelsFixture::SetUp();
        reopenEditor();
    }
};

// Replaces the save dialog: the test chooses the file.
struct FakeSaveDialog
{
    explicit FakeSaveDialog (PresetMenu& menu)
    {
        // Each launch is counted and its completion callback kept instead of a dialog being shown.
        // Calling answer later plays the user's choice, and an empty File plays a cancel. The
        // lambda captures this, so the FakeSaveDialog must outlive any launch made through the
        // hook.
        menu.launchSaveDialog_ = [this] (juce::FileChooser& chooser, std::function<void (const juce::File&)> onChosen)
        {
            ++launches;
            startFolder = chooser.getResult();
            answer = std::move (onChosen);
        };
    }

    int launches = 0;
    juce::File startFolder;
    std::function<void (const juce::File&)> answer;
};
} // namespace

TEST_F (PresetMenuTest, ResizeItemsAskForTheFourSizes)
{
    struct Case
    {
        int id;
        int width;
        int height;
    };

    // Ids 4 to 7 map to 375×460, 530×650, 750×919 and 1060×1300. Id 6 comes again at the end, so
    // going back down from X-Large is checked as well as growing.
    for (const auto& c : { Case { 4, 375, 460 }, Case { 5, 530, 650 }, Case { 6, 750, 919 }, Case { 7, 1060, 1300 }, Case { 6, 750, 919 } })
    {
        menu().handleMenuResult (c.id);
        EXPECT_EQ (editor->getWidth(), c.width) << "item " << c.id;
        EXPECT_EQ (editor->getHeight(), c.height) << "item " << c.id;
    }
}

TEST_F (PresetMenuTest, ItemTextsAndIds)
{
    const auto menuCopy = menu().createMenu();
    juce::StringArray entries;
    // With recursion on, the iterator walks into the size submenu, so its items follow its parent
    // entry "0 User Interface Size" in one flat list.
    for (juce::PopupMenu::MenuItemIterator it (menuCopy, true); it.next();)
    {
        const auto& item = it.getItem();
        entries.add (item.isSeparator ? "-" : juce::String (item.itemID) + " " + item.text);
    }

    EXPECT_EQ (entries.joinIntoString (" | "),
               "1 Save Preset | 2 Save Preset As... | - | 3 Go to Preset Folder... | - | 9 User Manual | - | 10 Visit Quorvi | - | "
               "0 User Interface Size | 4 Resize to Small | 5 Resize to Medium | 6 Resize to Large | 7 Resize to X-Large | - | "
               "8 Set current as default | -");

    // Results that name no item, a dismissed menu's 0 included, change nothing.
    const auto before = editor->getBounds();
    // 0 is a dismissed menu and -1 is negative. 11, 12, 13 and 99 lie past the highest used id,
    // 10.
    for (const int id : { 0, -1, 11, 12, 13, 99 })
        menu().handleMenuResult (id);
    EXPECT_EQ (editor->getBounds(), before);
}

TEST_F (PresetMenuTest, SetCurrentAsDefaultTakesTheOutermostSize)
{
    // Item 8 stores whatever size the editor has at that moment, here 750×919.
    editor->setSize (750, 919);
    menu().handleMenuResult (8);
    EXPECT_EQ (editor->defaultWidth_, 750);
    EXPECT_EQ (editor->defaultHeight_, 919);

    // The file is read straight after item 8, before any editor closes, so the size must already
    // have been written to it.
    const auto settings = juce::parseXML (Editor::getSettingsFile());
    ASSERT_NE (settings, nullptr);
    const auto* sizes = settings->getChildByName ("PluginProperties");
    ASSERT_NE (sizes, nullptr);
    EXPECT_EQ (sizes->getIntAttribute ("defaultWidth"), 750);
    EXPECT_EQ (sizes->getIntAttribute ("defaultHeight"), 919);

    // A new editor at scale 1 opens at that size, kept to the aspect ratio.
    editor.reset();
    processor->uiScale_ = 1.0f;
    editor = openEditor (*processor);
    EXPECT_EQ (editor->getWidth(), 750);
    // The height may be one pixel off because it follows from the width through the aspect ratio.
    EXPECT_NEAR (editor->getHeight(), 919, 1);
}

TEST_F (PresetMenuTest, OutsideWorldItemsOpenTheirTargets)
{
    juce::Array<juce::File> opened;
    juce::StringArray urls;
    menu().openFile_ = [&] (const juce::File& f) { opened.add (f); };
    menu().openUrl_ = [&] (const juce::URL& u) { urls.add (u.toString (false)); };

    const auto manual = EditorTest::scratchHome().getChildFile ("vh-manual-test.pdf");
    manual.replaceWithText ("%PDF");
    menu().userManual_ = manual;

    // The manual file exists before these calls and is deleted only after all three have run.
    menu().handleMenuResult (3);
    menu().handleMenuResult (9);
    menu().handleMenuResult (10);
    manual.deleteFile();

    // Item 3 opens the user folder and item 9 the manual, in that order, both through openFile_.
    // Item 10 goes only through openUrl_.
    ASSERT_EQ (opened.size(), 2);
    EXPECT_EQ (opened[0], userFolder());
    EXPECT_EQ (opened[1], manual);
    EXPECT_EQ (urls, juce::StringArray (ProductInfo::homeUrl));
}

TEST_F (PresetMenuTest, SaveAsWritesTheChosenFileAndSelectsIt)
{
    FakeSaveDialog dialog (menu());
    // Deleting the user folder first shows that item 2 creates it again before the dialog
    // launches.
    userFolder().deleteRecursively();

    menu().handleMenuResult (2);
    ASSERT_EQ (dialog.launches, 1);
    EXPECT_TRUE (userFolder().isDirectory());
    EXPECT_EQ (menu().fileChooser_->getResult(), juce::File());

    // A file in a subfolder shows that the saved file need not sit at the top of the user folder.
    // The list still shows only its name without the extension.
    const auto chosen = userFolder().getChildFile ("Sub/New Sound.qvhkp");
    chosen.getParentDirectory().createDirectory();
    dialog.answer (chosen);

    ASSERT_TRUE (chosen.existsAsFile());
    // Parsing the written file and finding no difference from the processor's patch shows that the
    // file holds the current state.
    const auto written = Processor::parsePresetText (chosen.loadFileAsString().toRawUTF8(), chosen.getSize());
    ASSERT_NE (written, nullptr);
    EXPECT_FALSE (processor->differsFromPatchXml (written.get()));
    EXPECT_EQ (Quorvi::PresetFiles::activePresetPath (*processor), chosen.getFullPathName());
    EXPECT_EQ (list().presetFiles_, juce::Array<juce::File> (chosen));
    EXPECT_EQ (list().comboBox_->getText(), "New Sound");

    // A cancelled dialog changes nothing.
    menu().handleMenuResult (2);
    dialog.answer (juce::File());
    EXPECT_EQ (Quorvi::PresetFiles::activePresetPath (*processor), chosen.getFullPathName());
    // Exactly one file under the user folder shows that the cancelled second dialog wrote nothing.
    EXPECT_EQ (userFolder().findChildFiles (juce::File::findFiles, true).size(), 1);
}

TEST_F (PresetMenuTest, SavePresetNeverOverwritesAFileThatIsNoPreset)
{
    // A session can name any file as the page's preset; saving must not write over it.
    const auto victim = userFolder().getParentDirectory().getChildFile ("notes.txt");
    victim.replaceWithText ("keep me");

    // The three forms are an absolute path to a file that is no preset, a bare name, and an empty
    // path. Each must send item 1 to the save dialog and leave the path unchanged.
    for (const auto& path : { victim.getFullPathName(), juce::String ("Bare Name"), juce::String() })
    {
        SCOPED_TRACE (path);
        FakeSaveDialog dialog (menu());
        Quorvi::PresetFiles::setActivePresetPath (*processor, path);

        menu().handleMenuResult (1);

        EXPECT_EQ (dialog.launches, 1);
        // No modal component may be left open. The fake hook replaced the only dialog the menu
        // tried to show.
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
        EXPECT_EQ (Quorvi::PresetFiles::activePresetPath (*processor), path);
    }

    EXPECT_EQ (victim.loadFileAsString(), "keep me");
}

TEST_F (PresetMenuTest, SaveCreatesAMissingFolder)
{
    userFolder().deleteRecursively();
    const auto path = userFolder().getChildFile ("ZUZU Vozo Voruze.qvhkp").getFullPathName();

    // A true result comes with the missing user folder created and the file written.
    EXPECT_TRUE (menu().savePresetToFile (path));
    EXPECT_TRUE (juce::File (path).existsAsFile());
    EXPECT_EQ (Quorvi::PresetFiles::activePresetPath (*processor), path);
    EXPECT_EQ (list().comboBox_->getText(), "ZUZU Vozo Voruze");
}

TEST_F (PresetMenuTest, FailedSaveKeepsThePageAndTheFile)
{
    const auto old = writePreset (*processor, userFolder().getChildFile ("Kept.qvhkp"), 0.9f);
    const auto oldText = old.loadFileAsString();
    // The path is set as a bare name, the same form the list shows as "Kept". The last check
    // expects its modified mark "*" to survive every failed save.
    Quorvi::PresetFiles::setActivePresetPath (*processor, "Kept.qvhkp");
    list().refreshPresetList();

    // Root writes into read-only folders: a path under a plain file fails for everybody.
    const auto blocker = userFolder().getChildFile ("NotAFolder");
    blocker.replaceWithText ("plain file");

    // The failing paths lie under a plain file, name the user folder itself, are relative, or are
    // empty. None may change the active path or the blocker file.
    for (const auto& path : { blocker.getChildFile ("New.qvhkp").getFullPathName(), userFolder().getFullPathName(),
                              juce::String ("relative.qvhkp"), juce::String() })
    {
        SCOPED_TRACE (path);
        EXPECT_FALSE (menu().savePresetToFile (path));
        EXPECT_EQ (Quorvi::PresetFiles::activePresetPath (*processor), "Kept.qvhkp");
        EXPECT_EQ (blocker.loadFileAsString(), "plain file");
    }

    // An effective uid of 0 is root, which can write into read-only folders, so this case runs
    // only for other users.
    if (geteuid() != 0)
    {
        userFolder().setReadOnly (true, false);
        EXPECT_FALSE (menu().savePresetToFile (old.getFullPathName()));
        EXPECT_EQ (Quorvi::PresetFiles::activePresetPath (*processor), "Kept.qvhkp");
        userFolder().setReadOnly (false, false);
    }

    EXPECT_EQ (old.loadFileAsString(), oldText);
    EXPECT_EQ (list().comboBox_->getText(), "Kept*");
}

TEST_F (PresetMenuTest, SaveDialogAnsweredAfterTheEditorClosedDoesNothing)
{
    FakeSaveDialog dialog (menu());
    menu().handleMenuResult (2);
    // The editor is destroyed before the dialog answers. The late callback must then write no
    // file.
    editor.reset();

    const auto chosen = userFolder().getChildFile ("Late.qvhkp");
    dialog.answer (chosen);
    EXPECT_FALSE (chosen.exists());
}
