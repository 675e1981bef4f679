/*
 * Defines the interface constants declared in the header: palette, tags, names, code templates,
 * meter outlines, choice tables and embedded typefaces. Within this file the definitions are
 * initialised in the order written, so any constant built from another (signedDecimalChars from
 * digitChars, greyTranslucent from grey, meterColours from the palette) must stay below it. The
 * meter outlines are parsed from SVG path text at load time, while each typeface is created only
 * on first access, through call_once.
 */
#include "ui/widgets/UiConstants.h"

#include "BinaryData.h"

namespace UiConstants
{
namespace
{
// One bar outline per bar: M x1,23 L x0,23 L x1,7 L x2,7 L x1,23 Z.
constexpr const char* meterBarPathTexts[] = {
    "M7.77,23L4,23L7.77,7L11.55,7L7.77,23Z",
    "M12.49,23L8.72,23L12.49,7L16.26,7L12.49,23Z",
    "M17.21,23L13.43,23L17.21,7L20.98,7L17.21,23Z",
    "M21.92,23L18.15,23L21.92,7L25.7,7L21.92,23Z",
    "M26.64,23L22.87,23L26.64,7L30.42,7L26.64,23Z",
    "M31.36,23L27.58,23L31.36,7L35.13,7L31.36,23Z",
    "M36.08,23L32.3,23L36.08,7L39.85,7L36.08,23Z",
    "M40.79,23L37.02,23L40.79,7L44.57,7L40.79,23Z",
    "M45.51,23L41.74,23L45.51,7L49.28,7L45.51,23Z",
    "M50.23,23L46.45,23L50.23,7L54,7L50.23,23Z",
};

// Element 0 is parsed from all ten bar texts joined together, giving one path with ten closed
// subpaths. Elements 1..10 follow the array's left-to-right order, so the result has 11 entries,
// the same count as meterColours.
juce::Array<juce::Path> parseMeterPaths()
{
    juce::String allBars;

    for (auto* bar : meterBarPathTexts)
        allBars << bar;

    juce::Array<juce::Path> paths;
    paths.add (juce::Drawable::parseSVGPath (allBars));

    for (auto* bar : meterBarPathTexts)
        paths.add (juce::Drawable::parseSVGPath (bar));

    return paths;
}

// The keys are the positions 0..n-1, so no key repeats and no emplace is skipped; an empty list
// gives an empty map.
std::unordered_map<int, juce::String> positionsOf (const juce::StringArray& texts)
{
    std::unordered_map<int, juce::String> map;

    for (int i = 0; i < texts.size(); ++i)
        map.emplace (i, texts[i]);

    return map;
}

// Produces decimalChars: the signed set without '-', leaving digits and '.'.
juce::String withoutMinus (const juce::String& chars)
{
    return chars.removeCharacters ("-");
}
} // namespace

const juce::String developedByCaption { "Developed by :" };

const juce::StringArray credits {
    "Halvard Ostrem",
    "Maribel Quintanar",
    "Tobiah Lindqvist",
    "Ines Vukadin",
    "Corentin Abadie",
    "Saoirse Delahunt",
    "Kasimir Wendt",
    "Ottilie Brannock",
    "Dario Pellicano",
    "Yuki Sanbonmatsu",
    "Anouk Verhaegen",
    "Lorcan Mapplebeck",
    "Zofia Krzemien",
    "Emeric Faucheux",
};

// Plain pointers to JUCE functions; createTypeface is the one load() uses to turn font data into a
// typeface.
juce::String (*const stringFromUtf8) (const char*, int) = &juce::String::fromUTF8;
juce::Image (*const loadImage) (const void*, int) = &juce::ImageCache::getFromMemory;
juce::Typeface::Ptr (*const createTypeface) (const void*, size_t) = &juce::Typeface::createSystemTypefaceFor;

std::unique_ptr<juce::FileChooser> fileChooser;

// The slider labels pass these character sets to the text editor as its allowed characters.
const juce::String digitChars { "01234567890" };
const juce::String signedDecimalChars { digitChars + "-." };
const juce::String decimalChars { withoutMinus (signedDecimalChars) };

const juce::Identifier paramTag { "PARAM" };
const juce::Identifier valueTag { "value" };
const juce::Identifier idTag { "id" };
const juce::Identifier uiTag { "UI" };
const juce::Identifier versionTag { "VERSION" };
const juce::Identifier settingsTag { "SETTINGS" };
const juce::Identifier nameTag { "name" };
const juce::Identifier headersTag { "HEADERS" };
const juce::Identifier columnTag { "COLUMN" };
const juce::Identifier itemTag { "ITEM" };
const juce::Identifier dataTag { "DATA" };
const juce::Identifier choicesTag { "choices" };
const juce::Identifier typeTag { "type" };
const juce::Identifier labelTag { "label" };
const juce::Identifier numericTag { "numeric" };
const juce::Identifier parametersTag { "PARAMETERS" };

const juce::String oversamplingName { "OVERSAMPLING" };
const juce::String scaleKey { "SCALE" };
const juce::String pageName { "PAGE" };
const juce::String bypassName { "BYPASS" };
const juce::String miscellaneousTag { "MISCELLANEOUS" };
const juce::String viewKey { "VIEW" };
const juce::String topId { "TOP" };
const juce::String cabinetName { "CABINET" };
const juce::String bottomName { "BOTTOM" };

const juce::Array<float> fractions { 0.58f, 0.512f, 0.444f, 0.376f, 0.296f };

const juce::String svgDocumentTemplate {
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="300px" height="300px" viewBox="0 0 300 300">%%svgString%%</svg>)"
};

