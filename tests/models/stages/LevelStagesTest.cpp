/*
 * Checks the level stages, the MSM mid contour and the fixed MSM pre- and post-contour filters
 * against hand-worked analog polynomials and against their running digital response. Each
 * parameterised case pairs a knob position with expected coefficients; the same table drives a
 * coefficient test and a test that measures the digital filter at a few frequencies and compares
 * it with H(s) at the bilinear-warped frequency. Plain tests cover end behaviour: exact silence at
 * zero, DC and Nyquist gains, and output before the first update. After reset() every test calls
 * update() before measuring again.
 */
#include "models/LevelStages.h"
#include "models/ToneStackStages.h"

#include "StageTestSupport.h"

#include <algorithm>

using namespace stagetest;

namespace
{
// ---- Tapers ---------------------------------------------------------------

struct TaperCase
{
    // Used both as the printed label and as the generated test name, so each entry needs a
    // distinct name.
    const char* name;
    // Any free or static function taking a position to a gain fraction.
    float (*taper) (float);
    float position;
    // Compared with EXPECT_EQ, so this must be the exact float the taper returns.
    float expected;
};

// Printed in test names and failures instead of a byte dump.
void PrintTo (const TaperCase& c, std::ostream* os)
{
    *os << c.name;
}

// At mid travel the MGM level taper gives 0.75 and the log taper gives the float nearest 0.1.
const TaperCase taperCases[] = {
    { "MGMLevel_0", &MGMLevelStage::taper, 0.0f, 0.0f },
    { "MGMLevel_half", &MGMLevelStage::taper, 0.5f, 0.75f },
    { "MGMLevel_1", &MGMLevelStage::taper, 1.0f, 1.0f },
    { "Log_0", &logPotTaper, 0.0f, 0.0f },
    { "Log_half", &logPotTaper, 0.5f, 0.10000000149011612f },
    { "Log_1", &logPotTaper, 1.0f, 1.0f },
};

class PotTaper : public ::testing::TestWithParam<TaperCase> {};

TEST_P (PotTaper, HitsItsMarksExactly)
{
    const auto& c = GetParam();
    EXPECT_EQ (c.taper (c.position), c.expected);
}

INSTANTIATE_TEST_SUITE_P (Stages, PotTaper, ::testing::ValuesIn (taperCases),
                          [] (const ::testing::TestParamInfo<TaperCase>& info) { return std::string (info.param.name); });

TEST (PotTaper, LogTaperIsTheFloatNearestATenthAtMidTravel)
{
    // Widening to double exposes the exact float value; 0.1 has no exact float, and the nearest
    // one is 0.10000000149011612.
    EXPECT_EQ ((double) logPotTaper (0.5f), 0.10000000149011612);
}

// ---- Level stages -----------------------------------------------------------

enum class Level { mdm, mgm, msm };

// First-order polynomials, lowest power first: d[0] + d[1] s over n[0] + n[1] s.
struct LevelCase
{
    const char* name;
    Level stage;
    float position;
    double d[2];
    double n[2];
};

void PrintTo (const LevelCase& c, std::ostream* os)
{
    *os << c.name;
}

// The circuits as written out: MDM 1 MOhm / 22 kOhm / 470 pF on a 20 kOhm pot,
// MGM 22 kOhm / 470 pF on a 100 kOhm audio pot, MSM 220 nF / 1 MOhm high-pass.
const LevelCase levelCases[] = {
    { "MDM_1", Level::mdm, 1.0f, { 2.044e10, 206800.0 }, { 2e10, 0.0 } },
    { "MDM_half", Level::mdm, 0.5f, { 2.054e10, 253800.0 }, { 1e10, 0.0 } },
    { "MDM_0", Level::mdm, 0.0f, { 2.044e10, 206800.0 }, { 0.0, 0.0 } },
    { "MGM_half", Level::mgm, 0.5f, { 100000.0, 1.91525 }, { 75000.0, 0.0 } },
    { "MGM_1", Level::mgm, 1.0f, { 100000.0, 1.034 }, { 100000.0, 0.0 } },
    { "MGM_0", Level::mgm, 0.0f, { 100000.0, 1.034 }, { 0.0, 0.0 } },
    { "MSM_1", Level::msm, 1.0f, { 100000.0, 22000.0 }, { 0.0, 22000.0 } },
    { "MSM_half", Level::msm, 0.5f, { 100000.0, 22550.0 }, { 0.0, 11000.0 } },
    { "MSM_0", Level::msm, 0.0f, { 100000.0, 22000.0 }, { 0.0, 0.0 } },
};

// Builds the chosen stage on the stack, sets its position and returns fn's result. All three
// returns feed one deduced type, so fn must return the same type for every stage. MSM is handled
// after the switch so that every path ends in a return.
template <class Fn>
auto withLevelStage (Level which, float position, Fn&& fn)
{
    switch (which)
    {
        case Level::mdm: { MDMLevelStage s; s.setLevel (position); return fn (s); }
        case Level::mgm: { MGMLevelStage s; s.setLevel (position); return fn (s); }
        case Level::msm: break;
    }
    MSMLevelStage s;
    s.setLevel (position);
    return fn (s);
}

class LevelStagePolynomials : public ::testing::TestWithParam<LevelCase> {};

TEST_P (LevelStagePolynomials, MatchCircuit)
{
    const auto& c = GetParam();
    double d[2], n[2];
    // Returns a dummy 0 only so that all three branches deduce the same return type.
    withLevelStage (c.stage, c.position, [&] (auto& s) { s.computeAnalog (d, n); return 0; });
    expectPolynomial (d, c.d, 2, 1e-14, "D");
    expectPolynomial (n, c.n, 2, 1e-14, "N");
}

TEST_P (LevelStagePolynomials, DigitalResponseFollowsAnalog)
{
    const auto& c = GetParam();
    const double fs = 96000.0;
    for (double f : { 50.0, 2000.0, 20000.0 })
    {
        SCOPED_TRACE (f);
        const auto measured = withLevelStage (c.stage, c.position, [&] (auto& s)
        {
            prepareStage (s, fs);
            // MSM's high-pass corner sits near 0.7 Hz: let its transient die out.
            return measureResponse (s, fs, f, 4 * (int) fs, (int) fs);
        });
        // Order 1 because the level stages are first-order.
        expectResponseNear (measured, analogResponse (c.d, c.n, 1, bilinearOmega (f, fs)), 1e-5);
    }
}

INSTANTIATE_TEST_SUITE_P (Stages, LevelStagePolynomials, ::testing::ValuesIn (levelCases),
                          [] (const ::testing::TestParamInfo<LevelCase>& info) { return std::string (info.param.name); });

TEST (LevelStage, DownIsExactSilence)
{
    for (auto which : { Level::mdm, Level::mgm, Level::msm })
    {
        const double peak = withLevelStage (which, 0.0f, [] (auto& s)
        {
            prepareStage (s, 48000.0);
            double worst = 0.0;
            for (int i = 0; i < 4800; ++i)
            {
                // A sine with a 0.5 spike on every seventh sample, so the input never settles into
                // a steady pattern.
                double x = std::sin (0.05 * i) + (i % 7 == 0 ? 0.5 : 0.0);
                s.processMonoSample (&x);
                worst = std::max (worst, std::abs (x));
            }
            return worst;
        });
        // Exact equality: at zero every output sample must be 0.0, not merely small.
        EXPECT_EQ (peak, 0.0);
    }
}

TEST (LevelStage, MDMFullUpPassesDcThroughItsLoad)
{
    MDMLevelStage s;
    s.setLevel (1.0f);
    prepareStage (s, 48000.0);
    // 1 MOhm against 1 MOhm + 22 kOhm and the pot in parallel: 2e10 / 2.044e10.
    EXPECT_NEAR (settledDcGain (s, 4800), 0.978473581213, 1e-7);
}

TEST (LevelStage, MSMIsAHighPass)
{
    MSMLevelStage s;
    s.setLevel (1.0f);
    prepareStage (s, 48000.0);
    // At Nyquist the high-pass reaches its limit n[1] / d[1] = 22000 / 22000 = 1.
    EXPECT_NEAR (settledNyquistGain (s, 10 * 48000), 1.0, 1e-7);
    s.reset();
    s.update();
    // At DC the gain is n[0] / d[0] = 0 / 100000.
    EXPECT_NEAR (settledDcGain (s, 10 * 48000), 0.0, 1e-7);
}

// ---- MSM contour ----------------------------------------------------------

struct ContourCase
{
    float mid;
    // Cubics, lowest power first; both ends have d[0] = n[0] = 1, so DC gain is unity.
    double d[4];
    double n[4];
    double decibelsAt500Hz;
};

void PrintTo (const ContourCase& c, std::ostream* os)
{
    *os << "mid " << c.mid;
}

// Mid at 0 gives a deep scoop of about -19.6 dB at 500 Hz, mid at 1 only about -2.4 dB.
const ContourCase contourCases[] = {
    { 0.0f, { 1.0, 0.0116317, 1.62846632e-5, 5.1544383e-10 }, { 1.0, 0.010066, 7.11183e-7, 5.1183e-10 }, -19.6 },
    { 1.0f, { 1.0, 0.0063317, 4.248632e-7, 3.61383e-12 }, { 1.0, 0.004766, 3.61383e-7, 0.0 }, -2.4 },
};

class ContourStage : public ::testing::TestWithParam<ContourCase> {};

TEST_P (ContourStage, PolynomialsAtPotEnds)
{
    const auto& c = GetParam();
    MSMContourStage s;
    s.setMid (c.mid);
    double d[4], n[4];
    s.computeAnalog (d, n);
    expectPolynomial (d, c.d, 4, 1e-14, "D");
    expectPolynomial (n, c.n, 4, 1e-14, "N");
}

TEST_P (ContourStage, MidScoopAt500Hz)
{
    const auto& c = GetParam();
    // A high rate keeps the bilinear warping at 500 Hz negligible.
    const double fs = 352800.0, f = 500.0;
    MSMContourStage s;
    s.setMid (c.mid);
    prepareStage (s, fs);
    // The measuring window of fs / 10 = 35280 samples holds exactly 50 periods of 500 Hz.
    const auto h = measureResponse (s, fs, f, (int) fs / 2, (int) fs / 10);

    EXPECT_NEAR (decibels (std::abs (h)), c.decibelsAt500Hz, 0.05);
    expectResponseNear (h, analogResponse (c.d, c.n, 3, bilinearOmega (f, fs)), 1e-5);
}

INSTANTIATE_TEST_SUITE_P (Stages, ContourStage, ::testing::ValuesIn (contourCases),
                          [] (const ::testing::TestParamInfo<ContourCase>& info)
                          { return std::string ("Mid") + std::to_string ((int) info.param.mid); });

// Between the pot ends the Ra*Rb weights matter, which the end values above
// cannot see. The numerator factors as the Rb section's first-order term
// times a quadratic in Ra, and D - N is affine in the position with a
// constant s^3 term.
TEST (ContourStage, CircuitShapeOverPotTravel)
{
    auto polynomials = [] (float mid, double* d, double* n)
    {
        MSMContourStage s;
        s.setMid (mid);
        s.computeAnalog (d, n);
    };

    for (float mid : { 0.1f, 0.25f, 0.5f, 0.8f })
    {
        SCOPED_TRACE (mid);
        const long double ra = 100000.0L * mid, rb = 100000.0L * (1.0L - mid);
        const long double u = 1e-7L * rb;
        // At mid = 1, Rb = 0 and u = 0, so q1 = 0.004766 and q2 = 3.61383e-7, the end values in
        // the table.
        const long double q1 = 6.6e-5L + 4.7e-8L * ra, q2 = 5.1183e-8L + 3.102e-12L * ra;
        // Expands (1 + u s)(1 + q1 s + q2 s^2).
        const double nRef[4] = { 1.0, (double) (q1 + u), (double) (q2 + u * q1), (double) (u * q2) };
        double d[4], n[4];
        polynomials (mid, d, n);
        expectPolynomial (n, nRef, 4, 1e-13, "N");
        // At mid = 1, n[3] = 0 and d[3] = 3.61383e-12, so the difference is that constant.
        EXPECT_NEAR (d[3] - n[3], 3.61383e-12, 1e-24);
    }

    double d[3][4], n[3][4];
    polynomials (0.25f, d[0], n[0]);
    polynomials (0.5f, d[1], n[1]);
    polynomials (0.75f, d[2], n[2]);
    // Affine means the differences at 0.25 and 0.75 average to the difference at 0.5, checked for
    // each power with a tolerance relative to |D_k| at 0.5.
    for (int k = 0; k < 4; ++k)
    {
        const double mid = d[1][k] - n[1][k];
        EXPECT_NEAR ((d[0][k] - n[0][k]) + (d[2][k] - n[2][k]), 2.0 * mid, 1e-12 * std::abs (d[1][k])) << "s^" << k;
    }
}

// ---- MSM fixed contour filters ------------------------------------------------

TEST (PreContourStage, ResonantBoostWithUnityEnds)
{
    const double fs = 48000.0;
    // Numerator and denominator share their end terms, so the gain is 1 at DC and 1 towards
    // Nyquist; resonance is 1 / sqrt(5.00456e-6) ≈ 447 rad/s, about 71.1 Hz.
    const double d[3] = { 1.0, 0.010824, 5.00456e-6 };
    const double n[3] = { 1.0, 0.059224, 5.00456e-6 };

    MSMPreContourStage s;
    prepareStage (s, fs);
    // 711 whole periods of 71.1 Hz in ten seconds.
    const auto peak = measureResponse (s, fs, 71.1, (int) fs, 10 * (int) fs);
    // At resonance the s^2 terms cancel, leaving n[1] / d[1] ≈ 5.47, about 14.8 dB.
    EXPECT_NEAR (decibels (std::abs (peak)), 20.0 * std::log10 (0.059224 / 0.010824), 0.01);
    expectResponseNear (peak, analogResponse (d, n, 2, bilinearOmega (71.1, fs)), 1e-9);

    s.reset();
    s.update();
    EXPECT_NEAR (settledDcGain (s, 2 * (int) fs), 1.0, 1e-9);
    s.reset();
    s.update();
    EXPECT_NEAR (settledNyquistGain (s, 2 * (int) fs), 1.0, 1e-9);
}

TEST (PostContourStage, InvertingBandPassPeak)
{
    const double fs = 48000.0, f = 107.3;
    // Resonance is 1 / sqrt(2.2e-6) ≈ 674 rad/s, about 107.3 Hz, where the pure -0.022 s numerator
    // gives a real negative peak.
    const double d[3] = { 1.0, 0.0221, 2.2e-6 };
    const double n[3] = { 0.0, -0.022, 0.0 };

    MSMPostContourStage s;
    prepareStage (s, fs);
    const auto peak = measureResponse (s, fs, f, (int) fs, 10 * (int) fs);
    // At resonance the response is real: -0.022 / 0.0221.
    EXPECT_NEAR (peak.real(), -0.022 / 0.0221, 2e-4);
    // Looser than the real part because 107.3 Hz is a rounded resonance, which leaves a small
    // phase.
    EXPECT_NEAR (peak.imag(), 0.0, 2e-3);
    expectResponseNear (peak, analogResponse (d, n, 2, bilinearOmega (f, fs)), 1e-9);

    s.reset();
    s.update();
    EXPECT_NEAR (settledDcGain (s, 2 * (int) fs), 0.0, 1e-9);
}

// No prepareStage and no update: both stages must output exactly 0 for a constant input of 1.
TEST (FixedContourStages, SilentUntilFirstUpdate)
{
    MSMPreContourStage pre;
    MSMPostContourStage post;
    for (int i = 0; i < 64; ++i)
    {
        double a = 1.0, b = 1.0;
        pre.processMonoSample (&a);
        post.processMonoSample (&b);
        EXPECT_EQ (a, 0.0);
        EXPECT_EQ (b, 0.0);
    }
}
} // namespace
