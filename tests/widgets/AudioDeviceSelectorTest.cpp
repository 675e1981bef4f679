/*
 * Tests the device selector and its settings panel against a fake device manager (Rig): caption
 * and button texts, the geometry of the input and output rows, how combo box and channel list
 * choices reach the manager, and the look-and-feel the action buttons use. Controls are found by
 * caption text through support helpers such as controlOf, labelWithText and buttonWithText. Each
 * control change is followed by rig.deliverChanges() before the manager or the rebuilt controls
 * are checked. Small listener structs record resizes and deletions so the tests can check what
 * happens in which order.
 */
#include "tests/widgets/DeviceSettingsTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace DeviceSettingsTest;
using Selector = Quorvi::AudioDeviceSelectorComponent;
using Panel = Quorvi::AudioDeviceSettingsPanel;
using ChannelList = Panel::ChannelSelectorListBox;

namespace
{
// Collects every caption's text into a set, so order and repeats do not matter to the comparison.
std::set<juce::String> labelTexts (juce::Component& root)
{
    std::set<juce::String> texts;
    for (auto* label : captions (root))
        texts.insert (label->getText());
    return texts;
}

// Collects the text of every TextButton under root into a set.
std::set<juce::String> buttonTexts (juce::Component& root)
{
    std::set<juce::String> texts;
    for (auto* button : findAll<juce::TextButton> (root))
        texts.insert (button->getButtonText());
    return texts;
}

// Item texts in index order, so a comparison also checks the order of the choices.
juce::StringArray itemTexts (const juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i));
    return texts;
}
} // namespace

//==============================================================================
TEST (AudioDeviceSelectorTexts, CaptionsHaveNoColonAndActionButtonsReadInCapitals)
{
    // This Rig offers the "Fake Duplex" device type, which the test switches to below.
    Rig rig (true);
    Selector selector (rig.manager, 0, 4, 0, 6, true, true, false, true);
    selector.setSize (600, 400);

    const std::set<juce::String> expectedLabels { "Audio device type", "MIDI inputs", "MIDI Output",
                                                  "Output", "Input", "Output Channels", "Input Channels",
                                                  "Sample rate", "Audio buffer size" };
    // The whole set must match, so any extra or missing caption fails the test.
    EXPECT_EQ (labelTexts (selector), expectedLabels);

    const std::set<juce::String> expectedButtons { "TEST", "CONTROL PANEL", "RESET DEVICE",
                                                   "Show advanced settings..." };
    EXPECT_EQ (buttonTexts (selector), expectedButtons);

    auto* midiOutputLabel = labelWithText (selector, "MIDI Output");
    ASSERT_NE (midiOutputLabel, nullptr);
    // The MIDI output caption keeps the component name "lm".
    EXPECT_EQ (midiOutputLabel->getName(), "lm");
    // The selector's accessor must return the list captioned "MIDI inputs".
    EXPECT_EQ (selector.getMidiInputSelectorListBox(), controlOf<juce::ListBox> (selector, "MIDI inputs"));

    // A device type that does both directions in one device says "Device".
    controlOf<juce::ComboBox> (selector, "Audio device type")->setText ("Fake Duplex", juce::sendNotificationSync);
    // After the switch to a duplex type, the separate Output and Input captions give way to a
    // single Device caption.
    rig.deliverChanges();
    EXPECT_EQ (rig.manager.getCurrentAudioDeviceType(), "Fake Duplex");
    EXPECT_NE (labelWithText (selector, "Device"), nullptr);
    EXPECT_EQ (labelWithText (selector, "Output"), nullptr);
    EXPECT_EQ (labelWithText (selector, "Input"), nullptr);
}