const juce::String pathEntryTemplate {
    "    juce::Drawable::parseSVGPath (\"%%path%%\"),\n"
};

const juce::String pathArrayTemplate {
    "static const juce::Array<juce::Path> %%varName%% {\n%%paths%%};\n"
};

const juce::String imagePointersTemplate {
    "static const char* const %%varName%%[] = { %%pointers%% };\n"
};

const juce::String rawSvgLiteralTemplate {
    "static const char* const %%varName%% = R\"svg(%%filtered%%)svg\";\n"
};

const juce::String drawableFromSvgTemplate {
    "juce::Drawable::createFromSVG (*juce::parseXML (juce::String (%%chars%%)))"
};

// The generated class passes an empty name and the %%buttonStyle%% text to DrawableButton, and
// %%setImages%% is pasted into its constructor body.
const juce::String drawableButtonClassTemplate {
    "#pragma once\n"
    "\n"
    "#include <juce_gui_basics/juce_gui_basics.h>\n"
    "\n"
    "namespace %%namespace%%\n"
    "{\n"
    "class %%class%% : public juce::DrawableButton\n"
    "{\n"
    "public:\n"
    "    %%class%%() : juce::DrawableButton ({}, %%buttonStyle%%)\n"
    "    {\n"
    "        %%setImages%%\n"
    "    }\n"
    "};\n"
    "} // namespace %%namespace%%\n"
};

const juce::Colour grey { 0xffa5a4a4 };
const juce::Colour greySecondary { 0xffa5a4a4 };
const juce::Colour green { 0xff6fbe44 };
const juce::Colour yellow { 0xfffed402 };
const juce::Colour red { 0xffc72026 };
const juce::Colour rose { 0xffeb364b };
const juce::Colour skyBlue { 0xff61d0ff };
const juce::Colour vermilion { 0xffcf3d28 };
const juce::Colour orange { 0xffed562b };
const juce::Colour black { juce::Colours::black };
const juce::Colour darkGrey { juce::Colours::black.brighter (0.1f) };
const juce::Colour greyTranslucent { grey.withAlpha (0.1f) };
const juce::Colour blackSecondary { juce::Colours::black };
// Eleven colours, one per meterPaths element: grey for element 0 (all bars), then green for bars
// 1..6, yellow for 7..9 and red for 10.
const juce::Array<juce::Colour> meterColours { grey,  green,  green, green, green, green,
                                               green, yellow, yellow, yellow, red };

// Only stores the name and makes no JUCE call, so the four global instances below can be built at
// load time.
EmbeddedTypeface::EmbeddedTypeface (const char* resourceName) noexcept
    : resourceName_ (resourceName)
{
}

