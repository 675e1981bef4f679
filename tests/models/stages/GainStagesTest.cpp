#include "models/GainStages.h"

#include "StageTestSupport.h"

using namespace stagetest;

namespace
{
enum class Model { mdm, mgm, msm };

const char* modelName (Model m)
{
    switch (m)
    {
        case Model::mdm: return "MDM";
        case Model::mgm: return "MGM";
        case Model::msm: return "MSM";
    }
    return "?";
}

void computeGainAnalog (Model m, float g, double* d, double* n)
{
    switch (m)
    {
        case Model::mdm: { MDMGainStage s; s.setGain (g); s.computeAnalog (d, n); return; }
        case Model::mgm: { MGMGainStage s; s.setGain (g); s.computeAnalog (d, n); return; }
        case Model::msm: { MSMGainStage s; s.setGain (g); s.computeAnalog (d, n); return; }
    }
}

std::complex<double> measureGainStage (Model m, float g, double fs, double f)
{
    const int settle = (int) fs, measure = (int) fs;
    switch (m)
    {
        case Model::mdm: { MDMGainStage s; s.setGain (g); prepareStage (s, fs); return measureResponse (s, fs, f, settle, measure); }
        case Model::mgm: { MGMGainStage s; s.setGain (g); prepareStage (s, fs); return measureResponse (s, fs, f, settle, measure); }
        case Model::msm: { MSMGainStage s; s.setGain (g); prepareStage (s, fs); return measureResponse (s, fs, f, settle, measure); }
    }
    return {};
}

// Reference polynomials at the pot's end positions, worked by hand.
struct GainCase
{
    Model model;
    float g;
    double d[5];
    double n[5];
};

// Printed in test names and failures instead of a byte dump.
void PrintTo (const GainCase& c, std::ostream* os)
{
    *os << modelName (c.model) << " gain " << c.g;
}

const GainCase gainCases[] = {
    { Model::mdm, 0.0f, { -1, -0.0115544, -6.172452e-6, -8.14572e-10, 0 }, { 0, 0.068, 2.244e-5, 0, 0 } },
    { Model::mdm, 1.0f, { -1, -0.0015664, -6.471048e-7, -8.1593424e-11, -8.88624e-16 }, { 0, 0.068, 7.03256e-4, 2.6928e-10, 0 } },
    { Model::mgm, 1.0f, { -1, -0.0036816, -1.2966272e-6, -1.23640704e-10, -1.3033152e-15 }, { 0, 0.2244, 0.0022960608, 5.92416e-10, 0 } },
    { Model::msm, 1.0f, { -1, -0.00066506, -9.9051676e-8, -3.244884888e-12, -2.319874128e-17 }, { 0, 0.02652, 1.29022452e-4, 4.113252e-11, 0 } },
};

class GainStagePolynomials : public ::testing::TestWithParam<GainCase> {};

TEST_P (GainStagePolynomials, MatchCircuitAtPotEnds)
{
    const auto& c = GetParam();
    double d[5], n[5];
    computeGainAnalog (c.model, c.g, d, n);
    expectPolynomial (d, c.d, 5, 1e-13, "D");
    expectPolynomial (n, c.n, 5, 1e-13, "N");
}

// The digital stage follows H(s) of those polynomials (denominator first,
// inverting), through the bilinear map of the frequency axis.
TEST_P (GainStagePolynomials, DigitalResponseFollowsAnalog)
{
    const auto& c = GetParam();
    const double fs = 48000.0;
    for (double f : { 100.0, 1000.0, 6000.0 })
    {
        SCOPED_TRACE (f);
        expectResponseNear (measureGainStage (c.model, c.g, fs, f),
                            analogResponse (c.d, c.n, 4, bilinearOmega (f, fs)), 1e-5);
    }
}

INSTANTIATE_TEST_SUITE_P (Stages, GainStagePolynomials, ::testing::ValuesIn (gainCases),
                          [] (const ::testing::TestParamInfo<GainCase>& info)
                          {
                              return std::string (modelName (info.param.model)) + "_g" + std::to_string ((int) info.param.g);
                          });

// Every stage is the same circuit shape: two pot-dependent first-order
// factors and a fixed quadratic, over a numerator with one zero at DC:
//   D = -(1 + tau Ra s) (1 + C (R2 + Rb) s) (1 + q1 s + q2 s^2)
//   N = n1 s (1 + a s) (1 + tau Ra s) + k Ra s^2
// That checks every table entry at once over the pot's travel, including
// D4 = -e Ra (R2 + Rb) and N1 = 680 kOhm times the Rb weight of D1.
// Positions beyond the travel are not clamped: the same formulas hold with a
// negative section.
struct Factorisation
{
    Model model;
    long double tau, c, r2, q1, q2, n1, a, k;
};

void PrintTo (const Factorisation& c, std::ostream* os)
{
    *os << modelName (c.model);
}

const Factorisation factorisations[] = {
    { Model::mdm, 1.2e-10L, 1e-7L, 10000.0L, 5.544e-4L, 7.4052e-8L, 0.068L, 3.3e-4L, 6.8e-9L },
    { Model::mgm, 1.2e-10L, 3.3e-7L, 10000.0L, 3.696e-4L, 3.2912e-8L, 0.2244L, 2.2e-4L, 2.244e-8L },
    { Model::msm, 1e-10L, 3.9e-8L, 12000.0L, 1.8706e-4L, 4.956996e-9L, 0.02652L, 1.551e-4L, 1.24644e-9L },
};

class GainStageCircuit : public ::testing::TestWithParam<Factorisation> {};

TEST_P (GainStageCircuit, FactorsOverPotTravel)
{
    const auto& p = GetParam();
    for (float g : { -0.25f, 0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f, 1.5f })
    {
        SCOPED_TRACE (g);
        const long double ra = 100000.0L * g, rb = 100000.0L * (1.0L - g);
        const long double u = p.tau * ra, v = p.c * (p.r2 + rb);

        // -(1 + u s)(1 + v s)(1 + q1 s + q2 s^2)
        const long double e1 = u + v, e2 = u * v;
        double dRef[5] = { -1.0,
                           (double) -(e1 + p.q1),
                           (double) -(e2 + e1 * p.q1 + p.q2),
                           (double) -(e2 * p.q1 + e1 * p.q2),
                           (double) -(e2 * p.q2) };
        double nRef[5] = { 0.0,
                           (double) p.n1,
                           (double) (p.n1 * (p.a + u) + p.k * ra),
                           (double) (p.n1 * p.a * u),
                           0.0 };

        double d[5], n[5];
        computeGainAnalog (p.model, g, d, n);
        expectPolynomial (d, dRef, 5, 1e-12, "D");
        expectPolynomial (n, nRef, 5, 1e-12, "N");
    }
}

INSTANTIATE_TEST_SUITE_P (Stages, GainStageCircuit, ::testing::ValuesIn (factorisations),
                          [] (const ::testing::TestParamInfo<Factorisation>& info)
                          { return std::string (modelName (info.param.model)); });
} // namespace
