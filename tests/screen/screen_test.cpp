// The composed game screen, checked at the pixels that prove its layout.
#include <cstdlib>
#include <string>

#include "draw/draw.h"
#include "game/game.h"
#include "shell/shell.h"
#include "tests/support/fixture.h"

namespace {

// Pixels are compared as raw values, and black has all its colour bits at zero.
const Uint32 kBlack = 0;

// Gives every layout test the same best score and queue, on a background that is not black, so a
// pixel GameDraw misses does not pass for its black.
class ScreenTest : public GameTest {
  protected:
    void SetUp() override
    {
        GameTest::SetUp();
        g_KingScore = 100;
        g_NextColors[0] = 1;
        g_NextColors[1] = 2;
        g_NextColors[2] = 3;
        ScreenFill(50, 60, 70); // GameDraw must cover it all
    }
    static Uint32 Grey() { return MapRgb(173, 170, 173); }
};

// Checks that the pixel at (x, y) shows point (sx, sy) of the given sprite. A point is known only
// modulo 64 across and 32 down, so (69, 93) is expected to read back as (5, 29).
void ExpectSprite(int x, int y, int sprite, int sx, int sy)
{
    SpritePixel p = SpriteAt(x, y);
    EXPECT_EQ(p.sprite, sprite) << "at " << x << "," << y;
    EXPECT_EQ(p.x, sx & 63) << "at " << x << "," << y;
    EXPECT_EQ(p.y, sy & 31) << "at " << x << "," << y;
}

TEST_F(ScreenTest, EmptyBoardLayout)
{
    GameDraw();
    // Black around everything.
    for (auto [x, y] : {std::pair{60, 200}, {100, 2}, {0, 74}, {0, 169}, {46, 75}, {437, 75},
                        {129, 100}, {350, 100}, {200, 24}, {200, 245}, {479, 271}})
        EXPECT_EQ(PixelAt(x, y), kBlack) << x << "," << y;
    // The side pictures hang 24 pixels off the screen edges.
    ExpectSprite(0, 75, 0, 24, 0);
    // The offsets follow from the position: column 45 shows 24 + 45 = 69, and row 168 is 93 below
    // the top at 75.
    ExpectSprite(45, 168, 0, 69, 93);
    ExpectSprite(438, 75, 1, 0, 0);
    ExpectSprite(479, 168, 1, 41, 93);
    // A two-pixel grey margin around the cells.
    for (auto [x, y] : {std::pair{130, 25}, {131, 26}, {349, 244}, {348, 243}, {131, 100}, {348, 100}})
        EXPECT_EQ(PixelAt(x, y), Grey()) << x << "," << y;
    // 81 empty cells at a pitch of 24.
    for (int y = 0; y < 9; y++) {
        for (int x = 0; x < 9; x++) {
            // Two opposite corners fix both the place and the size of each cell: the first one
            // runs from 132 to 155, which is 24 pixels.
            ExpectSprite(132 + 24 * x, 27 + 24 * y, 2, 0, 0);
            ExpectSprite(155 + 24 * x, 50 + 24 * y, 2, 23, 23);
        }
    }
    // The top line.
    EXPECT_EQ(TextAt(0, 2, 3), "100");
    // Six characters of 8 pixels end at the right edge: 432 + 48 = 480.
    EXPECT_EQ(TextAt(432, 2, 6), "     0");
    EXPECT_EQ(TextAt(192, 2, 5), "Next:");
    for (int i = 0; i < 3; i++) {
        // The queue has its own small sprites, numbered colour + 10 and set 16 pixels apart. The
        // first covers columns 240 to 250, so 251 must be black again.
        ExpectSprite(240 + 16 * i, 4, 11 + i, 0, 0);
        ExpectSprite(250 + 16 * i, 13, 11 + i, 10, 9);
    }
    EXPECT_EQ(PixelAt(251, 4), kBlack);
}

// The values 0 to 7 repeat over the board, so the empty cell and all seven colours appear, each as
// sprite value + 2. In the queue, colour 7 is sprite 17 and colour 4 is sprite 14.
TEST_F(ScreenTest, BallsAndQueueUseTheirColoursSprites)
{
    for (int i = 0; i < 81; i++)
        g_Board[i] = i % 8;
    g_NextColors[0] = 7;
    g_NextColors[1] = 4;
    g_NextColors[2] = 7;
    GameDraw();
    for (int i = 0; i < 81; i++)
        ExpectSprite(132 + 24 * (i % 9) + 5, 27 + 24 * (i / 9) + 7, i % 8 + 2, 5, 7);
    ExpectSprite(240, 4, 17, 0, 0);
    ExpectSprite(256, 4, 14, 0, 0);
    ExpectSprite(272, 4, 17, 0, 0);
}

// Which points of cell (cx, cy)'s frame lines carry `colour`.
void ExpectFrame(int cx, int cy, Uint32 colour)
{
    // The top and left lines lie on the cell itself, the right and bottom ones 24 pixels on, in
    // the neighbours' first column and row. Cell (2, 3) starts at (180, 99), so they are at x =
    // 204 and y = 123. Each line is 24 points long, which leaves the corner (204, 123) free.
    const int px = 132 + 24 * cx, py = 27 + 24 * cy;
    for (int i = 0; i < 24; i++) {
        EXPECT_EQ(PixelAt(px + i, py), colour) << "top " << i;
        EXPECT_EQ(PixelAt(px, py + i), colour) << "left " << i;
        EXPECT_EQ(PixelAt(px + 24, py + i), colour) << "right " << i;
        EXPECT_EQ(PixelAt(px + i, py + 24), colour) << "bottom " << i;
    }
    EXPECT_NE(PixelAt(px + 24, py + 24), colour) << "corner";
    EXPECT_NE(PixelAt(px + 1, py + 1), colour) << "inside";
}

// The frame has to be drawn after the cells, or the neighbours to the right and below would cover
// two of its lines.
TEST_F(ScreenTest, SelectionFrameIsYellowAndSpillsOntoNeighbours)
{
    g_TileSelectX = 2;
    g_TileSelectY = 3;
    GameDraw();
    ExpectFrame(2, 3, MapRgb(255, 255, 0));
    ExpectSprite(132 + 24 * 3 + 1, 27 + 24 * 3 + 1, 2, 1, 1); // the neighbour's inside
    ExpectSprite(132 + 24 * 3, 27 + 24 * 4, 2, 0, 0);          // the undrawn corner
}

// The last cell starts at (324, 219), so its right and bottom lines fall on x = 348 and y = 243,
// the first margin column and row. The corner where they would meet stays grey.
TEST_F(ScreenTest, FramesOnTheLastCellFallOnTheMargin)
{
    g_TileSelectX = 8;
    g_TileSelectY = 8;
    GameDraw();
    ExpectFrame(8, 8, MapRgb(255, 255, 0));
    EXPECT_EQ(PixelAt(348, 243), Grey());
}

// One coordinate of -1 is enough to mean no selection. The whole area of the cells is searched,
// since a frame from a half-valid pair could land on any of them.
TEST_F(ScreenTest, SelectionNeedsBothCoordinates)
{
    for (auto [x, y] : {std::pair{-1, 3}, {3, -1}}) {
        g_TileSelectX = x;
        g_TileSelectY = y;
        GameDraw();
        for (int row = 27; row < 243; row++)
            for (int column = 132; column < 348; column++)
                ASSERT_NE(PixelAt(column, row), MapRgb(255, 255, 0)) << x << "," << y;
    }
}

// Both frames use the same four lines, so only the one drawn last shows. The cursor's grey at
// phase 0 is 16 * 15 = 240, and drawing it moves the phase on to 1.
TEST_F(ScreenTest, CursorCoversSelectionOnTheSameCell)
{
    g_TileSelectX = g_TileCursorX = 4;
    g_TileSelectY = g_TileCursorY = 5;
    g_CursorVisible = 1;
    GameDraw();
    ExpectFrame(4, 5, MapRgb(240, 240, 240));
    EXPECT_EQ(g_CursorBlink, 1);
}

// The phase advances only when the cursor is drawn, so 7 must still be 7. The pixel checked is the
// cell's top left corner, where a frame would show.
TEST_F(ScreenTest, HiddenCursorDrawsNothingAndKeepsItsPhase)
{
    g_TileCursorX = 1;
    g_TileCursorY = 1;
    g_CursorBlink = 7;
    GameDraw();
    ExpectSprite(132 + 24, 27 + 24, 2, 0, 0);
    EXPECT_EQ(g_CursorBlink, 7);
}

TEST_F(ScreenTest, CursorBlinksThroughThirtyThreeGreys)
{
    g_CursorVisible = 1;
    g_TileCursorX = 0;
    g_TileCursorY = 0;
    // The 33 frames cover one period of 32 and the first frame of the next. The grey falls from
    // 240 at frame 0 to 0 at frame 16, climbs to 225 at frame 31 and is 240 again at frame 32. The
    // last draw therefore leaves the phase at 1.
    for (int frame = 0; frame <= 32; frame++) {
        GameDraw();
        const int v = std::abs(frame % 32 - 16) * 15;
        // Column 140 of row 27 lies on the top line of cell (0, 0), which runs from 132 to 155.
        ASSERT_EQ(PixelAt(140, 27), MapRgb(v, v, v)) << "frame " << frame;
    }
    EXPECT_EQ(g_CursorBlink, 1);
}

TEST_F(ScreenTest, ScoreShowsItsFirstSixCharacters)
{
    // The cases fit a space followed by the score padded to five places, cut off after six
    // characters. Scores of up to five digits show whole; from six digits on, only the first five
    // are seen, so 123456 reads 12345.
    const struct {
        int score;
        const char *shown;
    } cases[] = {
        {0, "     0"},       {10, "    10"},     {99990, " 99990"},
        {123456, " 12345"}, {2000000, " 20000"},
    };
    for (const auto &c : cases) {
        g_Score = c.score;
        GameDraw();
        EXPECT_EQ(TextAt(432, 2, 6), c.shown) << c.score;
    }
}

class TextTest : public GameTest {};

TEST_F(TextTest, NullTextAndRowsBelowTheScreenDrawNothing)
{
    TextDraw(0, 0, nullptr);
    TextDraw(0, 272, "A");
    TextDraw(0, 1000, "A");
    // The screen has to be searched before the draw at row 271, which does leave something
    // visible.
    for (int y = 0; y < 272; y += 4)
        for (int x = 0; x < 480; x += 4)
            ASSERT_EQ(PixelAt(x, y), kBlack) << x << "," << y;
    TextDraw(0, 271, "A"); // the last row still shows the glyph's top
    EXPECT_EQ(GlyphStartAt(0, 271), 'A');
}

// Only the first four columns of the A fit, at 476 to 479; the B would start at 484, beyond the
// edge. The difference between two pixels of one glyph row shows that the visible part is not
// shifted.
TEST_F(TextTest, GlyphOverTheRightEdgeIsDrawnInPart)
{
    TextDraw(476, 100, "AB");
    EXPECT_EQ(GlyphStartAt(476, 100), 'A');
    EXPECT_EQ(PixelAt(479, 115) - PixelAt(476, 115), 3u << 5); // glyph column 3 (green + 3)
}

TEST_F(TextTest, DrawingStopsAtTheRightEdge)
{
    // Without the stop, glyph 8192 would land on x = 65536, which a screen
    // rectangle's 16-bit x reads as 0, over the first glyph.
    std::string text = "A" + std::string(9000, 'B');
    // At 8 pixels a character, the 9001 characters go well past the 8192 at which the position
    // would wrap.
    TextDraw(0, 100, text.c_str());
    EXPECT_EQ(GlyphStartAt(0, 100), 'A');
}

TEST_F(TextTest, BytesAboveAsciiDrawNothingAndStillAdvance)
{
    const Uint32 fill = MapRgb(16, 32, 48);
    for (int columns : {1, 3, 16, 256}) {
        // The standard font is put aside and put back after each width, so the other tests and the
        // fixture find it in g_Font.
        SDL_Surface *standard = g_Font;
        g_Font = FontMake(columns);
        // The literals are split because a hex escape takes every hex digit that follows, and A is
        // one.
        for (const char *text : {"\x80" "A", "\xC8" "A", "\xFF" "A", "\xF0" "A"}) {
            // A fill that is not black also shows up a glyph cell painted black where nothing
            // should be drawn.
            ScreenFill(16, 32, 48);
            TextDraw(0, 100, text);
            for (int y = 100; y < 116; y++)
                for (int x = 0; x < 8; x++)
                    ASSERT_EQ(PixelAt(x, y), fill) << columns << " columns, byte "
                                                   << int((unsigned char)text[0]);
            // The undrawn byte still takes its 8 pixels, so the A starts at 8 and not at 0.
            EXPECT_EQ(GlyphStartAt(8, 100), 'A') << columns << " columns";
        }
        SDL_FreeSurface(g_Font);
        g_Font = standard;
    }
}

// The same text must read back whatever the width of the font sheet; with one column every glyph
// is in a row of its own. The space and the tilde are the first and last printable ASCII
// characters, so both ends of the range are covered.
TEST_F(TextTest, GlyphsAreFoundRowByRow)
{
    for (int columns : {1, 5, 16}) {
        SDL_Surface *standard = g_Font;
        g_Font = FontMake(columns);
        TextDraw(8, 40, "~ aZ");
        EXPECT_EQ(TextAt(8, 40, 4), "~ aZ") << columns << " columns";
        SDL_FreeSurface(g_Font);
        g_Font = standard;
    }
}

} // namespace
