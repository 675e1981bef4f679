#pragma once

#include <juce_core/juce_core.h>

// Interface constants shared by the widgets, the editor and the patch format.
namespace UiConstants
{
extern const juce::Identifier valueTag;
extern const juce::Identifier idTag;

extern const juce::String scaleKey;
extern const juce::String miscellaneousTag;
extern const juce::String viewKey;
} // namespace UiConstants
