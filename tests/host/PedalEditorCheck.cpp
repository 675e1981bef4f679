/*
 * Checks the size a hosted pedal editor takes. On a fresh instance it must open at the default 530
 * x 650. Then, for each of four host requests, the window is resized and the message loop turned
 * before measuring, and each result must stay within 375 to 1060 by 460 to 1300 at the 530:650
 * ratio. Every outcome goes to the caller's report callback.
 */
#include "PedalEditorCheck.h"

#include "HostedPlugin.h"

#include <cmath>

namespace
{
juce::String sizeOf (const juce::Component& c)
{
    return juce::String (c.getWidth()) + " x " + juce::String (c.getHeight());
}

bool insideLimits (const juce::Component& c)
{
    // Height must equal width × 650 / 530 within 1.5 pixels; width 795 needs height 975.
    const double ratio = 530.0 / 650.0;
    return c.getWidth() >= 375 && c.getWidth() <= 1060 && c.getHeight() >= 460 && c.getHeight() <= 1300
           && std::abs (c.getWidth() / ratio - c.getHeight()) <= 1.5;
}
} // namespace

void checkPedalEditorSize (juce::AudioProcessorEditor& window, bool freshInstance, const CheckReport& report)
{
    // The default size is checked only on a fresh instance; the limits below apply either way.
    if (freshInstance)
        report (window.getWidth() == PedalLayout::width && window.getHeight() == PedalLayout::height,
                "pedal editor opens at 530 x 650", sizeOf (window));

    report (insideLimits (window), "pedal editor opens inside its size limits", sizeOf (window));

    // The host asks; the plug-in's constrainer answers through the view.
    const struct
    {
        int width, height;
        int expectedWidth, expectedHeight;
    } asks[] = { { 2000, 2000, 1060, 1300 }, { 100, 100, 375, 460 }, { 795, 975, 795, 975 }, { 530, 650, 530, 650 } };

    for (const auto& a : asks)
    {
        window.setSize (a.width, a.height);
        // This lets the constrainer's answer reach the window before it is measured.
        pumpMessages (200);
        const auto what = "host asks " + juce::String (a.width) + " x " + juce::String (a.height);
        report (insideLimits (window), what + ": editor stays inside its limits", sizeOf (window));
        // The constrainer may round the smallest size up by a pixel to keep the ratio.
        report (std::abs (window.getWidth() - a.expectedWidth) <= 1 && window.getHeight() == a.expectedHeight,
                what + ": editor answers " + juce::String (a.expectedWidth) + " x " + juce::String (a.expectedHeight),
                sizeOf (window));
    }
}
