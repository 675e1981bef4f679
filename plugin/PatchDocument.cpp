// The processor's patch documents: the whole plug-in state, the current-program
// state and the preset files share one XML vocabulary rooted at "quorviPatch".

#include "plugin/PluginProcessor.h"

#include "plugin/WellFormedXml.h"
#include "ui/widgets/UiConstants.h"

#include <algorithm>
#include <cmath>
#include <limits>

const juce::String VorlakeHalvendrickAudioProcessor::productIdentifier { "com.quorvi.VorlakeHalvendrick" };

namespace
{
const juce::String rootTag { "quorviPatch" };
const juce::String propertiesTag { "Properties" };

// Beyond this the editor's size arithmetic would overflow; the editor's own
// limits then take over.
constexpr float maximumUiScale = 4.0f;

// The readers take attributes by position, as the writers emit them.
const juce::String& attributeAt (const juce::XmlElement& element, int position)
{
    // Positions follow the writers' order: in Properties, 0 is deviceProductID, 2 is presetVersion
    // and 3 is activePreset (or activeChannel in a current-program document). In Preset, 1 is
    // activeChannel. In Channel, 1 is presetPath. In Value, 0 is the property name. A document
    // whose attributes come in another order is read with the wrong meanings.
    return element.getAttributeValue (position);
}

// A document can carry any number; only 0..1 may reach a program or a parameter.
float sanitiseNormalised (float value) noexcept
{
    // NaN becomes 0 and anything else is clamped, so 1.7 reads as 1 and -0.2 as 0.
    return std::isnan (value) ? 0.0f : juce::jlimit (0.0f, 1.0f, value);
}

// The writers only ever emit page 0 or 1; anything else selects page A.
int sanitisePage (int page) noexcept
{
    return page == 1 ? 1 : 0;
}

float sanitiseUiScale (double scale) noexcept
{
    // The scale is clamped to 0..maximumUiScale, and NaN becomes 0; for example, 6.5 is stored as
    // 4.
    return std::isnan (scale) ? 0.0f : (float) juce::jlimit (0.0, (double) maximumUiScale, scale);
}

// JUCE's XML parser trusts its text: it reads past the end of a malformed
// UTF-8 sequence, and some malformed documents make it loop for ever. Text from
// outside is checked before it is parsed. A NUL ends the text, as it would for
// the parser.
std::unique_ptr<juce::XmlElement> parseUtf8Xml (const char* text, int numBytes)
{
    // Only the bytes before the first NUL count: for "<a/>", a NUL, then more bytes, the length is
    // 4.
    const auto length = (int) (std::find (text, text + numBytes, '\0') - text);

    // Empty text, or text that starts with a NUL, gives no document, as does text that fails
    // either check; the UTF-8 check runs first because the well-formedness check reads the same
    // bytes.
    if (length <= 0 || ! juce::CharPointer_UTF8::isValidString (text, length) || ! isWellFormedXml (text, length))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (text, length));
}

template <typename Function>
void forEachProperties (const juce::XmlElement& root, Function&& function)
{
    // Every child tagged Properties is handed over in document order, so a document with two of
    // them applies both, the later one last.
    for (auto* child = root.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        if (child->hasTagName (propertiesTag))
            function (*child);
}
} // namespace

int VorlakeHalvendrickAudioProcessor::findParameterByName (const juce::String& name) const
{
    // Linear search by display name; the first match wins and -1 means no parameter of that name.
    for (int k = 0; k < parameterInfos_.size(); ++k)
        if (parameterInfos_[k]->name == name)
            return k;
    return -1;
}

float VorlakeHalvendrickAudioProcessor::decodeValueElement (const juce::XmlElement& element, const ParameterInfo& info) const
{
    const auto text = element.getAllSubText();

    // A switch reads as on only for the exact text "true" after trimming; "1" or "TRUE" read as
    // off.
    if (info.numSteps == 0)
        return text.trim() == "true" ? 1.0f : 0.0f;

    const float number = text.getFloatValue();
    // A choice divides by numSteps plus a millionth, as ParameterInfo::getNormalisedValue does.
    // With three choices, numSteps is 2 and the text "2" gives about 0.9999995. A float parameter
    // of range 0..1 has numSteps 1, so its text is taken as it stands.
    const float value = info.isDiscrete ? number / ((float) info.numSteps + 0.000001f)
                                        : number / (float) info.numSteps;
    return sanitiseNormalised (value);
}

