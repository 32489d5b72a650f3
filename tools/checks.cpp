/*
 * Measures the generated art against fixed limits and reports on stderr what falls short.
 * PaletteCheck works on the floating-point sheet, carries its three tests through to the end and
 * returns a verdict. SpritesCheck, TitleCheck and FontCheck work on bitmaps read back from BMP and
 * add to the shared count g_CheckFailures through Check. Those three return early once the count
 * is above zero, even if an earlier check raised it, because the pixel reads that follow have no
 * bounds checks of their own.
 */
#include "tools/checks.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "draw/layout.h"
#include "draw/sprite_table.h"
#include "tools/ball.h"
#include "tools/colour.h"
#include "tools/font.h"

// Each channel is tested by itself, so one bright channel is enough to make a pixel not dark. A
// limit of 0 accepts pure black alone.
static bool Dark(const std::array<unsigned char, 3> &p, int limit)
{
    return p[0] <= limit && p[1] <= limit && p[2] <= limit;
}

int g_CheckFailures = 0;

// A failure does not stop the program or the calling check; callers look at g_CheckFailures where
// going on would be unsafe.
void Check(bool ok, const std::string &what)
{
    if (ok)
        return;
    std::fprintf(stderr, "pelmora_artgen: %s\n", what.c_str());
    g_CheckFailures++;
}

// The sheet as written: every rectangle of the table inside it, in its
// row at its pitch, painted inside, and black gutters everywhere else.
void SpritesCheck(const BmpImage &sheet)
{
    Check(sheet.width >= SPRITE_SHEET_WIDTH && sheet.height >= SPRITE_SHEET_HEIGHT,
          "sprite sheet too small");
    if (g_CheckFailures)
        return;
    // One flag per sheet pixel, set as rectangles claim it. It serves twice: a flag already set
    // means an overlap, and a flag still clear at the end means the pixel belongs to the gutters.
    std::vector<bool> inside(size_t(sheet.width) * sheet.height, false);
    for (int s = 0; s < SPRITE_COUNT; s++) {
        const int *r = g_SpriteRects[s];
        Check(r[0] >= 0 && r[1] >= 0 && r[0] + r[2] <= sheet.width && r[1] + r[3] <= sheet.height,
              "sprite " + std::to_string(s) + " outside the sheet");
        if (s >= SPRITE_CELL && s < SPRITE_SMALL_BALL)
            Check(r[0] == 1 + 25 * (s - SPRITE_CELL) && r[1] == 96 && r[2] == 24 && r[3] == 24,
                  "cell sprite " + std::to_string(s) + " off its row");
        if (s >= SPRITE_SMALL_BALL)
            Check(r[0] == 1 + 12 * (s - SPRITE_SMALL_BALL) && r[1] == 121 && r[2] == 11 && r[3] == 10,
                  "queue sprite " + std::to_string(s) + " off its row");
        // Must come before the pixel loop: a rectangle outside the sheet would index past the end
        // of `inside` and of the sheet.
        if (g_CheckFailures)
            return;
        bool painted = false;
        for (int y = r[1]; y < r[1] + r[3]; y++) {
            for (int x = r[0]; x < r[0] + r[2]; x++) {
                Check(!inside[size_t(y) * sheet.width + x], "sprites overlap");
                inside[size_t(y) * sheet.width + x] = true;
                painted = painted || !Dark(sheet.At(x, y), 0);
            }
        }
        Check(painted, "sprite " + std::to_string(s) + " is empty");
    }
    bool gutters = true;
    for (int y = 0; y < sheet.height; y++)
        for (int x = 0; x < sheet.width; x++)
            gutters = gutters && (inside[size_t(y) * sheet.width + x] || Dark(sheet.At(x, y), 0));
    Check(gutters, "paint in a gutter between sprites");
    for (int a = 1; a <= kColours; a++) {
        for (int b = a + 1; b <= kColours; b++) {
            // Colour codes start at 1, so the sprite at SPRITE_CELL itself is left out. Pixel (8,
            // 8) has its centre 3 left of and 3 above the ball's centre at 11.5, about 4.2 away,
            // well within the radius of 10. Only an exact match of all three bytes fails;
            // PaletteCheck judges how far apart colours look.
            const int *ra = g_SpriteRects[SPRITE_CELL + a];
            const int *rb = g_SpriteRects[SPRITE_CELL + b];
            Check(sheet.At(ra[0] + 8, ra[1] + 8) != sheet.At(rb[0] + 8, rb[1] + 8),
                  "two ball colours look the same");
        }
    }
}


