/*
 * Implements the plugin editor. It builds a pedal image with a footswitch, five knobs and a type
 * selector, plus a top panel and a settings panel, binds each widget to its processor parameter,
 * and scales everything from one UI scale kept in the processor. The processor signals through
 * atomic flags, which a 24 Hz timer takes to refresh widgets, the preset name or the modified
 * marker, and it feeds the level meter. A settings file read in the constructor and written in the
 * destructor keeps the default size and whether factory presets were copied. A process-wide list
 * of open editors keeps the default look-and-feel pointing at an editor that still exists.
 */
#include "ui/editor/PluginEditor.h"

#include "plugin/ProductInfo.h"
#include "ui/widgets/UiConstants.h"

#include "BinaryData.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int refreshRateHz = 24;
// Double-clicking or alt-clicking a tone knob returns it to this value.
constexpr double knobDoubleClickValue = 0.5;
constexpr int popupHoverTimeoutMs = 2000;

// A real settings file is a few hundred bytes; anything far larger is not one.
constexpr juce::int64 maxSettingsFileSize = 64 * 1024;

// The factory subfolder tried first when presets are installed; the fallback folder is used only
// if that copy does not succeed.
const juce::String versionFolderName { "Ver.1.0.0" };
const juce::String fallbackFolderName { "All" };

juce::Image loadImage (const void* data, int size)
{
    // Bad or missing data gives an invalid image, which EffectContainer::paint checks for.
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

// Editors open in this process, oldest first. The newest one's look-and-feel
// is the process default; when it closes, the default passes to the next one
// still open, or back to JUCE's own once none is left.
std::vector<VorlakeHalvendrickAudioProcessorEditor*>& openEditors()
{
    static std::vector<VorlakeHalvendrickAudioProcessorEditor*> editors;
    return editors;
}

juce::File& factoryPresetFolderOverride()
{
    // An empty File means no override is set, and the default folder is used.
    static juce::File folder;
    return folder;
}

// An integer attribute read without the integer overflow of JUCE's parser; the
// result lies in [lo, hi].
int readSize (const juce::XmlElement& element, const juce::String& name, int fallback, int lo, int hi)
{
    if (! element.hasAttribute (name))
        return fallback;

    // "700.9" gives 700, "1e12" is cut to hi, text with no number reads as 0 and is then limited
    // into the range, and infinity or NaN gives lo.
    const auto value = element.getStringAttribute (name).getDoubleValue();
    return std::isfinite (value) ? (int) juce::jlimit ((double) lo, (double) hi, std::trunc (value)) : lo;
}
} // namespace

//==============================================================================
EffectContainer::EffectContainer (juce::Image background) : background_ (std::move (background)) {}

void EffectContainer::paint (juce::Graphics& g)
{
    // With no image nothing is drawn, and the editor's black fill shows through.
    if (! background_.isValid())
        return;

    // Bilinear sampling skips pixels when it shrinks by more than half, which
    // makes the pedal's fine lines shimmer at small sizes: below 3/4 of its
    // size it is drawn from a copy averaged down to half.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (scale < 0.75f)
    {
        // Built on first need and kept from then on.
        if (! halfBackground_.isValid())
            halfBackground_ = halved (background_);
        // Scaling the half-size copy by 2 makes it cover the same area as the full image.
        g.drawImageTransformed (halfBackground_, juce::AffineTransform::scale (2.0f));
        return;
    }

    // Drawn at its own pixel size in the container's coordinates; the container's transform does
    // the scaling.
    g.drawImage (background_, 0, 0, background_.getWidth(), background_.getHeight(),
                 0, 0, background_.getWidth(), background_.getHeight());
}

