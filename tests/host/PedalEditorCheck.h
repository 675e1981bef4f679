#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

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
const juce::Point<int> modelSelector { 271, 501 };
const juce::Point<int> pageB { 460, 15 };
} // namespace PedalLayout