TEST (AudioDeviceSelectorTexts, OtherTextsAreTheFrameworks)
{
    Rig rig;
    auto setup = rig.manager.getAudioDeviceSetup();
    setup.sampleRate = 48000.0;
    // An empty error string means the manager accepted the 48000 Hz setup.
    ASSERT_TRUE (rig.manager.setAudioDeviceSetup (setup, true).isEmpty());
    rig.deliverChanges();

    Selector selector (rig.manager, 0, 4, 0, 6, false, true, false, true);
    selector.setSize (600, 400);

    auto* advanced = buttonWithText (selector, "Show advanced settings...");
    ASSERT_NE (advanced, nullptr);
    advanced->triggerClick();
    // The dispatch loop runs for 50 ms so that any message the click posts is handled before the
    // text is checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (advanced->getButtonText(), "Hide advanced settings...");

    EXPECT_EQ (buttonWithText (selector, "TEST")->getTooltip(), "Plays a test tone");
    EXPECT_EQ (buttonWithText (selector, "CONTROL PANEL")->getTooltip(), "Opens the device's own control panel");
    EXPECT_EQ (buttonWithText (selector, "RESET DEVICE")->getTooltip(),
               "Resets the audio interface - sometimes needed after changing a device's properties in its custom "
               "control panel");

    // The "<< none >>" choice comes after the real devices.
    EXPECT_EQ (itemTexts (*controlOf<juce::ComboBox> (selector, "Output")),
               juce::StringArray ({ "Studio Out", "Monitor Out", "Broken Out", "<< none >>" }));
    EXPECT_EQ (itemTexts (*controlOf<juce::ComboBox> (selector, "Sample rate")),
               juce::StringArray ({ "44100 Hz", "48000 Hz", "96000 Hz" }));
    // The latency is samples / 48000 in milliseconds, given the rate set above. For example, 64 /
    // 48000 = 1.33 ms, shown as "1.3 ms", and 128 gives 2.67 ms, shown as "2.7 ms".
    EXPECT_EQ (itemTexts (*controlOf<juce::ComboBox> (selector, "Audio buffer size")),
               juce::StringArray ({ "64 samples (1.3 ms)", "128 samples (2.7 ms)", "256 samples (5.3 ms)",
                                    "512 samples (10.7 ms)" }));
    EXPECT_EQ (itemTexts (*controlOf<juce::ComboBox> (selector, "MIDI Output")).getReference (0), "<< none >>");
}

//==============================================================================
struct LayoutCase
{
    int width, itemHeight;
};

class AudioDeviceSettingsLayout : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P (AudioDeviceSettingsLayout, InputSectionComesFirstWithThreeSpacesBeforeTheOutputRow)
{
    // For example, width 600 and height 24 give space 6, left 210 and rowWidth 360. Width 451 and
    // height 30 give space 7, left 158 (from 157.85) and rowWidth 271 (from 270.6).
    const auto [width, h] = GetParam();
    const int space = h / 4;
    const int left = juce::roundToInt ((float) width * 0.35f);
    const int rowWidth = juce::roundToInt ((float) width * 0.6f);

    Rig rig;
    Selector selector (rig.manager, 0, 4, 0, 6, false, false, false, false);
    selector.setItemHeight (h);
    selector.setSize (width, 400);

    auto* inputBox = controlOf<juce::ComboBox> (selector, "Input");
    auto* inputList = controlOf<ChannelList> (selector, "Input Channels");
    auto* outputBox = controlOf<juce::ComboBox> (selector, "Output");
    auto* outputList = controlOf<ChannelList> (selector, "Output Channels");
    auto* meter = meterOf (selector);
    auto* test = buttonWithText (selector, "TEST");
    ASSERT_TRUE (inputBox && inputList && outputBox && outputList && meter && test);

    // The input row is the top row of the panel.
    EXPECT_EQ (inputBox->getY(), 0);
    EXPECT_EQ (inputBox->getHeight(), h);
    EXPECT_EQ (inputList->getY(), inputBox->getBottom() + space);
    // Three spaces separate the input channel list from the output row, against one space between
    // each box and its list.
    EXPECT_EQ (outputBox->getY(), inputList->getBottom() + 3 * space);
    EXPECT_EQ (outputList->getY(), outputBox->getBottom() + space);

