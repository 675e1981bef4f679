#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The editor gallery: each entry draws one or more pictures and saves them as
// PNG files under <build>/gallery/editor for people to look at.
namespace EditorGallery
{
class Output
{
public:
    explicit Output (juce::File folder);

    // Saves the image as <name>.png; false when it cannot be written.
    bool save (const juce::String& name, const juce::Image& image);

    int saved = 0;
    int failed = 0;

private:
    juce::File folder_;
};

struct Entry
{
    const char* name;
    std::function<void (Output&)> draw;
};

std::vector<Entry>& entries();

// Adds an entry at start-up: static EditorGallery::Registration r { "name", [] (Output& out) { ... } };
struct Registration
{
    Registration (const char* name, std::function<void (Output&)> draw);
};
} // namespace EditorGallery
