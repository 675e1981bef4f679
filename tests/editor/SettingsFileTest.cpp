/*
 * Checks how the editor reads its settings XML on open and writes it back, and how it copies
 * factory presets into the user preset folder. Each test starts from reset scratch folders and
 * writes a settings file or factory presets. It then opens an editor on the fixture's Processor
 * and checks defaultWidth_, defaultHeight_ and v100Copied_, or reads the file back after the
 * editor has closed. With nothing usable in the file, the defaults are 530×650 and no copy mark.
 * Stored sizes are clamped to Editor's limits.
 */
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace EditorTest;

namespace
{
class SettingsFile : public ::testing::Test
{
protected:
    void SetUp() override { resetScratchFolders(); }

    // The name may hold a subpath such as "Leads/Big.qvhkp", so the parent folders are created
    // before the file is written.
    static void addFactoryPreset (const juce::String& folder, const juce::String& name)
    {
        const auto file = factoryFolder().getChildFile (folder).getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<preset/>");
    }

    static std::unique_ptr<juce::XmlElement> readSettings()
    {
        return juce::parseXML (Editor::getSettingsFile());
    }

    Processor processor;
};
} // namespace

TEST_F (SettingsFile, NoFileGivesTheDefaultsAndCopiesTheFactoryPresets)
{
    // Both a version folder and the fallback folder "All" exist here. Only the version folder's
    // presets, nested ones included, are expected in the user folder.
    addFactoryPreset ("Ver.1.0.0", "Clean.qvhkp");
    addFactoryPreset ("Ver.1.0.0", "Leads/Big.qvhkp");
    addFactoryPreset ("All", "Old.qvhkp");

    {
        auto editor = openEditor (processor);
        EXPECT_EQ (editor->defaultWidth_, 530);
        EXPECT_EQ (editor->defaultHeight_, 650);
        EXPECT_TRUE (editor->v100Copied_);
        EXPECT_EQ (editor->getWidth(), 530);
        EXPECT_TRUE (userPresetFolder().getChildFile ("Clean.qvhkp").existsAsFile());
        EXPECT_TRUE (userPresetFolder().getChildFile ("Leads/Big.qvhkp").existsAsFile());
        EXPECT_FALSE (userPresetFolder().getChildFile ("Old.qvhkp").exists());
    }

    // After closing, the file holds the default size and the install mark.
    auto settings = readSettings();
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getTagName(), "quorviPluginProperty");
    auto* plugin = settings->getChildByName ("PluginProperties");
    ASSERT_NE (plugin, nullptr);
    // Attribute order is checked too: width at index 0, height at index 1.
    EXPECT_EQ (plugin->getAttributeName (0), "defaultWidth");
    EXPECT_EQ (plugin->getAttributeValue (0), "530");
    EXPECT_EQ (plugin->getAttributeName (1), "defaultHeight");
    EXPECT_EQ (plugin->getAttributeValue (1), "650");
    auto* preset = settings->getChildByName ("PresetProperties");
    ASSERT_NE (preset, nullptr);
    EXPECT_EQ (preset->getStringAttribute ("v100Copied"), "true");
    EXPECT_TRUE (Editor::getSettingsFile().loadFileAsString().startsWith ("<?xml"));
}

