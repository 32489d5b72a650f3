// What a screenshot of the game shows, read against the game's own
// bitmaps (g_Art): the board, the queue, texts, the title picture and the
// cell frames. The window tests read their X window's pixels with it, the
// emulated handheld's tests its framebuffer.
#pragma once
#include <array>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/canvas.h"

namespace e2e {

using Pixel = std::array<int, 3>;

// The game's 480x272 picture as 8-bit RGB.
struct Shot {
    int width = 0, height = 0;
    std::vector<Pixel> pixels;
    const Pixel &At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// The game draws on a 16-bit display: each channel may come back a few
// steps off, differently on each SDL library.
inline constexpr int kTolerance = 12;

inline bool Near(const Pixel &a, const std::array<unsigned char, 3> &b)
{
    for (int i = 0; i < 3; i++)
        if (std::abs(a[i] - b[i]) > kTolerance)
            return false;
    return true;
}

inline bool Near(const Pixel &a, const Pixel &b)
{
    return Near(a, std::array<unsigned char, 3>{(unsigned char)b[0], (unsigned char)b[1],
                                                (unsigned char)b[2]});
}

// The share of the w x h pixels at (x, y) that differ from the bitmap's at
// (bx, by).
inline double Mismatch(const Shot &shot, int x, int y, const BmpImage &bmp, int bx, int by, int w, int h)
{
    int off = 0, all = 0;
    for (int j = 0; j < h; j++) {
        for (int i = 0; i < w; i++) {
            if (x + i >= shot.width || y + j >= shot.height)
                continue;
            all++;
            off += !Near(shot.At(x + i, y + j), bmp.At(bx + i, by + j));
        }
    }
    return all ? double(off) / all : 1.0;
}

struct Art {
    BmpImage font, sprites, title;
};
inline Art g_Art;

inline constexpr int kCellRects[8][2] = {{1, 96},   {26, 96},  {51, 96},  {76, 96},
                                  {101, 96}, {126, 96}, {151, 96}, {176, 96}};

// The board as nine rows of '.', '1' to '7', or '?' for a cell that looks
// like none of the cell sprites.
inline std::string BoardRead(const Shot &shot)
{
    std::string rows;
    for (int y = 0; y < 9; y++) {
        for (int x = 0; x < 9; x++) {
            int best = -1;
            double bestMismatch = 0.15;
            for (int c = 0; c < 8; c++) {
                const double m = Mismatch(shot, 132 + 24 * x + 2, 27 + 24 * y + 2, g_Art.sprites,
                                          kCellRects[c][0] + 2, kCellRects[c][1] + 2, 20, 20);
                if (m < bestMismatch) {
                    bestMismatch = m;
                    best = c;
                }
            }
            rows += best < 0 ? '?' : best == 0 ? '.' : char('0' + best);
        }
        rows += '\n';
    }
    return rows;
}

inline int BallCount(const std::string &board)
{
    int n = 0;
    for (char c : board)
        n += c >= '1' && c <= '7';
    return n;
}

inline std::string QueueRead(const Shot &shot)
{
    std::string queue;
    for (int i = 0; i < 3; i++) {
        char seen = '?';
        for (int c = 1; c <= 7; c++)
            if (Mismatch(shot, 240 + 16 * i, 4, g_Art.sprites, 1 + 12 * c, 121, 11, 10) < 0.05)
                seen = char('0' + c);
        queue += seen;
    }
    return queue;
}

inline bool TextShown(const Shot &shot, int x, int y, const std::string &text)
{
    for (size_t i = 0; i < text.size(); i++) {
        const int c = (unsigned char)text[i];
        if (x + 8 * int(i) >= 480)
            break;
        if (Mismatch(shot, x + 8 * int(i), y, g_Art.font, c % 16 * 8, c / 16 * 16, 8, 16) > 0.02)
            return false;
    }
    return true;
}

// The middle band of the title, where no text stands.
inline bool TitlePictureShown(const Shot &shot)
{
    return Mismatch(shot, 0, 60, g_Art.title, 0, 60, 480, 185) < 0.02;
}

inline bool BlackBand(const Shot &shot)
{
    for (int y = 60; y < 245; y += 3)
        for (int x = 0; x < 480; x += 3)
            if (!Near(shot.At(x, y), Pixel{0, 0, 0}))
                return false;
    return true;
}

// The cell whose frame's top and left lines are all of one colour for
// which `colour` holds.
inline std::optional<std::pair<int, int>> FrameFind(const Shot &shot, const std::function<bool(const Pixel &)> &colour)
{
    for (int cy = 0; cy < 9; cy++) {
        for (int cx = 0; cx < 9; cx++) {
            const int px = 132 + 24 * cx, py = 27 + 24 * cy;
            const Pixel first = shot.At(px, py);
            bool frame = colour(first);
            for (int i = 0; i < 24 && frame; i++)
                frame = shot.At(px + i, py) == first && shot.At(px, py + i) == first;
            if (frame)
                return std::pair{cx, cy};
        }
    }
    return std::nullopt;
}

// The cursor's frame is grey, from black to light grey as it blinks; the
// cells' own edges are never quite grey.
inline std::optional<std::pair<int, int>> CursorFind(const Shot &shot)
{
    return FrameFind(shot, [](const Pixel &p) {
        return p[0] == p[2] && std::abs(p[0] - p[1]) <= 6;
    });
}

inline std::optional<std::pair<int, int>> SelectionFind(const Shot &shot)
{
    return FrameFind(shot, [](const Pixel &p) { return Near(p, Pixel{255, 255, 0}); });
}

} // namespace e2e
