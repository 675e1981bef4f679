#include "ui/widgets/UiConstants.h"

namespace UiConstants
{
const juce::Identifier valueTag { "value" };
const juce::Identifier idTag { "id" };

const juce::String scaleKey { "SCALE" };
const juce::String miscellaneousTag { "MISCELLANEOUS" };
const juce::String viewKey { "VIEW" };
} // namespace UiConstants
