/*
 * Checks the kernels that run the modes and work out their coefficients. The vector versions are
 * compared with the portable code bit for bit, from equal starting data, and the portable
 * coefficients are then compared with the same formula in double precision. The two belong
 * together: the first shows that the sets agree, the second that what they agree on is right.
 */
#include "engine/voice/ModeKernels.h"
#include "engine/voice/NoiseGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace tambrel;

namespace
{
    // Aligned to 64 bytes, the width of an AVX-512 register. Each array takes 384 bytes, a
    // multiple of 64, so every one of them starts on such a boundary and not just the first.
    // Changing the 96 could break that.
    struct alignas (64) Bank
    {
        float x[96], y[96], c[96], s[96], in[96], out[96], spill[96];
    };

    // The seed is taken by value, so equal seeds give equal banks. The radius stays between 0.999
    // and 1, so the modes neither grow nor fade to nothing over the 200 steps of the test.
    Bank randomBank (uint32_t seed)
    {
        Bank b;
        for (int i = 0; i < 96; ++i)
        {
            const float angle = 0.01f + 2.9f * nextUnit (seed);
            const float r = 1.0f - 0.001f * nextUnit (seed);
            b.c[i] = r * std::cos (angle);
            b.s[i] = r * std::sin (angle);
            b.x[i] = nextBipolar (seed);
            b.y[i] = nextBipolar (seed);
            b.in[i] = nextBipolar (seed);
            b.out[i] = nextUnit (seed);
            b.spill[i] = i < 6 ? 0.0f : nextBipolar (seed);
        }
        return b;
    }
}

// Every machine must render the same sound: each instruction set gives the portable code's
// results bit for bit, for banks of one group, an odd number of groups and the full 96 modes,
// and for the coefficient update. A set this processor lacks is reported as skipped.
class ModeKernelSet : public ::testing::TestWithParam<KernelSet>
{
};

TEST_P (ModeKernelSet, MatchesThePortableCodeBitForBit)
{
    const KernelSet set = GetParam();
    if (! isKernelSetAvailable (set))
        GTEST_SKIP() << "this processor (or this build) has no " << kernelSetName (set) << " kernels";

    for (int count : { 8, 40, 96 })
        for (bool withSpill : { false, true })
        {
            Bank reference = randomBank (7u + (uint32_t) count);
            auto run = [&] (KernelSet kernels, Bank& b) {
                std::vector<float> outputs;
                // x and y carry over from step to step, so a difference of a single bit stays in
                // the state and can reach later sums. The modes are driven for the first 20 steps
                // and then ring freely.
                for (int n = 0; n < 200; ++n)
                {
                    const ModalBankData data { b.x, b.y, b.c, b.s, b.in, b.out, withSpill ? b.spill : nullptr, 0.01f * (float) (n % 7), count };
                    const auto sums = runModalBankOn (kernels, n < 20 ? 0.3f : 0.0f, data);
                    outputs.push_back (sums.out);
                    outputs.push_back (sums.contact);
                }
                return outputs;
            };
            const auto expected = run (KernelSet::portable, reference);
            // Built from the same seed as the reference, whose own state has already been moved on
            // by its run.
            Bank b = randomBank (7u + (uint32_t) count);
            EXPECT_EQ (run (set, b), expected) << count << " modes, spill " << withSpill;
            // Comparing bytes is stricter than comparing floats, which takes -0 and +0 as equal.
            EXPECT_EQ (0, std::memcmp (b.x, reference.x, sizeof b.x));
            EXPECT_EQ (0, std::memcmp (b.y, reference.y, sizeof b.y));
        }

    alignas (64) float omega[96], rate[96];
    uint32_t seed = 99;
    for (int i = 0; i < 96; ++i)
    {
        // Reaches up to 3.2, past the limit where modes are muted, so the muting is compared
        // between the sets too.
        omega[i] = 3.2f * nextUnit (seed);
        rate[i] = -0.05f * nextUnit (seed);
    }
    for (int count : { 8, 40, 96 })
        for (float glide : { 0.5f, 1.0f, 1.9f })
        {
            // All four arrays start at zero and are compared over their full 96 entries even when
            // count is 8 or 40, so a set that writes past count is caught as well.
            alignas (64) float cosRef[96] {}, sinRef[96] {}, cosSet[96] {}, sinSet[96] {};
            updateModeCoefficientsOn (KernelSet::portable, { omega, rate, cosRef, sinRef, count, glide, 8.0f });
            updateModeCoefficientsOn (set, { omega, rate, cosSet, sinSet, count, glide, 8.0f });
            EXPECT_EQ (0, std::memcmp (cosRef, cosSet, sizeof cosRef)) << count << " modes, glide " << glide;
            EXPECT_EQ (0, std::memcmp (sinRef, sinSet, sizeof sinRef)) << count << " modes, glide " << glide;
        }
}

// The portable set is left out because it is the reference. GoogleTest accepts only letters,
// digits and underscores in these names, so kernelSetName has to keep to them.
INSTANTIATE_TEST_SUITE_P (EveryInstructionSet, ModeKernelSet,
                          ::testing::Values (KernelSet::sse, KernelSet::avx, KernelSet::avx512),
                          [] (const auto& instance) { return std::string (kernelSetName (instance.param)); });

TEST (ModeKernels, CoefficientsAreADecayingRotationAndMuteAboveTheLimit)
{
    // 3.0 and 3.1 lie on either side of the muting limit. The last mode, with no frequency and no
    // decay, must come out as cosine 1 and sine 0.
    alignas (64) float omega[8] = { 0.001f, 0.1f, 1.0f, 2.0f, 2.9f, 3.0f, 3.1f, 0.0f };
    alignas (64) float rate[8] = { -0.001f, -0.01f, -0.0001f, -0.02f, 0.0f, -0.3f, -0.001f, 0.0f };
    alignas (64) float c[8], s[8];
    updateModeCoefficientsOn (KernelSet::portable, { omega, rate, c, s, 8, 1.0f, 2.0f });
    for (int i = 0; i < 8; ++i)
    {
        // A muted mode must be exactly zero, so no tolerance is given here.
        if (omega[i] >= 3.01592898f)
        {
            EXPECT_EQ (c[i], 0.0f);
            EXPECT_EQ (s[i], 0.0f);
            continue;
        }
        // The rate counts twice because the last value passed above is 2: a rate of -0.3 leaves a
        // radius of about 0.549.
        const double r = std::exp ((double) rate[i] * 2.0);
        EXPECT_NEAR (c[i], r * std::cos ((double) omega[i]), 3e-7) << i;
        EXPECT_NEAR (s[i], r * std::sin ((double) omega[i]), 3e-7) << i;
    }
}
