#include "HostCommands.h"

#include "HostedPlugin.h"
#include "PedalEditorCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <iostream>

// Drives the pedal editor with the X input tool as a person would: the host
// shows the editor in a top-level window at the screen's corner, xdotool
// clicks, drags and resizes, and the host checks the parameters and the saved
// state after each step.
namespace
{
class Drive
{
public:
    Drive (HostedPlugin& p, juce::AudioProcessorEditor& w) : plugin (p), window (w) {}

    bool expect (bool ok, const juce::String& what, const juce::String& detail = {})
    {
        return tally.expect (ok, what, detail);
    }

    // Runs one tool while the host keeps its message loop and the audio going.
    bool run (const juce::StringArray& command)
    {
        juce::ChildProcess child;
        if (! child.start (command, juce::ChildProcess::wantStdErr))
            return expect (false, "runs " + command[0]);

        juce::AudioBuffer<float> buffer (2, 512);
        while (child.isRunning())
        {
            fillTestSignal (buffer, 48000.0);
            plugin.process (buffer);
            pumpMessages (10);
        }
        settle();
        const auto output = child.readAllProcessOutput();
        return expect (child.getExitCode() == 0, command.joinIntoString (" "), output);
    }

    bool xdotool (const juce::String& arguments)
    {
        return run (juce::StringArray::fromTokens ("xdotool " + arguments, " ", "\""));
    }

    void settle()
    {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int i = 0; i < 20; ++i)
        {
            fillTestSignal (buffer, 48000.0);
            plugin.process (buffer);
            pumpMessages (20);
        }
    }

    float value (const juce::String& name)
    {
        auto* parameter = plugin.findParameter (name);
        return parameter != nullptr ? parameter->getValue() : -1.0f;
    }

    // The plug-in's own state document inside the host's state.
    std::unique_ptr<juce::XmlElement> savedState()
    {
        juce::MemoryBlock hostState;
        plugin.instance().getStateInformation (hostState);
        auto host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        if (host == nullptr)
            return {};
        auto* component = host->getChildByName ("IComponent");
        if (component == nullptr)
            return {};
        juce::MemoryBlock state;
        state.fromBase64Encoding (component->getAllSubText());

        // The plug-in's block may sit inside a VST2-compatible chunk header:
        // it starts at the magic of JUCE's XML block.
        const auto* bytes = static_cast<const char*> (state.getData());
        for (size_t i = 0; i + 4 <= state.getSize(); ++i)
            if (std::memcmp (bytes + i, "VC2!", 4) == 0)
                return juce::AudioProcessor::getXmlFromBinary (bytes + i, (int) (state.getSize() - i));
        return {};
    }

    static juce::String at (juce::Point<int> p)
    {
        return juce::String (p.x) + " " + juce::String (p.y);
    }

    HostedPlugin& plugin;
    juce::AudioProcessorEditor& window;
    CheckTally tally;
};

// The first program's element of the saved state, and its active page.
const juce::XmlElement* firstProgram (const juce::XmlElement& state)
{
    if (auto* properties = state.getChildByName ("Properties"))
        return properties->getChildByName ("Preset");
    return nullptr;
}

double scaleOf (const juce::XmlElement& state)
{
    for (auto* misc : state.getChildWithTagNameIterator ("MISCELLANEOUS"))
        if (misc->getStringAttribute ("id") == "SCALE")
            return misc->getDoubleAttribute ("value", -1.0);
    return -1.0;
}

// The page's stored value of one parameter, as the state document writes it.
juce::String storedValue (const juce::XmlElement& program, int page, const juce::String& name)
{
    for (auto* channel : program.getChildWithTagNameIterator ("Channel"))
        if (channel->getIntAttribute ("channel", -1) == page)
            for (auto* value : channel->getChildWithTagNameIterator ("Value"))
                if (value->getStringAttribute ("property") == name)
                    return value->getAllSubText().trim();
    return {};
}
} // namespace

namespace HostCommands
{
int drive (const juce::StringArray& args)
{
    if (args.size() != 2)
    {
        std::cerr << "drive takes a bundle and a screenshot file\n" << usage();
        return 2;
    }
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        std::cerr << "drive needs a display\n";
        return 2;
    }

    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
    const auto screenshot = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
    screenshot.getParentDirectory().createDirectory();

    juce::String error;
    auto plugin = HostedPlugin::load (bundle, 48000.0, 512, error);
    if (plugin == nullptr || ! plugin->prepare (48000.0, 512, 2))
    {
        std::cerr << "cannot load " << bundle.getFullPathName() << ": " << error << "\n";
        return 1;
    }

    auto& instance = plugin->instance();
    std::unique_ptr<juce::AudioProcessorEditor> window (instance.createEditorIfNeeded());
    if (window == nullptr)
    {
        std::cerr << "no editor\n";
        return 1;
    }

    Drive d (*plugin, *window);

