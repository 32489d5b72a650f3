/*
 * Turns a gzipped or plain console font into a picture of its glyphs. The reader loads the whole
 * file into memory, checks its header, then walks the Unicode table behind the bitmaps to fill a
 * map from character code to glyph rows. The painter takes that map and places each glyph in the
 * cell its code selects.
 */
#include "tools/font.h"

#include <zlib.h>

#include "draw/layout.h"
#include "tools/ball.h"

bool ConsoleFontRead(const std::string &path, std::map<int, std::vector<unsigned char>> &glyphs)
{
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::vector<unsigned char> data;
    unsigned char buffer[4096];
    int n;
    while ((n = gzread(file, buffer, sizeof buffer)) > 0)
        data.insert(data.end(), buffer, buffer + n);
    gzclose(file);
    if (data.size() < 4 || data[0] != 0x36 || data[1] != 0x04 || data[3] != GLYPH_HEIGHT)
        return false;
    const int mode = data[2];
    // Bit 0 of the mode doubles the glyph count; the table starts right behind the bitmaps, so a
    // wrong count would misplace it.
    const size_t count = (mode & 0x01) ? 512 : 256;
    const size_t tableAt = 4 + count * GLYPH_HEIGHT;
    if (!(mode & 0x06) || data.size() < tableAt)
        return false;
    size_t at = tableAt;
    for (size_t glyph = 0; glyph < count && at + 1 < data.size(); glyph++) {
        bool sequence = false;
        for (; at + 1 < data.size(); at += 2) {
            const int unicode = data[at] | data[at + 1] << 8;
            if (unicode == 0xffff) {
                at += 2;
                break;
            }
            if (unicode == 0xfffe)
                sequence = true;
            // The first glyph listing a code keeps it. Codes after 0xfffe belong to combined
            // characters, so they are skipped until 0xffff ends the entry.
            if (!sequence && unicode >= 32 && unicode < 127 && !glyphs.count(unicode)) {
                const unsigned char *rows = &data[4 + glyph * GLYPH_HEIGHT];
                glyphs[unicode].assign(rows, rows + GLYPH_HEIGHT);
            }
        }
    }
    // Codes 32 to 126 make 95, so one missing character fails the load. Entries already in the map
    // count too.
    return glyphs.size() == 95;
}

Canvas FontPaint(const std::map<int, std::vector<unsigned char>> &glyphs)
{
    Canvas font(kFontColumns * GLYPH_WIDTH, kFontCodes / kFontColumns * GLYPH_HEIGHT, kBlack);
    const Rgb ink = {0.93f, 0.93f, 0.88f};
    for (const auto &[code, rows] : glyphs) {
        // Code 65 lands in column 1, row 4.
        const int x0 = code % kFontColumns * GLYPH_WIDTH;
        const int y0 = code / kFontColumns * GLYPH_HEIGHT;
        // The highest bit of a row byte is its leftmost pixel.
        for (int y = 0; y < GLYPH_HEIGHT; y++)
            for (int x = 0; x < GLYPH_WIDTH; x++)
                if (rows[y] & (0x80 >> x))
                    font.At(x0 + x, y0 + y) = ink;
    }
    return font;
}