void EmbeddedTypeface::load() const
{
    // call_once runs the loading only once, even when several threads ask at the same time; later
    // calls see the stored results.
    std::call_once (once_, [this]
    {
        // Looks up the resource by name in the embedded binary data; the call also writes the
        // resource's size into size_.
        data_ = VhBinary::getNamedResource (resourceName_, size_);

        if (data_ != nullptr && size_ > 0)
            typeface_ = createTypeface (data_, (size_t) size_);

        // The build embeds all four fonts; should one be missing all the same,
        // draw with JUCE's default face rather than crash on a null typeface.
        if (typeface_ == nullptr)
        {
            jassertfalse;
            // After this fallback, data() returns nullptr and size() returns 0, even if the data
            // was found but no typeface could be made from it.
            size_ = 0;
            typeface_ = juce::Font().getTypefacePtr();
        }
    });
}

// get, data and size each call load first, so whichever one is used first does the loading.
const juce::Typeface::Ptr& EmbeddedTypeface::get() const
{
    load();
    return typeface_;
}

const char* EmbeddedTypeface::data() const
{
    load();
    return size_ > 0 ? data_ : nullptr;
}

int EmbeddedTypeface::size() const
{
    load();
    return size_;
}

const EmbeddedTypeface fontMedium { "OpenSansMedium_ttf" };
const EmbeddedTypeface fontRegular { "OpenSansRegular_ttf" };
const EmbeddedTypeface fontSemiBold { "OpenSansSemibold_ttf" };
const EmbeddedTypeface fontBold { "OpenSansBold_ttf" };

// byPosition maps each position to the same text as choices; for example, oversamplingChoices maps
// 2 to "4x".
ChoiceTable::ChoiceTable (const juce::String& tableName, const juce::StringArray& choiceTexts)
    : byPosition (positionsOf (choiceTexts)),
      choices (choiceTexts),
      name (tableName)
{
}

// Sizes are listed largest first, so position 0 is ENORMOUS/XL and position 4 is MINI/XS.
// byPosition takes element 0 of each pair, so position 2 maps to "MEDIUM".
UiSizeTable createUiSizeNames()
{
    UiSizeTable table;
    table.names.add ({ "ENORMOUS", "XL" });
    table.names.add ({ "LARGE", "L" });
    table.names.add ({ "MEDIUM", "M" });
    table.names.add ({ "SMALL", "S" });
    table.names.add ({ "MINI", "XS" });

    for (int i = 0; i < table.names.size(); ++i)
        table.byPosition.emplace (i, table.names.getReference (i)[0]);

    return table;
}

// The inner rectangle is centred horizontally in the 650 px strip: 197 + 256 + 197 = 650 here, and
// 130 + 390 + 130 = 650 for stripRectsWide.
const juce::Array<juce::Rectangle<int>> stripRectsNarrow { juce::Rectangle<int> (0, 0, 650, 30), juce::Rectangle<int> (197, 3, 256, 24) };
// Built by the same parse as meterPaths, so it holds the same 11 paths.
const juce::Array<juce::Path> segmentPaths (parseMeterPaths());
// Positions 0 and 1 map to "A" and "B", the same captions Page puts on its buttons.
const std::unordered_map<int, juce::String> pageNames { { 0, "A" }, { 1, "B" } };
const ChoiceTable oversamplingChoices { "OVERSAMPLING", { "OFF", "2x", "4x", "8x" } };
const ChoiceTable fxQualityChoices { "FX QUALITY", { "1x", "2x", "4x", "8x" } };
// Built by createUiSizeNames during load, like the other constants, in the order written.
const UiSizeTable uiSizeNames (createUiSizeNames());
const juce::StringArray outClipNames { "OUT", "CLIP" };
const juce::String osName { "OS" };
const juce::String syncName { "SYNC" };
const juce::String stereoName { "STEREO" };
const juce::String linkName { "LINK" };
const juce::String pingPongName { "PINGPONG" };
const juce::StringArray oversamplingLabels { "OFF", "2x", "4x", "8x" };
const juce::Array<juce::StringArray> stringLists;
const juce::StringArray sideNames { "L", "R", "CENTER" };
const juce::Array<juce::Rectangle<int>> stripRectsWide { juce::Rectangle<int> (0, 0, 650, 30), juce::Rectangle<int> (130, 3, 390, 24) };
const juce::Array<juce::Path> meterPaths (parseMeterPaths());
} // namespace UiConstants
