// Device-settings behaviour that needs windows on a display: the error box,
// keyboard focus and the real mouse pointer.

#include "tests/widgets/DeviceSettingsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace DeviceSettingsTest;
using Selector = Quorvi::AudioDeviceSelectorComponent;

namespace
{
// Runs the message loop in 20 ms slices until the condition holds or the time is up, then asks the
// condition once more, so one met during the last slice still counts. With the default the
// condition gets about 3000 ms of dispatching.
bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 3000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return done();
}

// Notes what every message box was asked to say.
struct RecordingLookAndFeel : Quorvi::LookAndFeel
{
    // Records the title and message first, then builds the box through the base look-and-feel, so
    // the window on screen is the one the base class makes and the test can compare texts without
    // reading the window.
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType icon,
                                          int numButtons, juce::Component* associated) override
    {
        titles.add (title);
        messages.add (message);
        return Quorvi::LookAndFeel::createAlertWindow (title, message, button1, button2, button3, icon,
                                                       numButtons, associated);
    }

    juce::StringArray titles, messages;
};

// Makes the recording look-and-feel the process default for one test's scope, so message boxes
// created meanwhile go through it. The destructor clears the default before the member is
// destroyed.
struct DefaultLookAndFeel
{
    DefaultLookAndFeel() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    ~DefaultLookAndFeel() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
    RecordingLookAndFeel lookAndFeel;
};

// A window holding one component, on the virtual display.
struct Window
{
    // Puts the content in a holder at (100, 100) on the desktop as a temporary window and waits
    // until the holder reports that it is showing, so later snapshots, focus and mouse events
    // reach a live peer.
    explicit Window (juce::Component& content, int width, int height)
    {
        holder.setBounds (100, 100, width, height);
        holder.addAndMakeVisible (content);
        holder.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        holder.setVisible (true);
        pumpUntil ([this] { return holder.isShowing(); });
    }

    // Removing the holder from the desktop destroys its peer before the holder and its content go.
    ~Window() { holder.removeFromDesktop(); }

    juce::Component holder;
};

// A pixel of the fill left of the centred text.
juce::Colour fillColour (juce::Component& c)
{
    // The snapshot can have transparent pixels. Drawing it over opaque black gives plain RGB
    // values to compare. For a 24-pixel-high button the pixel read is (5, 12).
    auto image = c.createComponentSnapshot (c.getLocalBounds(), false, 1.0f);
    juce::Image opaque (juce::Image::RGB, image.getWidth(), image.getHeight(), true);
    {
        juce::Graphics g (opaque);
        g.fillAll (juce::Colours::black);
        g.drawImageAt (image, 0, 0);
    }
    return opaque.getPixelAt (5, image.getHeight() / 2);
}

void expectNear (juce::Colour actual, juce::Colour expected, const char* what)
{
    // Each channel may differ by up to 2, which absorbs rounding in drawing; alpha is not
    // compared.
    const auto near = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= 2; };
    EXPECT_TRUE (near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen())
                 && near (actual.getBlue(), expected.getBlue()))
        << what << ": " << actual.toDisplayString (false) << " instead of " << expected.toDisplayString (false);
}
} // namespace

TEST (AudioDeviceSettingsDisplay, DeviceThatFailsToOpenShowsTheManagersErrorInAWarningBox)
{
    DefaultLookAndFeel defaults;
    Rig rig;
    Selector selector (rig.manager, 0, 4, 0, 6, false, false, false, false);
    selector.setSize (600, 400);
    Window window (selector, 600, 400);

    auto* outputBox = controlOf<juce::ComboBox> (selector, "Output");
    ASSERT_NE (outputBox, nullptr);
    // The synchronous notification makes the selector try to open this device before the call
    // returns; the test expects it to fail and leave no current device.
    outputBox->setText ("Broken Out", juce::sendNotificationSync);

    EXPECT_EQ (rig.manager.getCurrentAudioDevice(), nullptr);
    // The warning box appears asynchronously, so the loop must run before it becomes the modal
    // component.
    ASSERT_TRUE (pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));

    auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Error when trying to open audio device!");
    // Exactly one box was requested, and its message is the manager's failure text.
    EXPECT_EQ (defaults.lookAndFeel.titles, juce::StringArray ("Error when trying to open audio device!"));
    EXPECT_EQ (defaults.lookAndFeel.messages, juce::StringArray (FakeAudio::openFailure));

    // The panel shows that nothing is open.
    rig.deliverChanges();
    // Once the change messages are delivered, no output is selected (-1) and the sample-rate row
    // is gone.
    EXPECT_EQ (outputBox->getSelectedId(), -1);
    EXPECT_EQ (labelWithText (selector, "Sample rate"), nullptr);

    // Dismissed boxes are deleted later, on the message loop.
    juce::Component::SafePointer<juce::AlertWindow> dismissed (box);
    // The SafePointer turns null only when the dismissed window is actually deleted.
    box->exitModalState (0);
    EXPECT_TRUE (pumpUntil ([&] { return dismissed == nullptr; }));
}

TEST (AudioDeviceSettingsDisplay, FocusRaisesTheSaturationAndTheMousePointerBrightens)
{
    Quorvi::AudioDeviceSettingsPanel::TextButtonLookAndFeel lookAndFeel;
    const juce::Colour base (0xff3366cc);

    juce::TextButton button ("TEST");
    button.setLookAndFeel (&lookAndFeel);
    button.setColour (juce::TextButton::buttonColourId, base);
    button.setBounds (0, 0, 80, 24);
    button.setWantsKeyboardFocus (true);

    {
        Window window (button, 80, 24);

        // Neither focused nor hovered, the fill is the button colour with its saturation times
        // 0.9.
        expectNear (fillColour (button), base.withMultipliedSaturation (0.9f), "untouched");

        button.grabKeyboardFocus();
        // Focus changes arrive through the message loop, so the test waits for them before taking
        // a snapshot.
        ASSERT_TRUE (pumpUntil ([&] { return button.hasKeyboardFocus (true); }));
        expectNear (fillColour (button), base.withMultipliedSaturation (1.3f), "focused");

        const auto centre = button.getScreenBounds().getCentre().toFloat();
        // Besides moving the real pointer, a mouse event at the same point is fed to the peer, so
        // the button notices the hover without waiting for the system to report the move.
        juce::Desktop::setMousePosition (centre.roundToInt());
        if (auto* peer = window.holder.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                    peer->globalToLocal (centre), {}, juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        ASSERT_TRUE (pumpUntil ([&] { return button.isMouseOver (false) && button.isOver(); }));
        // Focused and hovered, the focused colour is contrasted by 0.05 and then brightened by
        // 0.4.
        expectNear (fillColour (button), base.withMultipliedSaturation (1.3f).contrasting (0.05f).brighter (0.4f),
                    "focused, under the mouse");

        // Moves the pointer off the window so the next test does not start with it over a
        // component.
        juce::Desktop::setMousePosition ({ 5, 5 });
    }

    // The button drops its pointer to the local look-and-feel while both still exist.
    button.setLookAndFeel (nullptr);
}
