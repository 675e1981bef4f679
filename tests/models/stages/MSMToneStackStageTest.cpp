/*
 * Checks the MSM tone stack's cubic polynomials at the pot corners and mid travel, its digital
 * response against H(s) at the bilinear-warped frequency, DC blocking at every setting, and a
 * Nyquist gain that depends on High alone. Expected coefficients are decimal strings, compared
 * directly by expectToDigitsShown and turned into doubles by parseDecimals for the response test.
 */
#include "models/MSMToneStackStage.h"

#include "StageTestSupport.h"

using namespace stagetest;

namespace
{
struct MSMToneCase
{
    const char* name;
    float low, high;
    // Lowest power first, kept as text so that one table serves both the digit comparison and the
    // parsed response check.
    const char* d[4];
    const char* n[4];
};

// Printed in test names and failures instead of a byte dump.
void PrintTo (const MSMToneCase& c, std::ostream* os)
{
    *os << c.name;
}

// d[0] is 3.64e-7 at every setting and n[0] is 0, so no case passes DC; Low at 0 zeroes the s^3
// terms.
const MSMToneCase msmToneCases[] = {
    { "Low1_High1", 1.0f, 1.0f, { "3.64e-7", "3.6316632e-9", "3.10213992e-12", "5.5348304e-16" }, { "0", "2.5014e-9", "1.73271032e-12", "2.1487664e-16" } },
    { "Low1_High0", 1.0f, 0.0f, { "3.64e-7", "3.6316632e-9", "3.10213992e-12", "5.5348304e-16" }, { "0", "2.4464e-9", "1.64220232e-12", "3.386064e-17" } },
    { "Lowhalf_Highhalf", 0.5f, 0.5f, { "3.64e-7", "9.74503204399e-10", "5.5928136421e-13", "5.53483048248e-17" }, { "0", "2.95900003606e-10", "2.24711522422e-13", "1.24368641853e-17" } },
    { "Low0_High0", 0.0f, 0.0f, { "3.64e-7", "6.792632e-10", "2.7674152e-13", "0" }, { "0", "2.64e-11", "1.693032e-14", "0" } },
    { "Low0_High1", 0.0f, 1.0f, { "3.64e-7", "6.792632e-10", "2.7674152e-13", "0" }, { "0", "8.14e-11", "1.0743832e-13", "0" } },
};

class MSMToneStackPolynomials : public ::testing::TestWithParam<MSMToneCase> {};

TEST_P (MSMToneStackPolynomials, MatchCircuit)
{
    const auto& c = GetParam();
    MSMToneStackStage s;
    s.setLow (c.low);
    s.setHigh (c.high);
    double d[4], n[4];
    s.computeAnalog (d, n);
    expectToDigitsShown (d, c.d, 4, "D");
    expectToDigitsShown (n, c.n, 4, "N");
}

TEST_P (MSMToneStackPolynomials, DigitalResponseFollowsAnalog)
{
    const auto& c = GetParam();
    double d[4], n[4];
    parseDecimals (c.d, 4, d);
    parseDecimals (c.n, 4, n);
    const double fs = 96000.0;
    for (double f : { 30.0, 400.0, 2500.0, 12000.0 })
    {
        SCOPED_TRACE (f);
        MSMToneStackStage s;
        s.setLow (c.low);
        s.setHigh (c.high);
        prepareStage (s, fs);
        // One second to settle, then one second measured.
        expectResponseNear (measureResponse (s, fs, f, (int) fs, (int) fs),
                            analogResponse (d, n, 3, bilinearOmega (f, fs)), 1e-5);
    }
}

INSTANTIATE_TEST_SUITE_P (Stages, MSMToneStackPolynomials, ::testing::ValuesIn (msmToneCases),
                          [] (const ::testing::TestParamInfo<MSMToneCase>& info) { return std::string (info.param.name); });

TEST (MSMToneStack, BlocksDcEverywhere)
{
    for (float low : { 0.0f, 0.4f, 1.0f })
        for (float high : { 0.0f, 0.6f, 1.0f })
        {
            MSMToneStackStage s;
            s.setLow (low);
            s.setHigh (high);
            double d[4], n[4];
            s.computeAnalog (d, n);
            EXPECT_EQ (n[0], 0.0);

            prepareStage (s, 48000.0);
            EXPECT_NEAR (settledDcGain (s, 48000), 0.0, 1e-7) << low << " " << high;
        }
}

// The bilinear transform maps s -> infinity onto Nyquist, so the running
// filter's gain there is exactly the circuit's high-frequency limit, which
// High alone sets: (3.386064e-17 + 1.81016e-16 H) / 5.5348304e-16.
TEST (MSMToneStack, HighFrequencyGainSetByHighAlone)
{
    // 3.386064e-17 / 5.5348304e-16 = 0.0611774; with H = 1 the numerator becomes 2.1487664e-16,
    // giving 0.3882262. Several Low values show that Low has no effect.
    for (auto [high, expected] : { std::pair { 0.0f, 0.0611774 }, std::pair { 1.0f, 0.3882262 } })
        for (float low : { 0.3f, 0.5f, 1.0f })
        {
            MSMToneStackStage s;
            s.setLow (low);
            s.setHigh (high);
            prepareStage (s, 48000.0);
            EXPECT_NEAR (settledNyquistGain (s, 48000), expected, 1e-6) << "low " << low << ", high " << high;
        }
}

// With Low at 0 the top terms vanish; the limit N2/D2 is the same.
TEST (MSMToneStack, HighFrequencyLimitAtLowZero)
{
    for (auto [high, expected] : { std::pair { 0.0f, 0.0611774 }, std::pair { 1.0f, 0.3882262 } })
    {
        MSMToneStackStage s;
        s.setLow (0.0f);
        s.setHigh (high);
        double d[4], n[4];
        s.computeAnalog (d, n);
        // At Low 0 with High 0, 1.693032e-14 / 2.7674152e-13 gives the same 0.0611774.
        EXPECT_NEAR (n[2] / d[2], expected, 1e-7);
        // 1e9 rad/s lies far enough above every corner to stand in for the high-frequency limit.
        EXPECT_NEAR ((double) std::abs (analogResponse (d, n, 3, 1e9L)), expected, 1e-6);
    }
}
} // namespace