juce::Image EffectContainer::halved (const juce::Image& source)
{
    // An odd size drops the last row or column; jmax gives the result at least one pixel, and a
    // source under 2 pixels wide or high leaves the loops with nothing to do.
    const int width = source.getWidth() / 2;
    const int height = source.getHeight() / 2;
    juce::Image result (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);

    const auto argb = source.convertedToFormat (juce::Image::ARGB);
    const juce::Image::BitmapData in (argb, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // Premultiplied components average correctly as they are.
            uint32_t sum[4] = {};
            for (int dy = 0; dy < 2; ++dy)
            {
                for (int dx = 0; dx < 2; ++dx)
                {
                    const auto* p = reinterpret_cast<const juce::PixelARGB*> (in.getPixelPointer (2 * x + dx, 2 * y + dy));
                    sum[0] += p->getAlpha();
                    sum[1] += p->getRed();
                    sum[2] += p->getGreen();
                    sum[3] += p->getBlue();
                }
            }
            auto* q = reinterpret_cast<juce::PixelARGB*> (out.getPixelPointer (x, y));
            // Adding 2 rounds to the nearest value, e.g. a sum of 6 gives 8 / 4 = 2 rather than 1.
            q->setARGB ((juce::uint8) ((sum[0] + 2) / 4), (juce::uint8) ((sum[1] + 2) / 4),
                        (juce::uint8) ((sum[2] + 2) / 4), (juce::uint8) ((sum[3] + 2) / 4));
        }
    }
    return result;
}

//==============================================================================
juce::Font VorlakeHalvendrickAudioProcessorEditor::PopupDisplayFont2xLaf::getSliderPopupFont (juce::Slider&)
{
    // The font of the knobs' value popups, which use this look-and-feel.
    return juce::Font (UiConstants::fontSemiBold).withHeight (28.0f).withExtraKerningFactor (0.05f);
}

//==============================================================================
VorlakeHalvendrickAudioProcessorEditor::VorlakeHalvendrickAudioProcessorEditor (VorlakeHalvendrickAudioProcessor& processor)
    : juce::AudioProcessorEditor (processor),
      processor_ (&processor),
      tooltipWindow_ (this, 0)
{
    // Registration comes before this editor takes the default look-and-feel, so
    // releaseDefaultLookAndFeel can later pass the default on.
    openEditors().push_back (this);
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel_);
    setLookAndFeel (&lookAndFeel_);

    defaultWidth_ = baseWidth;
    defaultHeight_ = baseHeight;
    // The settings must be loaded first: installDefaultPresets reads the copied flag they restore.
    loadSettings();
    installDefaultPresets (false);

    createPedal();
    createPanels();
    installHandlers();

    // Raising every flag makes the first timer tick refresh the controls, the preset name and the
    // modified marker.
    processor.controlsNeedUpdate_.store (true, std::memory_order_relaxed);
    processor.presetNameNeedsUpdate_.store (true, std::memory_order_relaxed);
    processor.presetStateChanged_.store (true, std::memory_order_relaxed);

    setResizable (true, true);
    getConstrainer()->setFixedAspectRatio (aspectRatio);

    needsFirstLayout_ = true;
    // The size is set before the limits. As resized notes, only until the limits exist can the
    // editor reach a zero scale.
    setInitialSize();
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);

    // Called directly so the widgets and the meter are current before the first tick.
    timerCallback();
    startTimerHz (refreshRateHz);
}

VorlakeHalvendrickAudioProcessorEditor::~VorlakeHalvendrickAudioProcessorEditor()
{
    saveSettings();
    stopTimer();
    // The look-and-feel is detached before releaseDefaultLookAndFeel may hand the process default
    // to another editor.
    setLookAndFeel (nullptr);

    // Any open message box or about dialog is dismissed, and such boxes answer 0.
    if (auto* modal = juce::Component::getCurrentlyModalComponent())
        modal->exitModalState (0);

    releaseDefaultLookAndFeel();
}

template <typename Widget>
void VorlakeHalvendrickAudioProcessorEditor::bind (Widget& widget, juce::AudioProcessorParameter& parameter,
                                                   ParameterBinding::Write write)
{
    // The editor owns the bindings, so each one goes with the editor and ends any gesture still
    // open.
    bindings_.push_back (std::make_unique<ParameterBinding> (widget, parameter, std::move (write)));
}