    // Both rows end at the same right edge; the meter is as wide as the fitted test button.
    const int fittedTestWidth = Quorvi::LookAndFeel::getSmallTextFont().getStringWidth ("TEST") + h;
    EXPECT_EQ (test->getWidth(), fittedTestWidth);
    // The test button sits at the right end of the output row, which ends at left + rowWidth.
    EXPECT_EQ (test->getBounds(), juce::Rectangle<int> (left + rowWidth - fittedTestWidth, outputBox->getY(),
                                                        fittedTestWidth, h));
    // The level meter takes the same column on the input row as the test button on the output row.
    EXPECT_EQ (meter->getBounds(), juce::Rectangle<int> (left + rowWidth - fittedTestWidth, 0, fittedTestWidth, h));
    // The input box fills the rest of its row, less one space before the meter. For 600/24 that is
    // 360 - fitted - 6.
    EXPECT_EQ (inputBox->getBounds(), juce::Rectangle<int> (left, 0, rowWidth - fittedTestWidth - space, h));
    EXPECT_EQ (outputBox->getX(), left);
    EXPECT_EQ (outputBox->getRight(), test->getX() - space);

    for (auto* list : { inputList, outputList })
    {
        // The row height is the item height capped at 22: 17 stays 17, while 24 and 30 become 22.
        EXPECT_EQ (list->getRowHeight(), juce::jmin (22, h));
        EXPECT_EQ (list->getX(), left);
        EXPECT_EQ (list->getWidth(), rowWidth);
    }

    // Each channel caption spans the space left of its list, centred on it.
    for (auto* caption : { "Input Channels", "Output Channels" })
    {
        auto* label = labelWithText (selector, caption);
        auto* list = label->getAttachedComponent();
        // Each channel caption runs from x = 0 to left, one item high, centred vertically on its
        // list.
        EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (0, list->getBounds().getCentreY() - h / 2, left, h))
            << caption;
    }
}

INSTANTIATE_TEST_SUITE_P (Sizes, AudioDeviceSettingsLayout,
                          ::testing::Values (LayoutCase { 600, 24 }, LayoutCase { 451, 30 }, LayoutCase { 800, 17 }),
                          [] (const auto& info)
                          {
                              // Test names such as "w600_h24".
                              return "w" + std::to_string (info.param.width) + "_h"
                                     + std::to_string (info.param.itemHeight);
                          });

TEST (AudioDeviceSettingsLayoutEdges, WithoutInputControlsAnEmptyBandOfTwoSpacesComesFirst)
{
    Rig rig (false, 0, 2);
    // The input maximum is 0 here, so no input box, input list or level meter is built.
    Selector selector (rig.manager, 0, 0, 0, 6, false, false, false, false);
    selector.setSize (600, 400);

    EXPECT_EQ (labelWithText (selector, "Input"), nullptr);
    EXPECT_EQ (labelWithText (selector, "Input Channels"), nullptr);
    EXPECT_EQ (meterOf (selector), nullptr);

    auto* outputBox = controlOf<juce::ComboBox> (selector, "Output");
    ASSERT_NE (outputBox, nullptr);
    // With the default item height of 24 the space is 6, and the missing input section leaves a
    // 12-pixel band above the output row.
    EXPECT_EQ (outputBox->getY(), 2 * (24 / 4));
}

TEST (AudioDeviceSettingsLayoutEdges, WithoutATestButtonTheMeterTakesASixthOfTheRow)
{
    Rig rig (false, 2, 0);
    // The output maximum is 0, so neither the output row nor the test button is built.
    Selector selector (rig.manager, 0, 4, 0, 0, false, false, false, false);
    selector.setSize (600, 400);

    EXPECT_EQ (buttonWithText (selector, "TEST"), nullptr);
    EXPECT_EQ (labelWithText (selector, "Output"), nullptr);

    auto* meter = meterOf (selector);
    auto* inputBox = controlOf<juce::ComboBox> (selector, "Input");
    ASSERT_TRUE (meter && inputBox);
    // At width 600, left is 210 and rowWidth is 360. The meter is 360 / 6 = 60 wide and
    // right-aligned at 570, so its x is 510.
    EXPECT_EQ (meter->getBounds(), juce::Rectangle<int> (210 + 360 - 60, 0, 60, 24));
    // The input box takes the rest: 360 - 60 - 6 = 294.
    EXPECT_EQ (inputBox->getBounds(), juce::Rectangle<int> (210, 0, 360 - 60 - 6, 24));
}

