/*
 * Tests the processor's three patch forms: a single preset file (`createPatchXml (true)` and
 * `loadPatchXml (…, true)`), a whole twelve-program state (`loadPatchXml (…, false)`,
 * `getStateInformation` and `setStateInformation`), and the state of the current program alone.
 * Helpers build documents as text, and the support's `parse` turns that text into XML, so each row
 * can bend one detail: attribute order, tag case, odd numbers, extra presets. Checks cover result
 * codes, how values are matched and decoded, clamping, the choice of program and page, editor
 * state, and spotting a modified file. A broken binary block must leave a customised processor
 * exactly as it was. Every row builds a fresh processor, so nothing carries over between rows.
 */
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

#include <cmath>

using namespace PluginTest;

namespace
{
// The product identifier that both the helpers and the rows write; any other identifier makes a
// load return code 2.
const juce::String productId { "com.quorvi.VorlakeHalvendrick" };

// `propertiesAttributes` goes verbatim inside the Properties tag, so a row can reorder, drop or
// add attributes; `values` becomes the inner XML of Properties.
juce::String presetDocument (const juce::String& propertiesAttributes, const juce::String& values)
{
    return "<quorviPatch version=\"1.0\"><DeviceName>Vorlake Halvendrick</DeviceName><Properties "
           + propertiesAttributes + ">" + values + "</Properties></quorviPatch>";
}

juce::String standardAttributes()
{
    // Attributes in the same order the default file writes them; the rows show that the identifier
    // must come first.
    return "deviceProductID=\"" + productId + "\" deviceVersion=\"1.0.0\" presetVersion=\"1.0\"";
}

// A whole state of twelve programs whose page values hold text for gain only.
juce::String stateDocument (const juce::String& activePreset, const juce::StringArray& activeChannels,
                            const juce::String& gainText, int numPresets = 12, const juce::String& miscellaneous = {})
{
    // Each preset is written with two Channel elements, one per page, each holding a preset path
    // `P<i>_<j>.qvhkp` and one gain Value as its first child.
    juce::MemoryOutputStream presets;
    for (int i = 0; i < numPresets; ++i)
    {
        // Pages are taken from `activeChannels` in a cycle of `i % size`. For example, with { "1",
        // "0", "9" }, program 4 gets entry 1, which is "0".
        presets << "<Preset preset=\"" << i << "\" activeChannel=\"" << activeChannels[i % activeChannels.size()] << "\">";
        for (int j = 0; j < 2; ++j)
            presets << "<Channel channel=\"" << j << "\" presetPath=\"P" << i << "_" << j << ".qvhkp\">"
                    << "<Value property=\"gain\" type=\"number\">" << gainText << "</Value></Channel>";
        presets << "</Preset>";
    }
    // `activePreset` follows the standard attributes. `miscellaneous` sits after Properties but
    // inside the root, where the editor-state test puts its MISCELLANEOUS elements.
    return "<quorviPatch version=\"1.0\"><DeviceName>Vorlake Halvendrick</DeviceName><Properties "
           + standardAttributes() + " activePreset=\"" + activePreset + "\">" + presets.toString() + "</Properties>"
           + miscellaneous + "</quorviPatch>";
}

bool allProgramValuesNormalised (const VorlakeHalvendrickAudioProcessor& processor)
{
    // The negated range test also rejects NaN, which a plain `value < 0 || value > 1` check would
    // let through.
    for (auto& slot : processor.programs_)
        for (auto& page : slot.values)
            for (auto& value : page)
                if (! (value.load() >= 0.0f && value.load() <= 1.0f))
                    return false;
    return true;
}

// Changes the current program, a live parameter, a preset path, page B of another program and both
// editor fields, so a snapshot taken afterwards covers each kind of state a broken restore could
// disturb.
void customise (VorlakeHalvendrickAudioProcessor& processor)
{
    processor.setCurrentProgram (3);
    processor.gain_->setValueNotifyingHost (0.321f);
    processor.programs_[3].setPresetPath (0, "Mine.qvhkp");
    processor.programs_[8].values[1][5] = 0.111f;
    processor.uiScale_ = 1.25f;
    processor.settingsVisible_ = true;
}
} // namespace