void VorlakeHalvendrickAudioProcessorEditor::createPedal()
{
    auto& p = *processor_;

    effectContainer_ = std::make_unique<EffectContainer> (loadImage (VhBinary::background_png, VhBinary::background_pngSize));
    addAndMakeVisible (*effectContainer_);

    onSwitch_ = std::make_unique<Quorvi4StateButton3PDT> ("onSwitch_");
    effectContainer_->addAndMakeVisible (*onSwitch_);
    onSwitch_->setFilmStrip (loadImage (VhBinary::footswitch_png, VhBinary::footswitch_pngSize));
    // Set without notification, so the binding writes nothing and opens no gesture.
    onSwitch_->setToggleState (p.onBypass_->get(), juce::dontSendNotification);
    bind (*onSwitch_, *p.onBypass_, [this] { *processor_->onBypass_ = onSwitch_->getToggleState(); });

    const auto knobStrip = loadImage (VhBinary::knob_png, VhBinary::knob_pngSize);
    // A table of references to the knob members, so the loop below creates and sets up all five
    // alike.
    const struct
    {
        std::unique_ptr<QuorviKnob10>& knob;
        const char* name;
        juce::AudioParameterFloat* parameter;
    } knobs[] = { { gainKnob_, "gainKnob_", p.gain_ },
                  { lowKnob_, "lowKnob_", p.low_ },
                  { midKnob_, "midKnob_", p.mid_ },
                  { highKnob_, "highKnob_", p.high_ },
                  { levelKnob_, "levelKnob_", p.level_ } };

    for (const auto& k : knobs)
    {
        k.knob = std::make_unique<QuorviKnob10> (k.name);
        auto& knob = *k.knob;
        effectContainer_->addAndMakeVisible (knob);
        // The knob film strip has 101 frames.
        knob.setFilmStrip (knobStrip, 101, false);
        knob.setValue (k.parameter->get(), juce::dontSendNotification);
        knob.setDoubleClickReturnValue (true, knobDoubleClickValue, juce::ModifierKeys::altModifier);
        knob.setLookAndFeel (&popupDisplayLaf_);
        // The value popup appears in the effect container and closes after 2000 ms of hovering.
        knob.setPopupDisplayEnabled (true, true, effectContainer_.get(), popupHoverTimeoutMs);
        // The knob is captured by reference; it lives in a member that outlives its binding's use.
        bind (knob, *k.parameter, [&knob, parameter = k.parameter] { *parameter = (float) knob.getValue(); });
    }

    typeKnob_ = std::make_unique<QuorviTypeKnob>();
    effectContainer_->addAndMakeVisible (*typeKnob_);
    typeKnob_->setFilmStrip (loadImage (VhBinary::selector_png, VhBinary::selector_pngSize), 3, false);
    // The type index 0, 1 or 2 maps to 0, 0.5 or 1 on the three-frame selector, and the write maps
    // it back, e.g. 0.5 × 2 = 1.
    typeKnob_->setValue (0.5 * p.type_->getIndex(), juce::dontSendNotification);
    typeKnob_->setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    typeKnob_->setScrollWheelEnabled (true);
    bind (*typeKnob_, *p.type_, [this] { *processor_->type_ = juce::roundToInt (typeKnob_->getValue() * 2.0); });
}

void VorlakeHalvendrickAudioProcessorEditor::createPanels()
{
    auto& p = *processor_;

    topPanel_ = std::make_unique<TopPanel> (p, *this, TopPanelOptions { true, false, baseWidth, baseHeight });
    addAndMakeVisible (*topPanel_);

    settingsPanel_ = std::make_unique<SettingsPanel> (p, *this);
    addChildComponent (*settingsPanel_);
    // The settings panel's visibility is kept in the processor, so it survives closing and
    // reopening the editor.
    settingsPanel_->setVisible (p.settingsVisible_.load (std::memory_order_relaxed));
}

