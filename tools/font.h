// The game's font, converted from an 8x16 PSF console font.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "tools/canvas.h"

constexpr int kFontColumns = 16;
constexpr int kFontCodes = 128;

// Reads an 8x16 PSF (version 1) console font, possibly gzipped, and maps
// the printable ASCII codes to their glyphs through its Unicode table.
bool ConsoleFontRead(const std::string &path, std::map<int, std::vector<unsigned char>> &glyphs);
// The glyphs on a sheet of kFontColumns cells a row, code by code.
Canvas FontPaint(const std::map<int, std::vector<unsigned char>> &glyphs);
