/*
 * Gives the tests a display whose pixels can be decoded. The sheet and the font are painted with
 * colours that encode sprite or glyph and position; after the game draws with them, SpriteAt and
 * GlyphStartAt turn a screen pixel back into its source. SetUp installs ScreenRead as the hook
 * that decodes the screen at each flip, and TearDown compares those readings with the state copied
 * at the same flip.
 */
#include "tests/support/fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "draw/draw.h"
#include "draw/sprite_table.h"
#include "game/game.h"
#include "shell/shell.h"

namespace {

void PixelPut(SDL_Surface *s, int x, int y, Uint32 colour)
{
    auto *row = static_cast<Uint8 *>(s->pixels) + y * s->pitch;
    reinterpret_cast<Uint16 *>(row)[x] = Uint16(colour);
}

} // namespace

SDL_Surface *SurfaceNew(int w, int h)
{
    // Taking the display's masks keeps the encoded colours exact when drawn to the screen, so the
    // display must exist before any surface is made.
    const SDL_PixelFormat *f = g_Screen->format;
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, f->Rmask, f->Gmask, f->Bmask, 0);
}

namespace {

// Sprite s's pixel (x, y): red = sprite + 1, green = x mod 64, blue = y mod 32.
SDL_Surface *SpriteSheetMake()
{
    SDL_Surface *sheet = SurfaceNew(SPRITE_SHEET_WIDTH, SPRITE_SHEET_HEIGHT);
    SDL_FillRect(sheet, nullptr, 0);
    for (int s = 0; s < SPRITE_COUNT; s++) {
        // A rect is left, top, width and height in the sheet. Whatever lies outside the rects
        // stays at red 0, which SpriteAt reports as no sprite.
        const int *r = g_SpriteRects[s];
        for (int y = 0; y < r[3]; y++)
            for (int x = 0; x < r[2]; x++)
                PixelPut(sheet, r[0] + x, r[1] + y,
                         SDL_MapRGB(sheet->format, (s + 1) * 8, (x & 63) * 4, (y & 31) * 8));
    }
    return sheet;
}


void SdlEnsure()
{
    // The display, sheet and font are made once and shared by later tests in the process.
    if (g_Screen)
        return;
    // The last argument 0 keeps a driver that the environment already names.
    setenv("SDL_VIDEODRIVER", "dummy", 0); // headless, also when run by hand
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    g_Screen = SDL_SetVideoMode(480, 272, 16, 0);
    ASSERT_NE(g_Screen, nullptr) << SDL_GetError();
    // The pixel codes below need a 5-6-5 display, which is what a 16-bit
    // display is on the dummy driver.
    ASSERT_EQ(g_Screen->format->Gmask, 0x07E0u);
    g_Sprites = SpriteSheetMake();
    g_Font = FontMake(16);
}

void RgbAt(int x, int y, Uint8 &r, Uint8 &g, Uint8 &b)
{
    SDL_GetRGB(PixelAt(x, y), g_Screen->format, &r, &g, &b);
}

} // namespace

// Glyph c's pixel (x, y): red = c mod 32, green = (c / 32) * 8 + x,
// blue = 31 - y, so blue is never below 16.
SDL_Surface *FontMake(int columns)
{
    // The row count is rounded up so that code 255 fits: 100 columns need 3 rows, a height of 48.
    SDL_Surface *font = SurfaceNew(columns * 8, (256 + columns - 1) / columns * 16);
    for (int c = 0; c < 256; c++)
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 8; x++)
                PixelPut(font, c % columns * 8 + x, c / columns * 16 + y,
                         SDL_MapRGB(font->format, (c & 31) * 8, ((c >> 5) * 8 + x) * 4,
                                    (31 - y) * 8));
    return font;
}

Uint32 PixelAt(int x, int y)
{
    auto *row = static_cast<Uint8 *>(g_Screen->pixels) + y * g_Screen->pitch;
    return reinterpret_cast<Uint16 *>(row)[x];
}

Uint32 MapRgb(int r, int g, int b) { return SDL_MapRGB(g_Screen->format, r, g, b); }

void ScreenFill(int r, int g, int b) { SDL_FillRect(g_Screen, nullptr, MapRgb(r, g, b)); }

SpritePixel SpriteAt(int x, int y)
{
    Uint8 r, g, b;
    RgbAt(x, y, r, g, b);
    SpritePixel p;
    if (r == 0)
        return p;
    // Undoes the sheet's encoding: sprite 2 was painted with red 24, and 24 / 8 - 1 gives 2.
    p.sprite = r / 8 - 1;
    p.x = g / 4;
    p.y = b / 8;
    return p;
}