TEST (PatchDocument, DefaultPresetFileHoldsTheFactoryTexts)
{
    VorlakeHalvendrickAudioProcessor processor;
    // `true` asks for the single-preset form; the whole-state form tested later is `createPatchXml
    // (false)`.
    const auto xml = processor.createPatchXml (true);

    EXPECT_EQ (xml->getTagName(), "quorviPatch");
    EXPECT_EQ (xml->getStringAttribute ("version"), "1.0");
    ASSERT_EQ (xml->getNumChildElements(), 2);
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "DeviceName");
    EXPECT_EQ (xml->getChildElement (0)->getAllSubText(), "Vorlake Halvendrick");

    const auto* properties = xml->getChildElement (1);
    EXPECT_EQ (properties->getTagName(), "Properties");
    // Exactly three attributes are allowed, and their order is checked as well as their values.
    ASSERT_EQ (properties->getNumAttributes(), 3);
    const char* attributeNames[] = { "deviceProductID", "deviceVersion", "presetVersion" };
    const char* attributeValues[] = { "com.quorvi.VorlakeHalvendrick", "1.0.0", "1.0" };
    for (int a = 0; a < 3; ++a)
    {
        EXPECT_EQ (properties->getAttributeName (a), attributeNames[a]);
        EXPECT_EQ (properties->getAttributeValue (a), attributeValues[a]);
    }

    const char* names[] = { "onBypass", "inputVol", "type", "gain", "low", "mid", "high", "level", "dryWet", "oversampling" };
    // On/off is written as the word true, continuous values with five decimals, and the two
    // choices (`type` and `oversampling`) as step indices.
    const char* texts[] = { "true", "0.50000", "1", "0.79900", "0.78300", "0.66300", "0.67300", "0.41800", "1.00000", "0" };
    ASSERT_EQ (properties->getNumChildElements(), numParameters);
    for (int k = 0; k < numParameters; ++k)
    {
        const auto* value = properties->getChildElement (k);
        EXPECT_EQ (value->getTagName(), "Value");
        EXPECT_EQ (value->getAttributeName (0), "property");
        EXPECT_EQ (value->getAttributeValue (0), names[k]);
        // Only the first parameter is typed boolean; all the others are typed number.
        EXPECT_EQ (value->getAttributeValue (1), k == 0 ? "boolean" : "number");
        EXPECT_EQ (value->getAllSubText(), texts[k]) << names[k];
    }
}

TEST (PatchDocument, PresetFileResultCodes)
{
    struct Row
    {
        const char* description;
        juce::String document;
        int expectedCode;
        bool applied;
    };
    // 0.25 needs only two of the five decimals, so an applied load gives exactly 0.25f.
    const juce::String gainValue { "<Value property=\"gain\" type=\"number\">0.25000</Value>" };
    // Expected codes: 1 for the current or a missing version, and 4 when the third attribute holds
    // a higher version. Positional reading lets x/y attributes still yield 4. An identifier that
    // is not first, or is absent, gives 2; a foreign root or no Properties gives 0.
    const Row rows[] = {
        { "current version", presetDocument (standardAttributes(), gainValue), 1, true },
        { "newer version", presetDocument ("deviceProductID=\"" + productId + "\" deviceVersion=\"1.0.0\" presetVersion=\"1.1\"", gainValue), 4, true },
        { "version missing", presetDocument ("deviceProductID=\"" + productId + "\" deviceVersion=\"1.0.0\"", gainValue), 1, true },
        { "version by position", presetDocument ("deviceProductID=\"" + productId + "\" x=\"\" y=\"2.5\"", gainValue), 4, true },
        { "other product", presetDocument ("deviceProductID=\"com.other.Product\" deviceVersion=\"1.0.0\" presetVersion=\"1.0\"", gainValue), 2, false },
        { "identifier not first", presetDocument ("deviceVersion=\"1.0.0\" deviceProductID=\"" + productId + "\" presetVersion=\"1.0\"", gainValue), 2, false },
        { "no attributes", presetDocument ("", gainValue), 2, false },
        { "tag case ignored", presetDocument (standardAttributes(), gainValue).replace ("quorviPatch", "QUORVIPATCH").replace ("Properties", "properties"), 1, true },
        { "other root", "<somethingElse><Properties deviceProductID=\"" + productId + "\">" + gainValue + "</Properties></somethingElse>", 0, false },
        { "no properties", "<quorviPatch version=\"1.0\"><DeviceName/></quorviPatch>", 0, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.description);
        VorlakeHalvendrickAudioProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        const auto document = parse (row.document);
        ASSERT_NE (document, nullptr);
        // Kept so that rejected rows can show the gain left untouched, both in the parameter and
        // in program value 3.
        const float gainBefore = valueOf (processor.gain_);

        EXPECT_EQ (processor.loadPatchXml (document.get(), true), row.expectedCode);
        EXPECT_FLOAT_EQ (valueOf (processor.gain_), row.applied ? 0.25f : gainBefore);
        EXPECT_FLOAT_EQ (processor.getProgramValue (3), row.applied ? 0.25f : gainBefore);
        // Every load, rejected ones included, must leave processing ready and not suspended.
        EXPECT_TRUE (processor.dspReady_);
        EXPECT_FALSE (processor.isSuspended());
    }

    VorlakeHalvendrickAudioProcessor processor;
    // A null document returns 0 in both preset and state modes.
    EXPECT_EQ (processor.loadPatchXml (nullptr, true), 0);
    EXPECT_EQ (processor.loadPatchXml (nullptr, false), 0);
}

