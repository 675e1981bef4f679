/*
 * Defines the three fixed low-pass sets and the rate cap, and implements the shared filter engine
 * and the three classes that drive it. The 8x set is broken down once: first the roots of both
 * polynomials, then real quadratics, then each pole paired with its nearest zero. The result gives
 * the sections that loadSections broadcasts into both lanes. OversamplingBase2 and
 * OversamplingFxBase pick a set for a capped factor and skip the filters at 1x. OversamplingBase
 * scales the decimated output by a fade gain, and its updateRates must run before prepare.
 */
#include "dsp/OversamplingBase2.h"

#include <algorithm>
#include <cmath>
#include <vector>

// clang-format off
const OversamplingCoefficientSet oversamplingCoefficients2x {
    { 0.0028462845327064832, 0.010886888726810586, 0.03284602624029028, 0.07005326193424206,
      0.12429612759295457, 0.18209711240133666, 0.22858661889107285, 0.24586174381077103,
      0.22858661889107285, 0.18209711240133666, 0.12429612759295457, 0.07005326193424206,
      0.03284602624029028, 0.010886888726810586, 0.0028462845327064832 },
    { 1.0, -3.1840752213550263, 8.637634353359518, -15.368514642542806,
      23.268983350791885, -27.742059171359163, 28.32373566233029, -23.85694698324243,
      17.09021028805063, -10.109781367028354, 4.942072900907159, -1.915983578719957,
      0.5657188700588368, -0.11415132552863701, 0.01224324872765361 }
};

const OversamplingCoefficientSet oversamplingCoefficients4x {
    { 0.00021791096865603215, -0.0011303776982491286, 0.003312494566371748, -0.006495390037302025,
      0.009661145993927195, -0.011523528582026734, 0.012106236912391972, -0.012072258839873609,
      0.012106236912391972, -0.011523528582026734, 0.009661145993927195, -0.006495390037302025,
      0.003312494566371748, -0.0011303776982491286, 0.00021791096865603215 },
    { 1.0, -9.963639453133228, 47.82777499025539, -145.98118315416983,
      315.60553821166127, -510.2008881204604, 634.9992887824305, -617.4018375018146,
      470.82046995089826, -280.0511622546579, 127.84371802259118, -43.421073740106515,
      10.371309926711554, -1.5594949753264877, 0.11140404052839488 }
};

const OversamplingCoefficientSet oversamplingCoefficients8x {
    { 2.7041144637563127e-05, -0.00026356116955055626, 0.0012305886506587113, -0.003662500729112032,
      0.007826542436558536, -0.012859889323169725, 0.01699960034655677, -0.01859562647954075,
      0.01699960034655677, -0.012859889323169725, 0.007826542436558536, -0.003662500729112032,
      0.0012305886506587113, -0.00026356116955055626, 2.7041144637563127e-05 },
    { 1.0, -12.433714309750538, 72.27151281998046, -260.2351045712937,
      648.3978577914551, -1182.3550704286988, 1626.9986157920805, -1716.110051959284,
      1394.0895280822358, -867.8970934340031, 407.5717985779166, -139.99272241543122,
      33.24480021917602, -4.885552597652736, 0.3351964495031028 }
};
// clang-format on

const OversamplingCoefficientSet* oversamplingCoefficientsForIndex (int factorIndex)
{
    switch (factorIndex)
    {
        case 1: return &oversamplingCoefficients2x;
        case 2: return &oversamplingCoefficients4x;
        case 3: return &oversamplingCoefficients8x;
        default: return nullptr;
    }
}

int capFactorIndexForRate (float rate, int factorIndex)
{
    // Nothing beyond 8x exists; a negative request means 1x.
    factorIndex = std::clamp (factorIndex, 0, 3);
    // Examples: 96000 Hz with index 3 gives 2, and 192000 Hz gives at most 1. At 44100 Hz the
    // clamped index is returned as it is.
    if (rate >= 68100.0f && rate < 136200.0f && factorIndex > 2)
        return 2;
    if (rate >= 136200.0f && rate < 272400.0f && factorIndex > 1)
        return 1;
    if (rate >= 272400.0f && factorIndex > 0)
        return 0;
    return factorIndex;
}

// ---- factoring the 8x set ----------------------------------------------------