// A single preset writes only the current program's active page as Value elements directly under
// Properties, with no activePreset attribute and no view or scale elements.
std::unique_ptr<juce::XmlElement> VorlakeHalvendrickAudioProcessor::createPatchXml (bool singlePreset) const
{
    auto root = std::make_unique<juce::XmlElement> (rootTag);
    root->setAttribute ("version", "1.0");
    root->createNewChildElement ("DeviceName")->addTextElement (getName());

    auto* properties = root->createNewChildElement (propertiesTag);
    properties->setAttribute ("deviceProductID", productIdentifier);
    properties->setAttribute ("deviceVersion", "1.0.0");
    properties->setAttribute ("presetVersion", "1.0");

    // Read once, so that every part of the document describes the same program.
    const int current = currentProgram_.load (std::memory_order_relaxed);

    if (singlePreset)
    {
        addValueElements (*properties, current, programs_[(size_t) current].activePage());
        return root;
    }

    // This must stay the fourth attribute: loadPatchXml reads activePreset from position 3.
    properties->setAttribute ("activePreset", current);

    for (int i = 0; i < numPrograms; ++i)
    {
        const auto& slot = programs_[(size_t) i];
        auto* preset = properties->createNewChildElement ("Preset");
        preset->setAttribute ("preset", i);
        preset->setAttribute ("activeChannel", slot.activePage());

        for (int j = 0; j < ProgramSlot::numPages; ++j)
        {
            auto* channel = preset->createNewChildElement ("Channel");
            channel->setAttribute ("channel", j);
            channel->setAttribute ("presetPath", slot.getPresetPath (j));
            addValueElements (*channel, i, j);
        }
    }

    // The view and scale settings are children of the root, which loadPatchXml finds by their id
    // attribute rather than by position.
    auto* view = root->createNewChildElement (UiConstants::miscellaneousTag);
    view->setAttribute (UiConstants::idTag, UiConstants::viewKey);
    view->setAttribute (UiConstants::valueTag, settingsVisible_.load (std::memory_order_relaxed) ? 1 : 0);

    auto* scale = root->createNewChildElement (UiConstants::miscellaneousTag);
    scale->setAttribute (UiConstants::idTag, UiConstants::scaleKey);
    scale->setAttribute (UiConstants::valueTag, (double) uiScale_.load (std::memory_order_relaxed));

    return root;
}

std::unique_ptr<juce::XmlElement> VorlakeHalvendrickAudioProcessor::createCurrentProgramXml() const
{
    auto root = std::make_unique<juce::XmlElement> (rootTag);
    root->setAttribute ("version", "1.0");
    root->createNewChildElement ("DeviceName")->addTextElement (getName());

    const int current = currentProgram_.load (std::memory_order_relaxed);
    const auto& slot = programs_[(size_t) current];

    auto* properties = root->createNewChildElement (propertiesTag);
    properties->setAttribute ("deviceProductID", productIdentifier);
    properties->setAttribute ("deviceVersion", "1.0.0");
    properties->setAttribute ("presetVersion", "1.0");
    // activeChannel is the fourth attribute here, where loadCurrentProgramXml reads it.
    properties->setAttribute ("activeChannel", slot.activePage());

    for (int j = 0; j < ProgramSlot::numPages; ++j)
    {
        auto* channel = properties->createNewChildElement ("Channel");
        channel->setAttribute ("channel", j);
        channel->setAttribute ("presetPath", slot.getPresetPath (j));
        addValueElements (*channel, current, j);
    }

    return root;
}

void VorlakeHalvendrickAudioProcessor::addValueElements (juce::XmlElement& parent, int program, int page) const
{
    for (auto* info : parameterInfos_)
        addValueElement (parent, program, page, info->index, info->numSteps, info->isDiscrete);
}

