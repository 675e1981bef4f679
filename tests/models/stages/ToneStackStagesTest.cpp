/*
 * Checks the two tone-stack stages against their circuit. The six D and six N coefficients from
 * computeAnalog, in ascending powers of s, are compared with decimal reference tables and with
 * rules for constant terms, signs and degree. The running digital stage is then measured against
 * N/D evaluated at the bilinear-warped frequency. withToneStack builds a fresh stage of the chosen
 * model with all three knobs set and hands it to a callback, so each check starts from an unused
 * stage.
 */
#include "models/ToneStackStages.h"

#include "StageTestSupport.h"

using namespace stagetest;

namespace
{
enum class Model { mdm, mgm };

// Both branches return the callback's result, each for a different stage type, so a generic
// callback must yield the same type for either or the deduced return type clashes.
template <class Fn>
auto withToneStack (Model m, float low, float mid, float high, Fn&& fn)
{
    if (m == Model::mdm)
    {
        MDMToneStackStage s;
        s.setLow (low);
        s.setMid (mid);
        s.setHigh (high);
        return fn (s);
    }
    MGMToneStackStage s;
    s.setLow (low);
    s.setMid (mid);
    s.setHigh (high);
    return fn (s);
}

// d and n each receive six coefficients, and every caller sizes its arrays to six.
void computeToneStack (Model m, float low, float mid, float high, double* d, double* n)
{
    withToneStack (m, low, mid, high, [&] (auto& s) { s.computeAnalog (d, n); return 0; });
}

// All three knobs at one position; reference values to about twelve digits.
struct ToneCase
{
    const char* name;
    Model model;
    float position;
    // Coefficients as text in ascending powers of s. The decimals written set the tolerance:
    // "21630.58296" must match within 0.000005, and "0" must come out exactly zero.
    const char* d[6];
    const char* n[6];
};

// Printed in test names and failures instead of a byte dump.
void PrintTo (const ToneCase& c, std::ostream* os)
{
    *os << c.name;
}

const ToneCase toneCases[] = {
    { "MDM_0", Model::mdm, 0.0f,
      { "40762400", "21630.58296", "3.52550321416", "1.7464580809e-4", "2.2305334247e-9", "0" },
      { "6800000", "2152.2136", "0.1522565016", "2.695662528e-6", "0", "0" } },
    { "MDM_half", Model::mdm, 0.5f,
      { "49862400", "104633.06296", "40.6985605902", "0.00539307854147", "2.20854972886e-7", "2.03789652581e-12" },
      { "31800000", "43465.0204", "10.7984127164", "9.28205970976e-4", "3.50758780779e-8", "5.6806110504e-13" } },
    { "MDM_1", Model::mdm, 1.0f,
      { "8962400", "29428.44296", "11.9706362662", "0.00132736594124", "2.73544516129e-8", "4.7616638784e-14" },
      { "6800000", "16027.6272", "2.7746208912", "2.80382420384e-4", "4.82715003264e-9", "4.04673984e-15" } },
    { "MGM_0", Model::mgm, 0.0f,
      { "40762400", "21987.16728", "3.66388525768", "1.89613361421e-4", "2.68807874259e-9", "0" },
      { "6800000", "2218.4728", "0.1644234968", "3.248618944e-6", "0", "0" } },
    { "MGM_half", Model::mgm, 0.5f,
      { "46582400.0718", "43384.7435942", "11.2251025022", "0.00102658320123", "3.65671445962e-8", "4.12798245167e-13" },
      { "15800000.1192", "8525.628194", "1.58280625578", "1.04699179444e-4", "2.58711295714e-9", "2.32811759153e-14" } },
    { "MGM_1", Model::mgm, 1.0f,
      { "8962400", "29513.18728", "12.2312114937", "0.00139880786232", "2.93827088463e-8", "5.7384154432e-14" },
      { "6800000", "16105.7456", "2.9920988176", "3.23707011232e-4", "5.81733465472e-9", "4.87684032e-15" } },
};

class ToneStackPolynomials : public ::testing::TestWithParam<ToneCase> {};

TEST_P (ToneStackPolynomials, MatchCircuit)
{
    const auto& c = GetParam();
    double d[6], n[6];
    computeToneStack (c.model, c.position, c.position, c.position, d, n);
    expectToDigitsShown (d, c.d, 6, "D");
    expectToDigitsShown (n, c.n, 6, "N");
}

TEST_P (ToneStackPolynomials, DigitalResponseFollowsAnalog)
{
    const auto& c = GetParam();
    double d[6], n[6];
    parseDecimals (c.d, 6, d);
    parseDecimals (c.n, 6, n);
    // One second of settling and one of measuring. Each test frequency is a whole number of hertz,
    // so 96000 samples hold whole periods (40 Hz gives exactly 40), and the correlation picks up
    // no leakage.
    const double fs = 96000.0;
    for (double f : { 40.0, 500.0, 3000.0, 15000.0 })
    {
        SCOPED_TRACE (f);
        const auto measured = withToneStack (c.model, c.position, c.position, c.position, [&] (auto& s)
        {
            prepareStage (s, fs);
            return measureResponse (s, fs, f, (int) fs, (int) fs);
        });
        // The measured response at f must equal the analogue one at 2 fs tan(pi f / fs) within a
        // relative 1e-5. That holds only if the stage discretises by the bilinear transform
        // without pre-warping.
        expectResponseNear (measured, analogResponse (d, n, 5, bilinearOmega (f, fs)), 1e-5);
    }
}

INSTANTIATE_TEST_SUITE_P (Stages, ToneStackPolynomials, ::testing::ValuesIn (toneCases),
                          [] (const ::testing::TestParamInfo<ToneCase>& info) { return std::string (info.param.name); });

class ToneStackCircuit : public ::testing::TestWithParam<Model> {};

std::string modelName (const ::testing::TestParamInfo<Model>& info)
{
    return info.param == Model::mdm ? "MDM" : "MGM";
}

// The constant terms are the resistive network alone: the Low pot's sections
// Ra, Rb with 680 Ohm and 3180 Ohm around them, whatever Mid and High do.
TEST_P (ToneStackCircuit, DcTermsAreTheLowPotNetwork)
{
    const Model m = GetParam();
    for (float low : { 0.0f, 0.2f, 0.5f, 0.7f, 1.0f })
        for (float other : { 0.0f, 0.35f, 1.0f })
        {
            SCOPED_TRACE (testing::Message() << "low " << low << ", mid/high " << other);
            // MDM uses the knob position directly as the Low pot's split, while MGM passes it
            // through logPotTaper. ra + rb is always 10000, e.g. MDM at 0.2 gives ra 2000 and rb
            // 8000.
            const long double l = m == Model::mdm ? low : logPotTaper (low);
            const long double ra = 10000.0L * l, rb = 10000.0L * (1.0L - l);
            double d[6], n[6];
            computeToneStack (m, low, other, other, d, n);
            EXPECT_NEAR (d[0], (double) (ra * rb + 680.0L * ra + 3860.0L * rb + 2162400.0L), 1e-7);
            EXPECT_NEAR (n[0], (double) (ra * rb + 680.0L * (ra + rb)), 1e-7);
        }
}

// With the Low pot at an end and Mid at 0 one capacitor is shorted out and
// both polynomials drop to degree 4; High at 0 also removes N5 everywhere.
TEST_P (ToneStackCircuit, DegreeDropsAtPotEnds)
{
    const Model m = GetParam();
    for (float low : { 0.0f, 1.0f })
        for (float high : { 0.0f, 0.5f, 1.0f })
        {
            double d[6], n[6];
            computeToneStack (m, low, 0.0f, high, d, n);
            // Exact equality: the dropped terms must be true zeros, not rounding residue.
            EXPECT_EQ (d[5], 0.0) << low << " " << high;
            EXPECT_EQ (n[5], 0.0) << low << " " << high;
        }
    for (float low : { 0.3f, 0.5f })
        for (float mid : { 0.4f, 1.0f })
        {
            double d[6], n[6];
            computeToneStack (m, low, mid, 0.0f, d, n);
            EXPECT_EQ (n[5], 0.0) << low << " " << mid;
            // Away from the pot ends, D keeps its fifth-order term even with High at 0.
            EXPECT_GT (d[5], 0.0) << low << " " << mid;
        }
}

// A passive network: no coefficient may turn negative anywhere on the knobs.
TEST_P (ToneStackCircuit, CoefficientsNeverNegative)
{
    const Model m = GetParam();
    // 11 Low by 11 Mid by 3 High positions, 363 settings, with all twelve coefficients checked at
    // each.
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j)
            for (int k = 0; k <= 10; k += 5)
            {
                double d[6], n[6];
                computeToneStack (m, (float) i / 10.0f, (float) j / 10.0f, (float) k / 10.0f, d, n);
                for (int c = 0; c < 6; ++c)
                {
                    EXPECT_GE (d[c], 0.0) << i << j << k << " D" << c;
                    EXPECT_GE (n[c], 0.0) << i << j << k << " N" << c;
                }
            }
}

// DC gain through the running filter: 6800000 / 40762400 with Low at 0,
// 6800000 / 8962400 with Low at 1, in either model.
TEST_P (ToneStackCircuit, DcGainThroughFilter)
{
    const Model m = GetParam();
    // At s = 0 the gain is N0 / D0. These are the constant terms of the table's Low-0 and Low-1
    // rows, which are equal for both models.
    for (auto [low, expected] : { std::pair { 0.0f, 6800000.0 / 40762400.0 }, std::pair { 1.0f, 6800000.0 / 8962400.0 } })
    {
        const double gain = withToneStack (m, low, 0.5f, 0.5f, [] (auto& s)
        {
            prepareStage (s, 48000.0);
            // Two seconds of samples at 48 kHz; the last output is taken as the settled level.
            return settledDcGain (s, 2 * 48000);
        });
        EXPECT_NEAR (gain, expected, 1e-6) << "low " << low;
    }
}

INSTANTIATE_TEST_SUITE_P (Stages, ToneStackCircuit, ::testing::Values (Model::mdm, Model::mgm), modelName);
} // namespace
