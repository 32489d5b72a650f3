// Writes the corpus of damaged and odd bitmaps that the game must survive
// in each of its three roles (font, sprite sheet, title):
//   pelmora_corpus DIRECTORY
// One file per case, named after it; "directory.bmp" is a directory, and
// the case "missing" is no file at all (the test removes the role's file).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/bmp_bytes.h"

namespace {

// A complete, valid picture of the given depth: a diagonal pattern.
Bytes PictureMake(int width, int height, int bpp, bool topDown = false)
{
    Header h;
    h.width = width;
    h.height = topDown ? -height : height;
    h.bpp = bpp;
    h.colours = bpp <= 8 ? 1u << bpp : 0;
    const size_t rowBytes = (size_t(width) * bpp + 31) / 32 * 4;
    Bytes data(rowBytes * height);
    for (int y = 0; y < height; y++)
        for (size_t i = 0; i < rowBytes; i++)
            data[y * rowBytes + i] = (unsigned char)((i * 7 + size_t(y) * 13) & 0xff);
    Bytes b = HeaderMake(h, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// An 8-bit run-length encoded file around its encoded data.
Bytes RleFileMake(int width, int height, uint32_t colours, const Bytes &data)
{
    Header h;
    h.width = width;
    h.height = height;
    h.bpp = 8;
    h.compression = 1;
    h.colours = colours;
    Bytes b = HeaderMake(h, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// An 8-bit picture in run-length encoding: runs of 16 pixels per row.
Bytes RlePictureMake(int width, int height)
{
    Bytes data;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x += 16) {
            data.push_back((unsigned char)std::min(16, width - x));
            data.push_back((unsigned char)(x + y));
        }
        data.insert(data.end(), {0, 0}); // end of line
    }
    data.insert(data.end(), {0, 1}); // end of picture
    return RleFileMake(width, height, 256, data);
}

// An 8-bit run-length encoded picture that packs exactly as many pixels
// into its file as the game's plausibility bound allows, 256 a byte: 512
// pixels a row, its first rows in runs, then an early end of picture (the
// rest stays colour 0), as a good encoder writes a mostly empty picture.
Bytes RleAtTheBoundMake()
{
    constexpr int kWidth = 512, kHeight = 144, kRows = 28;
    Bytes data;
    for (int y = 0; y < kRows; y++) {
        const unsigned char c = (unsigned char)(y & 1);
        data.insert(data.end(), {255, c, 255, (unsigned char)(1 - c), 2, c, 0, 0});
    }
    data.insert(data.end(), {0, 1}); // end of picture
    return RleFileMake(kWidth, kHeight, 2, data);
}

// A header that declares far more than the few bytes of data after it.
Bytes DeclaredOnlyMake(int32_t width, int32_t height, int bpp = 24)
{
    Header h;
    h.width = width;
    h.height = height;
    h.bpp = bpp;
    Bytes b = HeaderMake(h, 64);
    b.resize(b.size() + 64, 0x5a);
    return b;
}

bool Write(const std::filesystem::path &path, const Bytes &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: pelmora_corpus DIRECTORY\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    std::filesystem::create_directories(dir / "directory.bmp");

    const Bytes valid = PictureMake(480, 272, 24);
    Bytes wrongMagic = valid;
    wrongMagic[0] = 'X';
    Header zeroWidth;
    zeroWidth.height = 16;
    Header zeroHeight;
    zeroHeight.width = 128;

    const std::vector<std::pair<std::string, Bytes>> cases = {
        {"empty", {}},
        {"truncated-header", Bytes(valid.begin(), valid.begin() + 20)},
        {"truncated-pixels", Bytes(valid.begin(), valid.begin() + 54 + 480 * 3 * 100)},
        {"wrong-magic", wrongMagic},
        {"zero-width", HeaderMake(zeroWidth, 0)},
        {"zero-height", HeaderMake(zeroHeight, 0)},
        {"declared-60000x60000", DeclaredOnlyMake(60000, 60000)},
        {"declared-negative-width", DeclaredOnlyMake(-480, 272)},
        {"declared-height-min", DeclaredOnlyMake(480, INT32_MIN)},
        {"declared-bpp-7", DeclaredOnlyMake(480, 272, 7)},
        {"row-wider-than-pitch", PictureMake(30000, 2, 24)},
        {"top-down", PictureMake(480, 272, 24, true)},
        {"bpp-1", PictureMake(480, 272, 1)},
        {"bpp-4", PictureMake(480, 272, 4)},
        {"bpp-8", PictureMake(480, 272, 8)},
        {"bpp-16", PictureMake(480, 272, 16)},
        {"bpp-24", valid},
        {"bpp-32", PictureMake(480, 272, 32)},
        {"rle-8", RlePictureMake(480, 272)},
        {"rle-8-at-the-bound", RleAtTheBoundMake()},
        {"narrower-than-a-glyph", PictureMake(4, 16, 24)},
        {"one-glyph", PictureMake(8, 16, 24)},
        {"smaller-than-the-sprite-table", PictureMake(50, 40, 24)},
        {"1x1", PictureMake(1, 1, 24)},
        {"1200x800", PictureMake(1200, 800, 24)},
    };
    for (const auto &[name, bytes] : cases) {
        if (!Write(dir / (name + ".bmp"), bytes)) {
            std::fprintf(stderr, "pelmora_corpus: cannot write %s\n", name.c_str());
            return 1;
        }
    }
    return 0;
}
