#include "LiveSession.h"

#include <gtest/gtest.h>

#include <iostream>

// The live sessions through the built bundle: every call is made, none blocks
// (a blocking wait gives up the processor, which being preempted on a busy
// machine does not), the sound stays finite and alive. Spinning, locking and
// allocating in the call are the realtime check's (tests/realtime), which
// plays the same sessions; the figures printed here are for reading.
namespace
{
juce::File bundle()
{
    // The bundle under test can be another build's, e.g. an older one to see the test fail.
    return juce::File (juce::SystemStats::getEnvironmentVariable ("VH_TEST_BUNDLE", VH_BUNDLE_PATH));
}

class LiveHost : public ::testing::TestWithParam<LiveSession::Case>
{
};

TEST_P (LiveHost, NoProcessCallWaits)
{
    const auto& c = GetParam();

    juce::String error;
    const auto result = LiveSession::play (bundle(), c, error);
    ASSERT_NE (result, nullptr) << error;

    const auto figures = result->figures();
    std::cout << c.name << ": " << figures << std::endl;
    EXPECT_EQ (result->timing.callsThatWaited, 0) << figures;
    EXPECT_EQ (result->timing.calls, result->expectedCalls);

    if (c.edit != LiveSession::Edit::none)
    {
        EXPECT_GT (result->edits, 10);
    }

    EXPECT_TRUE (result->finite);
    EXPECT_GT (result->peakOfSecondHalf, 0.01f) << "the effect fell silent";
}

INSTANTIATE_TEST_SUITE_P (Factors, LiveHost, ::testing::ValuesIn (LiveSession::cases()),
                          [] (const ::testing::TestParamInfo<LiveSession::Case>& info) { return LiveSession::testName (info.param); });
} // namespace