void VorlakeHalvendrickAudioProcessor::addValueElement (juce::XmlElement& parent, int program, int page, int index,
                                                        int numSteps, bool isDiscrete) const
{
    // A parameter with negative numSteps gets no Value element, and an out-of-range program, page
    // or index writes nothing.
    if (numSteps < 0 || ! juce::isPositiveAndBelow (program, numPrograms)
        || ! juce::isPositiveAndBelow (page, ProgramSlot::numPages) || ! juce::isPositiveAndBelow (index, parameterInfos_.size()))
        return;

    // The stored program value is written, not the parameter's live value.
    const float value = programs_[(size_t) program].values[(size_t) page][(size_t) index].load (std::memory_order_relaxed);

    auto* element = parent.createNewChildElement ("Value");
    element->setAttribute ("property", parameterInfos_[index]->name);

    if (numSteps == 0)
    {
        element->setAttribute ("type", "boolean");
        element->addTextElement (value > 0.0f ? "true" : "false");
    }
    else if (isDiscrete)
    {
        element->setAttribute ("type", "number");
        // Choice values are written as the step number: with four choices (numSteps 3), the value
        // 0.6667 gives 2.0001, which rounds to "2".
        element->addTextElement (juce::String ((int) std::nearbyint ((float) numSteps * value)));
    }
    else
    {
        element->setAttribute ("type", "number");
        // A float is written with five decimals, so 0.799 becomes "0.79900".
        element->addTextElement (juce::String (value, 5));
    }
}

int VorlakeHalvendrickAudioProcessor::loadPatchXml (const juce::XmlElement* document, bool singlePreset)
{
    if (document == nullptr)
        return patchNotLoaded;

    if (singlePreset)
        return applyPresetDocument (*document, nullptr);

    // A complete state with another root tag still reports stateRestored, with nothing changed.
    if (! document->hasTagName (rootTag))
        return stateRestored;

    // Outside a render this keeps blocks muted until the whole state is in; offline it only takes
    // the lock and marks the refresh for the next block.
    const ReplacementScope scope (*this);
    int rememberedProgram = 0;
    int rememberedPage = 0;

    forEachProperties (*document, [&] (const juce::XmlElement& properties)
    {
        const int activePreset = attributeAt (properties, 3).getIntValue();
        int i = 0;

        // Presets fill programs in document order, whatever their "preset" attribute says, and
        // every child element counts. Children past numPrograms are ignored.
        for (auto* preset = properties.getFirstChildElement(); preset != nullptr && i < numPrograms;
             preset = preset->getNextElement(), ++i)
        {
            auto& slot = programs_[(size_t) i];
            const int activePage = sanitisePage (attributeAt (*preset, 1).getIntValue());
            slot.activeChannel.store (activePage, std::memory_order_relaxed);
            int j = 0;

            for (auto* channel = preset->getFirstChildElement(); channel != nullptr && j < ProgramSlot::numPages;
                 channel = channel->getNextElement(), ++j)
            {
                slot.setPresetPath (j, attributeAt (*channel, 1));

                // The remembered program and page are set only when the active preset really has a
                // Channel at its active page; otherwise program 0, page 0 is selected at the end.
                if (i == activePreset && j == activePage)
                {
                    rememberedProgram = i;
                    rememberedPage = j;
                }

                // Values go only into the program arrays here; no parameter changes until
                // setCurrentProgram below applies the remembered page.
                storeValueElements (channel->getFirstChildElement(), i, j);
            }
        }
    });

    if (auto* view = document->getChildByAttribute (UiConstants::idTag, UiConstants::viewKey))
        settingsVisible_.store (view->getBoolAttribute (UiConstants::valueTag, false), std::memory_order_relaxed);

    if (auto* scale = document->getChildByAttribute (UiConstants::idTag, UiConstants::scaleKey))
        uiScale_.store (sanitiseUiScale (scale->getDoubleAttribute (UiConstants::valueTag, 0.0)), std::memory_order_relaxed);

    currentProgram_.store (rememberedProgram, std::memory_order_relaxed);
    programs_[(size_t) rememberedProgram].activeChannel.store (rememberedPage, std::memory_order_relaxed);
    // This nests inside the scope above, so it neither suspends again nor waits; it pushes the
    // remembered page's values into the parameters and refreshes the effect.
    setCurrentProgram (rememberedProgram);

    return stateRestored;
}

int VorlakeHalvendrickAudioProcessor::loadPresetFile (const juce::XmlElement* document, const juce::String& path)
{
    return document != nullptr ? applyPresetDocument (*document, &path) : patchNotLoaded;
}

