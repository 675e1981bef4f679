/*
 * Provides an audio and MIDI device chooser built on JUCE's AudioDeviceManager.
 * AudioDeviceSelectorComponent owns an optional device-type box, one AudioDeviceSettingsPanel for
 * the current device type, a MIDI input list and a MIDI output box. It rebuilds them on every
 * change message from the manager and on a one-second timer. The panel creates or drops its device
 * boxes, channel lists, rate and buffer boxes and device buttons in updateAllControls, according
 * to what the current device offers. Every user choice goes back through setAudioDeviceSetup, and
 * the manager's change message then refreshes the controls. Layout runs top-down in both classes,
 * and the selector reads the panel's height only after calling its resized.
 */
#include "ui/widgets/AudioDeviceSelector.h"

#include "ui/widgets/UiConstants.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <cmath>

namespace Quorvi
{

namespace
{
juce::String noDeviceText()
{
    // This item always carries id -1. Choosing it maps to an empty device name or MIDI identifier.
    return "<< " + TRANS ("none") + " >>";
}

// Row text of the channel and MIDI lists: dimmed when the row is off, never wrapped.
void drawRowText (juce::Graphics& g, juce::Component& owner, juce::StringRef text,
                  juce::Rectangle<int> area, bool enabled)
{
    juce::AttributedString attributed { text };
    // The text is drawn at full alpha when the row is on and at 60% when it is off.
    attributed.setColour (owner.findColour (juce::ListBox::textColourId, true)
                              .withMultipliedAlpha (enabled ? 1.0f : 0.6f));
    // The font height is 60% of the row height.
    attributed.setFont ((float) area.getHeight() * 0.6f);
    attributed.setJustification (juce::Justification::centredLeft);
    attributed.setWordWrap (juce::AttributedString::WordWrap::none);

    juce::TextLayout layout;
    layout.createLayout (attributed, (float) area.getWidth(), (float) area.getHeight());
    layout.draw (g, area.toFloat());
}

// A tick box at the left of a list row, as wide as three quarters of the row.
void drawRowTick (juce::Graphics& g, juce::Component& owner, int tickX, int height, bool ticked)
{
    // The box's right edge sits at tickX, centred vertically. With a 22-pixel row, tickX is 22 and
    // the box is 16.5 pixels wide, starting at x 5.5.
    const auto tickW = (float) height * 0.75f;
    owner.getLookAndFeel().drawTickBox (g, owner, (float) tickX - tickW, ((float) height - tickW) * 0.5f,
                                        tickW, tickW, ticked, true, true, false);
}

// The grey note an empty list shows in its upper half.
void drawEmptyListMessage (juce::Graphics& g, juce::ListBox& list, const juce::String& message)
{
    g.setColour (juce::Colours::grey);
    g.setFont (0.5f * (float) list.getRowHeight());
    // The note uses half the row height as its font size and only the top half of the list.
    g.drawText (message, 0, 0, list.getWidth(), list.getHeight() / 2, juce::Justification::centred, true);
}

// The label that a channel list carries at its left, centred on the list.
void placeListLabel (juce::Label& label, const juce::ListBox& list, int labelWidth, int rowHeight)
{
    // The label spans x 0 to labelWidth, the list's left edge, and is one row tall, centred on the
    // list.
    label.setBounds (0, list.getBounds().getCentreY() - rowHeight / 2, labelWidth, rowHeight);
}
} // namespace

//==============================================================================
SimpleDeviceManagerInputLevelMeter::SimpleDeviceManagerInputLevelMeter (juce::AudioDeviceManager& m)
    : manager (m)
{
    // The meter polls at 20 Hz.
    startTimerHz (20);
    inputLevelGetter = manager.getInputLevelGetter();
}

void SimpleDeviceManagerInputLevelMeter::timerCallback()
{
    if (! isShowing())
    {
        // A hidden meter drops to zero without a repaint, so it shows silence when it reappears.
        level = 0.0f;
        return;
    }

    const auto newLevel = (float) inputLevelGetter->getCurrentLevel();

    // A repaint happens only when the level moves by more than 0.005.
    if (std::abs (level - newLevel) > 0.005f)
    {
        level = newLevel;
        repaint();
    }
}

void SimpleDeviceManagerInputLevelMeter::paint (juce::Graphics& g)
{
    // The cube root lifts quiet signals so that they still move the meter.
    getLookAndFeel().drawLevelMeter (g, getWidth(), getHeight(), (float) std::exp (std::log (level) / 3.0));
}

//==============================================================================
class AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox : public juce::ListBox,
                                                                        private juce::ListBoxModel
{
public:
    MidiInputSelectorComponentListBox (juce::AudioDeviceManager& dm, const juce::String& noItems)
        : juce::ListBox ({}, nullptr), deviceManager_ (dm), noItemsMessage_ (noItems)
    {
        // The device snapshot is filled before setModel, so the first row count the list asks for
        // is already correct.
        updateDevices();
        setModel (this);
        setOutlineThickness (1);
    }

    // The list holds a snapshot. It changes only when the selector's updateAllControls calls this
    // method.
    void updateDevices() { items_ = juce::MidiInput::getAvailableDevices(); }

    int getNumRows() override { return items_.size(); }

    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override
    {
        // The row is checked against the snapshot, which can be shorter than the list's cached row
        // count until updateContent runs.
        if (! juce::isPositiveAndBelow (row, items_.size()))
            return;

        if (rowIsSelected)
            g.fillAll (findColour (juce::TextEditor::highlightColourId).withMultipliedAlpha (0.3f));

        const auto item = items_[row];
        // The ticked state is read from the manager on each paint, not stored in the list.
        const bool enabled = deviceManager_.isMidiInputDeviceEnabled (item.identifier);
        const auto x = getTickX();

        drawRowTick (g, *this, x, height, enabled);
        drawRowText (g, *this, item.name, { x + 5, 0, width - x - 5, height }, enabled);
    }

    void listBoxItemClicked (int row, const juce::MouseEvent& e) override
    {
        selectRow (row);

        // Only a click left of the tick column flips the device; a click elsewhere just selects
        // the row.
        if (e.x < getTickX())
            flipEnablement (row);
    }

    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override { flipEnablement (row); }
    void returnKeyPressed (int row) override { flipEnablement (row); }

    void paint (juce::Graphics& g) override
    {
        juce::ListBox::paint (g);

        if (items_.isEmpty())
            drawEmptyListMessage (g, *this, noItemsMessage_);
    }

    int getBestHeight (int preferredHeight)
    {
        const auto extra = getOutlineThickness() * 2;
        // The result is at least two rows and at most preferredHeight, unless two rows exceed it.
        // With 22-pixel rows and outline 1, five devices and a preferred 100 give 100, and no
        // devices gives 46.
        return juce::jmax (getRowHeight() * 2 + extra,
                           juce::jmin (getRowHeight() * getNumRows() + extra, preferredHeight));
    }

private:
    juce::AudioDeviceManager& deviceManager_;
    const juce::String noItemsMessage_;
    juce::Array<juce::MidiDeviceInfo> items_;

    void flipEnablement (int row)
    {
        if (! juce::isPositiveAndBelow (row, items_.size()))
            return;

        const auto id = items_[row].identifier;
        deviceManager_.setMidiInputDeviceEnabled (id, ! deviceManager_.isMidiInputDeviceEnabled (id));
    }

    // The tick column is as wide as one row is tall.
    int getTickX() const { return getRowHeight(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiInputSelectorComponentListBox)
};

//==============================================================================
AudioDeviceSettingsPanel::TextButtonLookAndFeel::TextButtonLookAndFeel()
{
    setColour (juce::TextButton::buttonColourId, UiConstants::grey.withAlpha (0.2f));
}

void AudioDeviceSettingsPanel::TextButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                                            const juce::Colour& backgroundColour,
                                                                            bool shouldDrawButtonAsHighlighted,
                                                                            bool shouldDrawButtonAsDown)
{
    const auto area = button.getLocalBounds().toFloat().reduced (0.5f, 0.5f);
    constexpr float cornerSize = 4.0f;

    // Focus raises saturation and a disabled button gets half alpha. Pressed contrasts more than
    // highlighted, and hovering brightens the result further.
    auto colour = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                                  .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    if (shouldDrawButtonAsDown)
        colour = colour.contrasting (0.2f);
    else if (shouldDrawButtonAsHighlighted)
        colour = colour.contrasting (0.05f);

    if (isUnderMouse (button))
        colour = colour.brighter (0.4f);

    g.setColour (colour);

    const bool flatLeft = button.isConnectedOnLeft();
    const bool flatRight = button.isConnectedOnRight();
    const bool flatTop = button.isConnectedOnTop();
    const bool flatBottom = button.isConnectedOnBottom();

    // A corner is rounded only if neither of its two edges joins another button. A button
    // connected on its left keeps square left corners and round right ones.
    if (flatLeft || flatRight || flatTop || flatBottom)
    {
        juce::Path shape;
        shape.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                   cornerSize, cornerSize,
                                   ! (flatLeft || flatTop), ! (flatRight || flatTop),
                                   ! (flatLeft || flatBottom), ! (flatRight || flatBottom));
        g.fillPath (shape);
    }
    else
    {
        g.fillRoundedRectangle (area, cornerSize);
    }
}

