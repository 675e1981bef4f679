#pragma once

#include "dsp/DspBase.h"

#include <type_traits>

// Numerator b0 ... b14 and denominator a0 ... a14 of one 14th-order low-pass at
// the oversampled rate. The numerator is symmetric: b(14-k) equals b(k).
struct OversamplingCoefficientSet
{
    double b[15];
    double a[15];
};

extern const OversamplingCoefficientSet oversamplingCoefficients2x;
extern const OversamplingCoefficientSet oversamplingCoefficients4x;
extern const OversamplingCoefficientSet oversamplingCoefficients8x;

// The set for factor index 1, 2 or 3; null for any other index.
const OversamplingCoefficientSet* oversamplingCoefficientsForIndex (int factorIndex);

// Factor index limited to 0 ... 3 and capped by the host rate: at most 4x from
// 68100 Hz, 2x from 136200 Hz, 1x from 272400 Hz.
int capFactorIndexForRate (float rate, int factorIndex);

// The interpolation and decimation low-passes of both channels, shared by the
// model's oversampler and the dry-path alignment so that both give the same
// delay and phase.
//
// At 2x and 4x a filter is the 14th-order direct form I. The 8x polynomials
// are too ill-conditioned for that form in double precision (rounding is
// amplified by about 1e12), so the 8x set runs as a cascade of second-order
// sections factored from the very same polynomials in extended precision.
//
// The two channels share one SIMD register; each lane does exactly the
// operations of the scalar filter. The per-sample path is inline so that the
// model's loop keeps it in registers.
class OversamplingFilters
{
public:
    OversamplingFilters();

    // A set run as the 14th-order direct form (all zeros give silence).
    void loadDirectForm (const double* numerator, const double* denominator);
    // The 8x set, run as its factored sections.
    void loadSections();
    void clear() noexcept;

    void interpolateMono (double* sample) noexcept { *sample = runMono (interpolation, *sample); }
    void decimateMono (double* sample) noexcept { *sample = runMono (decimation, *sample); }

    void interpolateStereo (double* left, double* right) noexcept
    {
        const DoublePair out = runStereo (interpolation, DoublePair { *left, *right });
        *left = out[0];
        *right = out[1];
    }

    void decimateStereo (double* left, double* right) noexcept
    {
        const DoublePair out = runStereo (decimation, DoublePair { *left, *right });
        *left = out[0];
        *right = out[1];
    }

    bool usesSections() const noexcept { return sectionsLoaded; }

    static constexpr int numSections = 7;

    // The 8x set's zeros all lie on the unit circle, so each section is
    // y = (x + x2) + n1 x1 - (d1 y1 + d2 y2), and one gain scales the
    // cascade's output.
    struct Section
    {
        double n1, d1, d2;
    };

    struct Factored
    {
        Section sections[numSections];
        double gain;
    };

    // The 8x set factored into sections, derived once.
    static const Factored& eightTimesFactored();

    // Both channels in one register: lane 0 left, lane 1 right.
    using DoublePair = double __attribute__ ((vector_size (16)));

    struct DirectState
    {
        // Inputs and outputs twice over, so that the 15 newest are always
        // contiguous from the channel's position.
        DoublePair x[30];
        DoublePair y[30];
        int position[2];
    };

    struct SectionState
    {
        // The cascade's input x(t-1), x(t-2); each section's output history.
        DoublePair x1, x2;
        DoublePair y1[numSections];
        DoublePair y2[numSections];
    };

    // Below this every state of a silent cascade becomes exactly 0.
    static constexpr double silenceThreshold = 1e-30;

private:
    struct FilterState
    {
        DirectState direct;
        SectionState sections;
    };

    template <class Lane>
    static Lane get (const DoublePair& v) noexcept
    {
        if constexpr (std::is_same_v<Lane, double>)
            return v[0];
        else
            return v;
    }

    static void put (DoublePair& v, double x) noexcept { v[0] = x; }
    static void put (DoublePair& v, DoublePair x) noexcept { v = x; }

    template <class Lane>
    Lane runDirect (DirectState& state, Lane input) const noexcept;
    template <class Lane>
    Lane runSections (SectionState& state, Lane input) const noexcept;

    double runMono (FilterState& state, double input) noexcept
    {
        return sectionsLoaded ? runSections<double> (state.sections, input)
                              : runDirect<double> (state.direct, input);
    }

    DoublePair runStereo (FilterState& state, DoublePair input) noexcept
    {
        if (sectionsLoaded)
            return runSections<DoublePair> (state.sections, input);
        alignPositions (state.direct);
        const DoublePair out = runDirect<DoublePair> (state.direct, input);
        state.direct.position[1] = state.direct.position[0];
        return out;
    }

    static void alignPositions (DirectState& state) noexcept;
    static void flushSilentLanes (SectionState& state, bool left, bool right) noexcept;

    DoublePair directB[15] {};
    DoublePair directA[15] {};
    // n1, d1, d2 of each section.
    DoublePair sectionCoefficients[numSections * 3] {};
    DoublePair sectionGain {};
    bool sectionsLoaded = false;
    FilterState interpolation {}, decimation {};
};

