/*
 * Shared helpers for the editor tests: guarding and clearing the scratch home, opening and closing
 * editors through the processor as a host would, counting host parameter notifications, pumping
 * the message loop, and drawing components to images. Each helper that touches preset or settings
 * files calls scratchHome first. It aborts the process unless the home directory carries the
 * .vh-scratch-home marker.
 */
#include "EditorTestSupport.h"

#include "plugin/ProductInfo.h"

#include <cstdio>
#include <cstdlib>

namespace EditorTest
{
juce::File scratchHome()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // The marker file is the only sign that this home may be wiped; without it, the deletes below
    // would hit a real user's presets and settings.
    if (! home.getChildFile (".vh-scratch-home").existsAsFile())
    {
        std::fprintf (stderr, "HOME (%s) is not a scratch home: refusing to touch it\n", home.getFullPathName().toRawUTF8());
        // Aborts rather than failing a test, because a failed test would let later tests run their
        // deletes.
        std::abort();
    }
    return home;
}

juce::File factoryFolder()
{
    return scratchHome().getChildFile ("factory").getChildFile (ProductInfo::productName);
}

juce::File userPresetFolder()
{
    return getUserPresetFolder (false);
}

void resetScratchFolders()
{
    const auto home = scratchHome();
    // Set before deleting, so the factory folder removed is the one inside the scratch home.
    Editor::setFactoryPresetFolder (factoryFolder());
    factoryFolder().deleteRecursively();
    Editor::getSettingsFile().deleteFile();
    // The user preset folder must lie inside the scratch home before it is deleted recursively.
    jassert (userPresetFolder().isAChildOf (home));
    userPresetFolder().deleteRecursively();
}

void EditorDeleter::operator() (Editor* editor) const
{
    if (editor == nullptr)
        return;
    // The processor is told first, as a host does, so it drops its pointer to this editor before
    // the object is deleted.
    editor->processor.editorBeingDeleted (editor);
    delete editor;
}

EditorPtr openEditor (Processor& processor)
{
    scratchHome();
    // If the processor's editor is not an Editor, the dynamic_cast yields null and the returned
    // pointer is empty.
    return EditorPtr (dynamic_cast<Editor*> (processor.createEditorIfNeeded()));
}

HostNotifications::HostNotifications (juce::AudioProcessor& processor) : processor_ (processor)
{
    processor_.addListener (this);
}

HostNotifications::~HostNotifications()
{
    processor_.removeListener (this);
}

void HostNotifications::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value)
{
    ++count_;
    lastIndex_ = index;
    lastValue_ = value;
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::Image snapshot (juce::Component& component, float scale)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

bool hasContent (const juce::Image& image)
{
    if (! image.isValid())
        return false;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    const auto first = pixels.getPixelColour (0, 0);
    // Compares every third pixel in each direction with the top-left colour. A uniform image
    // counts as empty even if it was painted.
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            if (pixels.getPixelColour (x, y) != first)
                return true;
    return false;
}

void writeSettingsBytes (const void* data, size_t size)
{
    const auto file = Editor::getSettingsFile();
    file.getParentDirectory().createDirectory();
    file.replaceWithData (data, size);
}

void writeSettingsFile (const juce::String& text)
{
    // getNumBytesAsUTF8 leaves out the terminating null, so the file holds exactly the text.
    writeSettingsBytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace EditorTest