namespace
{
#if defined(__SIZEOF_FLOAT128__)
using Wide = __float128;
#else
using Wide = long double;
#endif

// A bare complex number that the root finder uses both in long double and in the wide type.
template <class T>
struct ComplexOf
{
    T re, im;
};

template <class T>
ComplexOf<T> operator+ (ComplexOf<T> x, ComplexOf<T> y) { return { x.re + y.re, x.im + y.im }; }
template <class T>
ComplexOf<T> operator- (ComplexOf<T> x, ComplexOf<T> y) { return { x.re - y.re, x.im - y.im }; }
template <class T>
ComplexOf<T> operator* (ComplexOf<T> x, ComplexOf<T> y) { return { x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re }; }

template <class T>
ComplexOf<T> operator/ (ComplexOf<T> x, ComplexOf<T> y)
{
    const T d = y.re * y.re + y.im * y.im;
    return { (x.re * y.re + x.im * y.im) / d, (x.im * y.re - x.re * y.im) / d };
}

template <class T>
T magnitudeSquared (ComplexOf<T> x) { return x.re * x.re + x.im * x.im; }

using WideComplex = ComplexOf<Wide>;
using LongComplex = ComplexOf<long double>;

// p(z) / p'(z) for c[0] z^n + c[1] z^(n-1) + ... + c[n].
template <class T, class Coefficient>
ComplexOf<T> newtonRatio (const std::vector<Coefficient>& c, ComplexOf<T> z)
{
    // Horner's rule for p with its derivative one step behind: each new dp is dp z + p, taken
    // before p absorbs its next coefficient.
    ComplexOf<T> p { (T) c[0], 0 }, dp { 0, 0 };
    for (size_t k = 1; k < c.size(); ++k)
    {
        dp = dp * z + p;
        p = p * z + ComplexOf<T> { (T) c[k], 0 };
    }
    // An exact root gives a zero step, which avoids dividing by a derivative that may also be zero
    // there.
    if (magnitudeSquared (p) == 0)
        return { 0, 0 };
    return p / dp;
}

// All roots of c[0] z^n + c[1] z^(n-1) + ... + c[n]: the Aberth-Ehrlich
// iteration in long double, then Newton steps on the same polynomial in the
// wide type to full precision.
std::vector<WideComplex> findRoots (const std::vector<Wide>& c)
{
    const int n = (int) c.size() - 1;
    std::vector<long double> coarse (c.begin(), c.end());
    // The product of the roots has magnitude |c[n] / c[0]|, so the starting circle has the roots'
    // geometric-mean radius.
    const double radius = std::pow (std::abs ((double) (c[(size_t) n] / c[0])), 1.0 / n);

    std::vector<LongComplex> z ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        // The guesses are evenly spaced around that circle and turned by 0.4 rad. For n = 14, none
        // of them lies on the real axis.
        const double angle = 6.283185307179586 * i / n + 0.4;
        z[(size_t) i] = { radius * std::cos (angle), radius * std::sin (angle) };
    }

    const LongComplex one { 1, 0 };
    // At most 500 sweeps. Each root is replaced at once, so later roots in the same sweep are
    // repelled from the already updated ones.
    for (int iteration = 0; iteration < 500; ++iteration)
    {
        long double largestStep = 0;
        for (int i = 0; i < n; ++i)
        {
            const LongComplex ratio = newtonRatio (coarse, z[(size_t) i]);
            LongComplex repulsion { 0, 0 };
            for (int j = 0; j < n; ++j)
                if (j != i)
                    repulsion = repulsion + one / (z[(size_t) i] - z[(size_t) j]);

            // The Aberth-Ehrlich correction divides the Newton ratio by 1 minus the ratio times
            // the sum of 1 / (z_i - z_j), which pushes each estimate away from the others.
            const LongComplex step = ratio / (one - ratio * repulsion);
            z[(size_t) i] = z[(size_t) i] - step;
            largestStep = std::max (largestStep, magnitudeSquared (step));
        }
        // Stops once the largest squared step is below 1e-34, that is, once every step is under
        // 1e-17 in magnitude.
        if (largestStep < 1e-34L)
            break;
    }

    std::vector<WideComplex> roots;
    for (const auto& coarseRoot : z)
    {
        WideComplex root { coarseRoot.re, coarseRoot.im };
        // Eight Newton steps on the original coefficients in the wide type, with no convergence
        // test.
        for (int iteration = 0; iteration < 8; ++iteration)
            root = root - newtonRatio (c, root);
        roots.push_back (root);
    }
    return roots;
}

// Monic quadratic factors (1, c1, c2) of a real polynomial, from its roots:
// conjugate pairs first, remaining real roots two by two.
struct Quadratic
{
    Wide c1, c2;
    // The largest squared magnitude of the factor's roots, used to order the poles by resonance.
    Wide radiusSquared;
    // One root of the factor, used to match each pole to its nearest zero.
    WideComplex root;
};