// The smallest distance between two balls' bodies in one vision, and the
// pair it was.
static float BodyDistanceSmallest(const Rgb *bodies, int vision, int &first, int &second)
{
    // Starts above any distance to be expected, so the first pair sets `first` and `second`. On a
    // tie the earlier pair stays.
    float smallest = 1e9f;
    for (int a = 0; a < kColours; a++) {
        for (int b = a + 1; b < kColours; b++) {
            const float d = DeltaE2000(LabFromRgb(VisionSimulate(bodies[a], vision)),
                                       LabFromRgb(VisionSimulate(bodies[b], vision)));
            if (d < smallest) {
                smallest = d;
                // `bodies` is indexed from 0, but the pair is given as colour codes from 1.
                first = a + 1;
                second = b + 1;
            }
        }
    }
    return smallest;
}

// Compares the balls pixel by pixel at the same place in their rectangles, background included.
// The first ball's size serves for both, so the rectangles must be equally large. Names are
// appended to `which`, which is not cleared here.
int QueueGreyTwins(const Canvas &sheet, std::string &which)
{
    int twins = 0;
    for (int a = 1; a <= kColours; a++) {
        for (int b = a + 1; b <= kColours; b++) {
            const int *ra = g_SpriteRects[SPRITE_SMALL_BALL + a];
            const int *rb = g_SpriteRects[SPRITE_SMALL_BALL + b];
            int differing = 0;
            for (int y = 0; y < ra[3]; y++)
                for (int x = 0; x < ra[2]; x++)
                    differing += std::fabs(GreyFromRgb(sheet.At(ra[0] + x, ra[1] + y)) -
                                           GreyFromRgb(sheet.At(rb[0] + x, rb[1] + y))) >= kGreyStep;
            if (differing < kGreyPixelsMin) {
                twins++;
                which += " " + std::to_string(a) + "&" + std::to_string(b);
            }
        }
    }
    return twins;
}

// Where colour c's bold mark covers at least half a pixel of a queue ball,
// painted as the sheet paints it.
static std::vector<bool> QueueMarkPixels(int c)
{
    const int *r = g_SpriteRects[SPRITE_SMALL_BALL + c];
    const float cx = r[2] / 2.0f, cy = r[3] / 2.0f;
    Canvas cover(r[2], r[3], kBlack);
    // White is painted on black where the shader reports the mark, so a pixel's value becomes the
    // share of its samples that the mark covers. The ball's own colour lands in `shade` and is
    // ignored. Points of the highlight do not count as mark, even where it lies over one.
    CanvasPaint(cover, 0, 0, r[2], r[3], [&](float x, float y, Rgb &out) {
        Rgb shade;
        out = Rgb{1, 1, 1};
        return BallShade(c, (x - cx) / kSmallBallRadius, (y - cy) / kSmallBallRadius, MARK_BOLD, shade) ==
               BALL_MARK;
    });
    std::vector<bool> mark;
    // At 4x4 samples, half a pixel means 8 of the 16.
    for (const Rgb &p : cover.pixels)
        mark.push_back(p.r >= 0.5f);
    return mark;
}

// The fewest pixels in which two queue marks differ, and which two.
static int QueueMarkDifferenceSmallest(int &first, int &second)
{
    // Indexed by colour code; entry 0 stays empty.
    std::vector<bool> marks[kColours + 1];
    for (int c = 1; c <= kColours; c++)
        marks[c] = QueueMarkPixels(c);
    int smallest = 1 << 30;
    for (int a = 1; a <= kColours; a++) {
        for (int b = a + 1; b <= kColours; b++) {
            int differing = 0;
            // Counts pixels that belong to one mark but not the other, so two marks of equal area
            // still differ if they are shaped or placed differently.
            for (size_t i = 0; i < marks[a].size(); i++)
                differing += marks[a][i] != marks[b][i];
            if (differing < smallest) {
                smallest = differing;
                first = a;
                second = b;
            }
        }
    }
    return smallest;
}