TEST (PatchDocument, ValueElementsAreMatchedByPositionAndDecoded)
{
    struct Row
    {
        const char* description;
        const char* values;
        int parameter;
        float startValue;
        float expected;
    };
    // Choice index 2 of `type` is stored as 2 / (2 + 0.000001), which is just under 1. The
    // whole-state test uses the same divisor.
    const float model2 = (float) (2.0L / (2.0L + 0.000001L));
    // Rows show the rules. An element is matched by its first attribute's value, whatever the tag
    // or attribute name, and names are case-sensitive. "true" is trimmed, while "True" reads as
    // off. The last duplicate wins, and text split by a comment is joined (0.4 and 5 give 0.45).
    // Non-numbers and NaN give 0, out-of-range values clamp, and an out-of-range choice clamps to
    // its first or last step.
    const Row rows[] = {
        { "true with blanks", "<Value property=\"onBypass\" type=\"boolean\"> true </Value>", 0, 0.0f, 1.0f },
        { "True capitalised", "<Value property=\"onBypass\" type=\"boolean\">True</Value>", 0, 1.0f, 0.0f },
        { "any tag, any attribute name", "<Knob name=\"gain\">0.33333</Knob>", 3, 0.5f, 0.33333f },
        { "name must come first", "<Value type=\"number\" property=\"gain\">0.1</Value>", 3, 0.5f, 0.5f },
        { "names are case-sensitive", "<Value property=\"GAIN\">0.1</Value>", 3, 0.5f, 0.5f },
        { "choice index", "<Value property=\"type\">2</Value>", 2, 0.0f, model2 },
        { "last one wins", "<Value property=\"mid\">0.1</Value><Value property=\"mid\">0.2</Value>", 5, 0.5f, 0.2f },
        { "text split over nodes", "<Value property=\"mid\">0.4<!--x-->5</Value>", 5, 0.0f, 0.45f },
        { "no number", "<Value property=\"mid\">abc</Value>", 5, 0.5f, 0.0f },
        { "continuous above range", "<Value property=\"gain\">5.0</Value>", 3, 0.5f, 1.0f },
        { "continuous below range", "<Value property=\"gain\">-3</Value>", 3, 0.5f, 0.0f },
        { "not a number", "<Value property=\"gain\">nan</Value>", 3, 0.5f, 0.0f },
        { "infinite", "<Value property=\"level\">inf</Value>", 7, 0.5f, 1.0f },
        { "huge choice", "<Value property=\"oversampling\">1e30</Value>", 9, 0.0f, 1.0f },
        { "negative choice", "<Value property=\"type\">-7</Value>", 2, 1.0f, 0.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.description);
        VorlakeHalvendrickAudioProcessor processor;
        // The start value differs from the expected value wherever an element is applied, so an
        // ignored element shows up as an unchanged 0.5.
        processor.setParameterValueNotifyingHost (row.parameter, row.startValue);
        const auto document = parse (presetDocument (standardAttributes(), row.values));
        ASSERT_NE (document, nullptr);

        // Odd or ignored elements never change the result code; the document still loads with code
        // 1.
        EXPECT_EQ (processor.loadPatchXml (document.get(), true), 1);
        EXPECT_NEAR (processor.getProgramValue (row.parameter), row.expected, 1.0e-7f);
        EXPECT_TRUE (allProgramValuesNormalised (processor));
    }
}