std::vector<Quadratic> quadraticFactors (const std::vector<WideComplex>& roots)
{
    std::vector<Quadratic> factors;
    std::vector<Wide> reals;
    for (const auto& r : roots)
    {
        // A root counts as real when its imaginary part is at most 1e-24 times max(1, |re|). Of
        // each complex pair, only the root with positive imaginary part builds z^2 - 2 re z +
        // |r|^2.
        const Wide size = std::max ((Wide) 1, r.re < 0 ? -r.re : r.re);
        const Wide imag = r.im < 0 ? -r.im : r.im;
        if (imag <= size * (Wide) 1e-24)
            reals.push_back (r.re);
        else if (r.im > 0)
            factors.push_back ({ -2 * r.re, magnitudeSquared (r), magnitudeSquared (r), r });
    }
    // The sorted reals are paired neighbour with neighbour: 0.2 and 0.5 give z^2 - 0.7 z + 0.1.
    // With an odd count, the largest real root is left without a factor.
    std::sort (reals.begin(), reals.end());
    for (size_t i = 0; i + 1 < reals.size(); i += 2)
        factors.push_back ({ -(reals[i] + reals[i + 1]), reals[i] * reals[i + 1],
                             std::max (reals[i] * reals[i], reals[i + 1] * reals[i + 1]),
                             { reals[i + 1], 0 } });
    return factors;
}

OversamplingFilters::Factored factorEightTimesSet()
{
    const auto& set = oversamplingCoefficients8x;
    std::vector<Wide> numerator (15), denominator (15);
    for (int k = 0; k < 15; ++k)
    {
        numerator[(size_t) k] = set.b[k];
        denominator[(size_t) k] = set.a[k];
    }

    auto zeros = quadraticFactors (findRoots (numerator));
    auto poles = quadraticFactors (findRoots (denominator));

    // Most resonant poles first, each with the zeros nearest to them; then the
    // sections run from the least resonant to the most resonant.
    std::sort (poles.begin(), poles.end(), [] (const Quadratic& x, const Quadratic& y) { return x.radiusSquared > y.radiusSquared; });

    // Greedy pairing: each pole in turn takes the remaining zero whose recorded root is closest.
    // Ties go to the first such zero, since min_element returns the first minimum.
    std::vector<std::pair<Quadratic, Quadratic>> pairs;
    for (const auto& pole : poles)
    {
        if (zeros.empty())
            break;
        auto nearest = std::min_element (zeros.begin(), zeros.end(), [&pole] (const Quadratic& x, const Quadratic& y) {
            return magnitudeSquared (x.root - pole.root) < magnitudeSquared (y.root - pole.root);
        });
        pairs.emplace_back (pole, *nearest);
        zeros.erase (nearest);
    }
    std::reverse (pairs.begin(), pairs.end());

    // The zeros are on the unit circle: each numerator is 1 + c1 z^-1 + z^-2,
    // and b0 carries the whole gain.
    OversamplingFilters::Factored factored {};
    // At most numSections sections are filled. Any sections beyond the pairs found keep the zeros
    // of the value-initialised struct.
    for (size_t s = 0; s < pairs.size() && s < (size_t) OversamplingFilters::numSections; ++s)
    {
        const auto& [pole, zero] = pairs[s];
        // Only zero.c1 is kept; the zero's c2 is taken as 1 by the section formula.
        factored.sections[s] = { (double) zero.c1, (double) pole.c1, (double) pole.c2 };
    }
    // Every factor is monic, so the leading numerator coefficient b0 is all that is left to scale
    // the cascade.
    factored.gain = set.b[0];
    return factored;
}
} // namespace

const OversamplingFilters::Factored& OversamplingFilters::eightTimesFactored()
{
    // A function-local static: it is computed on the first call, the language makes its
    // initialisation thread-safe, and later calls reuse it.
    static const auto factored = factorEightTimesSet();
    return factored;
}

// ---- the filters ---------------------------------------------------------------

namespace
{
OversamplingFilters::DoublePair broadcast (double x) noexcept { return OversamplingFilters::DoublePair { x, x }; }
} // namespace

OversamplingFilters::OversamplingFilters()
{
    // Factored here rather than on the audio thread.
    eightTimesFactored();
    clear();
}

// Reads 15 values through each pointer. The direct-form and section histories are separate, so
// switching forms keeps the old histories, and a switch back resumes from them unless clear runs.
void OversamplingFilters::loadDirectForm (const double* numerator, const double* denominator)
{
    for (int k = 0; k < 15; ++k)
    {
        directB[k] = broadcast (numerator[k]);
        directA[k] = broadcast (denominator[k]);
    }
    sectionsLoaded = false;
}

