// The colour science behind the art generator's palette check: CIEDE2000
// against the published test pairs (Sharma, Wu and Dalal 2005), CIELAB of
// sRGB primaries, and the dichromacy simulations keeping greys grey.
#include <gtest/gtest.h>

#include "tools/colour.h"

namespace {

TEST(ColourTest, DeltaE2000MatchesThePublishedPairs)
{
    const struct {
        Lab a, b;
        float distance;
    } pairs[] = {
        {{50.0000f, 2.6772f, -79.7751f}, {50.0000f, 0.0000f, -82.7485f}, 2.0425f},
        {{50.0000f, 3.1571f, -77.2803f}, {50.0000f, 0.0000f, -82.7485f}, 2.8615f},
        {{50.0000f, 0.0000f, 0.0000f}, {50.0000f, -1.0000f, 2.0000f}, 2.3669f},
        {{50.0000f, 2.5000f, 0.0000f}, {73.0000f, 25.0000f, -18.0000f}, 27.1492f},
        {{50.0000f, 2.5000f, 0.0000f}, {50.0000f, 3.1736f, 0.5854f}, 1.0000f},
        {{60.2574f, -34.0099f, 36.2677f}, {60.4626f, -34.1751f, 39.4387f}, 1.2644f},
        {{63.0109f, -31.0961f, -5.8663f}, {62.8187f, -29.7946f, -4.0864f}, 1.2630f},
    };
    for (const auto &p : pairs) {
        EXPECT_NEAR(DeltaE2000(p.a, p.b), p.distance, 1e-3f);
        EXPECT_NEAR(DeltaE2000(p.b, p.a), p.distance, 1e-3f);
    }
}

TEST(ColourTest, LabOfSrgbPrimariesAndWhite)
{
    const Lab white = LabFromRgb({1, 1, 1});
    EXPECT_NEAR(white.l, 100, 0.01f);
    EXPECT_NEAR(white.a, 0, 0.01f);
    EXPECT_NEAR(white.b, 0, 0.01f);
    const Lab red = LabFromRgb({1, 0, 0});
    EXPECT_NEAR(red.l, 53.24f, 0.05f);
    EXPECT_NEAR(red.a, 80.09f, 0.1f);
    EXPECT_NEAR(red.b, 67.20f, 0.1f);
}

// Greys look the same to everyone; the game's old blue and violet did not
// look different with protanopia.
TEST(ColourTest, DichromacyKeepsGreysAndMergesTheOldBlueAndViolet)
{
    for (int v = 0; v < VISION_COUNT; v++) {
        const Rgb grey = VisionSimulate({0.5f, 0.5f, 0.5f}, v);
        EXPECT_NEAR(grey.r, 0.5f, 0.01f) << g_VisionNames[v];
        EXPECT_NEAR(grey.g, 0.5f, 0.01f) << g_VisionNames[v];
        EXPECT_NEAR(grey.b, 0.5f, 0.01f) << g_VisionNames[v];
    }
    const Rgb blue = {0.16f, 0.36f, 0.92f}, violet = {0.70f, 0.22f, 0.82f};
    EXPECT_GT(DeltaE2000(LabFromRgb(blue), LabFromRgb(violet)), 15);
    EXPECT_LT(DeltaE2000(LabFromRgb(VisionSimulate(blue, VISION_PROTAN)),
                         LabFromRgb(VisionSimulate(violet, VISION_PROTAN))),
              5);
}

} // namespace
