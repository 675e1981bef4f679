#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Ties one widget to the host parameter it writes, so that each thing the user
// does to the widget reaches the host as one change gesture of that parameter:
// hosts record touch automation and group undo steps by these gestures.
// - A slider's drag, from mouse-down to mouse-up, holds its gesture open over
//   every value it writes; so do a wheel step and a double-click or alt-click
//   reset, which the slider reports as drags of their own.
// - Any other change of the slider's value (a key, a menu choice) and a
//   button's click are each a gesture of their own.
// A gesture still open when the binding goes (the editor closing in the middle
// of a drag) is ended then.
class ParameterBinding : private juce::Slider::Listener,
                         private juce::Button::Listener
{
public:
    // Writes the widget's value into the parameter.
    using Write = std::function<void()>;

    ParameterBinding (juce::Slider& slider, juce::AudioProcessorParameter& parameter, Write write);
    ParameterBinding (juce::Button& button, juce::AudioProcessorParameter& parameter, Write write);
    ~ParameterBinding() override;

    ParameterBinding (const ParameterBinding&) = delete;
    ParameterBinding& operator= (const ParameterBinding&) = delete;

private:
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;

    void beginGesture();
    void endGesture();
    void writeInGesture();

    juce::Component::SafePointer<juce::Slider> slider_;
    juce::Component::SafePointer<juce::Button> button_;
    juce::AudioProcessorParameter& parameter_;
    Write write_;
    // Drags may nest (a key pressed during a drag): the host hears only the outermost.
    int openGestures_ = 0;
};