TEST_F (SettingsFile, MissingElementsAndAttributesKeepTheirDefaults)
{
    // Each missing attribute keeps its own default. The root tag name is never checked, and the
    // third case expects element names to match regardless of case. A copy mark that is absent or
    // "false" both give false.
    const struct
    {
        const char* text;
        int width, height;
        bool copied;
    } cases[] = {
        { "<a><PluginProperties defaultHeight='700'/></a>", 530, 700, false },
        { "<a><PluginProperties defaultWidth='600'/></a>", 600, 650, false },
        { "<a><pluginproperties defaultWidth='600' defaultHeight='700'/><PRESETPROPERTIES v100Copied='true'/></a>", 600, 700, true },
        { "<a><PresetProperties/></a>", 530, 650, false },
        { "<a><PresetProperties v100Copied='false'/></a>", 530, 650, false },
        { "<anything/>", 530, 650, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        writeSettingsFile (c.text);
        auto editor = openEditor (processor);
        EXPECT_EQ (editor->defaultWidth_, c.width);
        EXPECT_EQ (editor->defaultHeight_, c.height);
        EXPECT_EQ (editor->v100Copied_, c.copied);
    }
}

TEST_F (SettingsFile, InstallMarkStopsTheCopyEvenWhenThePresetsAreGone)
{
    addFactoryPreset ("Ver.1.0.0", "Clean.qvhkp");
    // The mark alone blocks the automatic copy, even with the user folder missing. Forcing
    // installDefaultPresets then copies anyway.
    writeSettingsFile ("<a><PresetProperties v100Copied='true'/></a>");

    auto editor = openEditor (processor);
    EXPECT_TRUE (editor->v100Copied_);
    EXPECT_FALSE (userPresetFolder().exists());

    editor->installDefaultPresets (true);
    EXPECT_TRUE (userPresetFolder().getChildFile ("Clean.qvhkp").existsAsFile());
}

TEST_F (SettingsFile, FallbackFolderIsCopiedOnlyIntoAMissingFolderOrWhenForced)
{
    addFactoryPreset ("All", "Old.qvhkp");
    // The user folder already exists, so the fallback folder is not copied without force. The
    // forced copy brings it in, and the mark stays false because only the version folder sets it.
    userPresetFolder().createDirectory();

    auto editor = openEditor (processor);
    EXPECT_FALSE (editor->v100Copied_);
    EXPECT_FALSE (userPresetFolder().getChildFile ("Old.qvhkp").exists());

    editor->installDefaultPresets (true);
    EXPECT_TRUE (userPresetFolder().getChildFile ("Old.qvhkp").existsAsFile());
    EXPECT_FALSE (editor->v100Copied_);

    // Into a missing folder it is copied without force, and the mark stays
    // false so that the version folder is tried again next time.
    editor.reset();
    userPresetFolder().deleteRecursively();
    editor = openEditor (processor);
    EXPECT_TRUE (userPresetFolder().getChildFile ("Old.qvhkp").existsAsFile());
    EXPECT_FALSE (editor->v100Copied_);
}

TEST_F (SettingsFile, NoFactoryFolderCopiesNothing)
{
    auto editor = openEditor (processor);
    EXPECT_FALSE (editor->v100Copied_);
    EXPECT_FALSE (userPresetFolder().exists());
}

TEST_F (SettingsFile, BrokenOrHostileFilesGiveTheDefaults)
{
    using namespace std::string_literals;

    // This is well-formed XML holding the wanted sizes, yet with 200000 six-byte pad elements,
    // about 1.2 MB, the test still expects the defaults.
    std::string huge = "<a><PluginProperties defaultWidth='600' defaultHeight='700'/>";
    for (int i = 0; i < 200000; ++i)
        huge += "<pad/>";
    huge += "</a>";

    // The cases are empty, truncated, unclosed and malformed-byte text, a document type with an
    // entity declaration, the large document, and long runs of a single character. Every one must
    // give the defaults.
    const std::string cases[] = {
        ""s,
        "<a><PluginProperties defaultWidth='600'"s,
        "<a><PluginProperties defaultWidth='600' defaultHeight='700'/><a>"s,
        "\xff\xfe\x00\xd8<a>"s,
        "<a><PluginProperties defaultWidth='\xc3\x28' defaultHeight='700'/></a>"s,
        "<!DOCTYPE a [<!ENTITY x 'y'>]><a><PluginProperties defaultWidth='600'/></a>"s,
        huge,
        std::string (2000, '<'),
        std::string (100000, 'x'),
    };

    for (const auto& data : cases)
    {
        // The trace shows each case's size, since the data itself may not be printable.
        SCOPED_TRACE ((int) data.size());
        writeSettingsBytes (data.data(), data.size());
        auto editor = openEditor (processor);
        EXPECT_EQ (editor->defaultWidth_, 530);
        EXPECT_EQ (editor->defaultHeight_, 650);
        EXPECT_FALSE (editor->v100Copied_);
    }

    // A folder where the file should be: defaults, and closing does not fail.
    Editor::getSettingsFile().deleteFile();
    Editor::getSettingsFile().createDirectory();
    {
        auto editor = openEditor (processor);
        EXPECT_EQ (editor->defaultWidth_, 530);
    }
    Editor::getSettingsFile().deleteRecursively();
}

TEST_F (SettingsFile, SavedFileIsReadBackAndSizesStayInsideTheLimits)
{
    {
        auto editor = openEditor (processor);
        // 795×975 is written with saveSettings and comes back unchanged, so it lies within the
        // limits.
        editor->defaultWidth_ = 795;
        editor->defaultHeight_ = 975;
        editor->saveSettings();
    }
    {
        auto editor = openEditor (processor);
        EXPECT_EQ (editor->defaultWidth_, 795);
        EXPECT_EQ (editor->defaultHeight_, 975);
    }

    // -3 is clamped up to minWidth. The twenty-digit height is beyond int range and ends at
    // maxHeight.
    writeSettingsFile ("<a><PluginProperties defaultWidth='-3' defaultHeight='99999999999999999999'/></a>");
    auto editor = openEditor (processor);
    EXPECT_EQ (editor->defaultWidth_, Editor::minWidth);
    EXPECT_EQ (editor->defaultHeight_, Editor::maxHeight);
}

TEST_F (SettingsFile, CreateUserPresetFolder)
{
    EXPECT_FALSE (userPresetFolder().exists());
    createUserPresetFolder();
    EXPECT_TRUE (userPresetFolder().isDirectory());
    // A second call on an existing folder must still leave a directory.
    createUserPresetFolder();
    EXPECT_TRUE (userPresetFolder().isDirectory());
}
