/*
 * Registers six button kinds as gallery entries, each at scale 1 and 2. buttonStates builds a
 * fresh button for every toggle and mouse state, gives it the shared look-and-feel, renders and
 * captions it, then lays the cells out in one row with a gap of 8 times scale. The macro expands
 * each kind into its two entries.
 */
#include "Gallery.h"

#include "ui/widgets/Buttons.h"
#include "ui/widgets/LookAndFeel.h"

namespace
{
// Every state of a button over the top bar's black, captioned.
template <typename ButtonType>
juce::Image buttonStates (int width, int height, float scale)
{
    // Declared before every button so it outlives them all; each button still detaches it right
    // after its render.
    Quorvi::LookAndFeel lookAndFeel;
    std::vector<juce::Image> states;

    const std::pair<juce::Button::ButtonState, const char*> mouseStates[] = {
        { juce::Button::buttonNormal, "normal" },
        { juce::Button::buttonOver, "over" },
        { juce::Button::buttonDown, "down" },
    };

    // Off first, then on, each through normal, over and down: six cells, captioned for example
    // "over on".
    for (bool on : { false, true })
    {
        for (auto [state, name] : mouseStates)
        {
            ButtonType button;
            button.setLookAndFeel (&lookAndFeel);
            button.setSize (width, height);
            button.setToggleState (on, juce::dontSendNotification);
            button.setState (state);
            const auto image = Gallery::render (button, scale);
            button.setLookAndFeel (nullptr);
            states.push_back (Gallery::captioned (image, juce::String (name) + (on ? " on" : ""), scale,
                                                  Gallery::sheetBackground));
        }
    }

    return Gallery::row (states, juce::roundToInt (8 * scale), Gallery::sheetBackground);
}

// For example gear defines gear1x and gear2x, registered as button_gear_1x and button_gear_2x,
// both drawn 30 by 30.
#define VH_BUTTON_ENTRIES(Type, name, w, h)                                                          \
    const Gallery::Entry name##1x ("button_" #name "_1x", [] { return buttonStates<Type> (w, h, 1.0f); }); \
    const Gallery::Entry name##2x ("button_" #name "_2x", [] { return buttonStates<Type> (w, h, 2.0f); });

VH_BUTTON_ENTRIES (Quorvi::Button::Copy, copy, 18, 20)
VH_BUTTON_ENTRIES (Quorvi::Button::Gear, gear, 30, 30)
VH_BUTTON_ENTRIES (Quorvi::Button::Hamburger, hamburger, 26, 26)
VH_BUTTON_ENTRIES (Quorvi::Button::Logo, logo, 36, 36)
VH_BUTTON_ENTRIES (Quorvi::Button::Next, next, 18, 20)
VH_BUTTON_ENTRIES (Quorvi::Button::Prev, prev, 18, 20)
} // namespace