TEST (PatchDocument, WholeStateRoundTripsEveryProgramAndPage)
{
    VorlakeHalvendrickAudioProcessor source;
    // Divisor for the two-step model choice: its step count plus 0.000001, matching `model2`
    // above.
    const float stepDivisor = 2.0f + 0.000001f;

    // Distinct values everywhere: continuous ones off the five-decimal grid,
    // an on/off value that is above 0 without being 1, and every choice.
    auto written = [] (int i, int j, int k) -> float
    {
        // Unique for each program, page and parameter, since j < 2 and k < 10. For example, i = 1,
        // j = 1, k = 3 gives n = 33.
        const int n = i * 20 + j * 10 + k;
        switch (k)
        {
            // 0.25 is above 0 without being 1, so the restore must turn it into exactly 1.
            case 0: return (n % 3 == 0) ? 0.0f : 0.25f;
            case 2: return (float) (n % 3) / 2.0f;
            case 9: return (float) (n % 4) / 3.0f;
            // Multiples of 0.1234567 carry seven decimals, off the five-decimal grid. For example,
            // n = 0 gives 0.1234567, which must come back as 0.12346.
            default: return (float) std::fmod (0.1234567L * (n + 1), 1.0L);
        }
    };

    for (int i = 0; i < 12; ++i)
    {
        auto& slot = source.programs_[(size_t) i];
        // Programs 1, 4, 7 and 10 start on page B, so page choice is tested alongside values.
        slot.activeChannel = (i % 3 == 1) ? 1 : 0;
        for (int j = 0; j < 2; ++j)
        {
            // One absolute path in the temp directory mixes non-ASCII and XML-special characters,
            // checking that the state escapes and decodes paths without loss.
            slot.setPresetPath (j, (i == 4 && j == 1) ? juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (juce::String::fromUTF8 ("Caf\xc3\xa9 & <Co>.qvhkp")).getFullPathName()
                                   : "Program " + juce::String (i) + (j == 0 ? " A.qvhkp" : " B.qvhkp"));
            for (int k = 0; k < numParameters; ++k)
                slot.values[(size_t) j][(size_t) k] = written (i, j, k);
        }
    }
    // Selected after all values are written, so the restored parameters must come from program 7's
    // active page.
    source.setCurrentProgram (7);
    source.settingsVisible_ = true;
    source.uiScale_ = 1.5f;

    juce::MemoryBlock state;
    source.getStateInformation (state);

    VorlakeHalvendrickAudioProcessor restored;
    // The target is prepared first, as a host would do, and `dspReady_` is checked after the
    // restore.
    restored.prepareToPlay (48000.0, 256);
    restored.setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_EQ (restored.getCurrentProgram(), 7);
    EXPECT_TRUE (restored.settingsVisible_);
    EXPECT_EQ (restored.uiScale_, 1.5f);
    EXPECT_TRUE (restored.dspReady_);

    for (int i = 0; i < 12; ++i)
    {
        const auto& slot = restored.programs_[(size_t) i];
        EXPECT_EQ (slot.activeChannel, source.programs_[(size_t) i].activeChannel) << i;
        for (int j = 0; j < 2; ++j)
        {
            EXPECT_EQ (slot.getPresetPath (j), source.programs_[(size_t) i].getPresetPath (j));
            for (int k = 0; k < numParameters; ++k)
            {
                const float v = written (i, j, k);
                float expected = 0.0f;
                // The expected value repeats the decoding rules. On/off above 0 becomes 1; choices
                // round to the nearest step and divide by steps + 0.000001; continuous values
                // round to five decimals.
                if (k == 0)
                    expected = v > 0.0f ? 1.0f : 0.0f;
                else if (k == 2)
                    expected = (float) std::nearbyint (2.0f * v) / stepDivisor;
                else if (k == 9)
                    expected = (float) std::nearbyint (3.0f * v) / (3.0f + 0.000001f);
                else
                    expected = (float) (std::round ((long double) v * 100000.0L) / 100000.0L);

                EXPECT_FLOAT_EQ (slot.values[(size_t) j][(size_t) k], expected) << i << "/" << j << "/" << k;
                // For a choice the stored value may fall below the written step only by the
                // divisor's offset. For example, step 1.0 returns as 2 / 2.000001 ≈ 0.9999995, a
                // gap of 5e-7.
                if (k == 2 || k == 9)
                {
                    EXPECT_LT (v - slot.values[(size_t) j][(size_t) k], 0.000001f);
                }
            }
        }
    }

    // The parameters show the restored active page of the restored program.
    const auto& current = restored.programs_[7];
    // `activePage()` picks page B for program 7, which was one of the programs set to page 1
    // above.
    for (int k = 0; k < numParameters; ++k)
        EXPECT_NEAR (restored.getParameters()[k]->getValue(), current.values[(size_t) current.activePage()][(size_t) k], 1.0e-5f) << k;
}