// Records every width the level meter is given, from its first layout on.
struct MeterWidths : juce::ComponentListener
{
    // Attaches to the first level meter that appears among the panel's children. Because watched
    // is then set, any later meter is ignored.
    void componentChildrenChanged (juce::Component& panel) override
    {
        for (auto* child : panel.getChildren())
            if (auto* meter = dynamic_cast<Quorvi::SimpleDeviceManagerInputLevelMeter*> (child); meter && ! watched)
            {
                watched = meter;
                meter->addComponentListener (this);
            }
    }

    // Records each resize of the watched meter, in order.
    void componentMovedOrResized (juce::Component& c, bool, bool) override
    {
        if (&c == watched)
            widths.push_back (c.getWidth());
    }

    Quorvi::SimpleDeviceManagerInputLevelMeter* watched = nullptr;
    std::vector<int> widths;
};

TEST (AudioDeviceSettingsLayoutEdges, MeterTakesTheTestButtonsWidthBeforeTheButtonIsFitted)
{
    Rig rig;
    Selector selector (rig.manager, 0, 4, 0, 6, false, false, false, false);
    selector.setSize (600, 400);

    // A second panel inside the same selector, watched from before its first layout.
    Quorvi::AudioDeviceSetupDetails details { &rig.manager, 0, 4, 0, 6, false };
    MeterWidths record;
    // A second panel is created separately so the listener is in place before the panel gets
    // children or a size.
    Panel panel (*rig.manager.getCurrentDeviceTypeObject(), details, false);
    panel.addComponentListener (&record);
    selector.addAndMakeVisible (panel);
    panel.setSize (600, 10);
    panel.updateAllControls();

    auto* test = buttonWithText (panel, "TEST");
    ASSERT_TRUE (record.watched != nullptr && test != nullptr);
    ASSERT_GE (record.widths.size(), 2u);
    // The first width recorded is 0 and the last equals the test button's fitted width.
    EXPECT_EQ (record.widths.front(), 0);
    EXPECT_EQ (record.widths.back(), test->getWidth());
    EXPECT_GT (test->getWidth(), 0);

    // Any width the button has when a layout starts is what the meter gets in that pass.
    test->setSize (7, test->getHeight());
    panel.resized();
    EXPECT_EQ (record.watched->getWidth(), 7);
    EXPECT_NE (test->getWidth(), 7);
}