int GlyphStartAt(int x, int y)
{
    Uint8 r, g, b;
    RgbAt(x, y, r, g, b);
    const int gx = g / 4 % 8;
    const int gy = 31 - b / 8;
    if (b / 8 < 16 || gx != 0 || gy != 0)
        return -1;
    // Red holds the code's low five bits and green its upper three. 'A' is 65, painted with red 8
    // and green 64: 8 / 8 + 64 / 4 / 8 * 32 = 1 + 64.
    return r / 8 + g / 4 / 8 * 32;
}

std::string TextAt(int x, int y, int length)
{
    std::string text;
    for (int i = 0; i < length; i++) {
        const int c = GlyphStartAt(x + 8 * i, y);
        text += c < 0 ? '?' : char(c);
    }
    return text;
}

void BoardSet(const std::vector<const char *> &rows)
{
    // Clearing first leaves cells empty where a row is short or absent. At most nine rows may be
    // given.
    std::memset(g_Board, 0, sizeof g_Board);
    int y = 0;
    for (const char *row : rows) {
        for (int x = 0; x < 9 && row[x]; x++)
            g_Board[x + 9 * y] = row[x] == '.' ? 0 : row[x] - '0';
        y++;
    }
}

std::string BoardRows()
{
    std::string text;
    for (int y = 0; y < 9; y++) {
        for (int x = 0; x < 9; x++)
            text += g_Board[x + 9 * y] ? char('0' + g_Board[x + 9 * y]) : '.';
        text += '\n';
    }
    return text;
}

SDL_KeyboardEvent KeyDown(int sym)
{
    SDL_KeyboardEvent key{};
    key.type = SDL_KEYDOWN;
    key.state = SDL_PRESSED;
    key.keysym.sym = SDLKey(sym);
    return key;
}

SDL_KeyboardEvent KeyUp(int sym)
{
    SDL_KeyboardEvent key = KeyDown(sym);
    key.type = SDL_KEYUP;
    key.state = SDL_RELEASED;
    return key;
}

namespace {

void ScreenRead(ShownFrame &f)
{
    f.read = true;
    for (int i = 0; i < 81; i++) {
        // Samples the middle of each 24-pixel cell. Cell 10 is column 1, row 1, read at (168, 63).
        // The sprite's distance from SPRITE_CELL is then compared with the board value.
        const int sprite = SpriteAt(132 + 24 * (i % 9) + 12, 27 + 24 * (i / 9) + 12).sprite;
        f.shownBoard[i] = sprite >= SPRITE_CELL && sprite < SPRITE_SMALL_BALL ? sprite - SPRITE_CELL : -1;
    }
    for (int i = 0; i < 3; i++) {
        const int sprite = SpriteAt(240 + 16 * i + 5, 4 + 5).sprite;
        f.shownNext[i] = sprite >= SPRITE_SMALL_BALL ? sprite - SPRITE_SMALL_BALL : -1;
    }
    f.shownScore = TextAt(432, 2, 6);
    f.shownTopLeft = TextAt(0, 0, 8);
}

} // namespace

void GameTest::TearDown()
{
    fake::screenRead = nullptr;
    for (size_t i = 0; i < fake::frames.size(); i++) {
        const ShownFrame &f = fake::frames[i];
        if (!f.read || f.shownTopLeft == "Port for")
            continue; // the title screen
        char score[16];
        // The space flag puts a blank before a positive number even when it fills the width, so
        // 123456 becomes seven characters and is compared as " 12345".
        std::snprintf(score, sizeof score, "% 6d", f.score);
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(f.shownBoard, f.board);
        EXPECT_EQ(f.shownNext, f.next);
        EXPECT_EQ(f.shownScore, std::string(score).substr(0, 6));
    }
}

void GameTest::SetUp()
{
    // Comes first because ScreenFill below needs the display.
    SdlEnsure();
    std::memset(g_Board, 0, sizeof g_Board);
    std::memset(g_NextColors, 0, sizeof g_NextColors);
    g_Score = g_KingScore = 0;
    g_TileCursorX = g_TileCursorY = 0;
    g_TileSelectX = g_TileSelectY = -1;
    g_CursorVisible = 0;
    g_CursorBlink = 0;
    g_InGame = 0;
    g_Quit = 0;
    SDL_Event stale;
    // Drains events left in SDL's queue, which the next LoopPass would otherwise handle as this
    // test's own.
    while (SDL_PollEvent(&stale)) {
    }
    ScreenFill(0, 0, 0);
    fake::Reset();
    fake::screenRead = ScreenRead;
}
