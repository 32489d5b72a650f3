// BMP headers byte by byte, for the tests' damaged and odd bitmaps.
#pragma once
#include <cstdint>
#include <vector>

using Bytes = std::vector<unsigned char>;

inline void Put16(Bytes &b, unsigned v)
{
    b.push_back(v & 0xff);
    b.push_back((v >> 8) & 0xff);
}

inline void Put32(Bytes &b, uint32_t v)
{
    Put16(b, v & 0xffff);
    Put16(b, v >> 16);
}

struct Header {
    int32_t width = 0, height = 0;
    int bpp = 24;
    uint32_t compression = 0;
    uint32_t colours = 0; // palette entries written (and declared)
};

// A file header and an info header; `dataSize` is what the pixel data
// that follows holds.
inline Bytes HeaderMake(const Header &h, uint32_t dataSize)
{
    Bytes b = {'B', 'M'};
    const uint32_t offset = 54 + 4 * h.colours;
    Put32(b, offset + dataSize);
    Put32(b, 0);
    Put32(b, offset);
    Put32(b, 40);
    Put32(b, uint32_t(h.width));
    Put32(b, uint32_t(h.height));
    Put16(b, 1);
    Put16(b, unsigned(h.bpp));
    Put32(b, h.compression);
    Put32(b, dataSize);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, h.colours);
    Put32(b, 0);
    for (uint32_t i = 0; i < h.colours; i++) {
        const unsigned char v = (unsigned char)(i * 255 / (h.colours > 1 ? h.colours - 1 : 1));
        b.insert(b.end(), {v, (unsigned char)(255 - v), (unsigned char)(v / 2), 0});
    }
    return b;
}

// The corpus's sound bitmaps (tests/bitmaps/corpus_make.cpp) that every SDL 1.2
// reads: the game must load each of them in every role and play, whatever
// it shows. (Classic SDL 1.2 reads no run-length encoding, and no row
// wider than its 16-bit pitch holds.)
inline const char *const kCorpusSound[] = {
    "top-down", "bpp-1", "bpp-4", "bpp-8", "bpp-16", "bpp-24", "bpp-32",
    "one-glyph", "smaller-than-the-sprite-table", "1200x800",
};
// The sound ones in run-length encoding, which a library that reads it
// (sdl12-compat, through SDL2) must play too: one of them holds as many
// pixels a byte as the game's plausibility bound allows.
inline const char *const kCorpusSoundRle[] = {"rle-8", "rle-8-at-the-bound"};

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

// Whether the corpus's case `name` must play: PELMORA_READS_RLE=1 says
// that the SDL in use reads run-length encoding.
inline bool CorpusSound(const std::string &name)
{
    const char *rle = std::getenv("PELMORA_READS_RLE");
    return std::find(std::begin(kCorpusSound), std::end(kCorpusSound), name) != std::end(kCorpusSound) ||
           (rle && std::strcmp(rle, "1") == 0 &&
            std::find(std::begin(kCorpusSoundRle), std::end(kCorpusSoundRle), name) != std::end(kCorpusSoundRle));
}