//==============================================================================
TEST (AudioDeviceSettingsChoices, DevicesRatesBuffersAndChannelsReachTheDeviceManager)
{
    Rig rig;
    Selector selector (rig.manager, 0, 4, 0, 6, false, false, false, false);
    selector.setSize (600, 400);

    // The Rig opens these two devices by default.
    ASSERT_EQ (rig.manager.getAudioDeviceSetup().outputDeviceName, "Studio Out");
    ASSERT_EQ (rig.manager.getAudioDeviceSetup().inputDeviceName, "Studio In");

    controlOf<juce::ComboBox> (selector, "Output")->setText ("Monitor Out", juce::sendNotificationSync);
    rig.deliverChanges();
    EXPECT_EQ (rig.manager.getAudioDeviceSetup().outputDeviceName, "Monitor Out");
    EXPECT_EQ (rig.manager.getCurrentAudioDevice()->getOutputChannelNames(), FakeAudio::channelNames ("Monitor", 2));

    controlOf<juce::ComboBox> (selector, "Input")->setText ("Line In", juce::sendNotificationSync);
    rig.deliverChanges();
    EXPECT_EQ (rig.manager.getAudioDeviceSetup().inputDeviceName, "Line In");
    EXPECT_EQ (rig.manager.getAudioDeviceSetup().outputDeviceName, "Monitor Out");

    // The sample rate box uses the rate in Hz as item id, and the buffer size box uses the number
    // of samples.
    controlOf<juce::ComboBox> (selector, "Sample rate")->setSelectedId (96000, juce::sendNotificationSync);
    rig.deliverChanges();
    EXPECT_EQ (rig.manager.getCurrentAudioDevice()->getCurrentSampleRate(), 96000.0);
    EXPECT_EQ (controlOf<juce::ComboBox> (selector, "Sample rate")->getText(), "96000 Hz");

    controlOf<juce::ComboBox> (selector, "Audio buffer size")->setSelectedId (512, juce::sendNotificationSync);
    rig.deliverChanges();
    EXPECT_EQ (rig.manager.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 512);
    // Changing the buffer size leaves the 96000 Hz rate in place.
    EXPECT_EQ (rig.manager.getCurrentAudioDevice()->getCurrentSampleRate(), 96000.0);

    // Back to the six-channel output; its list follows the device.
    controlOf<juce::ComboBox> (selector, "Output")->setText ("Studio Out", juce::sendNotificationSync);
    rig.deliverChanges();
    auto* outputs = controlOf<ChannelList> (selector, "Output Channels");
    ASSERT_NE (outputs, nullptr);
    EXPECT_EQ (outputs->getNumRows(), 6);

    // The channel bits as a binary string with the highest channel first. "11" means channels 0
    // and 1 are on.
    const auto activeOutputs = [&] { return rig.manager.getAudioDeviceSetup().outputChannels.toString (2); };
    EXPECT_EQ (activeOutputs(), "11");
    // Row 4 toggles channel 4, giving 10011. Then row 0 clears channel 0, giving 10010.
    outputs->returnKeyPressed (4);
    EXPECT_EQ (activeOutputs(), "10011");
    outputs->returnKeyPressed (0);
    EXPECT_EQ (activeOutputs(), "10010");
    // Editing the channels by hand turns off the default-channels flag.
    EXPECT_FALSE (rig.manager.getAudioDeviceSetup().useDefaultOutputChannels);

    auto* inputs = controlOf<ChannelList> (selector, "Input Channels");
    ASSERT_NE (inputs, nullptr);
    inputs->returnKeyPressed (1);
    EXPECT_EQ (rig.manager.getAudioDeviceSetup().inputChannels.toString (2), "1");

    // "None" closes the device: the test button goes grey and the lists go.
    controlOf<juce::ComboBox> (selector, "Output")->setSelectedId (-1, juce::sendNotificationSync);
    controlOf<juce::ComboBox> (selector, "Input")->setSelectedId (-1, juce::sendNotificationSync);
    rig.deliverChanges();
    EXPECT_EQ (rig.manager.getCurrentAudioDevice(), nullptr);
    EXPECT_FALSE (buttonWithText (selector, "TEST")->isEnabled());
    EXPECT_EQ (labelWithText (selector, "Output Channels"), nullptr);
    EXPECT_EQ (labelWithText (selector, "Sample rate"), nullptr);
}

TEST (AudioDeviceSettingsChoices, ResetDeviceReopensTheDeviceWithTheSameSettings)
{
    Rig rig;
    Selector selector (rig.manager, 0, 4, 0, 6, false, false, false, false);
    selector.setSize (600, 400);

    controlOf<juce::ComboBox> (selector, "Audio buffer size")->setSelectedId (128, juce::sendNotificationSync);
    rig.deliverChanges();
    auto* type = dynamic_cast<FakeAudio::DeviceType*> (rig.manager.getCurrentDeviceTypeObject());
    ASSERT_NE (type, nullptr);
    // The device type's creation count before the reset, so the test can tell the device was built
    // again rather than kept.
    const auto created = type->devicesCreated;

    buttonWithText (selector, "RESET DEVICE")->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    rig.deliverChanges();

    EXPECT_EQ (type->devicesCreated, created + 1);
    auto* after = rig.manager.getCurrentAudioDevice();
    ASSERT_NE (after, nullptr);
    EXPECT_TRUE (after->isOpen());
    EXPECT_EQ (after->getCurrentBufferSizeSamples(), 128);
    EXPECT_EQ (rig.manager.getAudioDeviceSetup().outputDeviceName, "Studio Out");
    EXPECT_NE (buttonWithText (selector, "CONTROL PANEL"), nullptr);
}