juce::Font AudioDeviceSettingsPanel::TextButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return Quorvi::LookAndFeel::getSmallTextFont();
}

//==============================================================================
AudioDeviceSettingsPanel::AudioDeviceSettingsPanel (juce::AudioIODeviceType& t, AudioDeviceSetupDetails& setupDetails,
                                                    bool hideAdvancedOptionsWithButton)
    : type_ (t), setup_ (setupDetails)
{
    if (hideAdvancedOptionsWithButton)
    {
        showAdvancedSettingsButton_ = std::make_unique<juce::TextButton> (TRANS ("Show advanced settings..."));
        addAndMakeVisible (showAdvancedSettingsButton_.get());
        showAdvancedSettingsButton_->setClickingTogglesState (true);
        showAdvancedSettingsButton_->onClick = [this] { toggleAdvancedSettings(); };
    }

    // Devices are scanned before any getDeviceNames call made by addNamesToDeviceBox.
    type_.scanForDevices();
    setup_.manager->addChangeListener (this);
}

AudioDeviceSettingsPanel::~AudioDeviceSettingsPanel()
{
    setup_.manager->removeChangeListener (this);

    // The look-and-feel member goes before the buttons that may use it.
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            button->setLookAndFeel (nullptr);
}

void AudioDeviceSettingsPanel::resized()
{
    // The row height comes from the enclosing selector. Without one, layout stops here.
    auto* selector = findParentComponentOfClass<AudioDeviceSelectorComponent>();

    if (selector == nullptr)
    {
        jassertfalse;
        return;
    }

    // The rows start at 35% of the width and are 60% wide; attached labels use the left margin.
    // The 3000-pixel height only keeps the rows from running out. At a width of 500, rows span x
    // 175 to 475.
    juce::Rectangle<int> r (proportionOfWidth (0.35f), 0, proportionOfWidth (0.6f), 3000);

    constexpr int maxListBoxHeight = 100;
    const int h = selector->getItemHeight();
    // The gap is a quarter row: 6 pixels for a 24-pixel item height.
    const int space = h / 4;

    const auto placeChannelList = [&] (ChannelSelectorListBox& list, juce::Label& label)
    {
        // List rows are capped at 22 pixels, lists at 100 pixels, and each label is as wide as the
        // left margin.
        list.setRowHeight (juce::jmin (22, h));
        list.setBounds (r.removeFromTop (list.getBestHeight (maxListBoxHeight)));
        placeListLabel (label, list, r.getX(), h);
        r.removeFromTop (space);
    };

    // Inputs first: the meter takes the test button's width as it is now,
    // before the output row below fits that button to its text.
    if (inputDeviceDropDown_ != nullptr)
    {
        auto row = r.removeFromTop (h);
        // With no test button, the meter takes a sixth of the row.
        inputLevelMeter_->setBounds (row.removeFromRight (testButton_ != nullptr ? testButton_->getWidth()
                                                                                  : row.getWidth() / 6));
        row.removeFromRight (space);
        inputDeviceDropDown_->setBounds (row);
        r.removeFromTop (space);
    }

    if (inputChanList_ != nullptr)
        placeChannelList (*inputChanList_, *inputChanLabel_);

    r.removeFromTop (space * 2);

    if (outputDeviceDropDown_ != nullptr)
    {
        auto row = r.removeFromTop (h);

        if (testButton_ != nullptr)
        {
            testButton_->changeWidthToFitText (h);
            testButton_->setBounds (row.removeFromRight (testButton_->getWidth()));
            row.removeFromRight (space);
        }

        outputDeviceDropDown_->setBounds (row);
        r.removeFromTop (space);
    }

    if (outputChanList_ != nullptr)
        placeChannelList (*outputChanList_, *outputChanLabel_);

    r.removeFromTop (space * 2);

    // The advanced toggle is placed only when both boxes it governs exist.
    if (showAdvancedSettingsButton_ != nullptr && sampleRateDropDown_ != nullptr && bufferSizeDropDown_ != nullptr)
    {
        showAdvancedSettingsButton_->setBounds (r.removeFromTop (h));
        r.removeFromTop (space);
        showAdvancedSettingsButton_->changeWidthToFitText();
    }

    // Without a toggle button, the advanced controls are always shown.
    const bool advancedSettingsVisible = showAdvancedSettingsButton_ == nullptr
                                         || showAdvancedSettingsButton_->getToggleState();

    for (auto* box : { sampleRateDropDown_.get(), bufferSizeDropDown_.get() })
    {
        if (box == nullptr)
            continue;

        box->setVisible (advancedSettingsVisible);

        if (advancedSettingsVisible)
        {
            box->setBounds (r.removeFromTop (h));
            r.removeFromTop (space);
        }
    }

    r.removeFromTop (space);

    if (showUIButton_ != nullptr || resetDeviceButton_ != nullptr)
    {
        auto buttons = r.removeFromTop (h);

        if (showUIButton_ != nullptr)
        {
            showUIButton_->setVisible (advancedSettingsVisible);
            showUIButton_->changeWidthToFitText (h);
            showUIButton_->setBounds (buttons.removeFromLeft (showUIButton_->getWidth()));
            buttons.removeFromLeft (space);
        }

        if (resetDeviceButton_ != nullptr)
        {
            resetDeviceButton_->setVisible (advancedSettingsVisible);
            resetDeviceButton_->changeWidthToFitText (h);
            resetDeviceButton_->setBounds (buttons.removeFromLeft (resetDeviceButton_->getWidth()));
        }

        r.removeFromTop (space);
    }

    // The panel's height ends where the last row and its gap end. The selector reads this height
    // right after calling resized.
    setSize (getWidth(), r.getY());
}

