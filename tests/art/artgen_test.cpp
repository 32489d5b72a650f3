// The art generator's own arithmetic, where a palette cannot reach it: the
// grey a colour turns into, and the rule that tells two queue balls apart
// in grey, at the edges of its step and its pixel count and within the
// whole palette check. (With every two queue marks apart in shape, no
// palette makes two queue balls alike in grey.)
#include <gtest/gtest.h>

#include "draw/sprite_table.h"
#include "tools/ball.h"
#include "tools/checks.h"
#include "tools/pictures.h"
#include "tools/colour.h"

namespace {

TEST(ArtgenTest, GreyOfKnownColours)
{
    const struct {
        Rgb colour;
        float grey;
    } cases[] = {
        {{0, 0, 0}, 0.0f},       {{1, 1, 1}, 1.0f},     {{1, 0, 0}, 0.299f},
        {{0, 1, 0}, 0.587f},     {{0, 0, 1}, 0.114f},   {{0.5f, 0.5f, 0.5f}, 0.5f},
        {{1, 1, 0}, 0.886f},     {{0.2f, 0.4f, 0.6f}, 0.363f},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(GreyFromRgb(c.colour), c.grey, 1e-4f) << c.colour.r << "," << c.colour.g << "," << c.colour.b;
}

// A sheet whose queue balls are flat greys far apart, but for balls 1 and
// 2: ball 2 is ball 1's black with `count` pixels made `step` lighter.
Canvas QueueSheet(int count, float step)
{
    Canvas sheet(SPRITE_SHEET_WIDTH, SPRITE_SHEET_HEIGHT, Rgb{0, 0, 0});
    for (int c = 3; c <= 7; c++) {
        const int *r = g_SpriteRects[SPRITE_SMALL_BALL + c];
        const float grey = 0.2f * (c - 2);
        for (int y = 0; y < r[3]; y++)
            for (int x = 0; x < r[2]; x++)
                sheet.At(r[0] + x, r[1] + y) = {grey, grey, grey};
    }
    const int *r = g_SpriteRects[SPRITE_SMALL_BALL + 2];
    for (int i = 0; i < count; i++)
        sheet.At(r[0] + i % r[2], r[1] + i / r[2]) = {step, step, step};
    return sheet;
}

TEST(ArtgenTest, QueueBallsAlikeInGreyAtTheEdgesOfTheRule)
{
    const struct {
        int count;
        float step;
        bool alike;
    } cases[] = {
        // Alike: fewer than 8 pixels differ by a sixth of the grey scale.
        {7, 0.5f, true},
        {8, 0.5f, false},
        {40, 1.0f / 6 - 0.002f, true},
        {40, 1.0f / 6 + 0.002f, false},
        {0, 0.0f, true},
    };
    for (const auto &c : cases) {
        std::string which;
        const int twins = QueueGreyTwins(QueueSheet(c.count, c.step), which);
        EXPECT_EQ(twins, c.alike ? 1 : 0) << c.count << " pixels " << c.step << " apart:" << which;
        if (c.alike) {
            EXPECT_EQ(which, " 1&2");
        }
    }
}

// The palette check as a whole says no when only the grey rule fails: the
// game's own sheet, with queue ball 2 painted over by ball 1.
TEST(ArtgenTest, PaletteCheckRefusesQueueBallsAlikeInGrey)
{
    PaletteReset();
    Canvas sheet = SpritesPaint();
    ASSERT_TRUE(PaletteCheck(sheet, false));
    const int *one = g_SpriteRects[SPRITE_SMALL_BALL + 1];
    const int *two = g_SpriteRects[SPRITE_SMALL_BALL + 2];
    for (int y = 0; y < one[3]; y++)
        for (int x = 0; x < one[2]; x++)
            sheet.At(two[0] + x, two[1] + y) = sheet.At(one[0] + x, one[1] + y);
    EXPECT_FALSE(PaletteCheck(sheet, false));
}

} // namespace
