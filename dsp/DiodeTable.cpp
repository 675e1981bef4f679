/*
 * Builds diode clipping tables by solving the implicit diode equation at each grid point and
 * caches the two fixed curves in function statics. makeDiodeTable samples 8193 points from −4.5 to
 * 4.5, a step of 9/8192 ≈ 0.0011. The reader only points at samples held elsewhere, so the table
 * must outlive it.
 */
#include "dsp/DiodeTable.h"

#include <cmath>

namespace
{
// The y solving x = y + k sinh(y / 0.025), by bisection down to adjacent
// doubles; the function is odd and increasing, so |y| <= |x|.
double solveDiode (double x, double k)
{
    double low = -std::abs (x);
    double high = std::abs (x);
    for (;;)
    {
        const double mid = 0.5 * (low + high);
        // Stops once the midpoint rounds onto one end, meaning the bracket is two adjacent
        // doubles. For x = 0, low and high are both 0, so the loop exits at once and returns 0.
        if (mid <= low || mid >= high)
            break;
        if (mid + k * std::sinh (mid / 0.025) < x)
            low = mid;
        else
            high = mid;
    }
    const double errorLow = std::abs (low + k * std::sinh (low / 0.025) - x);
    const double errorHigh = std::abs (high + k * std::sinh (high / 0.025) - x);
    // Returns whichever end leaves the smaller residual.
    return errorLow < errorHigh ? low : high;
}

constexpr double diodeA = 1.864e-7;
constexpr double diodeB = 5.04e-5;
} // namespace

DiodeTable makeDiodeTable (double k)
{
    DiodeTable table;
    table.samples.resize ((size_t) table.size);
    for (int i = 0; i < table.size; ++i)
    {
        const double x = -4.5 + 9.0 * (double) i / 8192.0;
        table.samples[(size_t) i] = (float) solveDiode (x, k);
    }
    return table;
}

// Computed once; every caller gets its own copy.
DiodeTable makeDiodeTableA()
{
    // Built once on the first call under C++ static initialisation; each later call returns a copy
    // of the vector.
    static const DiodeTable table = makeDiodeTable (diodeA);
    return table;
}

DiodeTable makeDiodeTableB()
{
    static const DiodeTable table = makeDiodeTable (diodeB);
    return table;
}

Diode1TableReader::Diode1TableReader()
{
    clear();
    initialise();
}

Diode1TableReader::~Diode1TableReader() { table = nullptr; }

void Diode1TableReader::setTableRange (float min, float max, int size)
{
    tableMin = min;
    tableSize = size;
    tableMax = max;
    lastIndex = size - 1;
    tableRange = max - min;
    // Lookup position is (x + range/2) × scale, which equals (x − min) × scale only when the range
    // is symmetric about 0. For −4.5..4.5 with 8193 points, the offset is 4.5 and the scale 8192/9
    // ≈ 910.2, so x = 0 lands on index 4096.
    tableOffset = tableRange * 0.5f;
    tableScale = (float) (size - 1) / tableRange;
}

void Diode1TableReader::setTable (const float* samples) { table = samples; }
void Diode1TableReader::setFactorIndex (int index) { factorIndex = index; }