void AudioDeviceSettingsPanel::updateConfig (bool updateOutputDevice, bool updateInputDevice,
                                             bool updateSampleRate, bool updateBufferSize)
{
    // The current setup is copied, edited, and sent back whole.
    auto config = setup_.manager->getAudioDeviceSetup();
    juce::String error;

    const auto chosenName = [] (const juce::ComboBox& box)
    {
        // A negative id, the none item, becomes an empty name, which means no device.
        return box.getSelectedId() < 0 ? juce::String() : box.getText();
    };

    if (updateOutputDevice || updateInputDevice)
    {
        if (outputDeviceDropDown_ != nullptr)
            config.outputDeviceName = chosenName (*outputDeviceDropDown_);

        if (inputDeviceDropDown_ != nullptr)
            config.inputDeviceName = chosenName (*inputDeviceDropDown_);

        // For types with one combined device, the input follows the output choice.
        if (! type_.hasSeparateInputsAndOutputs())
            config.inputDeviceName = config.outputDeviceName;

        // The channels of the side that changed revert to the device's defaults.
        if (updateInputDevice)
            config.useDefaultInputChannels = true;
        else
            config.useDefaultOutputChannels = true;

        error = setup_.manager->setAudioDeviceSetup (config, true);

        // The boxes are reset to the device actually opened, which may differ from the choice if
        // opening failed.
        showCorrectDeviceName (inputDeviceDropDown_.get(), true);
        showCorrectDeviceName (outputDeviceDropDown_.get(), false);

        updateControlPanelButton();
        resized();
    }
    else if (updateSampleRate)
    {
        // Item ids are the rates in Hz, set in updateSampleRateComboBox. Id 0 means nothing is
        // selected, and then nothing is sent.
        if (sampleRateDropDown_->getSelectedId() > 0)
        {
            config.sampleRate = sampleRateDropDown_->getSelectedId();
            error = setup_.manager->setAudioDeviceSetup (config, true);
        }
    }
    else if (updateBufferSize)
    {
        // Item ids are the buffer sizes in samples; as with the rate, an id of 0 sends nothing.
        if (bufferSizeDropDown_->getSelectedId() > 0)
        {
            config.bufferSize = bufferSizeDropDown_->getSelectedId();
            error = setup_.manager->setAudioDeviceSetup (config, true);
        }
    }

    // Any error from the steps above appears in an asynchronous alert, so this method returns
    // before the alert is closed.
    if (error.isNotEmpty())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                TRANS ("Error when trying to open audio device!"),
                                                error);
}

bool AudioDeviceSettingsPanel::showDeviceControlPanel()
{
    auto* device = setup_.manager->getCurrentAudioDevice();

    if (device == nullptr)
        return false;

    // An invisible modal window keeps our own windows from taking input while
    // the device's panel is up.
    juce::Component modalWindow;
    modalWindow.setOpaque (true);
    modalWindow.addToDesktop (0);
    modalWindow.enterModalState();

    // The return value tells showDeviceUIPanel whether to restart the device.
    return device->showControlPanel();
}

