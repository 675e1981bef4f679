/*
 * Defines the product's fixed names, folders, links and notices as namespace-scope objects. They
 * are built in the order written when the library loads, so each may use only those above it:
 * waveWildcard builds on wildcardPrefix, and the folders and links build on the company folders
 * and homeUrl. Three free functions derive the per-user preset paths and write the settings file
 * on first use.
 */
#include "plugin/ProductInfo.h"

namespace ProductInfo
{
namespace
{
// Shorthand for JUCE's special-location lookup, used by the folder constants below.
juce::File special (juce::File::SpecialLocationType type)
{
    return juce::File::getSpecialLocation (type);
}
} // namespace

const juce::String productName { "VorlakeHalvendrick" };
const juce::String companyName { "Quorvi" };
const juce::String version { "1.0.0" };
const juce::String manualSuffix { " Manual.pdf" };
const juce::String settingsExtension { ".settings" };
const juce::String waveExtension { "wav" };
const juce::String wildcardPrefix { "*." };
// Joins prefix and extension, in that order, into one wildcard pattern; both must be defined above
// this line.
const juce::String waveWildcard { wildcardPrefix + waveExtension };
// The company folder under the user's documents holds per-user settings and presets, while the one
// under common application data holds libraries, manuals, default presets and misc files.
const juce::File userCompanyFolder { special (juce::File::userDocumentsDirectory).getChildFile (companyName) };
const juce::File sharedCompanyFolder { special (juce::File::commonApplicationDataDirectory).getChildFile (companyName) };
const juce::File appDataFolder { special (juce::File::userApplicationDataDirectory).getChildFile (productName) };
const juce::File desktopFolder { special (juce::File::userDesktopDirectory) };
const juce::File librariesFolder { sharedCompanyFolder.getChildFile ("Libraries") };
const juce::File userManualsFolder { sharedCompanyFolder.getChildFile ("User Manuals") };
const juce::File defaultPresetsFolder { sharedCompanyFolder.getChildFile ("Default Presets") };
const juce::File miscFolder { sharedCompanyFolder.getChildFile ("Misc") };
const juce::File settingsFolder { userCompanyFolder.getChildFile ("Settings") };
const juce::File presetsFolder { userCompanyFolder.getChildFile ("Presets") };
const juce::String homeUrl { "https://www.quorvi.com/" };
const juce::String shopUrl { homeUrl + "shop" };
// Replaces each space in the spaced product title with a hyphen to form the last path segment of
// the product link.
const juce::String productUrl { homeUrl + "products/" + juce::String ("Vorlake Halvendrick").replaceCharacter (' ', '-') };
const juce::String legalName { "The " + companyName + " Audio Company Ltd." };
const juce::String trademarkNotice { companyName + " is a trademark of " + legalName };
// The year is read from the clock when the library loads, so the notice keeps that year for the
// life of the process.
const juce::String yearNotice { juce::String::fromUTF8 ("\xc2\xa9 ")
                                + juce::String (juce::Time::getCurrentTime().getYear()) + " " + legalName + " All rights reserved." };
const juce::String fftCredit { "FFT by the JUCE framework, Raw Material Software Limited." };
// Index 0 here and in wrapperTypeNames is an empty string, so a lookup at 0 yields no text.
const juce::StringArray formatCredits { "",
                                        "VST by Steinberg Media Technologies, GmbH.",
                                        "VST3 by Steinberg Media Technologies, GmbH.",
                                        "AU by Apple Computer, Inc.",
                                        "AUv3 by Apple Computer, Inc.",
                                        "RTAS by Avid Technology, Inc.",
                                        "AAX by Avid Technology, Inc." };
const juce::StringArray wrapperTypeNames { "", "VST2.4", "VST3", "AU", "AUv3", "RTAS", "AAX", "Standalone", "Unity" };
const juce::String versionCaption { "Version :" };
} // namespace ProductInfo

juce::File getUserPresetFolder (bool keepBlanks)
{
    // With keepBlanks false every space is removed from the name, so a name "My Synth" would
    // become the folder "MySynth".
    const auto name = keepBlanks ? ProductInfo::productName : ProductInfo::productName.removeCharacters (" ");
    return ProductInfo::presetsFolder.getChildFile (name);
}

juce::File getInitPresetFile (const juce::String& extension, bool keepBlanks)
{
    // The extension is appended directly after "Init.", so callers pass it without a dot: "xml"
    // gives Init.xml.
    return getUserPresetFolder (keepBlanks).getChildFile ("Init." + extension);
}

void createSettingsFile (const juce::ValueTree& tree, juce::File& settingsFile)
{
    // settingsFile is set before the existence test, so the caller gets the path even when nothing
    // is written.
    settingsFile = ProductInfo::appDataFolder.getChildFile (ProductInfo::productName + ProductInfo::settingsExtension);

    if (settingsFile.exists())
        return;

    // The folder is created before writing; if the tree yields no XML the file stays absent and
    // the next call tries again.
    ProductInfo::appDataFolder.createDirectory();

    if (auto xml = tree.createXml())
        xml->writeTo (settingsFile, juce::XmlElement::TextFormat());
}
