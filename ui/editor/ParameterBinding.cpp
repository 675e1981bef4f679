/*
 * Counts open gestures, so the parameter hears beginChangeGesture only when the count rises from
 * zero and endChangeGesture only when it returns to zero. Drags open and close a gesture, and
 * every single write is wrapped in its own begin and end, which nest inside an open drag. The
 * destructor unregisters from whichever widget still exists and closes any gesture left open.
 */
#include "ui/editor/ParameterBinding.h"

ParameterBinding::ParameterBinding (juce::Slider& slider, juce::AudioProcessorParameter& parameter, Write write)
    : slider_ (&slider), parameter_ (parameter), write_ (std::move (write))
{
    slider.addListener (this);
}

ParameterBinding::ParameterBinding (juce::Button& button, juce::AudioProcessorParameter& parameter, Write write)
    : button_ (&button), parameter_ (parameter), write_ (std::move (write))
{
    button.addListener (this);
}

ParameterBinding::~ParameterBinding()
{
    // The SafePointers are null if the widget was deleted first, and then there is no listener to
    // remove.
    if (slider_ != nullptr)
        slider_->removeListener (this);
    if (button_ != nullptr)
        button_->removeListener (this);

    if (openGestures_ > 0)
    {
        openGestures_ = 0;
        parameter_.endChangeGesture();
    }
}

void ParameterBinding::sliderValueChanged (juce::Slider*)
{
    writeInGesture();
}

void ParameterBinding::sliderDragStarted (juce::Slider*)
{
    beginGesture();
}

void ParameterBinding::sliderDragEnded (juce::Slider*)
{
    endGesture();
}

void ParameterBinding::buttonClicked (juce::Button*)
{
    writeInGesture();
}

void ParameterBinding::beginGesture()
{
    // A drag start takes the count from 0 to 1 and begins the gesture. A key write inside the drag
    // goes 1 → 2 → 1, and the host hears nothing extra.
    if (openGestures_++ == 0)
        parameter_.beginChangeGesture();
}

void ParameterBinding::endGesture()
{
    // An end without its beginning (a drag under way before the binding was
    // made) tells the host nothing.
    if (openGestures_ > 0 && --openGestures_ == 0)
        parameter_.endChangeGesture();
}

void ParameterBinding::writeInGesture()
{
    beginGesture();
    write_();
    endGesture();
}