void VorlakeHalvendrickAudioProcessorEditor::installHandlers()
{
    auto& p = *processor_;

    topPanel_->gearButton_->onClick = [this]
    {
        // Flips the stored flag and the panel together.
        const bool visible = ! processor_->settingsVisible_.load (std::memory_order_relaxed);
        processor_->settingsVisible_.store (visible, std::memory_order_relaxed);
        settingsPanel_->setVisible (visible);
    };

    auto& input = *settingsPanel_->inputKnob_;
    input.setValue (p.inputVol_->get(), juce::dontSendNotification);
    bind (input, *p.inputVol_, [this, &input] { *processor_->inputVol_ = (float) input.getValue(); });

    auto& dryWet = *settingsPanel_->dryWetKnob_;
    dryWet.setValue (p.dryWet_->get(), juce::dontSendNotification);
    bind (dryWet, *p.dryWet_, [this, &dryWet] { *processor_->dryWet_ = (float) dryWet.getValue(); });

    // Each toggle writes its own position as the oversampling index and shows it in the panel.
    const auto toggles = settingsPanel_->toggles();
    for (size_t i = 0; i < toggles.size(); ++i)
    {
        bind (*toggles[i]->button_, *p.oversampling_, [this, index = (int) i]
        {
            settingsPanel_->showOversampling (index);
            *processor_->oversampling_ = index;
        });
    }
}

void VorlakeHalvendrickAudioProcessorEditor::setInitialSize()
{
    // The scale comes from a saved state: anything outside [0.5, 4] or not a
    // number gives no sensible size, and the limits below cut the rest.
    const float s = processor_->uiScale_.load (std::memory_order_relaxed);
    float width = (float) defaultWidth_;
    float height = (float) defaultHeight_;

    if (s >= 0.5f)
    {
        const float scale = std::min (s, 4.0f);
        width = std::trunc ((float) defaultWidth_ * scale);
        height = std::trunc ((float) defaultHeight_ * scale);
    }

    setSize ((int) juce::jlimit ((float) minWidth, (float) maxWidth, width),
             (int) juce::jlimit ((float) minHeight, (float) maxHeight, height));
}

//==============================================================================
void VorlakeHalvendrickAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (UiConstants::black);
}

void VorlakeHalvendrickAudioProcessorEditor::resized()
{
    // Guards calls made before the children exist.
    if (effectContainer_ == nullptr || topPanel_ == nullptr || settingsPanel_ == nullptr)
        return;

    if (needsFirstLayout_)
    {
        // Positions are in background-image pixels. The container is then scaled by half the UI
        // scale, so at scale 1 its 1060×1300 shows as 530×650.
        effectContainer_->setBounds (0, 0, 1060, 1300);
        onSwitch_->setBounds (460, 730, 140, 218);
        typeKnob_->setBounds (362, 958, 360, 90);
        gainKnob_->setBounds (187, 246, 128, 128);
        lowKnob_->setBounds (327, 246, 128, 128);
        midKnob_->setBounds (466, 246, 128, 128);
        highKnob_->setBounds (605, 246, 128, 128);
        levelKnob_->setBounds (745, 246, 128, 128);
        needsFirstLayout_ = false;
    }

    // The scale is stored so the processor keeps it and the about dialog can read it.
    const float scale = (float) getWidth() / (float) baseWidth;
    processor_->uiScale_.store (scale, std::memory_order_relaxed);

    // A zero scale has no inverse; the size limits keep the editor from it
    // except in the moment before they are set.
    if (scale > 0.0f)
    {
        effectContainer_->setTransform (juce::AffineTransform::scale (scale * 0.5f));
        // The panels are laid out once at base size and scaled by transform, so their own
        // coordinates never change. The settings panel starts at 29, one unit under the 30-high
        // top panel, which is brought to the front below.
        topPanel_->setBounds (0, 0, baseWidth, 30);
        topPanel_->setTransform (juce::AffineTransform::scale (scale));
        settingsPanel_->setBounds (0, 29, baseWidth, 31);
        settingsPanel_->setTransform (juce::AffineTransform::scale (scale));
    }

    topPanel_->toFront (true);

    // Any resize dismisses an open modal box or dialog.
    if (auto* modal = juce::Component::getCurrentlyModalComponent())
        modal->exitModalState (0);
}

