/*
 * Tests the preset list in the editor's top panel and the folder scan behind it: ordering,
 * symbolic-link loops, the fallback to Init, the modified mark, vanished files, navigation buttons
 * and the names a host reads. Presets are written from the processor's own state, optionally with
 * a chosen value at parameter 3, so reading that parameter back tells which file was applied.
 * openList reopens the editor every time, so the list rescans the folder as it stands. The last
 * test loads presets while another thread switches programs, then checks each program's gain
 * against its name.
 */
#include "PanelsTestSupport.h"

#include <atomic>
#include <thread>

using namespace PanelsTest;

namespace
{
class PresetListTest : public PanelsFixture
{
protected:
    PresetList& openList()
    {
        return *reopenEditor().topPanel_->presetList_;
    }

    juce::File preset (const juce::String& relativePath, float gain = -1.0f)
    {
        return writePreset (*processor, userFolder().getChildFile (relativePath), gain);
    }

    // Parameter 3 is the gain that preset() stores into each file.
    float gainParameter() const { return processor->getParameters()[3]->getValue(); }
};

juce::StringArray itemTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    // The iterator does not descend into submenus, so they are flattened here by recursion as
    // "[folder: items]".
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
            texts.add ("[" + item.text + ": " + itemTexts (*item.subMenu).joinIntoString (", ") + "]");
        else if (! item.isSeparator)
            texts.add (juce::String (item.itemID) + " " + item.text);
    }
    return texts;
}

struct Scan
{
    juce::String items;
    juce::Array<juce::File> files;
    // A running item id across the whole scan; after the four presets of the first test it is 4.
    int counter = 0;
};

Scan scanUserFolder()
{
    Scan scan;
    juce::PopupMenu menu;
    scanPresetFolder (menu, userFolder(), scan.counter, "*.qvhkp", scan.files, true);
    scan.items = itemTexts (menu).joinIntoString (" | ");
    return scan;
}

juce::StringArray namesOf (const juce::Array<juce::File>& files)
{
    juce::StringArray names;
    for (const auto& f : files)
        names.add (f.getRelativePathFrom (userFolder()));
    return names;
}
} // namespace

TEST_F (PresetListTest, ScanListsSubFoldersFirstInNaturalOrderIgnoringCase)
{
    preset ("Preset 10.qvhkp");
    preset ("preset 2.qvhkp");
    preset ("Init.qvhkp");
    preset ("Rock/Lead.qvhkp");
    preset ("Rock/.Hidden.qvhkp");
    userFolder().getChildFile ("Empty").createDirectory();
    userFolder().getChildFile ("readme.txt").replaceWithText ("not a preset");

    const auto scan = scanUserFolder();
    // Sub-folders come first, even an empty one, then files in natural order ignoring case, so
    // "preset 2" precedes "Preset 10". Hidden files and files without the .qvhkp extension are
    // skipped, and ids run on across folders.
    EXPECT_EQ (scan.items, "[Empty: ] | [Rock: 1 Lead] | 2 Init | 3 preset 2 | 4 Preset 10");
    EXPECT_EQ (namesOf (scan.files).joinIntoString (" | "), "Rock/Lead.qvhkp | Init.qvhkp | preset 2.qvhkp | Preset 10.qvhkp");
    EXPECT_EQ (scan.counter, 4);

    // The list follows the same order, ids and files.
    auto& list = openList();
    // The list's files and combo items keep the scan's order, so item 0 is Lead and the item with
    // id 4 is Preset 10.
    EXPECT_EQ (namesOf (list.presetFiles_), namesOf (scan.files));
    EXPECT_EQ (list.comboBox_->getNumItems(), 4);
    EXPECT_EQ (list.comboBox_->getItemText (0), "Lead");
    EXPECT_EQ (list.comboBox_->getItemId (3), 4);
}

