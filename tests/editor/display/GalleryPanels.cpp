#include "../PanelsTestSupport.h"

#include <iostream>

// Pictures of the top bar, the hamburger menu, a message box and the about
// dialog, written as PNG files for people to look at. Menus and message boxes
// are windows, so this runs as an application under a (virtual) display.
namespace
{
using namespace PanelsTest;

class Output
{
public:
    explicit Output (juce::File folder) : folder_ (std::move (folder)) { folder_.createDirectory(); }

    void save (const juce::String& name, const juce::Image& image)
    {
        const auto file = folder_.getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        const bool ok = image.isValid() && out.openedOk() && png.writeImageToStream (image, out);
        std::cout << (ok ? "wrote " : "FAILED ") << file.getFullPathName() << std::endl;
        failed = failed || ! ok;
    }

    bool failed = false;

private:
    juce::File folder_;
};

// A snapshot on black, as the window shows the component.
juce::Image onBlack (juce::Component& component, float scale)
{
    const auto snapshot = component.createComponentSnapshot (component.getLocalBounds(), true, scale);
    juce::Image image (juce::Image::ARGB, snapshot.getWidth(), snapshot.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    g.drawImageAt (snapshot, 0, 0);
    return image;
}

void drawAll (Output& out)
{
    resetUserFolder();
    Processor processor;
    auto& slot = currentSlot (processor);
    writePreset (processor, userFolder().getChildFile ("ZUZU Vozo Voruze.qvhkp"));
    writePreset (processor, userFolder().getChildFile ("Crunch/Edge of Breakup.qvhkp"));
    slot.setPresetPath (0, "ZUZU Vozo Voruze.qvhkp");

    auto editor = openEditor (processor);
    editor->setVisible (true);
    editor->addToDesktop (0);
    pump (200);

    auto& top = *editor->topPanel_;
    out.save ("panels-top-bar", onBlack (top, 1.0f));
    out.save ("panels-top-bar-2x", onBlack (top, 2.0f));

    // A popup menu closes itself when its process is not in front, which a
    // display without a window manager can decide at any moment.
    top.presetMenu_->showMenu();
    juce::Component::SafePointer<juce::Component> menu (waitForModal());
    if (menu != nullptr)
    {
        out.save ("panels-menu-open", onBlack (*menu, 1.0f));
        out.save ("panels-menu-open-2x", onBlack (*menu, 2.0f));
        menu->exitModalState (0);
    }
    waitUntilNoModal();

    top.presetMenu_->handleMenuResult (1);
    juce::Component::SafePointer<juce::Component> box (waitForModal());
    if (box != nullptr)
    {
        out.save ("panels-overwrite-question", onBlack (*box, 1.0f));
        out.save ("panels-overwrite-question-2x", onBlack (*box, 2.0f));
        box->exitModalState (0);
    }
    waitUntilNoModal();

    for (const int scale : { 1, 2 })
    {
        editor->setSize (530 * scale, 650 * scale);
        top.logoButton_->triggerClick();
        juce::Component::SafePointer<juce::DialogWindow> window (dynamic_cast<juce::DialogWindow*> (waitForModal()));

        // Let the logo animation reach its last frame.
        for (int waited = 0; waited < 1800 && window != nullptr; waited += 50)
            pump (50);

        if (window != nullptr)
        {
            out.save ("panels-about-" + juce::String (scale) + "x", onBlack (*window->getContentComponent(), 1.0f));
            window->exitModalState (0);
        }
        else
        {
            out.failed = true;
            std::cout << "the about dialog closed by itself" << std::endl;
        }
        waitUntilNoModal();
    }

    editor.reset();
    pump (100);
}

} // namespace

int main()
{
    // An application as far as JUCE can tell, so that it sets up its X error
    // handlers before the first window.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI juce;

    Output out (juce::File (VH_GALLERY_DIR));
    drawAll (out);
    return out.failed ? 1 : 0;
}
