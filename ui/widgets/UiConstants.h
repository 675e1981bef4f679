#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <mutex>
#include <unordered_map>

// Interface constants shared by the widgets, the editor and the patch format.
// Built once when the library loads, in the order declared here; never written
// afterwards, so any thread may read them.
namespace UiConstants
{
// Captions, aliases and character sets.
extern const juce::String developedByCaption;
extern const juce::StringArray credits;
extern juce::String (*const stringFromUtf8) (const char* utf8, int numBytes);
extern juce::Image (*const loadImage) (const void* data, int numBytes);
extern juce::Typeface::Ptr (*const createTypeface) (const void* fontData, size_t numBytes);
extern std::unique_ptr<juce::FileChooser> fileChooser;
extern const juce::String digitChars;
extern const juce::String signedDecimalChars;
extern const juce::String decimalChars;

// Tags.
extern const juce::Identifier paramTag;
extern const juce::Identifier valueTag;
extern const juce::Identifier idTag;
extern const juce::Identifier uiTag;
extern const juce::Identifier versionTag;
extern const juce::Identifier settingsTag;
extern const juce::Identifier nameTag;
extern const juce::Identifier headersTag;
extern const juce::Identifier columnTag;
extern const juce::Identifier itemTag;
extern const juce::Identifier dataTag;
extern const juce::Identifier choicesTag;
extern const juce::Identifier typeTag;
extern const juce::Identifier labelTag;
extern const juce::Identifier numericTag;
extern const juce::Identifier parametersTag;

// Section names and keys.
extern const juce::String oversamplingName;
extern const juce::String scaleKey;
extern const juce::String pageName;
extern const juce::String bypassName;
extern const juce::String miscellaneousTag;
extern const juce::String viewKey;
extern const juce::String topId;
extern const juce::String cabinetName;
extern const juce::String bottomName;

extern const juce::Array<float> fractions;

// Source-text skeletons of the offline tool that writes SVG-drawn button
// classes; placeholders are written %%likeThis%%.
extern const juce::String svgDocumentTemplate;
extern const juce::String pathEntryTemplate;
extern const juce::String pathArrayTemplate;
extern const juce::String imagePointersTemplate;
extern const juce::String rawSvgLiteralTemplate;
extern const juce::String drawableFromSvgTemplate;
extern const juce::String drawableButtonClassTemplate;

// Palette.
extern const juce::Colour grey;
extern const juce::Colour greySecondary;
extern const juce::Colour green;
extern const juce::Colour yellow;
extern const juce::Colour red;
extern const juce::Colour rose;
extern const juce::Colour skyBlue;
extern const juce::Colour vermilion;
extern const juce::Colour orange;
extern const juce::Colour black;
extern const juce::Colour darkGrey;
extern const juce::Colour greyTranslucent;
extern const juce::Colour blackSecondary;
extern const juce::Array<juce::Colour> meterColours;

// One of the four typefaces embedded in the library. The typeface is made from
// its font data on first use rather than while the library loads: making it
// goes through JUCE's font list singleton, which may not be constructed yet at
// that point. Use it wherever a juce::Typeface::Ptr is expected:
//     juce::Font font (UiConstants::fontSemiBold);
class EmbeddedTypeface
{
public:
    // resourceName: the embedded file's name in the binary data, e.g. "OpenSansBold_ttf".
    explicit EmbeddedTypeface (const char* resourceName) noexcept;

    const juce::Typeface::Ptr& get() const;
    operator const juce::Typeface::Ptr&() const { return get(); }
    juce::Typeface* operator->() const { return get().get(); }

    // The font file as embedded; size 0 if the resource does not exist.
    const char* data() const;
    int size() const;

private:
    void load() const;

    const char* resourceName_;
    mutable std::once_flag once_;
    mutable const char* data_ = nullptr;
    mutable int size_ = 0;
    mutable juce::Typeface::Ptr typeface_;

    JUCE_DECLARE_NON_COPYABLE (EmbeddedTypeface)
};

extern const EmbeddedTypeface fontMedium;
extern const EmbeddedTypeface fontRegular;
extern const EmbeddedTypeface fontSemiBold;
extern const EmbeddedTypeface fontBold;

// A named list of choices, each also found by its position.
struct ChoiceTable
{
    ChoiceTable (const juce::String& tableName, const juce::StringArray& choiceTexts);

    std::unordered_map<int, juce::String> byPosition;
    juce::StringArray choices;
    juce::String name;
};

// Interface sizes as (long name, short name) pairs; byPosition holds the long names.
struct UiSizeTable
{
    std::unordered_map<int, juce::String> byPosition;
    juce::Array<juce::StringArray> names;
};

UiSizeTable createUiSizeNames();

// Geometry, maps and lists.
extern const juce::Array<juce::Rectangle<int>> stripRectsNarrow;
extern const juce::Array<juce::Path> segmentPaths;
extern const std::unordered_map<int, juce::String> pageNames;
extern const ChoiceTable oversamplingChoices;
extern const ChoiceTable fxQualityChoices;
extern const UiSizeTable uiSizeNames;
extern const juce::StringArray outClipNames;
extern const juce::String osName;
extern const juce::String syncName;
extern const juce::String stereoName;
extern const juce::String linkName;
extern const juce::String pingPongName;
extern const juce::StringArray oversamplingLabels;
extern const juce::Array<juce::StringArray> stringLists;
extern const juce::StringArray sideNames;
extern const juce::Array<juce::Rectangle<int>> stripRectsWide;

// The level meter's outlines in path units (bars span x 4..54, y 7..23):
// element 0 is all ten bars, element k (1..10) is bar k from the left. Element
// i is filled with meterColours[i].
extern const juce::Array<juce::Path> meterPaths;
} // namespace UiConstants