TEST_F (PresetListTest, ScanVisitsEachRealFolderOnce)
{
    preset ("Rock/Lead.qvhkp");
    preset ("Rock/Deep/Solo.qvhkp");
    const auto rock = userFolder().getChildFile ("Rock");
    // Rock/Deep/Back points up to Rock, Rock/Again to the user folder and Self to itself; a scan
    // that merely followed links would never end.
    ASSERT_TRUE (rock.createSymbolicLink (rock.getChildFile ("Deep/Back"), true));
    ASSERT_TRUE (userFolder().createSymbolicLink (rock.getChildFile ("Again"), true));
    ASSERT_TRUE (userFolder().getChildFile ("Self").createSymbolicLink (userFolder().getChildFile ("Self"), true));

    const auto scan = scanUserFolder();
    // Each real folder is listed once, Rock/Deep before Rock's own file, with nothing reached
    // through Back, Again or Self.
    EXPECT_EQ (namesOf (scan.files).joinIntoString (" | "), "Rock/Deep/Solo.qvhkp | Rock/Lead.qvhkp");
    EXPECT_EQ (scan.items, "[Rock: [Deep: 1 Solo], 2 Lead]");
}

TEST_F (PresetListTest, IndexOfPresetFallsBackToInit)
{
    preset ("Rock/Lead.qvhkp");
    preset ("ZUZU Vozo Voruze.qvhkp");
    auto& list = openList();

    // A path relative to the user folder or a full path matches. A bare name from a sub-folder
    // does not, and without an Init preset anything unmatched gives -1.
    EXPECT_EQ (list.indexOfPreset ("ZUZU Vozo Voruze.qvhkp"), 1);
    EXPECT_EQ (list.indexOfPreset (userFolder().getChildFile ("Rock/Lead.qvhkp").getFullPathName()), 0);
    EXPECT_EQ (list.indexOfPreset ("Lead.qvhkp"), -1);
    EXPECT_EQ (list.indexOfPreset ({}), -1);

    preset ("Init.qvhkp");
    list.refreshPresetList();
    // Once Init exists, every unmatched path maps to it, even one outside the folder; Init is
    // index 1 here, after Rock/Lead.
    EXPECT_EQ (list.indexOfPreset ("Lead.qvhkp"), 1);
    EXPECT_EQ (list.indexOfPreset ("/nowhere/x.qvhkp"), 1);

    // A page path that names nothing listed shows the Init preset.
    Quorvi::PresetFiles::setActivePresetPath (*processor, "Missing.qvhkp");
    list.refreshPresetList();
    EXPECT_EQ (list.comboBox_->getText(), "Init");

    // With Init gone, an unmatched path selects nothing and the box shows empty text.
    userFolder().getChildFile ("Init.qvhkp").deleteFile();
    list.refreshPresetList();
    EXPECT_EQ (list.comboBox_->getSelectedItemIndex(), -1);
    EXPECT_EQ (list.comboBox_->getText(), "");
}

TEST_F (PresetListTest, ModifiedMarkFollowsTheValues)
{
    const float gain = 0.25f;
    // Parameter and file both hold 0.25, so the list opens unmarked.
    processor->getParameters()[3]->setValueNotifyingHost (gain);
    preset ("Init.qvhkp", gain);
    Quorvi::PresetFiles::setActivePresetPath (*processor, "Init.qvhkp");
    auto& list = openList();
    ASSERT_EQ (list.comboBox_->getText(), "Init");

    // A change of 0.001 is enough to add the mark, both to the shown text and to the item.
    processor->getParameters()[3]->setValueNotifyingHost (gain + 0.001f);
    list.updateModifiedMarker();
    EXPECT_EQ (list.comboBox_->getText(), "Init*");
    EXPECT_EQ (list.comboBox_->getItemText (0), "Init*");

    processor->getParameters()[3]->setValueNotifyingHost (gain);
    list.updateModifiedMarker();
    EXPECT_EQ (list.comboBox_->getText(), "Init");
    EXPECT_EQ (list.comboBox_->getItemText (0), "Init");
}

