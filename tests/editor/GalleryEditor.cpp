#include "EditorTestSupport.h"
#include "Gallery.h"

using namespace EditorTest;

namespace
{
// The whole editor at the menu's four sizes, with the settings strip shown
// and hidden, the effect on and its meter lit.
const EditorGallery::Registration whole { "editor", [] (EditorGallery::Output& out)
{
    const struct
    {
        int width, height;
    } sizes[] = { { 375, 460 }, { 530, 650 }, { 750, 919 }, { 1060, 1300 } };

    for (bool strip : { true, false })
    {
        for (const auto& size : sizes)
        {
            Processor processor;
            processor.settingsVisible_ = strip;
            processor.oversampling_->setValueNotifyingHost (processor.oversampling_->convertTo0to1 (2.0f));
            processor.gain_->setValueNotifyingHost (0.62f);
            processor.distortion_.peakLevel_ = 0.75f;

            auto editor = openEditor (processor);
            editor->setSize (size.width, size.height);
            editor->timerCallback();
            out.save ("editor-" + juce::String (size.width) + "x" + juce::String (size.height)
                          + (strip ? "-strip" : ""),
                      snapshot (*editor));
        }
    }
} };
} // namespace
