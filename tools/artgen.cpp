// Makes the game's three bitmaps: the sprite sheet (board cells, queue
// balls, side pictures), the title picture, and the font converted from an
// 8x16 console font. Every picture is painted here, by code (ball.cpp,
// pictures.cpp, font.cpp); the palette and the marks are checked before
// anything is written, and the output is read back and checked against the
// sprite table before the build goes on (checks.cpp). It also paints the
// game's icon (icon.cpp).
//
//   pelmora_artgen [--palette RRGGBB,...] [--report] CONSOLE_FONT DATA_DIRECTORY ICON_DIRECTORY
//
// --palette paints with another palette, to try it against the checks;
// --report says the checks' smallest figures.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tools/ball.h"
#include "tools/checks.h"
#include "tools/font.h"
#include "tools/icon.h"
#include "tools/pictures.h"

namespace {

// "RRGGBB,RRGGBB,...": seven colours in hexadecimal.
bool PaletteRead(const std::string &text)
{
    size_t at = 0;
    for (int c = 0; c < kColours; c++) {
        if (at + 6 > text.size())
            return false;
        char *end = nullptr;
        const std::string hex = text.substr(at, 6);
        const unsigned long v = std::strtoul(hex.c_str(), &end, 16);
        if (*end)
            return false;
        g_Palette[c] = {(v >> 16 & 255) / 255.0f, (v >> 8 & 255) / 255.0f, (v & 255) / 255.0f};
        at += 6;
        if (c + 1 < kColours && (at >= text.size() || text[at++] != ','))
            return false;
    }
    return at == text.size();
}

} // namespace

int main(int argc, char **argv)
{
    PaletteReset();
    bool report = false;
    for (;;) {
        if (argc >= 3 && std::string(argv[1]) == "--palette") {
            if (!PaletteRead(argv[2])) {
                std::fprintf(stderr, "pelmora_artgen: a palette is seven RRGGBB, comma-separated\n");
                return 2;
            }
            argv += 2;
            argc -= 2;
        } else if (argc >= 2 && std::string(argv[1]) == "--report") {
            report = true;
            argv++;
            argc--;
        } else {
            break;
        }
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: pelmora_artgen [--palette RRGGBB,...] [--report] CONSOLE_FONT "
                             "DATA_DIRECTORY ICON_DIRECTORY\n");
        return 2;
    }
    std::map<int, std::vector<unsigned char>> glyphs;
    if (!ConsoleFontRead(argv[1], glyphs)) {
        std::fprintf(stderr, "pelmora_artgen: %s is no 8x16 PSF font with ASCII\n", argv[1]);
        return 1;
    }
    const std::string out = argv[2];
    const std::string fontPath = out + "/font.bmp";
    const std::string spritesPath = out + "/sprites.bmp";
    const std::string titlePath = out + "/title.bmp";
    const Canvas sprites = SpritesPaint();
    if (!PaletteCheck(sprites, report)) {
        std::fprintf(stderr, "pelmora_artgen: no bitmaps written\n");
        return 1;
    }
    if (!BmpWrite(FontPaint(glyphs), fontPath) || !BmpWrite(sprites, spritesPath) ||
        !BmpWrite(TitlePaint(), titlePath)) {
        std::fprintf(stderr, "pelmora_artgen: cannot write into %s\n", out.c_str());
        return 1;
    }
    if (!IconsWrite(argv[3])) {
        std::fprintf(stderr, "pelmora_artgen: cannot write into %s\n", argv[3]);
        return 1;
    }
    FontCheck(BmpRead(fontPath));
    SpritesCheck(BmpRead(spritesPath));
    TitleCheck(BmpRead(titlePath));
    return g_CheckFailures ? 1 : 0;
}
