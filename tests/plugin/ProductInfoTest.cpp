/*
 * Checks the product's fixed locations and constants, and the settings-file helper. The preset
 * folder and the init preset file lie under the user documents directory, and the flag passed to
 * them does not change the result. The settings and default-preset folders, the wave wildcard, the
 * home link and the year notice have fixed forms. createSettingsFile writes the given tree into
 * the app-data folder and returns that path, but leaves an existing file untouched. The second
 * test deletes the app-data folder before and after it runs.
 */
#include "plugin/ProductInfo.h"

#include <gtest/gtest.h>

namespace
{
juce::File documents()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}
} // namespace

TEST (ProductInfo, PresetLocationsLieInTheUserDocuments)
{
    const auto expected = documents().getChildFile ("Quorvi").getChildFile ("Presets").getChildFile ("VorlakeHalvendrick");
    // Both values of the flag must give the same folder, so callers may pass either.
    EXPECT_EQ (getUserPresetFolder (false), expected);
    EXPECT_EQ (getUserPresetFolder (true), expected);
    EXPECT_EQ (getInitPresetFile ("qvhkp", false), expected.getChildFile ("Init.qvhkp"));
    EXPECT_EQ (ProductInfo::settingsFolder, documents().getChildFile ("Quorvi").getChildFile ("Settings"));
    EXPECT_EQ (ProductInfo::defaultPresetsFolder,
               juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory).getChildFile ("Quorvi").getChildFile ("Default Presets"));
    EXPECT_EQ (ProductInfo::waveWildcard, "*.wav");
    EXPECT_TRUE (ProductInfo::homeUrl.endsWith ("/"));
    EXPECT_TRUE (ProductInfo::yearNotice.startsWith (juce::String::fromUTF8 ("\xc2\xa9")));
}

TEST (ProductInfo, SettingsFileIsWrittenOnlyWhenMissing)
{
    // Writes into the user's application data: only where the test run has
    // pointed the home folder at the build tree's scratch home.
    const juce::File scratchHome ("~");
    // The test needs both the marker file and the app-data folder lying under the scratch home, so
    // the deletes below never reach a real user's data.
    if (! scratchHome.getChildFile (".vh-scratch-home").existsAsFile() || ! ProductInfo::appDataFolder.isAChildOf (scratchHome))
        GTEST_SKIP() << "needs HOME pointing at the scratch home of the build tree";

    // The folder must be missing, so that the first call below has to write the file.
    ProductInfo::appDataFolder.deleteRecursively();

    juce::ValueTree first ("FIRST");
    first.setProperty ("answer", 42, nullptr);
    juce::File written;
    createSettingsFile (first, written);

    EXPECT_EQ (written, ProductInfo::appDataFolder.getChildFile ("VorlakeHalvendrick.settings"));
    ASSERT_TRUE (written.existsAsFile());
    auto xml = juce::parseXML (written);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (juce::ValueTree::fromXml (*xml).isEquivalentTo (first));

    juce::File again;
    // A different tree on the second call must not replace the file, yet the same path is still
    // returned, so the stored tag stays FIRST.
    createSettingsFile (juce::ValueTree ("SECOND"), again);
    EXPECT_EQ (again, written);
    xml = juce::parseXML (written);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "FIRST");

    ProductInfo::appDataFolder.deleteRecursively();
}