TEST_F (PresetListTest, VanishedFileKeepsItsItemAndLoadsNothing)
{
    preset ("Init.qvhkp", 0.25f);
    const auto gone = preset ("Gone.qvhkp", 0.75f);
    Quorvi::PresetFiles::setActivePresetPath (*processor, "Gone.qvhkp");
    auto& list = openList();
    // Opens already marked, because the processor's gain differs from the file's 0.75.
    ASSERT_EQ (list.comboBox_->getText(), "Gone*");

    ASSERT_TRUE (gone.deleteFile());
    list.updateModifiedMarker();
    // A deleted file keeps its item and mark until the next scan.
    EXPECT_EQ (list.comboBox_->getText(), "Gone*");
    EXPECT_EQ (list.comboBox_->getItemText (0), "Gone*");

    // Cleared so the check below shows that even loading a missing file sets it.
    processor->controlsNeedUpdate_ = false;
    const float before = gainParameter();
    // Loading the missing file changes no parameter and keeps the active path.
    list.loadPresetAtIndex (0);
    EXPECT_EQ (gainParameter(), before);
    EXPECT_EQ (Quorvi::PresetFiles::activePresetPath (*processor), "Gone.qvhkp");
    EXPECT_TRUE (processor->controlsNeedUpdate_.load());

    // The next scan drops it.
    list.refreshPresetList();
    EXPECT_EQ (list.presetFiles_.size(), 1);
    // After the rescan only Init is left. The active path still names Gone, so the list falls back
    // to Init, marked because the values differ from its 0.25.
    EXPECT_EQ (list.comboBox_->getText(), "Init*");
}

TEST_F (PresetListTest, ChoosingAPresetAppliesItToTheActivePage)
{
    preset ("A.qvhkp", 0.2f);
    const auto b = preset ("B.qvhkp", 0.4f);
    preset ("C.qvhkp", 0.6f);
    Quorvi::PresetFiles::setActivePresetPath (*processor, "A.qvhkp");
    auto& list = openList();

    // Index 1 is next and index 0 is previous. triggerClick posts the click, so pumping the
    // message loop lets it happen.
    list.navigationButtons_[1]->triggerClick();
    pump (100);
    // A load through the list stores the full path, not the relative one set above.
    EXPECT_EQ (Quorvi::PresetFiles::activePresetPath (*processor), b.getFullPathName());
    EXPECT_FLOAT_EQ (gainParameter(), 0.4f);
    EXPECT_EQ (list.comboBox_->getText(), "B");

    list.navigationButtons_[0]->triggerClick();
    pump (100);
    EXPECT_FLOAT_EQ (gainParameter(), 0.2f);
    EXPECT_FALSE (list.navigationButtons_[0]->isEnabled());
}

TEST_F (PresetListTest, NavigationButtonsFollowThePosition)
{
    struct Case
    {
        int numPresets;
        int selected;
        bool previous;
        bool next;
    };

    // None listed leaves previous enabled and next disabled. A single preset has next enabled and
    // previous disabled. With three presets, previous is off only on the first and next only on
    // the last.
    for (const auto& c : { Case { 0, -1, true, false }, Case { 1, 0, false, true }, Case { 3, 0, false, true },
                           Case { 3, 1, true, true }, Case { 3, 2, true, false } })
    {
        SCOPED_TRACE (juce::String (c.numPresets) + " presets, item " + juce::String (c.selected));
        // Each case starts from its own empty folder.
        resetUserFolder();
        for (int i = 0; i < c.numPresets; ++i)
            preset ("P" + juce::String (i) + ".qvhkp");
        Quorvi::PresetFiles::setActivePresetPath (*processor, "P" + juce::String (c.selected) + ".qvhkp");

        auto& list = openList();
        EXPECT_EQ (list.comboBox_->getSelectedItemIndex(), c.selected);
        EXPECT_EQ (list.navigationButtons_[0]->isEnabled(), c.previous);
        EXPECT_EQ (list.navigationButtons_[1]->isEnabled(), c.next);
    }
}