// The 14th-order direct form I with the symmetric numerator, in the order
// of operations that defines its output.
template <class Lane>
inline Lane OversamplingFilters::runDirect (DirectState& state, Lane input) const noexcept
{
    int p = state.position[0];
    p = (p == 0) ? 14 : p - 1;
    state.position[0] = p;

    put (state.x[p], input);
    put (state.x[p + 15], input);

    const DoublePair* x = state.x + p;
    const DoublePair* y = state.y + p;
    const DoublePair* b = directB;
    const DoublePair* a = directA;

    Lane acc = get<Lane> (b[0]) * (get<Lane> (x[0]) + get<Lane> (x[14]));
    acc = acc + get<Lane> (b[1]) * (get<Lane> (x[1]) + get<Lane> (x[13]));
    acc = acc + get<Lane> (b[2]) * (get<Lane> (x[2]) + get<Lane> (x[12]));
    acc = acc + get<Lane> (b[3]) * (get<Lane> (x[3]) + get<Lane> (x[11]));
    acc = acc + get<Lane> (b[4]) * (get<Lane> (x[4]) + get<Lane> (x[10]));
    acc = acc + get<Lane> (b[5]) * (get<Lane> (x[5]) + get<Lane> (x[9]));
    acc = acc + get<Lane> (b[6]) * (get<Lane> (x[6]) + get<Lane> (x[8]));
    acc = acc + get<Lane> (b[7]) * get<Lane> (x[7]);
    for (int k = 1; k <= 14; ++k)
        acc = acc - get<Lane> (a[k]) * get<Lane> (y[k]);

    const Lane out = (acc + 1e-20) - 1e-20;
    put (state.y[p], out);
    put (state.y[p + 15], out);
    return out;
}

// The factored 8x set: each section's input history is the previous
// section's output history, so only the cascade's own input history is kept
// apart. The terms of past samples are summed off the path from input to
// output. In silence the states would decay towards denormals (or, with a
// rounding offset, into tiny limit cycles); once the output is below
// silenceThreshold, a lane whose states all are too becomes exactly 0.
template <class Lane>
inline Lane OversamplingFilters::runSections (SectionState& state, Lane input) const noexcept
{
    Lane x = input;
    Lane x1 = get<Lane> (state.x1);
    Lane x2 = get<Lane> (state.x2);
    put (state.x2, x1);
    put (state.x1, input);

    const DoublePair* c = sectionCoefficients;
    for (int s = 0; s < numSections; ++s, c += 3)
    {
        const Lane y1 = get<Lane> (state.y1[s]);
        const Lane y2 = get<Lane> (state.y2[s]);
        const Lane past = get<Lane> (c[0]) * x1 - (get<Lane> (c[1]) * y1 + get<Lane> (c[2]) * y2);
        const Lane y = (x + x2) + past;
        put (state.y2[s], y1);
        put (state.y1[s], y);
        x = y;
        x1 = y1;
        x2 = y2;
    }

    if constexpr (std::is_same_v<Lane, double>)
    {
        if (! (x >= silenceThreshold || x <= -silenceThreshold))
        {
            flushSilentLanes (state, true, false);
            x = get<Lane> (state.y1[numSections - 1]);
        }
    }
    else
    {
        const auto loud = (x >= silenceThreshold) | (x <= -silenceThreshold);
        if (! (loud[0] && loud[1]))
        {
            flushSilentLanes (state, ! loud[0], ! loud[1]);
            x = state.y1[numSections - 1];
        }
    }
    return get<Lane> (sectionGain) * x;
}

// Oversampling filters of a model chain, with the factor it runs at. A root
// class of its own; the model chains derive from it second.
class OversamplingBase2
{
public:
    OversamplingBase2();
    virtual ~OversamplingBase2() = default;

    virtual void resetOversampler();
    virtual void clearOversampler();
    virtual void initialiseOversampler();
    virtual void setFactorIndex (int index);
    virtual void updateRates();
    virtual void prepare();

    void setBaseSampleRate (float rate);

    void interpolateMono (double* sample) noexcept
    {
        if (filteringActive)
            filters.interpolateMono (sample);
    }

    void interpolateStereo (double* left, double* right) noexcept
    {
        if (filteringActive)
            filters.interpolateStereo (left, right);
    }

    void decimateMono (double* sample) noexcept
    {
        if (filteringActive)
            filters.decimateMono (sample);
    }

    void decimateStereo (double* left, double* right) noexcept
    {
        if (filteringActive)
            filters.decimateStereo (left, right);
    }

    int requestedFactorIndex = 0;
    int appliedFactorIndex = 0;
    bool filteringActive = false;
    float baseSampleRate = 44100.0f;
    float oversampledRate = 44100.0f;
    double b[15] {};
    double a[15] {};
    // Interpolation and decimation histories of both channels.
    OversamplingFilters filters;

protected:
    void loadCoefficients (int factorIndex);
};

// Oversampler that fades its output out before a factor change and back in
// after it.
class OversamplingBase : public OversamplingBase2
{
public:
    enum TransitionState
    {
        passing,
        fadingOut,
        muted,
        fadingIn
    };

    OversamplingBase();

    void initialiseOversampler() override;
    void updateRates() override;
    void prepare() override;

    void decimateMono (double* sample) noexcept;
    void decimateStereo (double* left, double* right) noexcept;

    static int fadeLengthForIndex (int factorIndex);

    int lastCappedIndex = 0;
    TransitionState transitionState = passing;
    double gain = 1.0;
    double fadeInStep = 1.0 / 16384.0;
    double fadeOutStep = 1.0 / 16384.0;
    int fadeInLength = 16384;
    int fadeOutLength = 16384;

private:
    void advanceGain() noexcept;
};

// Block element carrying the oversampling filters; abstract.
class OversamplingFxBase : public FxModuleBase
{
public:
    OversamplingFxBase();

    void clear() override;
    void initialise() override;
    void update() override;

    virtual void setFactorIndex (int index);
    int getFactorIndex() const { return factorIndex; }

    void interpolateMono (double* sample) noexcept;
    void interpolateStereo (double* left, double* right) noexcept;
    void decimateMono (double* sample) noexcept;
    void decimateStereo (double* left, double* right) noexcept;

    int factorIndex = 0;
    bool filteringActive = false;
    double b[15] {};
    double a[15] {};
    OversamplingFilters filters;
};