void AudioDeviceSettingsPanel::toggleAdvancedSettings()
{
    // The label follows the toggle state that the click has just set.
    showAdvancedSettingsButton_->setButtonText ((showAdvancedSettingsButton_->getToggleState() ? "Hide " : "Show ")
                                                + juce::String ("advanced settings..."));
    resized();
}

void AudioDeviceSettingsPanel::showDeviceUIPanel()
{
    if (! showDeviceControlPanel())
        return;

    // The device is closed and reopened after its control panel closes, and this window is brought
    // back to the front.
    setup_.manager->closeAudioDevice();
    setup_.manager->restartLastAudioDevice();
    getTopLevelComponent()->toFront (true);
}

void AudioDeviceSettingsPanel::playTestSound()
{
    setup_.manager->playTestSound();
}

void AudioDeviceSettingsPanel::updateAllControls()
{
    // The boxes and buttons are refreshed first, then the per-device lists and boxes that need an
    // open device.
    updateOutputsComboBox();
    updateInputsComboBox();

    updateControlPanelButton();
    updateResetButton();

    if (auto* currentDevice = setup_.manager->getCurrentAudioDevice())
    {
        // A list that is not wanted is dropped together with its label. A wanted one is created
        // only if absent and is refreshed on every call.
        const auto keepList = [] (std::unique_ptr<ChannelSelectorListBox>& list, std::unique_ptr<juce::Label>& label,
                                  bool wanted, auto&& create)
        {
            if (! wanted)
            {
                label.reset();
                list.reset();
                return;
            }

            if (list == nullptr)
                create();

            list->refresh();
        };

        // The output list is wanted only when outputs are allowed and the device has more channels
        // than the minimum. With a minimum of 2 and a 2-output device there is nothing to choose,
        // so the list is dropped.
        keepList (outputChanList_, outputChanLabel_,
                  setup_.maxNumOutputChannels > 0
                      && setup_.minNumOutputChannels < currentDevice->getOutputChannelNames().size(),
                  [this]
                  {
                      outputChanList_ = std::make_unique<ChannelSelectorListBox> (setup_, ChannelSelectorListBox::audioOutputType,
                                                                                  TRANS ("(no audio output channels found)"));
                      addAndMakeVisible (outputChanList_.get());
                      outputChanLabel_ = std::make_unique<juce::Label> (juce::String(), TRANS ("Output Channels"));
                      outputChanLabel_->setJustificationType (juce::Justification::centredRight);
                      outputChanLabel_->attachToComponent (outputChanList_.get(), true);
                  });

        keepList (inputChanList_, inputChanLabel_,
                  setup_.maxNumInputChannels > 0
                      && setup_.minNumInputChannels < currentDevice->getInputChannelNames().size(),
                  [this]
                  {
                      inputChanList_ = std::make_unique<ChannelSelectorListBox> (setup_, ChannelSelectorListBox::audioInputType,
                                                                                 TRANS ("(no audio input channels found)"));
                      addAndMakeVisible (inputChanList_.get());
                      inputChanLabel_ = std::make_unique<juce::Label> (juce::String(), TRANS ("Input Channels"));
                      inputChanLabel_->setJustificationType (juce::Justification::centredRight);
                      inputChanLabel_->attachToComponent (inputChanList_.get(), true);
                  });

        updateSampleRateComboBox (currentDevice);
        updateBufferSizeComboBox (currentDevice);
    }
    else
    {
        // Without an open device, every per-device control is dropped and both device boxes show
        // the none item.
        inputChanLabel_.reset();
        outputChanLabel_.reset();
        sampleRateLabel_.reset();
        bufferSizeLabel_.reset();

        inputChanList_.reset();
        outputChanList_.reset();
        sampleRateDropDown_.reset();
        bufferSizeDropDown_.reset();

        if (outputDeviceDropDown_ != nullptr)
            outputDeviceDropDown_->setSelectedId (-1, juce::dontSendNotification);

        if (inputDeviceDropDown_ != nullptr)
            inputDeviceDropDown_->setSelectedId (-1, juce::dontSendNotification);
    }

    sendLookAndFeelChange();
    resized();
    // After resized sets a height, the panel is re-sized to 4 pixels below its lowest child.
    setSize (getWidth(), getLowestY() + 4);
}

void AudioDeviceSettingsPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateAllControls();
}

void AudioDeviceSettingsPanel::resetDevice()
{
    setup_.manager->closeAudioDevice();
    setup_.manager->restartLastAudioDevice();
}

void AudioDeviceSettingsPanel::showCorrectDeviceName (juce::ComboBox* box, bool isInput)
{
    if (box == nullptr)
        return;

    const auto index = type_.getIndexOfDevice (setup_.manager->getCurrentAudioDevice(), isInput);
    // Box ids are device index + 1, as addNamesToDeviceBox assigns them. Index -1 maps to id -1,
    // the none item.
    box->setSelectedId (index < 0 ? index : index + 1, juce::dontSendNotification);

    // The test button works only while an output device is open.
    if (testButton_ != nullptr && ! isInput)
        testButton_->setEnabled (index >= 0);
}

void AudioDeviceSettingsPanel::addNamesToDeviceBox (juce::ComboBox& combo, bool isInputs)
{
    const auto names = type_.getDeviceNames (isInputs);

    combo.clear (juce::dontSendNotification);

    // Ids start at 1 because a ComboBox id of 0 means no selection.
    for (int i = 0; i < names.size(); ++i)
        combo.addItem (names[i], i + 1);

    combo.addItem (noDeviceText(), -1);
    // The none item is added last and starts selected; callers then correct the selection with
    // showCorrectDeviceName.
    combo.setSelectedId (-1, juce::dontSendNotification);
}

int AudioDeviceSettingsPanel::getLowestY() const
{
    // With no children, the lowest point is 0.
    int lowest = 0;

    for (auto* child : getChildren())
        lowest = juce::jmax (lowest, child->getBottom());

    return lowest;
}

