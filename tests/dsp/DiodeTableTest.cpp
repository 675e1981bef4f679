/*
 * Checks the diode tables and their reader. The tables must solve the diode equation at every
 * seventh entry, stay odd and increasing, and end on known values. The reader's lookups must hit
 * the table points, clamp outside the range, return float-representable odd results, and pass
 * samples through without a table.
 */
#include "dsp/DiodeTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
double lookup (Diode1TableReader& reader, double x)
{
    reader.processMonoSample (&x);
    return x;
}

Diode1TableReader readerFor (const DiodeTable& table)
{
    Diode1TableReader reader;
    reader.setTableRange (table.minimum, table.maximum, table.size);
    reader.setTable (table.samples.data());
    return reader;
}
} // namespace

// Each entry solves x = y + k sinh(y / 0.025); checked in long double, and
// the end values the curves are known by.
TEST (DiodeTable, EntriesSolveTheDiodeEquation)
{
    const struct
    {
        DiodeTable table;
        long double k;
        float end;
    } cases[] = { { makeDiodeTableA(), 1.864e-7L, 0.43974411487579346f }, { makeDiodeTableB(), 5.04e-5L, 0.30059027671813965f } };

    for (const auto& c : cases)
    {
        const auto& t = c.table.samples;
        ASSERT_EQ (t.size(), 8193u);
        EXPECT_EQ (t[8192], c.end);
        EXPECT_EQ (t[0], -c.end);
        EXPECT_EQ (t[4096], 0.0f);
        for (int i = 0; i <= 8192; i += 7)
        {
            // Entry i stands for x from −4.5 to +4.5 in steps of 9/8192, so i = 4096 is x = 0.
            const long double x = -4.5L + 9.0L * i / 8192.0L;
            const long double y = t[(size_t) i];
            const long double slope = 1.0L + c.k / 0.025L * std::cosh (y / 0.025L);
            // Dividing the equation's error by its slope in y turns it into an error in y, as in a
            // Newton step.
            const long double residual = (y + c.k * std::sinh (y / 0.025L) - x) / slope;
            ASSERT_LE (std::abs ((double) residual), 2.1e-8) << i;
            // Odd symmetry, exact to the bit.
            ASSERT_EQ (t[(size_t) (8192 - i)], -t[(size_t) i]) << i;
            if (i > 0)
            {
                ASSERT_GT (t[(size_t) i], t[(size_t) (i - 1)]) << i;
            }
        }
    }
    EXPECT_LT (cases[1].end, cases[0].end);
}

TEST (DiodeReader, LookupValuesAndClamping)
{
    const auto table = makeDiodeTableA();
    auto reader = readerFor (table);
    // 8192 / 9 rounded to float, the entries per unit of input.
    EXPECT_EQ (reader.tableScale, 910.2222290039062f);

    // Single-precision scale: x = 0 lands just past the middle entry.
    EXPECT_EQ (lookup (reader, 0.0), 3.352736399619971e-08);

    const struct
    {
        double x;
        float expected;
    } clamped[] = { { -4.5, table.samples[0] }, { -4.499, table.samples[0] }, { -100.0, table.samples[0] },
                    { 4.5, table.samples[8191] }, { 4.499, table.samples[8191] }, { 100.0, table.samples[8191] },
                    { 1e300, table.samples[8191] }, { -std::numeric_limits<double>::infinity(), table.samples[0] } };
    for (const auto& c : clamped)
        EXPECT_EQ (lookup (reader, c.x), (double) c.expected) << c.x;
    EXPECT_EQ (table.samples[0], -0.43974411487579346f);
    // The top clamp gives entry 8191, not the end value held in entry 8192.
    EXPECT_EQ (table.samples[8191], 0.43973737955093384f);
}

TEST (DiodeReader, InterpolatesOddAndRepresentableInFloat)
{
    const auto table = makeDiodeTableB();
    auto reader = readerFor (table);
    for (int i = 1; i < 8191; i += 13)
    {
        const double x = -4.5 + 9.0 * i / 8192.0;
        ASSERT_NEAR (lookup (reader, x), table.samples[(size_t) i], 3.8e-8) << i;
    }
    for (double x = -4.49; x <= 4.49; x += 0.00731)
    {
        const double y = lookup (reader, x);
        // Each result must survive a round trip through float unchanged.
        ASSERT_EQ (y, (double) (float) y) << x;
        ASSERT_NEAR (y, -lookup (reader, -x), 1e-7) << x;
    }

    reader.setFactorIndex (3);
    reader.update();
    // After setFactorIndex(3) and update, inputs 1e-12 apart must still give results within 1e-9
    // at x = 1.
    EXPECT_NEAR (lookup (reader, 1.0), lookup (reader, 1.0 + 1e-12), 1e-9);
}

TEST (DiodeReader, WithoutATableItPassesTheSample)
{
    Diode1TableReader reader;
    EXPECT_EQ (lookup (reader, 0.7), 0.7);
}
