#pragma once

#include "dsp/DspBase.h"

#include <cmath>
#include <vector>

// A diode-pair clipping curve sampled over [minimum, maximum].
struct DiodeTable
{
    float minimum = -4.5f;
    float maximum = 4.5f;
    int size = 8193;
    std::vector<float> samples;
};

// The curve y solving x = y + k * sinh(y / 0.025) on the grid
// x_i = -4.5 + 9 i / 8192, rounded to single precision.
DiodeTable makeDiodeTable (double k);
// Curve of the models MDM and MGM (k = 1.864e-7).
DiodeTable makeDiodeTableA();
// Curve of the model MSM (k = 5.04e-5).
DiodeTable makeDiodeTableB();

// Maps each sample through a diode table with four-point Lagrange
// interpolation. The table is not owned.
class Diode1TableReader : public ModuleBase
{
public:
    Diode1TableReader();
    ~Diode1TableReader() override;

    void setTableRange (float min, float max, int size);
    void setTable (const float* samples);
    void setFactorIndex (int index);

    void processStereoSample (double* left, double* right) override
    {
        lookupSample (left);
        lookupSample (right);
    }

    void processMonoSample (double* sample) override { lookupSample (sample); }

    void lookupSample (double* sample) const noexcept;

    int tableSize = 0;
    int lastIndex = -1;
    float tableMin = 0.0f;
    float tableMax = 0.0f;
    float tableRange = 0.0f;
    float tableOffset = 0.0f;
    float tableScale = 0.0f;
    int factorIndex = 0;
    const float* table = nullptr;
};

// Inline: the models call it for every sub-sample.
inline void Diode1TableReader::lookupSample (double* sample) const noexcept
{
    // No table yet, or one too short to interpolate: pass the sample.
    if (table == nullptr || tableSize < 4)
        return;

    const double pos = ((double) tableOffset + *sample) * (double) tableScale;
    const int n = tableSize;
    double result;

    // Tested on the double first, so that far-out or NaN input never reaches
    // the conversion to int.
    if (! (pos < (double) (n - 2)))
    {
        result = table[n - 2];
    }
    else if (pos < 1.0)
    {
        result = table[0];
    }
    else
    {
        const int i = (int) std::floor (pos);
        const double u = pos - (double) i + 1.0;
        const double t0 = table[i - 1];
        const double t1 = table[i];
        const double t2 = table[i + 1];
        const double t3 = table[i + 2];
        result = -t0 * (u - 1.0) * (u - 2.0) * (u - 3.0) * 0.1666666666666667
                 + t1 * u * (u - 2.0) * (u - 3.0) * 0.5
                 - t2 * u * (u - 1.0) * (u - 3.0) * 0.5
                 + t3 * u * (u - 1.0) * (u - 2.0) * 0.1666666666666667;
    }

    *sample = (double) (float) result;
}
