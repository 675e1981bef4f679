#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/widgets/LookAndFeel.h"

#include <memory>

namespace Quorvi
{

// Lets the user choose the device type, the input and output devices, their
// channels, the sample rate, the buffer size and the MIDI devices of an
// AudioDeviceManager.
class AudioDeviceSelectorComponent : public juce::Component,
                                     private juce::ChangeListener,
                                     private juce::Timer
{
public:
    AudioDeviceSelectorComponent (juce::AudioDeviceManager& deviceManager,
                                  int minAudioInputChannels,
                                  int maxAudioInputChannels,
                                  int minAudioOutputChannels,
                                  int maxAudioOutputChannels,
                                  bool showMidiInputOptions,
                                  bool showMidiOutputSelector,
                                  bool showChannelsAsStereoPairs,
                                  bool hideAdvancedOptionsWithButton);
    ~AudioDeviceSelectorComponent() override;

    juce::AudioDeviceManager& deviceManager;

    void setItemHeight (int itemHeight);
    int getItemHeight() const noexcept { return itemHeight_; }

    // The list of MIDI inputs, or nullptr when MIDI inputs are not shown.
    juce::ListBox* getMidiInputSelectorListBox() const noexcept;

    void resized() override;

private:
    void timerCallback() override;
    void handleBluetoothButton();
    void updateDeviceType();
    void updateMidiOutput();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void updateAllControls();

    std::unique_ptr<juce::ComboBox> deviceTypeDropDown_;
    std::unique_ptr<juce::Label> deviceTypeDropDownLabel_;
    std::unique_ptr<juce::Component> audioDeviceSettingsComp_;
    juce::String audioDeviceSettingsCompType_;
    int itemHeight_ = 0;
    const int minOutputChannels_, maxOutputChannels_, minInputChannels_, maxInputChannels_;
    const bool showChannelsAsStereoPairs_;
    const bool hideAdvancedOptionsWithButton_;

    class MidiInputSelectorComponentListBox;
    juce::Array<juce::MidiDeviceInfo> currentMidiOutputs_;
    std::unique_ptr<MidiInputSelectorComponentListBox> midiInputsList_;
    std::unique_ptr<juce::ComboBox> midiOutputSelector_;
    std::unique_ptr<juce::Label> midiInputsLabel_, midiOutputLabel_;
    std::unique_ptr<juce::TextButton> bluetoothButton_;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceSelectorComponent)
};

// What the selector hands to its settings panel.
struct AudioDeviceSetupDetails
{
    juce::AudioDeviceManager* manager = nullptr;
    int minNumInputChannels = 0, maxNumInputChannels = 0;
    int minNumOutputChannels = 0, maxNumOutputChannels = 0;
    bool useStereoPairs = false;
};

// The input level of a device manager, polled 20 times a second and drawn by
// the look-and-feel's level meter.
class SimpleDeviceManagerInputLevelMeter : public juce::Component,
                                           public juce::Timer
{
public:
    explicit SimpleDeviceManagerInputLevelMeter (juce::AudioDeviceManager& manager);

    void timerCallback() override;
    void paint (juce::Graphics&) override;

    juce::AudioDeviceManager& manager;
    juce::AudioDeviceManager::LevelMeter::Ptr inputLevelGetter;
    float level = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleDeviceManagerInputLevelMeter)
};

// The device, channel, rate and buffer controls for one device type. Lays
// itself out only inside an AudioDeviceSelectorComponent.
class AudioDeviceSettingsPanel : public juce::Component,
                                 private juce::ChangeListener
{
public:
    // The look of the panel's three action buttons: a soft grey rounded fill
    // without outline.
    class TextButtonLookAndFeel : public Quorvi::LookAndFeel
    {
    public:
        TextButtonLookAndFeel();

        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    };

    AudioDeviceSettingsPanel (juce::AudioIODeviceType& type, AudioDeviceSetupDetails& setupDetails,
                              bool hideAdvancedOptionsWithButton);
    ~AudioDeviceSettingsPanel() override;

    void resized() override;

    void updateConfig (bool updateOutputDevice, bool updateInputDevice, bool updateSampleRate, bool updateBufferSize);
    bool showDeviceControlPanel();
    void toggleAdvancedSettings();
    void showDeviceUIPanel();
    void playTestSound();
    void updateAllControls();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void resetDevice();

private:
    juce::AudioIODeviceType& type_;
    const AudioDeviceSetupDetails setup_;

    std::unique_ptr<juce::ComboBox> outputDeviceDropDown_, inputDeviceDropDown_, sampleRateDropDown_, bufferSizeDropDown_;
    std::unique_ptr<juce::Label> outputDeviceLabel_, inputDeviceLabel_, sampleRateLabel_, bufferSizeLabel_,
                                 inputChanLabel_, outputChanLabel_;
    std::unique_ptr<juce::TextButton> testButton_;
    std::unique_ptr<juce::Component> inputLevelMeter_;
    std::unique_ptr<juce::TextButton> showUIButton_, showAdvancedSettingsButton_, resetDeviceButton_;

    // Declared after the buttons that use it, so that it is destroyed first:
    // the destructor detaches it from them beforehand.
    TextButtonLookAndFeel textButtonLookAndFeel_;

    void showCorrectDeviceName (juce::ComboBox* box, bool isInput);
    void addNamesToDeviceBox (juce::ComboBox& combo, bool isInputs);
    int getLowestY() const;
    void updateControlPanelButton();
    void updateResetButton();
    void updateOutputsComboBox();
    void updateInputsComboBox();
    void updateSampleRateComboBox (juce::AudioIODevice* currentDevice);
    void updateBufferSizeComboBox (juce::AudioIODevice* currentDevice);

public:
    // The active channels of the current device, one row per channel or per
    // stereo pair, ticked on and off.
    class ChannelSelectorListBox : public juce::ListBox,
                                   private juce::ListBoxModel
    {
    public:
        enum BoxType
        {
            audioInputType,
            audioOutputType
        };

        ChannelSelectorListBox (const AudioDeviceSetupDetails& setupDetails, BoxType boxType,
                                const juce::String& noItemsText);

        void refresh();

        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
        void returnKeyPressed (int row) override;
        void paint (juce::Graphics&) override;

        int getBestHeight (int maxHeight);

    private:
        const AudioDeviceSetupDetails setup_;
        const BoxType type_;
        const juce::String noItemsMessage_;
        juce::StringArray items_;

        static juce::String getNameForChannelPair (const juce::String& name1, const juce::String& name2);
        void flipEnablement (int row);
        static void flipBit (juce::BigInteger& chans, int index, int minNumber, int maxNumber);
        int getTickX() const;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelSelectorListBox)
    };

private:
    std::unique_ptr<ChannelSelectorListBox> inputChanList_, outputChanList_;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceSettingsPanel)
};

} // namespace Quorvi