TEST (PatchDocument, WholeStateSelectsProgramAndPageSafely)
{
    struct Row
    {
        const char* description;
        juce::String activePreset;
        juce::StringArray activeChannels;
        int expectedProgram, expectedPage;
    };
    // `activePreset` outside 0 to 11, negative or not a number selects program 0 with page 0. A
    // page index other than 0 or 1 falls back to page 0. "Mixed pages" gives program 4 entry 1 of
    // the cycle, "0".
    const Row rows[] = {
        { "program and page B", "3", { "1" }, 3, 1 },
        { "activePreset 20", "20", { "1" }, 0, 0 },
        { "negative activePreset", "-1", { "1" }, 0, 0 },
        { "activePreset not a number", "x", { "0" }, 0, 0 },
        { "page beyond B", "3", { "7" }, 3, 0 },
        { "negative page", "5", { "-2" }, 5, 0 },
        { "mixed pages", "4", { "1", "0", "9" }, 4, 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.description);
        VorlakeHalvendrickAudioProcessor processor;
        const auto document = parse (stateDocument (row.activePreset, row.activeChannels, "0.123"));
        ASSERT_NE (document, nullptr);

        // Code 5 marks a whole-state load; the invalid selections above still load every program.
        EXPECT_EQ (processor.loadPatchXml (document.get(), false), 5);
        EXPECT_EQ (processor.getCurrentProgram(), row.expectedProgram);
        EXPECT_EQ (processor.programs_[(size_t) row.expectedProgram].activeChannel, row.expectedPage);
        // Every program and both pages receive the text's gain, whatever selection the row makes.
        for (auto& slot : processor.programs_)
        {
            EXPECT_TRUE (slot.activeChannel == 0 || slot.activeChannel == 1);
            EXPECT_FLOAT_EQ (slot.values[0][3], 0.123f);
            EXPECT_FLOAT_EQ (slot.values[1][3], 0.123f);
        }
        EXPECT_FLOAT_EQ (valueOf (processor.gain_), 0.123f);
    }
}

TEST (PatchDocument, WholeStateKeepsTwelvePrograms)
{
    VorlakeHalvendrickAudioProcessor processor;
    // Fifteen presets are written, but only the first twelve may be read.
    const auto document = parse (stateDocument ("2", { "0" }, "0.5", 15));
    ASSERT_NE (document, nullptr);
    // Page A of program i holds gain i / 20.
    int i = 0;
    for (auto* preset : document->getChildByName ("Properties")->getChildIterator())
    {
        // The first Channel's first Value is page A's gain, as built by `stateDocument`.
        auto* gain = preset->getFirstChildElement()->getFirstChildElement();
        gain->deleteAllTextElements();
        // Preset i holds gain i / 20 with five decimals, so program 11 must read 0.55. Presets 12
        // to 14 (0.6 to 0.7) must neither overwrite nor shift the others.
        gain->addTextElement (juce::String (i++ / 20.0f, 5));
    }

    EXPECT_EQ (processor.loadPatchXml (document.get(), false), 5);
    for (i = 0; i < 12; ++i)
    {
        EXPECT_FLOAT_EQ (processor.programs_[(size_t) i].values[0][3], i / 20.0f) << i;
        // Page B's path comes through unchanged from the text.
        EXPECT_EQ (processor.programs_[(size_t) i].getPresetPath (1), "P" + juce::String (i) + "_1.qvhkp");
    }
    EXPECT_EQ (processor.getCurrentProgram(), 2);
}