void OversamplingFilters::loadSections()
{
    const auto& factored = eightTimesFactored();
    for (int s = 0; s < numSections; ++s)
    {
        sectionCoefficients[s * 3 + 0] = broadcast (factored.sections[s].n1);
        sectionCoefficients[s * 3 + 1] = broadcast (factored.sections[s].d1);
        sectionCoefficients[s * 3 + 2] = broadcast (factored.sections[s].d2);
    }
    sectionGain = broadcast (factored.gain);
    sectionsLoaded = true;
}

void OversamplingFilters::clear() noexcept
{
    interpolation = FilterState {};
    decimation = FilterState {};
}

// Mono calls move only the left lane's position; before a stereo call the
// right lane's history is rotated to the same position.
void OversamplingFilters::alignPositions (DirectState& state) noexcept
{
    // Example: left at 5, right at 3. The right lane's 15 newest values at 3 to 17 are copied out
    // first because source and destination overlap. They are then written to 5 to 19 and to their
    // twins 15 slots on, modulo 30.
    const int left = state.position[0];
    const int right = state.position[1];
    if (left == right)
        return;

    double x[15], y[15];
    for (int k = 0; k < 15; ++k)
    {
        x[k] = state.x[right + k][1];
        y[k] = state.y[right + k][1];
    }
    for (int k = 0; k < 15; ++k)
    {
        state.x[left + k][1] = state.x[(left + k + 15) % 30][1] = x[k];
        state.y[left + k][1] = state.y[(left + k + 15) % 30][1] = y[k];
    }
    state.position[1] = left;
}

void OversamplingFilters::flushSilentLanes (SectionState& state, bool left, bool right) noexcept
{
    for (int lane = 0; lane < 2; ++lane)
    {
        if (! (lane == 0 ? left : right))
            continue;

        // A lane is flushed only when its two input states and both outputs of every section are
        // below silenceThreshold in magnitude.
        bool silent = std::abs (state.x1[lane]) < silenceThreshold && std::abs (state.x2[lane]) < silenceThreshold;
        for (int s = 0; s < numSections && silent; ++s)
            silent = std::abs (state.y1[s][lane]) < silenceThreshold && std::abs (state.y2[s][lane]) < silenceThreshold;

        if (! silent)
            continue;

        state.x1[lane] = state.x2[lane] = 0.0;
        for (int s = 0; s < numSections; ++s)
            state.y1[s][lane] = state.y2[s][lane] = 0.0;
    }
}

// ---- OversamplingBase2 ---------------------------------------------------------

OversamplingBase2::OversamplingBase2()
{
    OversamplingBase2::clearOversampler();
    OversamplingBase2::initialiseOversampler();
}

void OversamplingBase2::resetOversampler()
{
    clearOversampler();
    initialiseOversampler();
}

void OversamplingBase2::clearOversampler() { filters.clear(); }
void OversamplingBase2::initialiseOversampler() {}
void OversamplingBase2::setFactorIndex (int index) { requestedFactorIndex = index; }
void OversamplingBase2::setBaseSampleRate (float rate) { baseSampleRate = rate; }

void OversamplingBase2::updateRates()
{
    // Unlike the alignment, this overwrites the request with the capped index. At 96000 Hz a
    // request of 3 leaves index 2, a factor of 4 and an oversampled rate of 384000 Hz.
    requestedFactorIndex = capFactorIndexForRate (baseSampleRate, requestedFactorIndex);
    const int factor = (int) std::pow (2.0, (double) requestedFactorIndex);
    oversampledRate = (float) factor * baseSampleRate;
}

void OversamplingBase2::loadCoefficients (int factorIndex)
{
    if (const auto* set = oversamplingCoefficientsForIndex (factorIndex))
    {
        std::copy (std::begin (set->b), std::end (set->b), b);
        std::copy (std::begin (set->a), std::end (set->a), a);
    }
    else
    {
        // Any index outside 1 to 3 loads all-zero coefficients, under which the direct form
        // outputs only 0.
        std::fill (std::begin (b), std::end (b), 0.0);
        std::fill (std::begin (a), std::end (a), 0.0);
    }

    if (factorIndex == 3)
        filters.loadSections();
    else
        filters.loadDirectForm (b, a);
}

void OversamplingBase2::prepare()
{
    // The index is used as stored, so it is capped only if updateRates ran before.
    // appliedFactorIndex changes only here, so an OversamplingBase::updateRates called before
    // prepare still sees the old factor.
    const int index = requestedFactorIndex;
    loadCoefficients (index);
    appliedFactorIndex = index;
    filteringActive = (index != 0);
    // The histories are cleared so that the new set starts from silence instead of from another
    // set's state.
    clearOversampler();
}

