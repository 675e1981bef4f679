/*
 * Defines the dialog texts and the message-box helpers declared with them. Every helper goes
 * through one function that shows an asynchronous alert built from JUCE message-box options, so
 * the caller returns at once and any handler given runs later with the result of the button
 * pressed. The named messages fix the title, text and warning icon. Most pass no associated
 * component, and every one of them passes an empty handler, which ignores the answer.
 */
#include "ui/editor/Dialogs.h"

#include "plugin/ProductInfo.h"

namespace Quorvi
{
namespace DialogText
{
const juce::String displayName { "Vorlake Halvendrick" };
const juce::String downloadUrl { ProductInfo::homeUrl + "downloads" };
const juce::String overwriteQuestion { "Are you sure you want to overwrite this preset?" };
const juce::String userManualNotFound { "User Manual not found" };

juce::String newerPresetVersionMessage()
{
    return "was made using a newer version of " + displayName
         + "\nTo use this preset correctly, please install the newest version from: \n" + downloadUrl;
}

juce::String notAPresetMessage()
{
    return "is not a preset of " + displayName;
}

juce::String overwriteTitle (const juce::String& name)
{
    return name + " is already exist.";
}
} // namespace DialogText

namespace
{
// The single point through which every box is shown; the handler is moved into the alert and kept
// until it answers.
void show (const juce::MessageBoxOptions& options, AnswerHandler onAnswer)
{
    juce::AlertWindow::showAsync (options, std::move (onAnswer));
}
} // namespace

void showOkBox (const juce::String& title,
                const juce::String& message,
                juce::Component* associatedComponent,
                AnswerHandler onAnswer,
                juce::MessageBoxIconType icon)
{
    // One "OK" button; a box with an associated component is placed relative to that component.
    show (juce::MessageBoxOptions()
              .withTitle (title)
              .withIconType (icon)
              .withMessage (message)
              .withButton ("OK")
              .withAssociatedComponent (associatedComponent),
          std::move (onAnswer));
}

void showYesNoBox (const juce::String& title,
                   const juce::String& message,
                   juce::Component* associatedComponent,
                   AnswerHandler onAnswer)
{
    // Buttons are added in the order YES, NO; the header gives the answers as 1 and 0.
    show (juce::MessageBoxOptions()
              .withTitle (title)
              .withIconType (juce::MessageBoxIconType::QuestionIcon)
              .withMessage (message)
              .withButton ("YES")
              .withButton ("NO")
              .withAssociatedComponent (associatedComponent),
          std::move (onAnswer));
}

void showNewerPresetVersionMessage (const juce::String& title)
{
    // An empty handler: the answer is not needed.
    showOkBox (title, DialogText::newerPresetVersionMessage(), nullptr, {}, juce::MessageBoxIconType::WarningIcon);
}

void showNotAPresetMessage (const juce::String& title)
{
    showOkBox (title, DialogText::notAPresetMessage(), nullptr, {}, juce::MessageBoxIconType::WarningIcon);
}

void confirmPresetOverwrite (const juce::String& name, juce::Component* associatedComponent, AnswerHandler onAnswer)
{
    // The title carries the preset's name, and the answer goes to the caller's handler.
    showYesNoBox (DialogText::overwriteTitle (name), DialogText::overwriteQuestion, associatedComponent, std::move (onAnswer));
}

void showUserManualNotFound (juce::Component* associatedComponent)
{
    // Titled with the display name and placed relative to the component passed in, when there is
    // one.
    showOkBox (DialogText::displayName, DialogText::userManualNotFound, associatedComponent, {}, juce::MessageBoxIconType::WarningIcon);
}

void showImpulseResponsePathTooLong()
{
    showOkBox ("Impulse Response file name or location is too long",
               "Please choose another location with shorter name or location.",
               nullptr, {}, juce::MessageBoxIconType::WarningIcon);
}

void showImpulseResponseFormatNotRecognised()
{
    showOkBox ("Impulse Response file format not recognised", "Please choose another file.",
               nullptr, {}, juce::MessageBoxIconType::WarningIcon);
}

void showNoCigar (const juce::String& message)
{
    showOkBox ("Close, but no cigar.", message, nullptr, {}, juce::MessageBoxIconType::WarningIcon);
}

void showPleaseTryAgain (const juce::String& message)
{
    showOkBox ("Please try again", message, nullptr, {}, juce::MessageBoxIconType::WarningIcon);
}
} // namespace Quorvi
