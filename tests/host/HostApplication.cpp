#include "HostCommands.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

// A JUCE application rather than a plain main(): only then does JUCE set up
// its X threads and error handlers, without which a plug-in editor shown under
// a virtual display takes the process down.
class HostApplication final : public juce::JUCEApplicationBase
{
public:
    const juce::String getApplicationName() override    { return "vh_host"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override          { return true; }

    void initialise (const juce::String&) override
    {
        // The command pumps the message loop itself while it drives the plug-in.
        runCommand();
    }

    void shutdown() override {}
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override { quit(); }
    void suspended() override {}
    void resumed() override {}

    void unhandledException (const std::exception* e, const juce::String&, int) override
    {
        std::cerr << "unhandled exception: " << (e != nullptr ? e->what() : "unknown") << std::endl;
        setApplicationReturnValue (3);
        quit();
    }

private:
    void runCommand()
    {
        auto args = getCommandLineParameterArray();
        const auto command = args[0];
        args.remove (0);
        int result = 2;

        if (command == "check")
            result = HostCommands::check (args);
        else if (command == "render")
            result = HostCommands::render (args);
        else if (command == "time")
            result = HostCommands::time (args);
        else if (command == "drive")
            result = HostCommands::drive (args);
        else
            std::cerr << HostCommands::usage();

        setApplicationReturnValue (result);
        quit();
    }
};

START_JUCE_APPLICATION (HostApplication)
