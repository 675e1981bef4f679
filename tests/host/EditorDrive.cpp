#include "HostCommands.h"

#include "HostedPlugin.h"
#include "PedalEditorCheck.h"

#include "../common/GestureLog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <iostream>

// Drives the pedal editor with the X input tool as a person would: the host
// shows the editor in a top-level window at the screen's corner, xdotool
// clicks, drags and resizes, and the host checks the parameters, the saved
// state and the change gestures it heard after each step.
namespace
{
class Drive
{
public:
    Drive (HostedPlugin& p, juce::AudioProcessorEditor& w) : plugin (p), window (w), log (p.instance()) {}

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

    // Each step ends with the pointer nudged a pixel and back. The plug-in
    // hears of X events only when its connection has news: events that came
    // in while it drew wait unread until the next one (a person's pointer is
    // never that still).
    bool xdotool (const juce::String& arguments)
    {
        const bool ok = run (juce::StringArray::fromTokens ("xdotool " + arguments, " ", "\""));
        nudge();
        return ok;
    }

    void nudge()
    {
        run ({ "xdotool", "mousemove_relative", "1", "0" });
        run ({ "xdotool", "mousemove_relative", "--", "-1", "0" });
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

    // What the host heard since the last step: `gestures` balanced gestures,
    // all of the named parameter (none: no gesture at all), and every value
    // inside one; the last gesture ends at the parameter's value. After a
    // switch the host reads every value again: those values are no edits.
    void expectGestures (const juce::String& step, const juce::String& name, size_t gestures, bool hostRereads = false)
    {
        // A busy machine may hand the plug-in the mouse's release late.
        for (int i = 0; i < 10 && ! log.read().open.isEmpty(); ++i)
            nudge();

        const auto reading = log.read();
        juce::StringArray heard;
        bool onlyThatOne = true;
        for (const auto& g : reading.gestures)
        {
            heard.add (log.nameOf (g.index) + " (" + juce::String ((int) g.values.size()) + " values)");
            onlyThatOne = onlyThatOne && log.nameOf (g.index) == name;
            parametersHeard.addIfNotAlreadyThere (log.nameOf (g.index));
        }
        gesturesHeard += (int) reading.gestures.size();
        if (! hostRereads)
        {
            valuesHeard += reading.values;
            valuesOutside += reading.strays.size();
        }

        expect (reading.faults.isEmpty() && reading.open.isEmpty(), step + ": gestures balanced",
                reading.faults.joinIntoString ("; ") + (reading.open.isEmpty() ? "" : " open: " + reading.open.joinIntoString (", ")));
        if (hostRereads)
            std::cout << step << ": the host read " << reading.strays.size() << " values again" << std::endl;
        else
            expect (reading.strays.isEmpty(), step + ": every value inside a gesture", reading.strays.joinIntoString ("; "));
        expect (reading.gestures.size() == gestures && onlyThatOne,
                step + ": " + juce::String ((int) gestures) + " gesture(s)" + (gestures > 0 ? " of " + name : juce::String()),
                heard.isEmpty() ? juce::String ("none") : heard.joinIntoString (", "));
        if (gestures > 0 && ! reading.gestures.empty() && ! reading.gestures.back().values.empty())
            expect (reading.gestures.back().values.back() == value (name), step + ": the last value heard is the one in force",
                    juce::String (reading.gestures.back().values.back()) + " vs " + juce::String (value (name)));
        log.clear();
    }

    HostedPlugin& plugin;
    juce::AudioProcessorEditor& window;
    GestureLog log;
    CheckTally tally;
    int gesturesHeard = 0;
    int valuesHeard = 0;
    int valuesOutside = 0;
    juce::StringArray parametersHeard;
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

    // Loading hands the plug-in's controller the component's state, and the
    // plug-in then asks the host to read every value again, later, on its own
    // message thread: that read-back is no edit, so it is waited for before
    // the gestures are recorded.
    {
        ProgramChangeCount readBack (instance);
        for (int waited = 0; readBack.count.load() == 0 && waited < 5000; waited += 10)
            pumpMessages (10);
    }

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

    d.expectGestures ("opening the editor", {}, 0);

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
    d.expectGestures ("foot switch click", "onBypass", 1);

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
    d.expectGestures ("gain knob drag", "gain", 1);

    if (auto state = d.savedState())
        if (auto* program = firstProgram (*state))
            d.expect (storedValue (*program, 0, "gain").getFloatValue() == juce::String (gainAfter, 5).getFloatValue(),
                      "page A keeps the dragged gain in the saved state", storedValue (*program, 0, "gain"));

    // Page B: its own stored values come back, so the switch and the gain
    // return to what page B holds.
    d.xdotool ("mousemove " + Drive::at (PedalLayout::pageB) + " click 1");
    d.expectGestures ("page switch", {}, 0, true);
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
    // The click that opens the menu is a press of the selector, with no value.
    d.expectGestures ("selector click and menu choice", "type", 2);

    // The selector dragged down one position, from SHRD to GVNR.
    const auto selector = PedalLayout::modelSelector;
    d.xdotool ("mousemove " + Drive::at (selector) + " mousedown 1 sleep 0.1"
               + " mousemove " + Drive::at (selector.translated (0, 25)) + " sleep 0.1"
               + " mousemove " + Drive::at (selector.translated (0, 50)) + " sleep 0.1 mouseup 1");
    d.expect (d.value ("type") == 0.5f, "dragging the selector down sets model 1", juce::String (d.value ("type")));
    d.expectGestures ("selector drag", "type", 1);

    // One step of the wheel turns the low knob up.
    const float lowBefore = d.value ("low");
    d.xdotool ("mousemove " + Drive::at (PedalLayout::lowKnob) + " sleep 0.1 click 4");
    d.expect (d.value ("low") > lowBefore, "a wheel step turns low up", juce::String (lowBefore) + " -> " + juce::String (d.value ("low")));
    d.expectGestures ("wheel step", "low", 1);

    // An alt-click puts the high knob back to its middle.
    d.xdotool ("mousemove " + Drive::at (PedalLayout::highKnob) + " sleep 0.1 keydown alt click 1 keyup alt");
    d.expect (d.value ("high") == 0.5f, "an alt-click resets high to 0.5", juce::String (d.value ("high")));
    d.expectGestures ("alt-click reset", "high", 1);

    // The settings strip: a toggle and the input knob, then the strip hidden again.
    d.xdotool ("mousemove " + Drive::at (PedalLayout::settingsButton) + " click 1");
    d.expectGestures ("settings button", {}, 0);
    d.xdotool ("mousemove " + Drive::at (PedalLayout::oversampling8x) + " click 1");
    d.expect (d.value ("oversampling") == 1.0f, "the 8x toggle sets oversampling to 8x", juce::String (d.value ("oversampling")));
    d.expectGestures ("oversampling toggle click", "oversampling", 1);
    const float inputBefore = d.value ("inputVol");
    const auto input = PedalLayout::inputKnob;
    d.xdotool ("mousemove " + Drive::at (input) + " mousedown 1 sleep 0.1"
               + " mousemove " + Drive::at (input.translated (0, -10)) + " sleep 0.1"
               + " mousemove " + Drive::at (input.translated (0, -20)) + " sleep 0.1 mouseup 1");
    d.expect (d.value ("inputVol") > inputBefore, "dragging the input knob up turns the input up",
              juce::String (inputBefore) + " -> " + juce::String (d.value ("inputVol")));
    d.expectGestures ("input knob drag", "inputVol", 1);
    d.xdotool ("mousemove " + Drive::at (PedalLayout::settingsButton) + " click 1");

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
            d.expect (storedValue (*program, 1, "type") == "1", "page B holds model 1", storedValue (*program, 1, "type"));
    }
    else
    {
        d.expect (false, "state can be read back");
    }

    d.run ({ "import", "-window", "root", screenshot.getFullPathName() });
    d.expect (screenshot.getSize() > 0, "screenshot saved", screenshot.getFullPathName());

    // The editor closed in the middle of a drag of the level knob: the host
    // hears the end of the gesture, although the button is still down.
    const auto level = (PedalLayout::levelKnob.toFloat() * 1.5f).toInt();
    d.xdotool ("mousemove " + Drive::at (level) + " mousedown 1 sleep 0.1"
               + " mousemove " + Drive::at (level.translated (0, -15)) + " sleep 0.1"
               + " mousemove " + Drive::at (level.translated (0, -30)) + " sleep 0.1");
    instance.editorBeingDeleted (window.get());
    window.reset();
    d.settle();
    d.expectGestures ("editor closed in the middle of a drag", "level", 1);
    d.xdotool ("mouseup 1");

    std::cout << "host heard " << d.valuesHeard << " values from the editor, " << d.valuesOutside
              << " of them outside a gesture, and " << d.gesturesHeard << " gestures of " << d.parametersHeard.size()
              << " parameters" << std::endl;

    return d.tally.finish();
}
} // namespace HostCommands