void AudioDeviceSettingsPanel::updateControlPanelButton()
{
    auto* currentDevice = setup_.manager->getCurrentAudioDevice();
    // The control-panel button is rebuilt on every call, unlike the reset button, which is kept
    // once made.
    showUIButton_.reset();

    if (currentDevice != nullptr && currentDevice->hasControlPanel())
    {
        showUIButton_ = std::make_unique<juce::TextButton> (TRANS ("CONTROL PANEL"),
                                                            TRANS ("Opens the device's own control panel"));
        // This member look-and-feel is detached from every text button in the destructor.
        showUIButton_->setLookAndFeel (&textButtonLookAndFeel_);
        addAndMakeVisible (showUIButton_.get());
        showUIButton_->onClick = [this] { showDeviceUIPanel(); };
    }

    resized();
}

void AudioDeviceSettingsPanel::updateResetButton()
{
    auto* currentDevice = setup_.manager->getCurrentAudioDevice();

    if (currentDevice == nullptr || ! currentDevice->hasControlPanel())
    {
        resetDeviceButton_.reset();
        return;
    }

    if (resetDeviceButton_ != nullptr)
        return;

    resetDeviceButton_ = std::make_unique<juce::TextButton> (
        TRANS ("RESET DEVICE"),
        TRANS ("Resets the audio interface - sometimes needed after changing a device's properties in its custom control panel"));
    resetDeviceButton_->setLookAndFeel (&textButtonLookAndFeel_);
    addAndMakeVisible (resetDeviceButton_.get());
    resetDeviceButton_->onClick = [this] { resetDevice(); };
    resized();
}

void AudioDeviceSettingsPanel::updateOutputsComboBox()
{
    // An output box exists when outputs are allowed or when the type has one combined device; in
    // the latter case its label reads Device.
    if (setup_.maxNumOutputChannels > 0 || ! type_.hasSeparateInputsAndOutputs())
    {
        if (outputDeviceDropDown_ == nullptr)
        {
            outputDeviceDropDown_ = std::make_unique<juce::ComboBox>();
            outputDeviceDropDown_->onChange = [this] { updateConfig (true, false, false, false); };
            addAndMakeVisible (outputDeviceDropDown_.get());

            outputDeviceLabel_ = std::make_unique<juce::Label> (juce::String(),
                                                                type_.hasSeparateInputsAndOutputs() ? TRANS ("Output")
                                                                                                    : TRANS ("Device"));
            outputDeviceLabel_->attachToComponent (outputDeviceDropDown_.get(), true);

            // The test button is made only when outputs are allowed.
            if (setup_.maxNumOutputChannels > 0)
            {
                testButton_ = std::make_unique<juce::TextButton> (TRANS ("TEST"), TRANS ("Plays a test tone"));
                testButton_->setLookAndFeel (&textButtonLookAndFeel_);
                addAndMakeVisible (testButton_.get());
                testButton_->onClick = [this] { playTestSound(); };
            }
        }

        // Names are refilled on every update, which resets the box to none until
        // showCorrectDeviceName runs below.
        addNamesToDeviceBox (*outputDeviceDropDown_, false);
    }

    showCorrectDeviceName (outputDeviceDropDown_.get(), false);
}

void AudioDeviceSettingsPanel::updateInputsComboBox()
{
    // Input boxes appear only for types with separate input devices, and the level meter is
    // created with the box.
    if (setup_.maxNumInputChannels > 0 && type_.hasSeparateInputsAndOutputs())
    {
        if (inputDeviceDropDown_ == nullptr)
        {
            inputDeviceDropDown_ = std::make_unique<juce::ComboBox>();
            inputDeviceDropDown_->onChange = [this] { updateConfig (false, true, false, false); };
            addAndMakeVisible (inputDeviceDropDown_.get());

            inputDeviceLabel_ = std::make_unique<juce::Label> (juce::String(), TRANS ("Input"));
            inputDeviceLabel_->attachToComponent (inputDeviceDropDown_.get(), true);

            inputLevelMeter_ = std::make_unique<SimpleDeviceManagerInputLevelMeter> (*setup_.manager);
            addAndMakeVisible (inputLevelMeter_.get());
        }

        addNamesToDeviceBox (*inputDeviceDropDown_, true);
    }

    showCorrectDeviceName (inputDeviceDropDown_.get(), true);
}

void AudioDeviceSettingsPanel::updateSampleRateComboBox (juce::AudioIODevice* currentDevice)
{
    if (sampleRateDropDown_ == nullptr)
    {
        sampleRateDropDown_ = std::make_unique<juce::ComboBox>();
        addAndMakeVisible (sampleRateDropDown_.get());

        sampleRateLabel_ = std::make_unique<juce::Label> (juce::String(), TRANS ("Sample rate"));
        sampleRateLabel_->attachToComponent (sampleRateDropDown_.get(), true);
    }
    else
    {
        sampleRateDropDown_->clear();
        // onChange is detached while the list is refilled and reattached at the end of the method.
        sampleRateDropDown_->onChange = nullptr;
    }

    for (auto rate : currentDevice->getAvailableSampleRates())
    {
        // Rates are rounded to whole hertz and the same number serves as the item id. For example,
        // 44100.0 becomes item 44100, which updateConfig sends back as the rate.
        const auto intRate = juce::roundToInt (rate);
        sampleRateDropDown_->addItem (juce::String (intRate) + " Hz", intRate);
    }

    sampleRateDropDown_->setSelectedId (juce::roundToInt (currentDevice->getCurrentSampleRate()),
                                        juce::dontSendNotification);
    sampleRateDropDown_->onChange = [this] { updateConfig (false, false, true, false); };
}