int VorlakeHalvendrickAudioProcessor::applyPresetDocument (const juce::XmlElement& document, const juce::String* path)
{
    if (! document.hasTagName (rootTag))
        return patchNotLoaded;

    const auto* properties = document.getChildByName (propertiesTag);
    if (properties == nullptr)
        return patchNotLoaded;

    // The checks run in order: root tag, the first Properties child, then the product id at
    // position 0; only a wrong product gives otherProduct.
    if (attributeAt (*properties, 0) != productIdentifier)
        return otherProduct;

    // The program cannot change while the scope holds the replacement lock.
    const ReplacementScope scope (*this);
    // With dspReady_ cleared, each parameter's own notification to the effect is skipped, and
    // endValueReplacement then refreshes the effect once with every value.
    beginValueReplacement();

    if (path != nullptr)
    {
        // The path is recorded on the current program's active page before its values are
        // replaced.
        auto& slot = programs_[(size_t) currentProgram_.load (std::memory_order_relaxed)];
        slot.setPresetPath (slot.activePage(), *path);
    }

    applyValueElements (properties->getFirstChildElement());
    endValueReplacement();

    // A presetVersion above 1.0, for example "1.1", still applies every known value but reports
    // newerPresetVersion.
    return attributeAt (*properties, 2).getDoubleValue() > 1.0 ? newerPresetVersion : presetApplied;
}

void VorlakeHalvendrickAudioProcessor::applyValueElements (const juce::XmlElement* first)
{
    for (auto* element = first; element != nullptr; element = element->getNextElement())
    {
        // Unknown names and parameters with negative numSteps are skipped; if a name appears
        // twice, the later value wins.
        const int k = findParameterByName (attributeAt (*element, 0));
        if (k >= 0 && parameterInfos_[k]->numSteps >= 0)
            replaceParameterValue (k, decodeValueElement (*element, *parameterInfos_[k]));
    }
}

void VorlakeHalvendrickAudioProcessor::storeValueElements (const juce::XmlElement* first, int program, int page)
{
    // An out-of-range program or page stores nothing at all.
    if (! juce::isPositiveAndBelow (program, numPrograms) || ! juce::isPositiveAndBelow (page, ProgramSlot::numPages))
        return;

    auto& values = programs_[(size_t) program].values[(size_t) page];

    for (auto* element = first; element != nullptr; element = element->getNextElement())
    {
        const int k = findParameterByName (attributeAt (*element, 0));
        if (k >= 0 && parameterInfos_[k]->numSteps >= 0)
            values[(size_t) k].store (decodeValueElement (*element, *parameterInfos_[k]), std::memory_order_relaxed);
    }
}

// Compares a single-preset document with the active page's stored values; a missing document or a
// wrong root counts as unchanged.
bool VorlakeHalvendrickAudioProcessor::differsFromPatchXml (const juce::XmlElement* document) const
{
    if (document == nullptr || ! document->hasTagName (rootTag))
        return false;

    bool differs = false;

    forEachProperties (*document, [&] (const juce::XmlElement& properties)
    {
        // The loop ends at the first difference; once differs is true, a later Properties
        // element's loop does not start either.
        for (auto* element = properties.getFirstChildElement(); element != nullptr && ! differs;
             element = element->getNextElement())
        {
            const int k = findParameterByName (attributeAt (*element, 0));
            // Children whose first attribute names no parameter, such as the Preset elements of a
            // complete state, are skipped.
            if (k < 0)
                continue;

            const auto& info = *parameterInfos_[k];
            float current = getProgramValue (k);
            float saved = 0.0f;

            if (info.numSteps == 0)
            {
                saved = element->getAllSubText().trim() == "true" ? 1.0f : 0.0f;
                current = current > 0.0f ? 1.0f : 0.0f;
            }
            else if (info.numSteps > 0)
            {
                // Limited as the readers limit it, so that a file just loaded never reads as modified.
                saved = sanitiseNormalised (element->getAllSubText().getFloatValue() / (float) info.numSteps);
            }
            else
            {
                continue;
            }

            // With three choices, the file's "2" gives 1.0 here while the stored value is
            // 0.9999995; the difference of 5e-7 is under the threshold, so the two match.
            differs = std::abs (current - saved) >= 0.00001f;
        }
    });

    return differs;
}

