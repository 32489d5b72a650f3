// A real 480x272x16 display on SDL's dummy driver, with a sprite sheet and
// a font whose every pixel says where it came from, so that a pixel of the
// composed screen tells which sprite or glyph was drawn there.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_platform.h"

struct SpritePixel {
    int sprite = -1; // -1: no sprite pixel
    int x = 0, y = 0; // the pixel's place inside its sprite (x mod 64, y mod 32)
};

// The sprite pixel shown at a screen point.
SpritePixel SpriteAt(int x, int y);
// The character code whose glyph's top-left pixel stands at a screen
// point, or -1.
int GlyphStartAt(int x, int y);
// The text of `length` glyphs drawn from (x, y); '?' where none starts.
std::string TextAt(int x, int y, int length);

// A surface in the display's format, and a font of `columns` glyphs a row
// holding codes 0 to 255.
SDL_Surface *SurfaceNew(int w, int h);
SDL_Surface *FontMake(int columns);

Uint32 PixelAt(int x, int y);
Uint32 MapRgb(int r, int g, int b);
void ScreenFill(int r, int g, int b);

// Board and state helpers.
void BoardSet(const std::vector<const char *> &rows); // '.' empty, '1'..'7'
std::string BoardRows();                                 // the board as 9 rows of text
SDL_KeyboardEvent KeyDown(int sym);
SDL_KeyboardEvent KeyUp(int sym);

// Every game screen flipped during a GameTest is read back from the
// screen's pixels, and at the test's end each must show the state it was
// flipped for: its board, its queue and its score. A frame shown before it
// was composed shows the step before instead.
class GameTest : public ::testing::Test {
  protected:
    void SetUp() override; // zeroed game state, fake platform reset, screen black
    void TearDown() override;
};