void AudioDeviceSettingsPanel::updateBufferSizeComboBox (juce::AudioIODevice* currentDevice)
{
    if (bufferSizeDropDown_ == nullptr)
    {
        bufferSizeDropDown_ = std::make_unique<juce::ComboBox>();
        addAndMakeVisible (bufferSizeDropDown_.get());

        bufferSizeLabel_ = std::make_unique<juce::Label> (juce::String(), TRANS ("Audio buffer size"));
        bufferSizeLabel_->attachToComponent (bufferSizeDropDown_.get(), true);
    }
    else
    {
        bufferSizeDropDown_->clear();
        bufferSizeDropDown_->onChange = nullptr;
    }

    auto currentRate = currentDevice->getCurrentSampleRate();

    // A device reporting a rate of 0 is treated as 48000 Hz for the millisecond text only. For
    // example, 512 samples then read as 10.7 ms.
    if (currentRate == 0)
        currentRate = 48000.0;

    for (auto size : currentDevice->getAvailableBufferSizes())
        bufferSizeDropDown_->addItem (juce::String (size) + " samples ("
                                          + juce::String (size * 1000.0 / currentRate, 1) + " ms)",
                                      size);

    bufferSizeDropDown_->setSelectedId (currentDevice->getCurrentBufferSizeSamples(), juce::dontSendNotification);
    bufferSizeDropDown_->onChange = [this] { updateConfig (false, false, false, true); };
}

