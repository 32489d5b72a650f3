// What the art generator checks before and after it writes: a palette
// and marks that every eye tells apart, and the bitmaps as written, read
// back, against the layout that the game's code cuts them by.
#pragma once
#include <string>

#include "tools/canvas.h"

// Every two balls' body colours, as painted, are at least this far apart
// (CIEDE2000) in normal vision and in each simulated dichromacy.
constexpr float kBodyDistanceMin = 15.0f;
// Two queue balls differ in grey alone where at least this many of their
// pixels differ by a sixth of the grey scale or more.
constexpr int kGreyPixelsMin = 8;
constexpr float kGreyStep = 1.0f / 6;
// Every two queue balls' marks, at the queue's size, differ in at least
// this many pixels (a pixel counts as mark where the mark covers at least
// half of it).
constexpr int kMarkPixelsMin = 8;

// The painted sheet, before anything is written: bodies every eye tells
// apart, queue balls that differ without colour, and queue marks that
// differ in shape. Says on stderr what fails; with `report`, says on
// stdout the smallest figure of each.
bool PaletteCheck(const Canvas &sheet, bool report);

// The pairs of queue balls on the sheet that look alike in a greyscale
// picture, counted, and named in `which` (" 1&2 ...").
int QueueGreyTwins(const Canvas &sheet, std::string &which);

// The bitmaps as written and read back; failures are counted in
// g_CheckFailures and said on stderr.
extern int g_CheckFailures;
void SpritesCheck(const BmpImage &sheet);
void TitleCheck(const BmpImage &title);
void FontCheck(const BmpImage &font);
