// The clean voice filter's two-samples-a-step low pass against the same section sample by
// sample.
#include "engine/StateVariableFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Feeds one input signal through two copies of a filter, one sample at a time and in pairs, and
// requires the same outputs and the same final state. Both runs read the same precomputed
// coefficient arrays, so only the stepping can differ.
TEST(StateVariableFilter, TwoSamplesAStepFollowTheSectionSampleBySample)
{
    // Steady and moving coefficients, an even and an odd count, from a state already ringing.
    constexpr double rate = 88200.0;
    for (const bool steady : {true, false})
        for (const int count : {64, 63})
        {
            SCOPED_TRACE(::testing::Message() << (steady ? "steady " : "moving ") << count);
            std::vector<double> x((size_t)count), g((size_t)count), a1((size_t)count);
            for (int i = 0; i < count; ++i)
            {
                x[(size_t)i] = std::sin(0.37 * i) + (i % 7 == 0 ? 0.5 : 0.0);
                const double cutoff = steady ? 5000.0 : 2000.0 + 150.0 * i;
                const double k = steady ? 0.3 : 0.2 + 0.01 * i;
                g[(size_t)i] = svfCutoffOfRatio(cutoff / rate);
                a1[(size_t)i] = StateVariableFilter::gain(g[(size_t)i], k);
            }
            StateVariableFilter bySample{0.2, -0.1}, inPairs = bySample;
            std::vector<double> expected((size_t)count), out((size_t)count);
            // With steady coefficients every element of g and a1 is equal, so the reference reads
            // element 0 throughout. The moving case takes the coefficients of the sample itself.
            for (int i = 0; i < count; ++i)
                expected[(size_t)i] =
                    bySample.lowPass(x[(size_t)i], g[steady ? 0 : (size_t)i], a1[steady ? 0 : (size_t)i]);
            if (steady)
                inPairs.lowPassInPairs<true>(x.data(), out.data(), count, g.data(), a1.data());
            else
                inPairs.lowPassInPairs<false>(x.data(), out.data(), count, g.data(), a1.data());
            for (int i = 0; i < count; ++i)
                EXPECT_NEAR(out[(size_t)i], expected[(size_t)i], 1e-12) << i;
            // The final state has to agree too, because the next block starts from it. For 63
            // samples this includes the one left over after 31 pairs.
            EXPECT_NEAR(inPairs.ic1, bySample.ic1, 1e-12);
            EXPECT_NEAR(inPairs.ic2, bySample.ic2, 1e-12);
        }
}