TEST (AudioDeviceSettingsChoices, StereoPairsAreNamedAndSwitchedTogether)
{
    Rig rig;
    // With stereo pairs on, the six outputs show as three rows of two channels.
    Selector selector (rig.manager, 0, 4, 0, 6, false, false, true, false);
    selector.setSize (600, 400);

    auto* outputs = controlOf<ChannelList> (selector, "Output Channels");
    ASSERT_NE (outputs, nullptr);
    ASSERT_EQ (outputs->getNumRows(), 3);

    // Row 2 switches channels 4 and 5 together. With 0 and 1 already on, that gives 110011.
    outputs->returnKeyPressed (2);
    EXPECT_EQ (rig.manager.getAudioDeviceSetup().outputChannels.toString (2), "110011");

    // The maximum is three pairs' worth of six channels; at four channels per
    // side the input list lets at most two pairs be on.
    auto* inputs = controlOf<ChannelList> (selector, "Input Channels");
    ASSERT_EQ (inputs->getNumRows(), 2);
    // Row 1 turns on channels 2 and 3 (1111). Then row 0 turns off channels 0 and 1 (1100).
    inputs->returnKeyPressed (1);
    EXPECT_EQ (rig.manager.getAudioDeviceSetup().inputChannels.toString (2), "1111");
    inputs->returnKeyPressed (0);
    EXPECT_EQ (rig.manager.getAudioDeviceSetup().inputChannels.toString (2), "1100");
}

TEST (AudioDeviceSettingsChoices, ChoosingAnotherDeviceTypeReplacesThePanel)
{
    Rig rig (true);
    Selector selector (rig.manager, 0, 4, 0, 6, false, false, false, false);
    selector.setSize (600, 400);

    // The SafePointer becomes null when its panel is deleted, which shows the panel is replaced
    // rather than reused.
    juce::Component::SafePointer<Panel> first (panelOf (selector));
    ASSERT_NE (first.getComponent(), nullptr);

    controlOf<juce::ComboBox> (selector, "Audio device type")->setText ("Fake Duplex", juce::sendNotificationSync);
    rig.deliverChanges();

    EXPECT_EQ (first.getComponent(), nullptr);
    ASSERT_NE (panelOf (selector), nullptr);
    EXPECT_EQ (rig.manager.getCurrentAudioDevice()->getName(), "Duplex Card");
    EXPECT_EQ (controlOf<juce::ComboBox> (selector, "Device")->getText(), "Duplex Card");
}

//==============================================================================
TEST (AudioDeviceSettingsLookAndFeel, OnlyTheThreeActionButtonsUseThePanelsLookAndFeel)
{
    Rig rig;
    Selector selector (rig.manager, 0, 4, 0, 6, false, false, false, true);
    selector.setSize (600, 400);

    auto* panel = panelOf (selector);
    auto* test = buttonWithText (selector, "TEST");
    ASSERT_TRUE (panel && test);

    // The three action buttons share the panel's own TextButtonLookAndFeel. The advanced-settings
    // button keeps the panel's inherited look-and-feel, which is a different object.
    auto* own = dynamic_cast<Panel::TextButtonLookAndFeel*> (&test->getLookAndFeel());
    ASSERT_NE (own, nullptr);
    EXPECT_EQ (&buttonWithText (selector, "CONTROL PANEL")->getLookAndFeel(), own);
    EXPECT_EQ (&buttonWithText (selector, "RESET DEVICE")->getLookAndFeel(), own);
    EXPECT_EQ (&buttonWithText (selector, "Show advanced settings...")->getLookAndFeel(), &panel->getLookAndFeel());
    EXPECT_NE (&panel->getLookAndFeel(), static_cast<juce::LookAndFeel*> (own));
}