TEST_F (PresetListTest, EmptyFolderListsNothingAndPreviousLoadsNothing)
{
    // The folder itself is removed, not just emptied, so the list has no items and previous must
    // leave the active path as it was.
    userFolder().deleteRecursively();
    auto& list = openList();
    EXPECT_EQ (list.comboBox_->getNumItems(), 0);
    EXPECT_EQ (list.comboBox_->getText(), "");

    const auto path = Quorvi::PresetFiles::activePresetPath (*processor);
    list.navigationButtons_[0]->triggerClick();
    pump (100);
    EXPECT_EQ (Quorvi::PresetFiles::activePresetPath (*processor), path);
}

namespace
{
// A host that reads the program's name whenever it is told the program changed.
class ProgramNameReader : public juce::AudioProcessorListener
{
public:
    explicit ProgramNameReader (juce::AudioProcessor& processor) : processor_ (processor) { processor_.addListener (this); }
    ~ProgramNameReader() override { processor_.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // Reads the name inside the notification, so it records what a host sees at that moment.
        if (details.programChanged)
            names.add (processor_.getProgramName (processor_.getCurrentProgram()));
    }

    juce::StringArray names;

private:
    juce::AudioProcessor& processor_;
};
} // namespace

TEST_F (PresetListTest, HostToldOfAPresetLoadReadsItsName)
{
    preset ("Clean.qvhkp", 0.2f);
    preset ("Lead.qvhkp", 0.6f);
    auto& list = openList();
    ProgramNameReader host (*processor);

    for (int i : { 1, 0 })
    {
        host.names.clear();
        list.loadPresetAtIndex (i);
        const auto name = list.presetFiles_[i].getFileNameWithoutExtension();
        // Requires at least one notification, since with none the name checks below would pass
        // without checking anything.
        ASSERT_FALSE (host.names.isEmpty());
        for (const auto& read : host.names)
            EXPECT_EQ (read, name);
    }
}

// The host switches programs on a thread of its own while presets load: each
// program keeps the values that belong to its preset's name.
TEST_F (PresetListTest, ProgramSwitchedDuringALoadNeverTakesItsPath)
{
    const float gains[] = { 0.2f, 0.4f, 0.6f };
    for (int i = 0; i < 3; ++i)
        preset ("P" + juce::String (i) + ".qvhkp", gains[i]);
    auto& list = openList();
    ASSERT_EQ (list.presetFiles_.size(), 3);

    std::atomic<bool> finished { false };
    std::thread host ([&]
    {
        // Walks the programs in steps of 5, wrapping at numPrograms, until the loads finish.
        for (int round = 0; ! finished.load(); ++round)
            processor->setCurrentProgram ((round * 5) % Processor::numPrograms);
    });

    // 300 loads cycle through P0, P1 and P2 on whichever program is current at the time.
    for (int load = 0; load < 300; ++load)
        list.loadPresetAtIndex (load % 3);

    finished = true;
    host.join();

    int loaded = 0;
    for (int program = 0; program < Processor::numPrograms; ++program)
    {
        const auto& slot = processor->programs_[(size_t) program];
        const auto name = processor->getProgramName (program);
        const float gain = slot.values[(size_t) slot.activePage()][3].load();
        SCOPED_TRACE (juce::String (program) + ": " + name);

        // A program no load reached keeps this name and a gain of 0.799.
        if (name == "ZUZU Vozo Voruze")
        {
            EXPECT_FLOAT_EQ (gain, 0.799f);
            continue;
        }

        ++loaded;
        ASSERT_TRUE (name.startsWith ("P"));
        // getTrailingIntValue turns "P2" into 2, so a program named P2 must hold 0.6; anything
        // else means one program got another preset's values.
        EXPECT_FLOAT_EQ (gain, gains[name.getTrailingIntValue()]);
    }
    // More than one loaded program shows the switching actually interleaved with the loads.
    EXPECT_GT (loaded, 1);
}