bool VorlakeHalvendrickAudioProcessor::loadCurrentProgramXml (const juce::XmlElement* document)
{
    if (document == nullptr || ! document->hasTagName (rootTag))
        return false;

    const ReplacementScope scope (*this);
    const int current = currentProgram_.load (std::memory_order_relaxed);
    auto& slot = programs_[(size_t) current];
    // Declared outside the callback, so a second Properties element carries on from the page where
    // the first stopped.
    int page = 0;

    forEachProperties (*document, [&] (const juce::XmlElement& properties)
    {
        // The active page comes from position 3 of Properties and is sanitised to 0 or 1.
        slot.activeChannel.store (sanitisePage (attributeAt (properties, 3).getIntValue()), std::memory_order_relaxed);

        for (auto* channel = properties.getFirstChildElement(); channel != nullptr && page < ProgramSlot::numPages;
             channel = channel->getNextElement(), ++page)
        {
            slot.setPresetPath (page, attributeAt (*channel, 1));
            storeValueElements (channel->getFirstChildElement(), current, page);
        }
    });

    setCurrentProgram (current);
    // The result is true for any document with the right root, even one without Properties.
    return true;
}

// Leaves both outputs as the caller set them when the name matches no parameter.
void VorlakeHalvendrickAudioProcessor::findPatchValue (const juce::XmlElement& element, int& numStepsOut, float& valueOut) const
{
    const int k = findParameterByName (attributeAt (element, 0));
    if (k < 0)
        return;

    numStepsOut = parameterInfos_[k]->numSteps;
    valueOut = getProgramValue (k);
}

// Never in the middle of a replacement on another thread.
void VorlakeHalvendrickAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The lock alone does not suspend blocks, but it keeps any ReplacementScope out until the
    // document is written.
    const std::lock_guard<std::recursive_mutex> lock (replacementLock_);
    copyXmlToBinary (*createPatchXml (false), destData);
}

void VorlakeHalvendrickAudioProcessor::getCurrentProgramStateInformation (juce::MemoryBlock& destData)
{
    const std::lock_guard<std::recursive_mutex> lock (replacementLock_);
    copyXmlToBinary (*createCurrentProgramXml(), destData);
}

// The block layout of copyXmlToBinary, unwrapped as getXmlFromBinary does,
// with the text checked before it is parsed.
std::unique_ptr<juce::XmlElement> VorlakeHalvendrickAudioProcessor::readStateXml (const void* data, int sizeInBytes)
{
    // The first four bytes must hold the marker copyXmlToBinary writes; the next four give the
    // text length.
    constexpr juce::uint32 xmlBlockMagic = 0x21324356;

    // A block of eight bytes or fewer holds no text.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != xmlBlockMagic)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    const auto textLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (textLength <= 0)
        return {};

    // The stated length is trusted only up to the bytes present: a stated 100 with 50 bytes after
    // the header reads 50.
    return parseUtf8Xml (bytes + 8, juce::jmin (sizeInBytes - 8, textLength));
}

std::unique_ptr<juce::XmlElement> VorlakeHalvendrickAudioProcessor::parsePresetText (const void* data, size_t numBytes)
{
    // The size must fit the int that parseUtf8Xml takes.
    if (data == nullptr || numBytes == 0 || numBytes > (size_t) std::numeric_limits<int>::max())
        return {};

    const auto* bytes = static_cast<const unsigned char*> (data);
    const auto size = (int) numBytes;

    // Text written as UTF-16 is converted to well-formed UTF-8 on the way in.
    if (size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
    {
        const auto text = juce::String::createStringFromData (data, size);
        return parseUtf8Xml (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
    }

    const bool utf8Mark = size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf;
    // A UTF-8 byte-order mark is dropped; any other text is checked as UTF-8 as it stands.
    const int skip = utf8Mark ? 3 : 0;
    return parseUtf8Xml (reinterpret_cast<const char*> (bytes) + skip, size - skip);
}

void VorlakeHalvendrickAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto document = readStateXml (data, sizeInBytes))
        loadPatchXml (document.get(), false);
}

void VorlakeHalvendrickAudioProcessor::setCurrentProgramStateInformation (const void* data, int sizeInBytes)
{
    if (auto document = readStateXml (data, sizeInBytes))
        loadCurrentProgramXml (document.get());
}