TEST (PatchDocument, EditorStateIsRestoredWithinSaneBounds)
{
    struct Row
    {
        const char* description;
        juce::String miscellaneous;
        bool expectedVisible;
        float expectedScale;
    };
    auto misc = [] (const juce::String& view, const juce::String& scale)
    {
        return "<MISCELLANEOUS id=\"VIEW\" value=\"" + view + "\"/><MISCELLANEOUS id=\"SCALE\" value=\"" + scale + "\"/>";
    };
    // The rows show the rules. A VIEW value of "1", "yes" or "t" means visible and "0" means
    // hidden. A missing value reads as hidden with scale 0. SCALE clamps to the range 0 to 4, and
    // NaN gives 0. Ids are case-sensitive, so unmatched ids keep the values set before loading.
    const Row rows[] = {
        { "plain", misc ("1", "1.75"), true, 1.75f },
        { "yes and small", misc ("yes", "0.3"), true, 0.3f },
        { "hidden", misc ("0", "2"), false, 2.0f },
        { "no value attribute", "<MISCELLANEOUS id=\"VIEW\"/><MISCELLANEOUS id=\"SCALE\"/>", false, 0.0f },
        { "not a number", misc ("t", "nan"), true, 0.0f },
        { "negative", misc ("0", "-2"), false, 0.0f },
        { "huge", misc ("0", "1e30"), false, 4.0f },
        { "infinite", misc ("0", "inf"), false, 4.0f },
        { "ids case-sensitive", "<MISCELLANEOUS id=\"view\" value=\"0\"/><MISCELLANEOUS id=\"scale\" value=\"3\"/>", true, 1.25f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.description);
        VorlakeHalvendrickAudioProcessor processor;
        // Non-default starting values let the case-sensitive row show that nothing was touched.
        processor.settingsVisible_ = true;
        processor.uiScale_ = 1.25f;
        const auto document = parse (stateDocument ("0", { "0" }, "0.5", 12, row.miscellaneous));
        ASSERT_NE (document, nullptr);

        processor.loadPatchXml (document.get(), false);
        EXPECT_EQ (processor.settingsVisible_, row.expectedVisible);
        EXPECT_FLOAT_EQ (processor.uiScale_, row.expectedScale);
    }
}

TEST (PatchDocument, DiffersFromPatchXmlFollowsTheSavedFile)
{
    VorlakeHalvendrickAudioProcessor processor;
    processor.gain_->setValueNotifyingHost (0.4f);
    processor.onBypass_->setValueNotifyingHost (0.0f);
    // Bypass ends at 1.0, so the saved file writes it as true.
    processor.onBypass_->setValueNotifyingHost (1.0f);
    const auto saved = processor.createPatchXml (true);
    // A file just saved must compare as unmodified.
    EXPECT_FALSE (processor.differsFromPatchXml (saved.get()));

    struct Row
    {
        const char* description;
        int parameter;
        float value;
        bool differs;
    };
    // Comparison works on the written form. Continuous values 0.00002 apart differ, 0.000005 apart
    // do not. Choices differ by step, and any on/off value above 0 matches a saved true.
    const Row rows[] = {
        { "continuous off by 0.00002", 3, 0.40002f, true },
        { "continuous off by 0.000005", 3, 0.400005f, false },
        { "other model", 2, 1.0f, true },
        { "other oversampling", 9, 1.0f / 3.0f, true },
        { "on/off still on", 0, 0.3f, false },
        { "switched off", 0, 0.0f, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.description);
        VorlakeHalvendrickAudioProcessor copy;
        // Each row reloads the saved file into a fresh copy, then changes one stored value of
        // program 0's page A directly.
        ASSERT_EQ (copy.loadPatchXml (saved.get(), true), 1);
        EXPECT_FALSE (copy.differsFromPatchXml (saved.get()));
        copy.programs_[0].values[0][(size_t) row.parameter] = row.value;
        EXPECT_EQ (copy.differsFromPatchXml (saved.get()), row.differs);
    }

    // Unknown names and broken documents never make a difference.
    const auto unknown = parse (presetDocument (standardAttributes(), "<Value property=\"volume\">0.9</Value><Value>1</Value>"));
    EXPECT_FALSE (processor.differsFromPatchXml (unknown.get()));
    EXPECT_FALSE (processor.differsFromPatchXml (nullptr));
    EXPECT_FALSE (processor.differsFromPatchXml (parse ("<other><Properties><Value property=\"gain\">0</Value></Properties></other>").get()));

    // A file with out-of-range numbers reads as unmodified right after loading it.
    const auto wild = parse (presetDocument (standardAttributes(), "<Value property=\"gain\">7</Value><Value property=\"low\">nan</Value>"));
    processor.loadPatchXml (wild.get(), true);
    EXPECT_FALSE (processor.differsFromPatchXml (wild.get()));

    // Starting from -5 shows that the call writes both outputs: 1 step and the clamped value 1.0
    // for gain "7".
    int numSteps = -5;
    float value = -5.0f;
    processor.findPatchValue (*wild->getChildByName ("Properties")->getChildElement (0), numSteps, value);
    EXPECT_EQ (numSteps, 1);
    EXPECT_EQ (value, 1.0f);
    // For an unknown name the outputs read 1 and 1.0 after the call as well.
    processor.findPatchValue (*unknown->getChildByName ("Properties")->getChildElement (0), numSteps, value);
    EXPECT_EQ (numSteps, 1);
    EXPECT_EQ (value, 1.0f);
}

