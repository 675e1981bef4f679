#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The top bar's icon buttons: drawable buttons whose state images are drawn
// from SVG text kept with each class. They add no behaviour of their own.
namespace Quorvi::Button
{
// The page-copy arrow: forward (A into B) when off, backward (B into A) when on.
class Copy : public juce::DrawableButton
{
public:
    Copy();
};

class Gear : public juce::DrawableButton
{
public:
    Gear();
};

class Hamburger : public juce::DrawableButton
{
public:
    Hamburger();
};

// The maker's mark.
class Logo : public juce::DrawableButton
{
public:
    Logo();
};

class Next : public juce::DrawableButton
{
public:
    Next();
};

class Prev : public juce::DrawableButton
{
public:
    Prev();
};
} // namespace Quorvi::Button
