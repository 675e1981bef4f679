#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

// Tests that open windows run inside a JUCE application: only then does JUCE
// set up its X threads and error handlers, which windows under a virtual
// display need.
class DisplayTestApplication final : public juce::JUCEApplicationBase
{
public:
    const juce::String getApplicationName() override    { return "vh_editor_display_tests"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override          { return true; }

    void initialise (const juce::String&) override
    {
        int argc = 1;
        juce::StringArray args (getCommandLineParameterArray());
        args.insert (0, "vh_editor_display_tests");
        std::vector<std::string> storage;
        for (auto& a : args)
            storage.push_back (a.toStdString());
        std::vector<char*> argv;
        for (auto& s : storage)
            argv.push_back (s.data());
        argc = (int) argv.size();
        ::testing::InitGoogleTest (&argc, argv.data());
        setApplicationReturnValue (RUN_ALL_TESTS());
        quit();
    }

    void shutdown() override {}
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override { quit(); }
    void suspended() override {}
    void resumed() override {}
    void unhandledException (const std::exception*, const juce::String&, int) override { setApplicationReturnValue (3); }
};

START_JUCE_APPLICATION (DisplayTestApplication)