void VorlakeHalvendrickAudioProcessorEditor::timerCallback()
{
    auto& p = *processor_;

    // Each flag is taken before acting on it, so that a change arriving while
    // the widgets are being set raises it again for the next tick.
    if (p.controlsNeedUpdate_.exchange (false, std::memory_order_acquire))
        refreshControls();

    float level = 0.0f;
    // While the switch parameter is off, the meter shows 0.
    if (p.onBypass_->get())
    {
        // The audio thread's peak: a broken input may make it anything.
        const float peak = p.distortion_.peakLevel_.load (std::memory_order_relaxed);
        // NaN and negative values give 0, and a peak of 1.7 shows as 1.
        level = peak > 0.0f ? std::min (peak, 1.0f) : 0.0f;
    }
    settingsPanel_->meter_->setLevel (level);

    if (p.presetNameNeedsUpdate_.exchange (false, std::memory_order_acquire))
    {
        // The program index is limited to [0, numPrograms − 1] before it is used.
        const auto& slot = p.programs_[(size_t) juce::jlimit (0, VorlakeHalvendrickAudioProcessor::numPrograms - 1,
                                                                 p.currentProgram_.load (std::memory_order_relaxed))];
        const int page = slot.activePage();
        topPanel_->presetList_->showPresetName (slot.getPresetPath (page));
        // The copy button is lit whenever the active page is not page 0.
        topPanel_->pageSelector_->copyButton_->setToggleState (page != 0, juce::dontSendNotification);
    }

    if (p.presetStateChanged_.exchange (false, std::memory_order_acquire))
        topPanel_->presetList_->updateModifiedMarker();
}

void VorlakeHalvendrickAudioProcessorEditor::refreshControls()
{
    auto& p = *processor_;

    onSwitch_->setToggleState (p.onBypass_->get(), juce::dontSendNotification);
    settingsPanel_->inputKnob_->setValue (p.inputVol_->get(), juce::dontSendNotification);
    settingsPanel_->dryWetKnob_->setValue (p.dryWet_->get(), juce::dontSendNotification);
    typeKnob_->setValue (0.5 * p.type_->getIndex(), juce::dontSendNotification);
    gainKnob_->setValue (p.gain_->get(), juce::dontSendNotification);
    lowKnob_->setValue (p.low_->get(), juce::dontSendNotification);
    midKnob_->setValue (p.mid_->get(), juce::dontSendNotification);
    highKnob_->setValue (p.high_->get(), juce::dontSendNotification);
    levelKnob_->setValue (p.level_->get(), juce::dontSendNotification);
    settingsPanel_->showOversampling (p.oversampling_->getIndex());
}

// Action messages are accepted and ignored.
void VorlakeHalvendrickAudioProcessorEditor::actionListenerCallback (const juce::String&) {}

void VorlakeHalvendrickAudioProcessorEditor::refreshPresetDisplay (const juce::String& path)
{
    topPanel_->presetList_->refreshPresetList();
    topPanel_->presetList_->showPresetName (path);
}

float VorlakeHalvendrickAudioProcessorEditor::getUiScale() const
{
    return processor_->uiScale_.load (std::memory_order_relaxed);
}

