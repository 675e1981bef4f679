#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The editor's message boxes. Every box is asynchronous: the caller goes on at
// once and the answer arrives later on the message thread. A box closed from
// outside (the editor dismisses modal components when it is resized or
// closed) answers 0, so handlers that act on a component must check that it
// still exists.
namespace Quorvi
{
using AnswerHandler = std::function<void (int)>;

void showOkBox (const juce::String& title,
                const juce::String& message,
                juce::Component* associatedComponent,
                AnswerHandler onAnswer,
                juce::MessageBoxIconType icon);

// "YES" answers 1, "NO" answers 0.
void showYesNoBox (const juce::String& title,
                   const juce::String& message,
                   juce::Component* associatedComponent,
                   AnswerHandler onAnswer);

void showNewerPresetVersionMessage (const juce::String& title);
// A file chosen as a preset that is none of this product's.
void showNotAPresetMessage (const juce::String& title);
void confirmPresetOverwrite (const juce::String& name, juce::Component* associatedComponent, AnswerHandler onAnswer);
void showUserManualNotFound (juce::Component* associatedComponent);

// Boxes kept for features this product does not have.
void showImpulseResponsePathTooLong();
void showImpulseResponseFormatNotRecognised();
void showNoCigar (const juce::String& message);
void showPleaseTryAgain (const juce::String& message);

// The texts of the product's messages, shared by the boxes and their tests.
namespace DialogText
{
extern const juce::String displayName;
extern const juce::String downloadUrl;
juce::String newerPresetVersionMessage();
juce::String notAPresetMessage();
juce::String overwriteTitle (const juce::String& name);
extern const juce::String overwriteQuestion;
extern const juce::String userManualNotFound;
} // namespace DialogText
} // namespace Quorvi