TEST (PatchDocument, CurrentProgramStateRoundTrips)
{
    VorlakeHalvendrickAudioProcessor source;
    source.setCurrentProgram (5);
    auto& slot = source.programs_[5];
    slot.setPresetPath (0, "First.qvhkp");
    slot.setPresetPath (1, "Second.qvhkp");
    slot.values[0][3] = 0.11111f;
    slot.values[1][3] = 0.22222f;
    slot.activeChannel = 1;

    juce::MemoryBlock block;
    // `getXmlFromBinary` decodes the block, so the current-program state uses JUCE's binary XML
    // layout.
    source.getCurrentProgramStateInformation (block);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    // `activeChannel` follows the three standard attributes as the fourth attribute of Properties.
    EXPECT_EQ (xml->getChildByName ("Properties")->getAttributeName (3), "activeChannel");

    VorlakeHalvendrickAudioProcessor target;
    target.setCurrentProgram (9);
    // The block is read into whichever program is current, here 9, not the source's program 5.
    target.setCurrentProgramStateInformation (block.getData(), (int) block.getSize());
    const auto& restored = target.programs_[9];
    EXPECT_EQ (restored.activeChannel, 1);
    EXPECT_EQ (restored.getPresetPath (0), "First.qvhkp");
    EXPECT_EQ (restored.getPresetPath (1), "Second.qvhkp");
    EXPECT_FLOAT_EQ (restored.values[0][3], 0.11111f);
    EXPECT_FLOAT_EQ (restored.values[1][3], 0.22222f);
    // Page B is active, so the gain parameter shows page B's 0.22222.
    EXPECT_FLOAT_EQ (valueOf (target.gain_), 0.22222f);

    // An unusable page index selects page A; another root changes nothing.
    auto odd = std::make_unique<juce::XmlElement> (*xml);
    // Page index 5 is unusable; the load still succeeds, with page A selected.
    odd->getChildByName ("Properties")->setAttribute ("activeChannel", 5);
    EXPECT_TRUE (target.loadCurrentProgramXml (odd.get()));
    EXPECT_EQ (restored.activeChannel, 0);

    // The snapshot shows that a foreign root and null both return false and change nothing at all.
    const auto before = snapshot (target);
    EXPECT_FALSE (target.loadCurrentProgramXml (parse ("<notAPatch/>").get()));
    EXPECT_FALSE (target.loadCurrentProgramXml (nullptr));
    EXPECT_TRUE (snapshot (target) == before);
}

TEST (PatchDocument, BrokenHostStateLeavesEverythingIntact)
{
    VorlakeHalvendrickAudioProcessor reference;
    juce::MemoryBlock realState;
    reference.getStateInformation (realState);

    // A fixed seed makes the garbage identical on every run.
    juce::Random random (1234);
    juce::MemoryBlock garbage (4096);
    random.fillBitsRandomly (garbage.getData(), garbage.getSize());

    juce::MemoryBlock hugeLength;
    // JUCE's binary XML layout: the "VC2!" marker, a 32-bit length, then the text.
    hugeLength.append ("VC2!", 4);
    // Claims about two gigabytes while only 13 bytes follow.
    const juce::uint32 length = 0x7fffffff;
    hugeLength.append (&length, 4);
    hugeLength.append ("<quorviPatch>", 13);

    juce::MemoryBlock truncatedState (realState.getData(), realState.getSize() / 2);

    // A well-formed block around a document cut short.
    juce::MemoryBlock truncatedText;
    const auto text = reference.createPatchXml (false)->toString().dropLastCharacters (200);
    truncatedText.append ("VC2!", 4);
    // The +1 also copies the terminating zero from `toRawUTF8`, so the block is well formed even
    // though the document inside is cut short.
    const auto textLength = (juce::uint32) text.getNumBytesAsUTF8() + 1;
    truncatedText.append (&textLength, 4);
    truncatedText.append (text.toRawUTF8(), textLength);

    const auto otherRoot = wrap (*parse ("<otherPatch><Properties activePreset=\"4\"/></otherPatch>"));

    // Text that ends inside a multi-byte UTF-8 sequence.
    juce::MemoryBlock malformedText;
    const char brokenText[] = "<quorviPatch version=\"\xf0";
    // `sizeof` counts the string's terminating zero, which the length leaves out.
    const auto brokenLength = (juce::uint32) sizeof (brokenText) - 1;
    malformedText.append ("VC2!", 4);
    malformedText.append (&brokenLength, 4);
    malformedText.append (brokenText, brokenLength);

    struct Row
    {
        const char* description;
        juce::MemoryBlock data;
    };
    const Row rows[] = {
        { "empty", juce::MemoryBlock() },
        { "garbage", garbage },
        { "absurd length", hugeLength },
        { "truncated block", truncatedState },
        { "truncated document", truncatedText },
        { "other root", otherRoot },
        { "malformed UTF-8", malformedText },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.description);
        VorlakeHalvendrickAudioProcessor processor;
        processor.prepareToPlay (48000.0, 64);
        customise (processor);
        // Both setters run on every row and must leave the whole snapshot as it was before.
        const auto before = snapshot (processor);

        processor.setStateInformation (row.data.getData(), (int) row.data.getSize());
        processor.setCurrentProgramStateInformation (row.data.getData(), (int) row.data.getSize());
        EXPECT_TRUE (snapshot (processor) == before);

        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        // A single impulse after each failed restore: processing must still give a finite output.
        buffer.setSample (0, 0, 0.5f);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        EXPECT_TRUE (std::isfinite (buffer.getMagnitude (0, 64)));
    }

    VorlakeHalvendrickAudioProcessor processor;
    // Null data with a positive size and a negative size must both be tolerated, leaving program 0
    // current.
    processor.setStateInformation (nullptr, 100);
    processor.setCurrentProgramStateInformation (nullptr, 100);
    processor.setStateInformation (garbage.getData(), -5);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

