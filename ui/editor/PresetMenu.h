/*
 * Hamburger-button menu for saving presets, opening the preset folder, the manual and the web
 * site, and resizing the editor. The constructor fills itemNames_ by item id; each click builds a
 * fresh PopupMenu from those names and shows it asynchronously, and handleMenuResult dispatches on
 * the chosen id. Both save paths end in savePresetToFile, which writes the processor's patch XML,
 * records the path on the active page, flags the state change and refreshes the top panel's preset
 * list. Dialogs, file opening and URLs go through replaceable std::function members.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "plugin/ProductInfo.h"
#include "ui/editor/Dialogs.h"
#include "ui/editor/PresetList.h"
#include "ui/widgets/Buttons.h"
#include "ui/widgets/LookAndFeel.h"
#include "ui/widgets/UiConstants.h"

#include <functional>
#include <memory>

namespace Quorvi::Vorlake::Menu
{
// The popup menu's look. The combo-box drawing is kept for boxes that show a
// caption with an activity bar; no box of this product uses it.
class LookAndFeel : public ::Quorvi::LookAndFeel
{
public:
    // A hovered box shows its own text in capitals; otherwise it shows a grey caption picked by
    // comboMode_ with a bar under it, orange while active.
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                       int, int, int, int, juce::ComboBox& box) override
    {
        g.setFont (getSmallTextFont());

        if (box.isMouseOver (true))
        {
            g.setColour (isButtonDown ? UiConstants::grey.darker (0.5f) : juce::Colours::white);
            g.drawText (box.getText().toUpperCase(), 0, 0, width, height, juce::Justification::centred, false);
            return;
        }

        // Modes 0 to 2 each pick a caption; any other value draws no text, and the bar then has
        // zero width since its width follows the caption.
        const auto caption = comboMode_ == 0 ? juce::String ("IN")
                           : comboMode_ == 1 ? juce::String ("OS")
                           : comboMode_ == 2 ? juce::String ("FXQL")
                                             : juce::String();
        // Mode 0 lights the bar from comboActive_, set from outside; the other modes light it
        // whenever any item but the first is selected.
        const bool active = comboMode_ == 0 ? comboActive_ : box.getSelectedItemIndex() != 0;

        g.setColour (UiConstants::grey);
        g.drawText (caption, 0, 0, width, height, juce::Justification::centred, false);

        const auto font = getSmallTextFont();
        const auto barWidth = juce::jmin ((float) width, font.getStringWidthFloat (caption));
        const auto barHeight = juce::jmin (2.0f, (float) height);
        // Bottom of the vertically centred text: with height 20 and a font 12 high, (20 + 12) / 2
        // = 16, so the bar's top is min (16, 20 - 2) = 16.
        const auto textBottom = ((float) height + font.getHeight()) * 0.5f;
        g.setColour (active ? UiConstants::orange : UiConstants::grey.darker (1.0f));
        g.fillRoundedRectangle (((float) width - barWidth) * 0.5f, juce::jmin (textBottom, (float) height - barHeight),
                                barWidth, barHeight, 0.1f);
    }

    // Only a hovered box gets its label placed and its font set; otherwise the label's bounds are
    // left as they were.
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override
    {
        if (box.isMouseOver (true))
        {
            label.setBounds (1, 1, box.getWidth(), juce::jmax (0, box.getHeight() - 2));
            label.setFont (getComboBoxFont (box));
        }
    }

    int comboMode_ = 0;
    bool comboActive_ = false;
};

template <typename Processor, typename Editor>
class Preset : public juce::Component
{
public:
    // Ids start at 1 because showMenuAsync reports 0 for a dismissed menu, which falls to the
    // default case. sizeMenuId only keys the sub-menu's name in itemNames_ and is never an item.
    enum ItemId
    {
        savePresetId = 1,
        savePresetAsId = 2,
        presetFolderId = 3,
        resizeSmallId = 4,
        resizeMediumId = 5,
        resizeLargeId = 6,
        resizeXLargeId = 7,
        setDefaultSizeId = 8,
        userManualId = 9,
        visitWebSiteId = 10,
        sizeMenuId = 13
    };

    // Hands the chosen file (empty when cancelled) to the callback, later.
    using SaveDialogLauncher = std::function<void (juce::FileChooser&, std::function<void (const juce::File&)>)>;

    // The base size is the editor's medium size; Small, Large and X-Large are scaled from it.
    Preset (Processor& processor, Editor& editor, int baseWidthIn, int baseHeightIn)
        : processor_ (&processor), editor_ (&editor), baseWidth (baseWidthIn), baseHeight (baseHeightIn)
    {
        createMenuItemNames();
        hamburgerButton_ = std::make_unique<Quorvi::Button::Hamburger>();
        addAndMakeVisible (*hamburgerButton_);
        hamburgerButton_->onClick = [this] { showMenu(); };
    }

    void paint (juce::Graphics&) override {}

    void resized() override
    {
        hamburgerButton_->setBounds (getLocalBounds());
    }

    void createMenuItemNames()
    {
        itemNames_.set (savePresetId, "Save Preset");
        itemNames_.set (savePresetAsId, "Save Preset As...");
        itemNames_.set (presetFolderId, "Go to Preset Folder...");
        itemNames_.set (resizeSmallId, "Resize to Small");
        itemNames_.set (resizeMediumId, "Resize to Medium");
        itemNames_.set (resizeLargeId, "Resize to Large");
        itemNames_.set (resizeXLargeId, "Resize to X-Large");
        itemNames_.set (setDefaultSizeId, "Set current as default");
        itemNames_.set (userManualId, "User Manual");
        itemNames_.set (visitWebSiteId, "Visit Quorvi");
        itemNames_.set (sizeMenuId, "User Interface Size");
    }

    juce::PopupMenu createMenu()
    {
        juce::PopupMenu sizes;
        for (const int id : { resizeSmallId, resizeMediumId, resizeLargeId, resizeXLargeId })
            sizes.addItem (id, itemNames_[id], true, false);
        sizes.addSeparator();
        sizes.addItem (setDefaultSizeId, itemNames_[setDefaultSizeId], true, false);

        juce::PopupMenu menu;
        menu.addItem (savePresetId, itemNames_[savePresetId], true, false);
        menu.addItem (savePresetAsId, itemNames_[savePresetAsId], true, false);
        menu.addSeparator();
        menu.addItem (presetFolderId, itemNames_[presetFolderId], true, false);
        menu.addSeparator();
        menu.addItem (userManualId, itemNames_[userManualId], true, false);
        menu.addSeparator();
        menu.addItem (visitWebSiteId, itemNames_[visitWebSiteId], true, false);
        menu.addSeparator();
        menu.addSubMenu (itemNames_[sizeMenuId], sizes, true);
        menu.addSeparator();
        menu.setLookAndFeel (&menuLookAndFeel_);
        return menu;
    }

    void showMenu()
    {
        // The menu is shown asynchronously and may outlive this component, so the callback holds a
        // SafePointer and drops the result once the component is gone.
        createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (hamburgerButton_.get()),
                                    [safeThis = juce::Component::SafePointer<Preset> (this)] (int id)
                                    {
                                        if (safeThis != nullptr)
                                            safeThis->handleMenuResult (id);
                                    });
    }

    void handleMenuResult (int id)
    {
        switch (id)
        {
            case savePresetId:     savePreset(); break;
            case savePresetAsId:   savePresetAs(); break;
            case presetFolderId:   openFile_ (PresetFiles::userFolder()); break;
            case userManualId:     openUserManual(); break;
            case visitWebSiteId:   openUrl_ (juce::URL (ProductInfo::homeUrl)); break;
            // Factors of about 1/√2 and √2 halve and double the area: a base of 530 by 650 gives
            // 375 by 460 for Small and 750 by 919 for Large, while X-Large doubles each side to
            // 1060 by 1300.
            case resizeSmallId:    resizeEditor (0.7071); break;
            case resizeMediumId:   editor_->setSize (baseWidth, baseHeight); break;
            case resizeLargeId:    resizeEditor (1.4142); break;
            case resizeXLargeId:   editor_->setSize (2 * baseWidth, 2 * baseHeight); break;
            case setDefaultSizeId: setCurrentSizeAsDefault(); break;
            default: break;
        }
    }

    // Writes the active page as a preset file. A file that cannot be written
    // leaves the page and the list as they were.
    bool savePresetToFile (const juce::String& path)
    {
        // A juce::File must be built from an absolute path, so a relative one is refused before
        // any file is touched.
        if (! juce::File::isAbsolutePath (path))
            return false;

        const juce::File file (path);
        const auto document = processor_->createPatchXml (true);

        // The document is made, its folder created and the file written in that order; whichever
        // step fails returns false before the page path or flags are changed.
        if (document == nullptr || ! file.getParentDirectory().createDirectory()
            || ! document->writeTo (file, juce::XmlElement::TextFormat()))
            return false;

        // Only a successful write moves the active page's path onto the new file.
        PresetFiles::setActivePresetPath (*processor_, path);
        processor_->presetStateChanged_.store (true, std::memory_order_release);

        // Requires the editor's top panel and its preset list to exist; the rescan picks up a
        // newly created file so its item can be selected.
        auto& list = *editor_->topPanel_->presetList_;
        list.refreshPresetList();
        list.showPresetName (path);
        return true;
    }

    Processor* processor_;
    Editor* editor_;
    int baseWidth;
    int baseHeight;
    LookAndFeel menuLookAndFeel_;
    std::unique_ptr<Quorvi::Button::Hamburger> hamburgerButton_;
    std::unique_ptr<juce::FileChooser> fileChooser_;
    juce::HashMap<int, juce::String> itemNames_;

    // Where the outside world is reached; tests point these elsewhere.
    SaveDialogLauncher launchSaveDialog_ = [] (juce::FileChooser& chooser, std::function<void (const juce::File&)> onChosen)
    {
        // In save mode the chooser's result is an empty file when the user cancels.
        chooser.launchAsync (juce::FileBrowserComponent::saveMode,
                             [onChosen] (const juce::FileChooser& c) { onChosen (c.getResult()); });
    };
    // startAsProcess hands the file or folder to the system's default handler.
    std::function<void (const juce::File&)> openFile_ = [] (const juce::File& f) { f.startAsProcess(); };
    std::function<void (const juce::URL&)> openUrl_ = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };
    juce::File userManual_ = ProductInfo::userManualsFolder.getChildFile (ProductInfo::productName + ProductInfo::manualSuffix);

private:
    // The file the page's path names: a bare name lies in the user preset folder.
    juce::File activePresetFile() const
    {
        // getChildFile returns an absolute path unchanged, so a page path from elsewhere is used
        // as it stands and a bare name lands in the user folder.
        return PresetFiles::userFolder().getChildFile (PresetFiles::activePresetPath (*processor_));
    }

    // A page's path can come from a host session: only a preset file is ever
    // overwritten in place, anything else is saved under a name the user picks.
    bool isPresetFile (const juce::File& file) const
    {
        return file.hasFileExtension (processor_->presetExtension_);
    }

    void savePreset()
    {
        // A page with no path, or with a path of another extension, falls through to Save As
        // rather than being overwritten.
        if (! isPresetFile (activePresetFile()))
        {
            savePresetAs();
            return;
        }

        // The confirmation answers asynchronously; only an answer of 1 goes on to write.
        confirmPresetOverwrite (activePresetFile().getFileNameWithoutExtension(), this,
                                [safeThis = juce::Component::SafePointer<Preset> (this)] (int answer)
                                {
                                    // The page may have changed while the question was open.
                                    if (answer != 1 || safeThis == nullptr)
                                        return;

                                    // The file is worked out again after the answer, from the page
                                    // as it is then, and rechecked before writing.
                                    const auto file = safeThis->activePresetFile();

                                    if (safeThis->isPresetFile (file))
                                        safeThis->savePresetToFile (file.getFullPathName());
                                });
    }

    void savePresetAs()
    {
        const auto folder = PresetFiles::userFolder();
        // The folder is created first so that the chooser can open inside it.
        folder.createDirectory();

        // The chooser is held in a member because the asynchronous dialog must keep it alive until
        // its callback runs.
        fileChooser_ = std::make_unique<juce::FileChooser> ("Save", folder, "*." + processor_->presetExtension_, true, false, nullptr);
        launchSaveDialog_ (*fileChooser_, [safeThis = juce::Component::SafePointer<Preset> (this)] (const juce::File& chosen)
        {
            // A cancelled dialog yields a file with an empty name, which saves nothing.
            if (safeThis != nullptr && chosen.getFileName().isNotEmpty())
                safeThis->savePresetToFile (chosen.getFullPathName());
        });
    }

    void openUserManual()
    {
        // A missing manual shows a message instead of asking the system to open a file that is not
        // there.
        if (userManual_.existsAsFile())
            openFile_ (userManual_);
        else
            showUserManualNotFound (nullptr);
    }

    void resizeEditor (double factor)
    {
        editor_->setSize (juce::roundToInt (baseWidth * factor), juce::roundToInt (baseHeight * factor));
    }

    void setCurrentSizeAsDefault()
    {
        // The default is taken from the top-level component's size, then saveSettings stores it.
        const auto* top = getTopLevelComponent();
        editor_->defaultWidth_ = top->getWidth();
        editor_->defaultHeight_ = top->getHeight();
        editor_->saveSettings();
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Preset)
};
} // namespace Quorvi::Vorlake::Menu
