/*
 * Runs the editor gallery: each registered entry draws pictures into one Output, which writes them
 * as PNG files into VH_GALLERY_DIR and counts saves and failures. An optional first argument runs
 * only the entry with that name.
 */
#include "EditorTestSupport.h"
#include "Gallery.h"

#include <iostream>

namespace EditorGallery
{
Output::Output (juce::File folder) : folder_ (std::move (folder))
{
    folder_.createDirectory();
}

bool Output::save (const juce::String& name, const juce::Image& image)
{
    const auto file = folder_.getChildFile (name + ".png");
    // Deleted first, because FileOutputStream appends to an existing file.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    const bool ok = image.isValid() && out.openedOk() && png.writeImageToStream (image, out);
    ++(ok ? saved : failed);
    std::cout << (ok ? "wrote " : "FAILED ") << file.getFullPathName() << std::endl;
    return ok;
}

std::vector<Entry>& entries()
{
    // A function-local static, so registrations made by static objects in other files find the
    // vector built, whatever their initialisation order.
    static std::vector<Entry> all;
    return all;
}

Registration::Registration (const char* name, std::function<void (Output&)> draw)
{
    entries().push_back ({ name, std::move (draw) });
}
} // namespace EditorGallery

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    EditorTest::resetScratchFolders();

    const juce::String only = argc > 1 ? argv[1] : "";
    EditorGallery::Output out (juce::File (VH_GALLERY_DIR));

    for (auto& entry : EditorGallery::entries())
        if (only.isEmpty() || only == entry.name)
            entry.draw (out);

    // Fails if any picture failed, and also if nothing was saved, as with an unknown entry name.
    return out.failed == 0 && out.saved > 0 ? 0 : 1;
}
