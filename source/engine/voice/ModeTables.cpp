/*
 * Computes the mode series of a membrane, a plate and a cymbal, along with the Bessel, beam and
 * hash functions they or other callers need. Each builder generates more candidates than it keeps,
 * sorts them by frequency and cuts the list to its lowest entries. The accessors hold the results
 * in function-local statics, so the first call builds a table and later ones return the same
 * reference.
 */
#include "engine/voice/ModeTables.h"

#include "engine/dsp/MathConstants.h"

#include <algorithm>
#include <cmath>

namespace tambrel
{

float hash01 (int32_t a, int32_t b) noexcept
{
    // The arithmetic is unsigned so that overflow wraps instead of being undefined. The low 16
    // bits divided by 65535 include both ends, so exactly 1 is possible.
    uint32_t h = ((uint32_t) a * 19349663u) ^ ((uint32_t) b * 73856093u);
    h ^= h >> 13;
    h *= 1540483477u;
    h ^= h >> 15;
    return (float) (h & 0xffffu) / 65535.0f;
}

double besselJ (int n, double x) noexcept
{
    double sum = 0.0;
    for (int k = 0; k <= 200; ++k)
    {
        const double theta = k * pi / 200.0;
        // Simpson weights 1, 4, 2, ..., 4, 1. The step pi/200, the rule's 1/3 and the integral's
        // 1/pi combine into the final division by 600; for n = 0 and x = 0 the weights sum to 600,
        // giving 1.
        const double w = (k == 0 || k == 200) ? 1.0 : ((k & 1) ? 4.0 : 2.0);
        sum += w * std::cos (n * theta - x * std::sin (theta));
    }
    return sum / 600.0;
}

double beamBeta (int j) noexcept
{
    static const double firstBetas[5] = { 4.7300408, 7.8532046, 10.9956078, 14.1371655, 17.2787597 };
    // From the sixth mode on the asymptotic form is used: j = 5 gives 13 pi / 2, about 20.42.
    return j < 5 ? firstBetas[j] : (2 * j + 3) * pi / 2.0;
}

double beamShape (int j, double x) noexcept
{
    const double beta = beamBeta (j);
    const double sigma = (std::cosh (beta) - std::cos (beta)) / (std::sinh (beta) - std::sin (beta));
    // This is cosh - sigma sinh written as exponentials, so two huge, nearly equal terms are never
    // subtracted. At x = 0 the shape is 2.
    return 0.5 * ((1.0 - sigma) * std::exp (beta * x) + (1.0 + sigma) * std::exp (-beta * x))
         + std::cos (beta * x) - sigma * std::sin (beta * x);
}

namespace
{
    std::vector<MembraneMode> buildMembrane()
    {
        std::vector<MembraneMode> modes;
        for (int n = 0; n <= 12; ++n)
        {
            // The first positive zero of J_n lies above n, so starting there misses none and
            // avoids the zero at x = 0 that orders above 0 have.
            double prevX = n == 0 ? 0.5 : (double) n;
            double prevJ = besselJ (n, prevX);
            int found = 0;
            while (prevX < 40.0 && found < 6)
            {
                const double x = prevX + 0.1;
                const double j = besselJ (n, x);
                if ((j < 0.0) != (prevJ < 0.0))
                {
                    double lo = prevX, hi = x, jLo = prevJ;
                    // Thirty halvings shrink the 0.1 bracket to about 1e-10; lo always keeps the
                    // sign of jLo, so the zero stays between lo and hi.
                    for (int h = 0; h < 30; ++h)
                    {
                        const double mid = 0.5 * (lo + hi);
                        const double jMid = besselJ (n, mid);
                        if ((jMid < 0.0) == (jLo < 0.0))
                        {
                            lo = mid;
                            jLo = jMid;
                        }
                        else
                        {
                            hi = mid;
                        }
                    }
                    MembraneMode m;
                    m.order = n;
                    m.zero = 0.5 * (lo + hi);
                    modes.push_back (m);
                    ++found;
                }
                prevX = x;
                prevJ = j;
            }
        }

        std::stable_sort (modes.begin(), modes.end(),
                          [] (const MembraneMode& a, const MembraneMode& b) { return a.zero < b.zero; });
        // At most 13 x 6 = 78 zeros reach this point. The min keeps resize from appending default
        // modes if fewer than 56 were found.
        modes.resize (std::min<size_t> (modes.size(), 56));
        for (auto& m : modes)
            for (int k = 0; k <= 64; ++k)
                m.shape[k] = (float) besselJ (m.order, k * m.zero / 64.0);
        return modes;
    }

    std::vector<PlateMode> buildPlate()
    {
        std::vector<PlateMode> modes;
        for (int i = 1; i <= 12; ++i)
            for (int j = 1; j <= 12; ++j)
            {
                const float side = 1.37f * (float) j;
                modes.push_back ({ i, j, (float) (i * i) + side * side });
            }
        std::stable_sort (modes.begin(), modes.end(),
                          [] (const PlateMode& a, const PlateMode& b) { return a.ratio < b.ratio; });
        modes.resize (72);
        // Copied before the loop, which overwrites modes[0] with 1 on its first pass.
        const float first = modes[0].ratio;
        for (auto& m : modes)
            m.ratio /= first;
        return modes;
    }

    std::vector<CymbalMode> buildCymbal()
    {
        struct Raw { int radial, circle; double value; };
        std::vector<Raw> raw;
        for (int circle = 0; circle <= 5; ++circle)
            for (int radial = 0; radial <= 34; ++radial)
            {
                if (2 * circle + radial <= 1)
                    continue;
                // Pairs with equal 2 * circle + radial, such as circle 1, radial 0 and circle 0,
                // radial 2, would otherwise coincide; the hash shifts each by up to 4.5 % either
                // way.
                const double value = std::pow ((2 * circle + radial) / 2.0, 1.75)
                                   * (1.0 + 0.09 * ((double) hash01 (circle, radial) - 0.5));
                raw.push_back ({ radial, circle, value });
            }
        std::stable_sort (raw.begin(), raw.end(), [] (const Raw& a, const Raw& b) { return a.value < b.value; });
        raw.resize (96);
        std::vector<CymbalMode> modes;
        for (const auto& r : raw)
            modes.push_back ({ r.radial, r.circle, (float) (r.value / raw[0].value) });
        return modes;
    }
}

const std::vector<MembraneMode>& membraneModes()
{
    static const std::vector<MembraneMode> table = buildMembrane();
    return table;
}

const std::vector<PlateMode>& plateModes()
{
    static const std::vector<PlateMode> table = buildPlate();
    return table;
}

const std::vector<CymbalMode>& cymbalModes()
{
    static const std::vector<CymbalMode> table = buildCymbal();
    return table;
}

void buildModeTables()
{
    membraneModes();
    plateModes();
    cymbalModes();
}

} // namespace tambrel