//==============================================================================
AudioDeviceSettingsPanel::ChannelSelectorListBox::ChannelSelectorListBox (const AudioDeviceSetupDetails& setupDetails,
                                                                          BoxType boxType,
                                                                          const juce::String& noItemsText)
    : juce::ListBox ({}, nullptr), setup_ (setupDetails), type_ (boxType), noItemsMessage_ (noItemsText)
{
    // The items are filled before setModel, so the first row count is correct.
    refresh();
    setModel (this);
    setOutlineThickness (1);
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::refresh()
{
    items_.clear();

    if (auto* currentDevice = setup_.manager->getCurrentAudioDevice())
    {
        items_ = type_ == audioInputType ? currentDevice->getInputChannelNames()
                                         : currentDevice->getOutputChannelNames();

        if (setup_.useStereoPairs)
        {
            juce::StringArray pairs;

            // In pair mode, an odd channel count leaves the last channel on its own row: 5
            // channels give 3 rows.
            for (int i = 0; i < items_.size(); i += 2)
            {
                if (i + 1 >= items_.size())
                    pairs.add (items_[i].trim());
                else
                    pairs.add (getNameForChannelPair (items_[i], items_[i + 1]));
            }

            items_ = pairs;
        }
    }

    updateContent();
    repaint();
}

int AudioDeviceSettingsPanel::ChannelSelectorListBox::getNumRows()
{
    return items_.size();
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::paintListBoxItem (int row, juce::Graphics& g,
                                                                         int width, int height, bool)
{
    if (! juce::isPositiveAndBelow (row, items_.size()))
        return;

    g.fillAll (findColour (juce::ListBox::backgroundColourId));

    const auto config = setup_.manager->getAudioDeviceSetup();
    const auto& channels = type_ == audioInputType ? config.inputChannels : config.outputChannels;
    // In pair mode, row r stands for channels 2r and 2r + 1, and it is ticked when either is on.
    const bool enabled = setup_.useStereoPairs ? (channels[row * 2] || channels[row * 2 + 1])
                                               : channels[row];
    const auto x = getTickX();

    drawRowTick (g, *this, x, height, enabled);
    drawRowText (g, *this, items_[row], { x + 5, 0, width - x - 5, height }, enabled);
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    selectRow (row);

    if (e.x < getTickX())
        flipEnablement (row);
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    flipEnablement (row);
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::returnKeyPressed (int row)
{
    flipEnablement (row);
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::paint (juce::Graphics& g)
{
    juce::ListBox::paint (g);

    if (items_.isEmpty())
        drawEmptyListMessage (g, *this, noItemsMessage_);
}

int AudioDeviceSettingsPanel::ChannelSelectorListBox::getBestHeight (int maxHeight)
{
    // Rows are clamped between 2 and max(2, maxHeight / rowHeight). With 22-pixel rows and a
    // maximum of 100, 8 channels show 4 rows, 4 x 22 + 2 = 90 pixels. No channels show 2 rows, 46
    // pixels.
    return getRowHeight() * juce::jlimit (2, juce::jmax (2, maxHeight / getRowHeight()), getNumRows())
           + getOutlineThickness() * 2;
}

juce::String AudioDeviceSettingsPanel::ChannelSelectorListBox::getNameForChannelPair (const juce::String& name1,
                                                                                      const juce::String& name2)
{
    juce::String commonBit;

    // This finds the longest case-insensitive common prefix shorter than name1.
    for (int j = 0; j < name1.length(); ++j)
        if (name1.substring (0, j).equalsIgnoreCase (name2.substring (0, j)))
            commonBit = name1.substring (0, j);

    // Split only at a space, so that "input 11" + "input 12" does not read "input 11 + 2".
    while (commonBit.isNotEmpty() && ! juce::CharacterFunctions::isWhitespace (commonBit.getLastCharacter()))
        commonBit = commonBit.dropLastCharacters (1);

    // For example, "Out 1" and "Out 2" share "Out ", giving "Out 1 + 2".
    return name1.trim() + " + " + name2.substring (commonBit.length()).trim();
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::flipEnablement (int row)
{
    if (! juce::isPositiveAndBelow (row, items_.size()))
        return;

    auto config = setup_.manager->getAudioDeviceSetup();
    const bool isInput = type_ == audioInputType;
    auto& channels = isInput ? config.inputChannels : config.outputChannels;
    const int minNumber = isInput ? setup_.minNumInputChannels : setup_.minNumOutputChannels;
    const int maxNumber = isInput ? setup_.maxNumInputChannels : setup_.maxNumOutputChannels;

    // Clearing the default flag makes the manager use the explicit channel bits below.
    if (isInput)
        config.useDefaultInputChannels = false;
    else
        config.useDefaultOutputChannels = false;

    if (setup_.useStereoPairs)
    {
        juce::BigInteger pairs;

        // The first 256 channels fold into 128 pair bits, each on if either of its channels is on.
        for (int i = 0; i < 256; i += 2)
            pairs.setBit (i / 2, channels[i] || channels[i + 1]);

        // The limits are halved for pairs: a minimum of 2 and a maximum of 8 become 1 and 4 pairs.
        flipBit (pairs, row, minNumber / 2, maxNumber / 2);

        // Each pair bit is written back to both of its channels.
        for (int i = 0; i < 256; ++i)
            channels.setBit (i, pairs[i / 2]);
    }
    else
    {
        flipBit (channels, row, minNumber, maxNumber);
    }

    setup_.manager->setAudioDeviceSetup (config, true);
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::flipBit (juce::BigInteger& chans, int index,
                                                                int minNumber, int maxNumber)
{
    const auto numActive = chans.countNumberOfSetBits();

    if (chans[index])
    {
        // Switching a channel off is refused when it would leave fewer than the minimum.
        if (numActive > minNumber)
            chans.setBit (index, false);

        return;
    }

    // At the limit, the channel furthest from the new one makes room.
    if (numActive >= maxNumber)
    {
        const auto firstActive = chans.findNextSetBit (0);
        // If the new channel lies above the lowest active one, the lowest is dropped; otherwise
        // the highest is. With {1, 2} active and a maximum of 2, turning on 5 gives {2, 5}, and
        // turning on 0 gives {0, 1}.
        chans.clearBit (index > firstActive ? firstActive : chans.getHighestBit());
    }

    chans.setBit (index, true);
}

int AudioDeviceSettingsPanel::ChannelSelectorListBox::getTickX() const
{
    return getRowHeight();
}

//==============================================================================
AudioDeviceSelectorComponent::AudioDeviceSelectorComponent (juce::AudioDeviceManager& dm,
                                                            int minInputChannelsToUse,
                                                            int maxInputChannelsToUse,
                                                            int minOutputChannelsToUse,
                                                            int maxOutputChannelsToUse,
                                                            bool showMidiInputOptions,
                                                            bool showMidiOutputSelector,
                                                            bool showChannelsAsStereoPairsToUse,
                                                            bool hideAdvancedOptionsWithButtonToUse)
    : deviceManager (dm),
      itemHeight_ (24),
      minOutputChannels_ (minOutputChannelsToUse),
      maxOutputChannels_ (maxOutputChannelsToUse),
      minInputChannels_ (minInputChannelsToUse),
      maxInputChannels_ (maxInputChannelsToUse),
      showChannelsAsStereoPairs_ (showChannelsAsStereoPairsToUse),
      hideAdvancedOptionsWithButton_ (hideAdvancedOptionsWithButtonToUse)
{
    // A minimum above its maximum, or a negative minimum, stops debug builds here.
    jassert (minOutputChannels_ >= 0 && minOutputChannels_ <= maxOutputChannels_);
    jassert (minInputChannels_ >= 0 && minInputChannels_ <= maxInputChannels_);

    const auto& types = deviceManager.getAvailableDeviceTypes();

    // The type box appears only when there is more than one type. Its ids are type index + 1.
    if (types.size() > 1)
    {
        deviceTypeDropDown_ = std::make_unique<juce::ComboBox>();

        for (int i = 0; i < types.size(); ++i)
            deviceTypeDropDown_->addItem (types.getUnchecked (i)->getTypeName(), i + 1);

        addAndMakeVisible (deviceTypeDropDown_.get());
        deviceTypeDropDown_->onChange = [this] { updateDeviceType(); };

        deviceTypeDropDownLabel_ = std::make_unique<juce::Label> (juce::String(), TRANS ("Audio device type"));
        deviceTypeDropDownLabel_->setJustificationType (juce::Justification::centredRight);
        deviceTypeDropDownLabel_->attachToComponent (deviceTypeDropDown_.get(), true);
    }

    if (showMidiInputOptions)
    {
        midiInputsList_ = std::make_unique<MidiInputSelectorComponentListBox> (
            deviceManager, "(" + TRANS ("No MIDI inputs available") + ")");
        addAndMakeVisible (midiInputsList_.get());

        midiInputsLabel_ = std::make_unique<juce::Label> (juce::String(), TRANS ("MIDI inputs"));
        midiInputsLabel_->setJustificationType (juce::Justification::topRight);
        midiInputsLabel_->attachToComponent (midiInputsList_.get(), true);

        // The Bluetooth button appears only where pairing is available.
        if (juce::BluetoothMidiDevicePairingDialogue::isAvailable())
        {
            bluetoothButton_ = std::make_unique<juce::TextButton> (TRANS ("Bluetooth MIDI"),
                                                                   TRANS ("Scan for bluetooth MIDI devices"));
            addAndMakeVisible (bluetoothButton_.get());
            bluetoothButton_->onClick = [this] { handleBluetoothButton(); };
        }
    }

    if (showMidiOutputSelector)
    {
        midiOutputSelector_ = std::make_unique<juce::ComboBox>();
        addAndMakeVisible (midiOutputSelector_.get());
        midiOutputSelector_->onChange = [this] { updateMidiOutput(); };

        midiOutputLabel_ = std::make_unique<juce::Label> ("lm", TRANS ("MIDI Output"));
        midiOutputLabel_->attachToComponent (midiOutputSelector_.get(), true);
    }

    // The component listens before the first build, so no change message is missed.
    deviceManager.addChangeListener (this);
    updateAllControls();

    // The device manager reports audio device changes but not MIDI ones, so
    // the lists are refreshed once a second as well.
    startTimer (1000);
}

AudioDeviceSelectorComponent::~AudioDeviceSelectorComponent()
{
    deviceManager.removeChangeListener (this);
}

void AudioDeviceSelectorComponent::setItemHeight (int newItemHeight)
{
    itemHeight_ = newItemHeight;
    resized();
}

void AudioDeviceSelectorComponent::resized()
{
    // The layout starts 15 pixels down, with rows at 35% of the width and 60% wide.
    juce::Rectangle<int> r (proportionOfWidth (0.35f), 15, proportionOfWidth (0.6f), 3000);
    const auto space = itemHeight_ / 4;

    if (deviceTypeDropDown_ != nullptr)
    {
        deviceTypeDropDown_->setBounds (r.removeFromTop (itemHeight_));
        r.removeFromTop (space * 3);
    }

    if (audioDeviceSettingsComp_ != nullptr)
    {
        // The panel lays itself out first, so its height is current before that many rows are
        // taken. It spans the full width because its own rows use proportions of its width.
        audioDeviceSettingsComp_->resized();
        audioDeviceSettingsComp_->setBounds (r.removeFromTop (audioDeviceSettingsComp_->getHeight())
                                                 .withX (0)
                                                 .withWidth (getWidth()));
        r.removeFromTop (space);
    }

    if (midiInputsList_ != nullptr)
    {
        midiInputsList_->setRowHeight (juce::jmin (22, itemHeight_));
        // The MIDI list is at most eight rows tall and leaves room below for one gap and one row.
        midiInputsList_->setBounds (r.removeFromTop (midiInputsList_->getBestHeight (
            juce::jmin (itemHeight_ * 8, getHeight() - r.getY() - space - itemHeight_))));
        r.removeFromTop (space);
    }

    if (bluetoothButton_ != nullptr)
    {
        bluetoothButton_->setBounds (r.removeFromTop (24));
        r.removeFromTop (space);
    }

    if (midiOutputSelector_ != nullptr)
        midiOutputSelector_->setBounds (r.removeFromTop (itemHeight_));

    // One spare row is left at the bottom before the height is set.
    r.removeFromTop (itemHeight_);
    setSize (getWidth(), r.getY());
}

void AudioDeviceSelectorComponent::timerCallback()
{
    updateAllControls();
}

void AudioDeviceSelectorComponent::updateDeviceType()
{
    // An id of 0 gives index -1; OwnedArray's operator[] returns null for it, so nothing happens.
    if (auto* type = deviceManager.getAvailableDeviceTypes()[deviceTypeDropDown_->getSelectedId() - 1])
    {
        // The old panel goes before the switch; updateAllControls builds a new one for the new
        // type.
        audioDeviceSettingsComp_.reset();
        deviceManager.setCurrentAudioDeviceType (type->getTypeName(), true);
        updateAllControls(); // the type may not have changed, and then no change message comes
    }
}

void AudioDeviceSelectorComponent::updateMidiOutput()
{
    const auto selectedId = midiOutputSelector_->getSelectedId();

    // Id -1 is the none item and clears the default output. Other ids are list index + 1.
    if (selectedId == -1)
        deviceManager.setDefaultMidiOutputDevice ({});
    else
        deviceManager.setDefaultMidiOutputDevice (currentMidiOutputs_[selectedId - 1].identifier);
}

void AudioDeviceSelectorComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateAllControls();
}

void AudioDeviceSelectorComponent::updateAllControls()
{
    if (deviceTypeDropDown_ != nullptr)
        deviceTypeDropDown_->setText (deviceManager.getCurrentAudioDeviceType(), juce::dontSendNotification);

    // The panel is rebuilt only when it is missing or the manager's current type differs from the
    // one it was built for.
    if (audioDeviceSettingsComp_ == nullptr
        || audioDeviceSettingsCompType_ != deviceManager.getCurrentAudioDeviceType())
    {
        audioDeviceSettingsCompType_ = deviceManager.getCurrentAudioDeviceType();
        audioDeviceSettingsComp_.reset();

        // The type comes from the box's selection, which the setText above has just set. Without a
        // box the first type is used.
        const auto typeIndex = deviceTypeDropDown_ == nullptr ? 0 : deviceTypeDropDown_->getSelectedId() - 1;

        if (auto* type = deviceManager.getAvailableDeviceTypes()[typeIndex])
        {
            AudioDeviceSetupDetails details;
            details.manager = &deviceManager;
            details.minNumInputChannels = minInputChannels_;
            details.maxNumInputChannels = maxInputChannels_;
            details.minNumOutputChannels = minOutputChannels_;
            details.maxNumOutputChannels = maxOutputChannels_;
            details.useStereoPairs = showChannelsAsStereoPairs_;

            auto panel = std::make_unique<AudioDeviceSettingsPanel> (*type, details, hideAdvancedOptionsWithButton_);
            auto* added = panel.get();
            audioDeviceSettingsComp_ = std::move (panel);
            addAndMakeVisible (added);
            // The panel is filled only after it is owned and added as a child.
            added->updateAllControls();
        }
    }

    if (midiInputsList_ != nullptr)
    {
        // The device snapshot is refreshed before updateContent, so the row count matches.
        midiInputsList_->updateDevices();
        midiInputsList_->updateContent();
        midiInputsList_->repaint();
    }

    if (midiOutputSelector_ != nullptr)
    {
        // The output list is rebuilt on every call, including the timer's. The selection is
        // restored by matching the default output's identifier.
        midiOutputSelector_->clear();
        currentMidiOutputs_ = juce::MidiOutput::getAvailableDevices();

        midiOutputSelector_->addItem (noDeviceText(), -1);
        midiOutputSelector_->addSeparator();

        const auto defaultOutput = deviceManager.getDefaultMidiOutputIdentifier();

        for (int i = 0; i < currentMidiOutputs_.size(); ++i)
        {
            midiOutputSelector_->addItem (currentMidiOutputs_[i].name, i + 1);

            // An empty default identifier leaves no item selected.
            if (defaultOutput.isNotEmpty() && currentMidiOutputs_[i].identifier == defaultOutput)
                midiOutputSelector_->setSelectedId (i + 1);
        }
    }

    resized();
}

void AudioDeviceSelectorComponent::handleBluetoothButton()
{
    using juce::RuntimePermissions;

    if (RuntimePermissions::isGranted (RuntimePermissions::bluetoothMidi))
    {
        juce::BluetoothMidiDevicePairingDialogue::open();
        return;
    }

    // Without the permission, the dialogue opens only if the request is granted.
    RuntimePermissions::request (RuntimePermissions::bluetoothMidi, [] (bool granted)
    {
        if (granted)
            juce::BluetoothMidiDevicePairingDialogue::open();
    });
}

juce::ListBox* AudioDeviceSelectorComponent::getMidiInputSelectorListBox() const noexcept
{
    return midiInputsList_.get();
}

} // namespace Quorvi