TEST (PatchDocument, PresetTextIsParsedOnlyWhenWellFormed)
{
    VorlakeHalvendrickAudioProcessor processor;
    const auto text = processor.createPatchXml (true)->toString();

    juce::MemoryBlock utf8 (text.toRawUTF8(), text.getNumBytesAsUTF8());
    juce::MemoryBlock withMark ("\xef\xbb\xbf", 3);
    withMark.append (utf8.getData(), utf8.getSize());
    juce::MemoryBlock utf16 ("\xff\xfe", 2);
    // Each character becomes one 16-bit unit, low byte first, after the little-endian mark.
    for (auto c : text)
    {
        const char unit[] = { (char) (c & 0xff), (char) (c >> 8) };
        utf16.append (unit, 2);
    }

    for (const auto* block : { &utf8, &withMark, &utf16 })
    {
        // All three encodings must give a document that loads as an applied preset.
        const auto document = VorlakeHalvendrickAudioProcessor::parsePresetText (block->getData(), block->getSize());
        ASSERT_NE (document, nullptr);
        EXPECT_EQ (processor.loadPatchXml (document.get(), true), VorlakeHalvendrickAudioProcessor::presetApplied);
    }

    // Each entry is either invalid UTF-8 or broken markup, and `parsePresetText` must return null
    // instead of a partial document.
    const char* malformed[] = { "<quorviPatch version=\"\xf0", "<quorviPatch version=\"\xc3\x28\"/>", "\xff<a/>",
                                "<quorviPatch><DeviceNag=\"UTF-8\"?<?xml\"trrsioabiel>" };
    for (const auto* bytes : malformed)
        EXPECT_EQ (VorlakeHalvendrickAudioProcessor::parsePresetText (bytes, std::strlen (bytes)), nullptr) << bytes;
}

TEST (PatchDocument, VeryLargeDocumentsLoad)
{
    juce::MemoryOutputStream values;
    // 200,000 elements: `low` alternates between 0.2 and 0.7, with unknown names between them. The
    // last `low` is n = 99999, which is odd, so 0.7 must win.
    for (int n = 0; n < 100000; ++n)
        values << "<Value property=\"low\">" << (n % 2 == 0 ? "0.2" : "0.7") << "</Value><Value property=\"junk" << n << "\">1</Value>";

    VorlakeHalvendrickAudioProcessor processor;
    const auto preset = parse (presetDocument (standardAttributes(), values.toString()));
    ASSERT_NE (preset, nullptr);
    EXPECT_EQ (processor.loadPatchXml (preset.get(), true), 1);
    EXPECT_FLOAT_EQ (processor.getProgramValue (4), 0.7f);

    // 5,000 presets in one state. Only the first twelve are used, and program 1 becomes current
    // with gain 0.45 on its page.
    const auto state = parse (stateDocument ("1", { "1" }, "0.45", 5000));
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (processor.loadPatchXml (state.get(), false), 5);
    EXPECT_EQ (processor.getCurrentProgram(), 1);
    EXPECT_FLOAT_EQ (processor.getProgramValue (3), 0.45f);
}