    // A plain top-level window at the screen's corner, so that the editor's
    // pixels are the screen's.
    window->setOpaque (true);
    window->addToDesktop (juce::ComponentPeer::windowIsResizable);
    window->setTopLeftPosition (0, 0);
    window->setVisible (true);
    d.settle();
    d.expect (window->getWidth() == PedalLayout::width && window->getHeight() == PedalLayout::height,
              "editor shown at 530 x 650", juce::String (window->getWidth()) + " x " + juce::String (window->getHeight()));

    // Foot switch: one click turns the effect off.
    const float bypassBefore = d.value ("onBypass");
    // The first pointer move may reach the window while it is still being
    // mapped: let the pointer rest on the switch before pressing. On a busy
    // machine the very first click can still be lost to the window: a click
    // that changed nothing is made once more (a click that toggled twice
    // would still fail).
    for (int attempt = 0; attempt < 2 && d.value ("onBypass") == bypassBefore; ++attempt)
        d.xdotool ("mousemove " + Drive::at (PedalLayout::footSwitch) + " sleep 0.5 mousemove "
                   + Drive::at (PedalLayout::footSwitch.translated (1, 0)) + " sleep 0.2 click 1");
    d.expect (d.value ("onBypass") == 1.0f - bypassBefore, "foot switch click toggles onBypass",
              juce::String (bypassBefore) + " -> " + juce::String (d.value ("onBypass")));

    // Gain: dragging upwards turns it up.
    const float gainBefore = d.value ("gain");
    const auto knob = PedalLayout::gainKnob;
    d.xdotool ("mousemove " + Drive::at (knob) + " mousedown 1 sleep 0.1"
               + " mousemove " + Drive::at (knob.translated (0, -10)) + " sleep 0.1"
               + " mousemove " + Drive::at (knob.translated (0, -25)) + " sleep 0.1"
               + " mousemove " + Drive::at (knob.translated (0, -40)) + " sleep 0.1 mouseup 1");
    const float gainAfter = d.value ("gain");
    d.expect (gainAfter > gainBefore + 0.02f, "dragging the gain knob up turns gain up",
              juce::String (gainBefore) + " -> " + juce::String (gainAfter));

    if (auto state = d.savedState())
        if (auto* program = firstProgram (*state))
            d.expect (storedValue (*program, 0, "gain").getFloatValue() == juce::String (gainAfter, 5).getFloatValue(),
                      "page A keeps the dragged gain in the saved state", storedValue (*program, 0, "gain"));

    // Page B: its own stored values come back, so the switch and the gain
    // return to what page B holds.
    d.xdotool ("mousemove " + Drive::at (PedalLayout::pageB) + " click 1");
    {
        auto state = d.savedState();
        auto* program = state != nullptr ? firstProgram (*state) : nullptr;
        d.expect (program != nullptr && program->getIntAttribute ("activeChannel", -1) == 1, "page B is active in the saved state");
        if (program != nullptr)
        {
            const auto gainB = storedValue (*program, 1, "gain").getFloatValue();
            d.expect (std::abs (d.value ("gain") - gainB) < 1.0e-4f, "gain shows page B's value",
                      juce::String (d.value ("gain")) + " vs " + juce::String (gainB));
            d.expect (storedValue (*program, 0, "gain").getFloatValue() == juce::String (gainAfter, 5).getFloatValue(),
                      "page A still holds the dragged gain");
        }
    }

    // Model: a click without moving opens the selector's menu under the
    // selector's left edge; "SHRD" is its third item, about 70 px below the
    // selector's centre at this size.
    d.xdotool ("mousemove " + Drive::at (PedalLayout::modelSelector) + " click 1 sleep 0.5");
    const auto shot = screenshot.getSiblingFile (screenshot.getFileNameWithoutExtension() + "-menu.png");
    d.run ({ "import", "-window", "root", shot.getFullPathName() });
    d.xdotool ("mousemove " + Drive::at (PedalLayout::modelSelector.translated (-57, 69)) + " click 1");
    d.expect (d.value ("type") == 1.0f, "choosing SHRD from the selector's menu sets model 2", juce::String (d.value ("type")));

    // Resize the window as a window manager would.
    const auto windowId = juce::String ((juce::pointer_sized_uint) window->getPeer()->getNativeHandle());
    d.xdotool ("windowsize " + windowId + " 795 975");
    d.settle();
    d.expect (window->getWidth() == 795 && window->getHeight() == 975, "window resized to 795 x 975",
              juce::String (window->getWidth()) + " x " + juce::String (window->getHeight()));

    if (auto state = d.savedState())
    {
        d.expect (std::abs (scaleOf (*state) - 1.5) < 1.0e-6, "saved state holds the new scale 1.5", juce::String (scaleOf (*state)));
        if (auto* program = firstProgram (*state))
            d.expect (storedValue (*program, 1, "type") == "2", "page B holds model 2", storedValue (*program, 1, "type"));
    }
    else
    {
        d.expect (false, "state can be read back");
    }

    d.run ({ "import", "-window", "root", screenshot.getFullPathName() });
    d.expect (screenshot.getSize() > 0, "screenshot saved", screenshot.getFullPathName());

    instance.editorBeingDeleted (window.get());
    window.reset();
    pumpMessages (200);

    return d.tally.finish();
}
} // namespace HostCommands