// ---- OversamplingBase ----------------------------------------------------------

OversamplingBase::OversamplingBase()
{
    OversamplingBase::initialiseOversampler();
}

int OversamplingBase::fadeLengthForIndex (int factorIndex)
{
    // 16384, 32768, 65536 or 131072 steps for indices 0 to 3; an out-of-range index is clamped
    // first.
    return 16384 << std::clamp (factorIndex, 0, 3);
}

void OversamplingBase::initialiseOversampler() { gain = 1.0; }

void OversamplingBase::updateRates()
{
    OversamplingBase2::updateRates();
    // A fade starts only when the capped index changes. The fade-out length follows the factor
    // still applied, and the fade-in length the coming one: going from 4x to 8x gives steps of
    // 1/65536 and then 1/131072.
    if (requestedFactorIndex != lastCappedIndex)
    {
        lastCappedIndex = requestedFactorIndex;
        transitionState = fadingOut;
        fadeOutLength = fadeLengthForIndex (appliedFactorIndex);
        fadeInLength = fadeLengthForIndex (requestedFactorIndex);
        fadeOutStep = 1.0 / (double) fadeOutLength;
        fadeInStep = 1.0 / (double) fadeInLength;
    }
}

void OversamplingBase::prepare()
{
    OversamplingBase2::prepare();
    transitionState = fadingIn;
}

void OversamplingBase::advanceGain() noexcept
{
    // Runs once per decimate call. Fading out and fading in stop at 0 and 1 and then hold in muted
    // or passing. The muted state stays silent until prepare starts the fade-in from the current
    // gain.
    switch (transitionState)
    {
        case fadingOut:
            gain -= fadeOutStep;
            if (gain <= 0.0)
            {
                gain = 0.0;
                transitionState = muted;
            }
            break;
        case fadingIn:
            gain += fadeInStep;
            if (gain >= 1.0)
            {
                gain = 1.0;
                transitionState = passing;
            }
            break;
        case muted:
            gain = 0.0;
            break;
        case passing:
            gain = 1.0;
            break;
    }
}

// This hides the non-virtual base method, so the fade applies only to calls made through
// OversamplingBase or a class derived from it. The gain multiplies the filter output after
// filtering, so the filter histories never see the fade.
void OversamplingBase::decimateMono (double* sample) noexcept
{
    OversamplingBase2::decimateMono (sample);
    advanceGain();
    *sample *= gain;
}

void OversamplingBase::decimateStereo (double* left, double* right) noexcept
{
    OversamplingBase2::decimateStereo (left, right);
    advanceGain();
    *left *= gain;
    *right *= gain;
}

// ---- OversamplingFxBase --------------------------------------------------------

OversamplingFxBase::OversamplingFxBase()
{
    OversamplingFxBase::clear();
    OversamplingFxBase::initialise();
}

void OversamplingFxBase::clear() { filters.clear(); }

void OversamplingFxBase::initialise()
{
    factorIndex = 0;
    filteringActive = false;
    std::fill (std::begin (b), std::end (b), 0.0);
    std::fill (std::begin (a), std::end (a), 0.0);
    filters.loadDirectForm (b, a);
}

void OversamplingFxBase::setFactorIndex (int index) { factorIndex = index; }

void OversamplingFxBase::update()
{
    // The capped index is not stored, so factorIndex keeps the request. At 1x the method returns
    // before loading, which leaves the previous coefficients and histories in place but bypassed.
    const int index = capFactorIndexForRate (sampleRate, factorIndex);
    const auto* set = oversamplingCoefficientsForIndex (index);
    if (set == nullptr)
    {
        filteringActive = false;
        return;
    }

    std::copy (std::begin (set->b), std::end (set->b), b);
    std::copy (std::begin (set->a), std::end (set->a), a);
    if (index == 3)
        filters.loadSections();
    else
        filters.loadDirectForm (b, a);
    filteringActive = true;
}

void OversamplingFxBase::interpolateMono (double* sample) noexcept
{
    if (filteringActive)
        filters.interpolateMono (sample);
}

void OversamplingFxBase::interpolateStereo (double* left, double* right) noexcept
{
    if (filteringActive)
        filters.interpolateStereo (left, right);
}

void OversamplingFxBase::decimateMono (double* sample) noexcept
{
    if (filteringActive)
        filters.decimateMono (sample);
}

void OversamplingFxBase::decimateStereo (double* left, double* right) noexcept
{
    if (filteringActive)
        filters.decimateStereo (left, right);
}