// Watches the panel's first member to go: by then the destructor has run, and
// the look-and-feel, destroyed next, must be in use by nothing.
struct LookAndFeelUsers : juce::ComponentListener
{
    // Counts the watched buttons that still point at the look-and-feel at the moment the watched
    // channel list starts to be deleted.
    void componentBeingDeleted (juce::Component&) override
    {
        seen = true;
        for (auto& button : buttons)
            if (button != nullptr && &button->getLookAndFeel() == lookAndFeel)
                ++users;
    }

    const juce::LookAndFeel* lookAndFeel = nullptr;
    std::vector<juce::Component::SafePointer<juce::TextButton>> buttons;
    bool seen = false;
    int users = 0;
};

TEST (AudioDeviceSettingsLookAndFeel, DestroyingThePanelLeavesNoButtonOnItsLookAndFeel)
{
    Rig rig;
    auto selector = std::make_unique<Selector> (rig.manager, 0, 4, 0, 6, false, false, false, true);
    selector->setSize (600, 400);

    LookAndFeelUsers watch;
    for (auto* text : { "TEST", "CONTROL PANEL", "RESET DEVICE" })
        watch.buttons.emplace_back (buttonWithText (*selector, text));
    ASSERT_NE (watch.buttons.front().getComponent(), nullptr);
    watch.lookAndFeel = &watch.buttons.front()->getLookAndFeel();

    // The first channel list found is the member whose deletion is watched.
    auto* lists = findAll<ChannelList> (*selector).front();
    lists->addComponentListener (&watch);

    // Destroying the selector destroys its panel. The expectations below require that the deletion
    // was seen, that no button used the look-and-feel then, and that all three buttons are gone.
    selector.reset();
    EXPECT_TRUE (watch.seen);
    EXPECT_EQ (watch.users, 0);
    for (auto& button : watch.buttons)
        EXPECT_EQ (button.getComponent(), nullptr);
}

//==============================================================================
// The background alone, over opaque black, read back pixel by pixel.
class ButtonPainter
{
public:
    struct LookAndFeel : Panel::TextButtonLookAndFeel
    {
        // Overriding isUnderMouse lets a test set hover without a real mouse.
        bool isUnderMouse (const juce::Component&) const override { return hover; }
        bool hover = false;
    };

    ButtonPainter() { button.setLookAndFeel (&lookAndFeel); button.setSize (60, 24); }
    // Detaches the button so it no longer refers to the painter's look-and-feel.
    ~ButtonPainter() { button.setLookAndFeel (nullptr); }

    juce::Image paint (bool highlighted, bool down)
    {
        juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (image);
        // A black fill first, so a translucent background blends over a known colour.
        g.fillAll (juce::Colours::black);
        lookAndFeel.drawButtonBackground (g, button, button.findColour (juce::TextButton::buttonColourId),
                                          highlighted, down);
        return image;
    }

    LookAndFeel lookAndFeel;
    juce::TextButton button { "TEST" };
};

void expectPixel (const juce::Image& image, int x, int y, juce::Colour expected, const char* what)
{
    const auto actual = image.getPixelAt (x, y);
    // Each colour channel may differ by up to 2 levels, and alpha is not compared.
    const auto near = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= 2; };
    EXPECT_TRUE (near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen())
                 && near (actual.getBlue(), expected.getBlue()))
        << what << " at (" << x << ", " << y << "): " << actual.toDisplayString (false) << " instead of "
        << expected.toDisplayString (false);
}

