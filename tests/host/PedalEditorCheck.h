#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <iostream>

// One PASS or FAIL line per check, and the closing count.
struct CheckTally
{
    bool expect (bool ok, const juce::String& what, const juce::String& detail = {})
    {
        std::cout << (ok ? "PASS " : "FAIL ") << what;
        if (! ok && detail.isNotEmpty())
            std::cout << " (" << detail << ")";
        std::cout << std::endl;
        ++(ok ? passed : failed);
        return ok;
    }

    // 0 when every check passed and there was at least one.
    int finish() const
    {
        std::cout << passed << " passed, " << failed << " failed" << std::endl;
        return failed == 0 && passed > 0 ? 0 : 1;
    }

    int passed = 0;
    int failed = 0;
};

// Records one check: passed or not, what, and a detail for a failure.
using CheckReport = std::function<bool (bool, const juce::String&, const juce::String&)>;

// The pedal editor as a host sees it through its window: the default size on
// a fresh instance, and the size limits and aspect ratio for whatever the host asks.
void checkPedalEditorSize (juce::AudioProcessorEditor& window, bool freshInstance, const CheckReport& report);

// Pixel positions of the pedal's controls in an editor 530 wide.
namespace PedalLayout
{
constexpr int width = 530;
constexpr int height = 650;
const juce::Point<int> footSwitch { 265, 419 };
const juce::Point<int> gainKnob { 125, 155 };
const juce::Point<int> lowKnob { 195, 155 };
const juce::Point<int> highKnob { 334, 155 };
const juce::Point<int> levelKnob { 404, 155 };
const juce::Point<int> modelSelector { 271, 501 };
const juce::Point<int> pageB { 460, 15 };
const juce::Point<int> settingsButton { 515, 15 };
// In the settings strip under the top bar.
const juce::Point<int> inputKnob { 58, 45 };
const juce::Point<int> oversampling8x { 355, 45 };
} // namespace PedalLayout
