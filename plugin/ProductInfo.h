#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

// Names, version, folders and notices of the product, defined once in
// ProductInfo.cpp and built when the library loads, in declaration order.
namespace ProductInfo
{
extern const juce::String productName;
extern const juce::String companyName;
extern const juce::String version;
extern const juce::String manualSuffix;
extern const juce::String settingsExtension;
extern const juce::String waveExtension;
extern const juce::String wildcardPrefix;
extern const juce::String waveWildcard;
extern const juce::File userCompanyFolder;
extern const juce::File sharedCompanyFolder;
extern const juce::File appDataFolder;
extern const juce::File desktopFolder;
extern const juce::File librariesFolder;
extern const juce::File userManualsFolder;
extern const juce::File defaultPresetsFolder;
extern const juce::File miscFolder;
extern const juce::File settingsFolder;
extern const juce::File presetsFolder;
extern const juce::String homeUrl;
extern const juce::String shopUrl;
extern const juce::String productUrl;
extern const juce::String legalName;
extern const juce::String trademarkNotice;
extern const juce::String yearNotice;
extern const juce::String fftCredit;
extern const juce::StringArray formatCredits;
extern const juce::StringArray wrapperTypeNames;
extern const juce::String versionCaption;
} // namespace ProductInfo

// <user documents>/Quorvi/Presets/VorlakeHalvendrick.
juce::File getUserPresetFolder (bool keepBlanks);

// Init.<extension> directly inside the user preset folder.
juce::File getInitPresetFile (const juce::String& extension, bool keepBlanks);

// Points settingsFile at the application-data settings file and writes tree
// there only when no such file exists yet.
void createSettingsFile (const juce::ValueTree& tree, juce::File& settingsFile);