TEST (AudioDeviceSettingsLookAndFeel, ButtonFillIsTranslucentGreyInARoundedRectangleWithoutOutline)
{
    ButtonPainter painter;
    // The default button colour, which is translucent.
    EXPECT_EQ (painter.button.findColour (juce::TextButton::buttonColourId).getARGB(), 0x33a5a4a4u);

    const auto fill = juce::Colour (0x33a5a4a4).withMultipliedSaturation (0.9f);
    const auto image = painter.paint (false, false);
    // The colour of c drawn over black at a given coverage: black moved toward opaque c by c's
    // alpha times the coverage. For example, alpha 0x33 is 51 / 255 = 0.2, so full coverage gives
    // 20 % of the way to c.
    const auto over = [] (juce::Colour c, float coverage) { return juce::Colours::black.interpolatedWith (c.withAlpha (1.0f), c.getFloatAlpha() * coverage); };

    expectPixel (image, 30, 12, over (fill, 1.0f), "inside");
    // Pixel (2, 2) lies inside a corner of radius 4, while (0, 0) and (59, 23) lie outside their
    // rounded corners.
    expectPixel (image, 2, 2, over (fill, 1.0f), "inside the corner of radius 4");
    expectPixel (image, 0, 0, juce::Colours::black, "beyond the rounded corner");
    expectPixel (image, 59, 23, juce::Colours::black, "beyond the rounded corner");
    // Edges are half-covered fill, not an outline colour.
    expectPixel (image, 30, 0, over (fill, 0.5f), "top edge");
    expectPixel (image, 0, 12, over (fill, 0.5f), "left edge");

    // The button height passed in is 80, yet the font height must still be 14.
    const auto font = painter.lookAndFeel.getTextButtonFont (painter.button, 80);
    EXPECT_EQ (font.getTypefaceName(), Quorvi::LookAndFeel::getSmallTextFont().getTypefaceName());
    EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.05f);
}

TEST (AudioDeviceSettingsLookAndFeel, ConnectedEdgesSquareOnlyTheirCorners)
{
    ButtonPainter painter;
    painter.button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff3366cc));
    const auto fill = juce::Colour (0xff3366cc).withMultipliedSaturation (0.9f);

    // Connecting the left edge squares both left corners and leaves the right corners round.
    painter.button.setConnectedEdges (juce::Button::ConnectedOnLeft);
    auto image = painter.paint (false, false);
    expectPixel (image, 1, 1, fill, "square top-left corner");
    expectPixel (image, 1, 22, fill, "square bottom-left corner");
    expectPixel (image, 59, 0, juce::Colours::black, "round top-right corner");

    painter.button.setConnectedEdges (juce::Button::ConnectedOnTop);
    image = painter.paint (false, false);
    expectPixel (image, 1, 1, fill, "square top-left corner");
    expectPixel (image, 58, 1, fill, "square top-right corner");
    expectPixel (image, 0, 23, juce::Colours::black, "round bottom-left corner");
}

TEST (AudioDeviceSettingsLookAndFeel, PressHoverAndDisabledChangeTheFill)
{
    // A saturated opaque colour, so that each change shows in the pixels.
    const juce::Colour base (0xff3366cc);
    const auto normal = base.withMultipliedSaturation (0.9f);

    struct Case
    {
        const char* name;
        bool highlighted, down, hover, enabled;
        juce::Colour expected;
    };

    // Down replaces the highlight's 0.05 contrast with 0.2. Hover adds brighter (0.4) on top of
    // that. Disabled draws the fill at half strength over black.
    const Case cases[] = {
        { "untouched", false, false, false, true, normal },
        { "highlighted", true, false, false, true, normal.contrasting (0.05f) },
        { "down", false, true, false, true, normal.contrasting (0.2f) },
        { "down beats highlighted", true, true, false, true, normal.contrasting (0.2f) },
        { "hover", false, false, true, true, normal.brighter (0.4f) },
        { "hover and down", true, true, true, true, normal.contrasting (0.2f).brighter (0.4f) },
        { "disabled", false, false, false, false, juce::Colours::black.interpolatedWith (normal, 0.5f) },
    };

    for (const auto& c : cases)
    {
        ButtonPainter painter;
        painter.button.setColour (juce::TextButton::buttonColourId, base);
        painter.lookAndFeel.hover = c.hover;
        painter.button.setEnabled (c.enabled);
        expectPixel (painter.paint (c.highlighted, c.down), 30, 12, c.expected, c.name);
    }
}