// A failed test clears `ok` but does not return, so one run names the problems of all three tests.
// The sprite table must already match the sheet, since its rectangles are used here unchecked.
bool PaletteCheck(const Canvas &sheet, bool report)
{
    bool ok = true;
    Rgb bodies[kColours];
    for (int c = 1; c <= kColours; c++) {
        const int *cell = g_SpriteRects[SPRITE_CELL + c];
        // The median is taken from the sheet as painted, so shading counts, and not from the
        // palette entry. The centre, radius and mark must be those the cell ball was painted with.
        bodies[c - 1] = BallBodyMedian(sheet, cell[0] + kCellBallCentre, cell[1] + kCellBallCentre,
                                       kCellBallRadius, c, MARK_PLAIN);
    }
    // Colours that differ clearly in normal vision can fall together in a dichromacy, so each
    // vision has to pass by itself.
    for (int v = 0; v < VISION_COUNT; v++) {
        int first = 0, second = 0;
        const float smallest = BodyDistanceSmallest(bodies, v, first, second);
        if (smallest < kBodyDistanceMin) {
            std::fprintf(stderr, "pelmora_artgen: balls %d and %d are only %.1f apart in %s (CIEDE2000, at least %.0f)\n",
                         first, second, smallest, g_VisionNames[v], kBodyDistanceMin);
            ok = false;
        }
        if (report)
            std::printf("bodies, %s: %.1f apart at the least (balls %d and %d)\n", g_VisionNames[v], smallest,
                        first, second);
    }
    std::string twins;
    const int twinCount = QueueGreyTwins(sheet, twins);
    if (twinCount) {
        std::fprintf(stderr, "pelmora_artgen: %d pairs of queue balls look alike in grey:%s\n", twinCount,
                     twins.c_str());
        ok = false;
    }
    int first = 0, second = 0;
    const int markDifference = QueueMarkDifferenceSmallest(first, second);
    if (markDifference < kMarkPixelsMin) {
        std::fprintf(stderr, "pelmora_artgen: the queue marks of balls %d and %d differ in only %d pixels (at least %d)\n",
                     first, second, markDifference, kMarkPixelsMin);
        ok = false;
    }
    if (report) {
        std::printf("queue marks: %d pixels apart at the least (balls %d and %d)\n", markDifference, first, second);
        const int *r = g_SpriteRects[SPRITE_SMALL_BALL];
        // Prints line by line across the seven marks, so that they stand side by side: a space
        // follows each mark and a line break the last.
        for (int y = 0; y < r[3]; y++) {
            for (int c = 1; c <= kColours; c++) {
                const std::vector<bool> mark = QueueMarkPixels(c);
                for (int x = 0; x < r[2]; x++)
                    std::putchar(mark[size_t(y) * r[2] + x] ? '#' : '.');
                std::putchar(c < kColours ? ' ' : '\n');
            }
        }
    }
    return ok;
}

// The title's texts stand on black cells: their places must be dark.
void TitleCheck(const BmpImage &title)
{
    Check(title.width == SCREEN_WIDTH && title.height == SCREEN_HEIGHT, "title is not screen-sized");
    if (g_CheckFailures)
        return;
    const int calm[][4] = {{0, 0, 96, 56}, {408, 0, 64, 16}, {100, 250, 288, 16}};
    for (const auto &area : calm) {
        bool dark = true;
        for (int y = area[1]; y < area[1] + area[3]; y++)
            for (int x = area[0]; x < area[0] + area[2]; x++)
                dark = dark && Dark(title.At(x, y), 12);
        Check(dark, "title not dark where a text stands at " + std::to_string(area[0]) + "," +
                        std::to_string(area[1]));
    }
}

void FontCheck(const BmpImage &font)
{
    Check(font.width == kFontColumns * GLYPH_WIDTH &&
              font.height == kFontCodes / kFontColumns * GLYPH_HEIGHT,
          "font has the wrong size");
    if (g_CheckFailures)
        return;
    // Counts the pixels of a glyph that are not pure black. Glyphs run row by row: in a font of 16
    // columns, code 65 would stand in column 1 of row 4.
    auto lit = [&](int code) {
        int count = 0;
        for (int y = 0; y < GLYPH_HEIGHT; y++)
            for (int x = 0; x < GLYPH_WIDTH; x++)
                count += !Dark(font.At(code % kFontColumns * GLYPH_WIDTH + x,
                                       code / kFontColumns * GLYPH_HEIGHT + y), 0);
        return count;
    };
    Check(lit(' ') == 0 && lit(0) == 0, "blank glyphs are not blank");
    // Codes 33 to 126 are the printable ASCII characters after the space.
    for (int code = '!'; code < 127; code++)
        Check(lit(code) > 0, "glyph " + std::to_string(code) + " is empty");
}

