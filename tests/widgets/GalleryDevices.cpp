// The device-settings pictures, beside the widget gallery in gallery/devices.

#include "Gallery.h"
#include "DeviceSettingsTestSupport.h"

#include "ui/widgets/LookAndFeel.h"

namespace
{
using namespace DeviceSettingsTest;

// Filled positionally in the entries below, so the order of these four fields is the order of
// their brace values.
struct SelectorOptions
{
    bool midi = true;
    bool stereoPairs = false;
    bool hideAdvanced = false;
    float inputLevel = 0.0f;
};

juce::Image drawSelector (juce::AudioDeviceManager& manager, const SelectorOptions& options, float scale)
{
    Quorvi::LookAndFeel lookAndFeel;
    // options.midi is passed twice, so both MIDI flags follow it.
    Quorvi::AudioDeviceSelectorComponent selector (manager, 0, 4, 0, 6, options.midi, options.midi,
                                                   options.stereoPairs, options.hideAdvanced);
    selector.setLookAndFeel (&lookAndFeel);
    selector.setSize (600, 400);

    // The meter polls only while on screen: hand it the level of one block.
    if (auto* meter = meterOf (selector))
    {
        // The cast fails for a device not created by FakeAudio, such as the one in the system
        // entry, and then no block is delivered before the level is read.
        if (auto* device = dynamic_cast<FakeAudio::Device*> (manager.getCurrentAudioDevice()))
            device->deliverBlock (options.inputLevel);
        meter->level = (float) manager.getInputLevelGetter()->getCurrentLevel();
    }

    // The background is the look-and-feel's window colour; the look-and-feel is detached before it
    // and the selector go out of scope.
    auto image = Gallery::render (selector, scale, lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId));
    selector.setLookAndFeel (nullptr);
    return image;
}

juce::Image fakeSelector (const SelectorOptions& options, float scale)
{
    Rig rig (true);
    return drawSelector (rig.manager, options, scale);
}

// The three action buttons in each state the look-and-feel distinguishes
// without a display: normal, under the mouse, pressed, disabled.
juce::Image actionButtons (float scale)
{
    Quorvi::LookAndFeel base;
    Quorvi::AudioDeviceSettingsPanel::TextButtonLookAndFeel lookAndFeel;
    std::vector<juce::Image> rows;

    for (auto* text : { "TEST", "CONTROL PANEL", "RESET DEVICE" })
    {
        std::vector<juce::Image> states;

        // 0 is normal, 1 over, 2 down, and 3 normal but disabled.
        for (auto state : { 0, 1, 2, 3 })
        {
            juce::TextButton button (text);
            button.setLookAndFeel (&lookAndFeel);
            // The width fits the text at a height of 24, so each row has its own button width.
            button.changeWidthToFitText (24);
            button.setState (state == 1 ? juce::Button::buttonOver
                                        : state == 2 ? juce::Button::buttonDown : juce::Button::buttonNormal);
            button.setEnabled (state != 3);
            states.push_back (Gallery::render (button, scale, base.findColour (juce::ResizableWindow::backgroundColourId)));
            button.setLookAndFeel (nullptr);
        }

        rows.push_back (Gallery::row (states, juce::roundToInt (8 * scale),
                                      base.findColour (juce::ResizableWindow::backgroundColourId)));
    }

    return Gallery::column (rows, juce::roundToInt (8 * scale), base.findColour (juce::ResizableWindow::backgroundColourId));
}

// Names starting with ../devices/ put the picture in the devices folder beside the widget
// pictures. These values mean MIDI on, no stereo pairs, advanced settings shown and an input level
// of 0.3.
const Gallery::Entry fake1x ("../devices/selector_fake_1x", [] { return fakeSelector ({ true, false, false, 0.3f }, 1.0f); });
const Gallery::Entry fake2x ("../devices/selector_fake_2x", [] { return fakeSelector ({ true, false, false, 0.3f }, 2.0f); });
const Gallery::Entry pairs ("../devices/selector_fake_stereo_pairs_advanced_hidden",
                            [] { return fakeSelector ({ false, true, true, 0.05f }, 1.0f); });

// Asks the manager for the output named "Broken Out" as the chosen device, calls deliverChanges,
// then draws with no MIDI and zero input level.
const Gallery::Entry failed ("../devices/selector_fake_device_failed", []
{
    Rig rig;
    auto setup = rig.manager.getAudioDeviceSetup();
    setup.outputDeviceName = "Broken Out";
    rig.manager.setAudioDeviceSetup (setup, true);
    rig.deliverChanges();
    return drawSelector (rig.manager, { false, false, false, 0.0f }, 1.0f);
});

// Whatever this machine offers: under a bare virtual display that may be nothing.
const Gallery::Entry system ("../devices/selector_system", []
{
    juce::AudioDeviceManager manager;
    // Two inputs and two outputs, no saved state, falling back to the default device; the picture
    // shows whatever device the manager opens, if any.
    manager.initialise (2, 2, nullptr, true);
    return drawSelector (manager, {}, 1.0f);
});

const Gallery::Entry buttons1x ("../devices/action_buttons_1x", [] { return actionButtons (1.0f); });
const Gallery::Entry buttons2x ("../devices/action_buttons_2x", [] { return actionButtons (2.0f); });
} // namespace