void VorlakeHalvendrickAudioProcessorEditor::releaseDefaultLookAndFeel()
{
    auto& editors = openEditors();
    editors.erase (std::remove (editors.begin(), editors.end(), this), editors.end());

    // The default changes only if it is this editor's. With A and B open and B holding it, closing
    // B hands it to A; closing A then gives nullptr, meaning JUCE's own.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel_)
        juce::LookAndFeel::setDefaultLookAndFeel (editors.empty() ? nullptr : &editors.back()->lookAndFeel_);
}

//==============================================================================
juce::File VorlakeHalvendrickAudioProcessorEditor::getSettingsFile()
{
    return ProductInfo::settingsFolder.getChildFile (ProductInfo::productName + ".setting");
}

juce::File VorlakeHalvendrickAudioProcessorEditor::getFactoryPresetFolder()
{
    const auto& folder = factoryPresetFolderOverride();
    // The override is used whenever it is not empty.
    return folder != juce::File() ? folder : ProductInfo::defaultPresetsFolder.getChildFile (ProductInfo::productName);
}

void VorlakeHalvendrickAudioProcessorEditor::setFactoryPresetFolder (const juce::File& folder)
{
    factoryPresetFolderOverride() = folder;
}

void VorlakeHalvendrickAudioProcessorEditor::loadSettings()
{
    v100Copied_ = false;

    const auto file = getSettingsFile();
    juce::MemoryBlock data;

    // The size check comes before loading, so an oversized file is never read into memory.
    if (file.existsAsFile() && file.getSize() <= maxSettingsFileSize && file.loadFileAsData (data))
    {
        // If parsing fails, the defaults set above stay.
        if (auto root = VorlakeHalvendrickAudioProcessor::parsePresetText (data.getData(), data.getSize()))
        {
            if (auto* plugin = root->getChildByName ("PluginProperties"))
            {
                // A missing attribute gives the base size, and any other value is held within the
                // size limits by readSize.
                defaultWidth_ = readSize (*plugin, "defaultWidth", baseWidth, minWidth, maxWidth);
                defaultHeight_ = readSize (*plugin, "defaultHeight", baseHeight, minHeight, maxHeight);
            }

            if (auto* preset = root->getChildByName ("PresetProperties"))
                v100Copied_ = preset->getBoolAttribute ("v100Copied", false);
        }
    }
}

void VorlakeHalvendrickAudioProcessorEditor::saveSettings()
{
    const auto file = getSettingsFile();
    file.getParentDirectory().createDirectory();

    juce::XmlElement root ("quorviPluginProperty");
    auto* plugin = root.createNewChildElement ("PluginProperties");
    plugin->setAttribute ("defaultWidth", defaultWidth_);
    plugin->setAttribute ("defaultHeight", defaultHeight_);
    root.createNewChildElement ("PresetProperties")->setAttribute ("v100Copied", v100Copied_ ? "true" : "false");
    root.writeTo (file, juce::XmlElement::TextFormat());
}

void VorlakeHalvendrickAudioProcessorEditor::installDefaultPresets (bool force)
{
    // Forcing clears the flag, so the presets are copied again even after an earlier copy.
    if (force)
        v100Copied_ = false;
    else if (v100Copied_)
        return;

    const auto factory = getFactoryPresetFolder();
    const auto userFolder = getUserPresetFolder (false);

    const auto versionFolder = factory.getChildFile (versionFolderName);
    if (versionFolder.isDirectory())
        v100Copied_ = versionFolder.copyDirectoryTo (userFolder);

    // The fallback is used only when the versioned copy did not succeed, and then only if forced
    // or the user folder does not exist yet.
    if (! v100Copied_ && (force || ! userFolder.isDirectory()))
    {
        const auto fallback = factory.getChildFile (fallbackFolderName);
        if (fallback.isDirectory())
            fallback.copyDirectoryTo (userFolder);
    }
}

// Creates the user preset folder only when it is not already a directory.
void createUserPresetFolder()
{
    const auto folder = getUserPresetFolder (false);
    if (! folder.isDirectory())
        folder.createDirectory();
}
