#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "plugin/PluginProcessor.h"
#include "ui/editor/ParameterBinding.h"
#include "ui/editor/SettingsPanel.h"
#include "ui/editor/TopPanel.h"
#include "ui/widgets/FilmStrip.h"
#include "ui/widgets/LookAndFeel.h"

#include <memory>
#include <vector>

// The pedal's background; parent of the foot switch, the selector and the knobs.
class EffectContainer : public juce::Component
{
public:
    explicit EffectContainer (juce::Image background);

    void paint (juce::Graphics& g) override;

    juce::Image background_;

private:
    static juce::Image halved (const juce::Image& source);

    juce::Image halfBackground_;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectContainer)
};

class VorlakeHalvendrickAudioProcessorEditor : public juce::AudioProcessorEditor,
                                               public juce::Timer,
                                               public juce::ActionListener
{
public:
    using TopPanel = Quorvi::Vorlake::Panel::Top<VorlakeHalvendrickAudioProcessor, VorlakeHalvendrickAudioProcessorEditor>;
    using SettingsPanel = Quorvi::Vorlake::Panel::Settings::Distortion<VorlakeHalvendrickAudioProcessor, VorlakeHalvendrickAudioProcessorEditor>;

    // The knobs sit in the pedal, which is drawn at half scale: their value
    // bubbles get twice the base font so that they come out at its size.
    class PopupDisplayFont2xLaf : public Quorvi::LookAndFeel
    {
    public:
        juce::Font getSliderPopupFont (juce::Slider&) override;
    };

    static constexpr int baseWidth = 530;
    static constexpr int baseHeight = 650;
    static constexpr int minWidth = 375;
    static constexpr int minHeight = 460;
    static constexpr int maxWidth = 1060;
    static constexpr int maxHeight = 1300;
    static constexpr float aspectRatio = (float) baseWidth / (float) baseHeight;

    explicit VorlakeHalvendrickAudioProcessorEditor (VorlakeHalvendrickAudioProcessor& processor);
    ~VorlakeHalvendrickAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void actionListenerCallback (const juce::String& message) override;

    void loadSettings();
    void saveSettings();
    void installDefaultPresets (bool force);

    void refreshPresetDisplay (const juce::String& path);
    float getUiScale() const;

    // <user documents>/Quorvi/Settings/VorlakeHalvendrick.setting
    static juce::File getSettingsFile();
    // Where the factory presets are copied from: <common application data>/
    // Quorvi/Default Presets/VorlakeHalvendrick unless a test points it elsewhere.
    static juce::File getFactoryPresetFolder();
    static void setFactoryPresetFolder (const juce::File& folder);

    Quorvi::LookAndFeel lookAndFeel_;
    PopupDisplayFont2xLaf popupDisplayLaf_;
    VorlakeHalvendrickAudioProcessor* processor_ = nullptr;
    bool v100Copied_ = false;
    int defaultWidth_ = baseWidth;
    int defaultHeight_ = baseHeight;
    bool needsFirstLayout_ = true;
    std::unique_ptr<EffectContainer> effectContainer_;
    std::unique_ptr<Quorvi4StateButton3PDT> onSwitch_;
    std::unique_ptr<QuorviTypeKnob> typeKnob_;
    std::unique_ptr<QuorviKnob10> gainKnob_;
    std::unique_ptr<QuorviKnob10> lowKnob_;
    std::unique_ptr<QuorviKnob10> midKnob_;
    std::unique_ptr<QuorviKnob10> highKnob_;
    std::unique_ptr<QuorviKnob10> levelKnob_;
    juce::TooltipWindow tooltipWindow_;
    std::unique_ptr<TopPanel> topPanel_;
    std::unique_ptr<SettingsPanel> settingsPanel_;

private:
    void createPedal();
    void createPanels();
    void installHandlers();
    // Every widget that changes the sound writes its parameter through a binding.
    template <typename Widget>
    void bind (Widget& widget, juce::AudioProcessorParameter& parameter, ParameterBinding::Write write);
    void setInitialSize();
    void refreshControls();
    void releaseDefaultLookAndFeel();

    // Declared last so that they go first, while their widgets still exist:
    // a gesture still open is ended as the editor closes.
    std::vector<std::unique_ptr<ParameterBinding>> bindings_;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlakeHalvendrickAudioProcessorEditor)
};

// Creates the user preset folder when it is not a folder yet.
void createUserPresetFolder();
