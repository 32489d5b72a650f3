// What the emulated handheld's screen shows, read from a QEMU screendump
// (PPM) against the game's own bitmaps:
//   pelmora_screen_read SCREEN.ppm ART_DIR
// prints where the game's 480x272 picture stands on the screen ("at X Y",
// or "at none" when no title picture is found and the picture is taken at
// 0 0), then "title 1" or "title 0" (the title picture, where no text is
// drawn over it), the board as nine rows of '.', '1' to '7' or '?', the
// queue's three colours, and the cursor's cell ("cursor X Y" or "cursor
// none").
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tools/canvas.h"

namespace {

struct Screen {
    int width = 0, height = 0, x0 = 0, y0 = 0;
    std::vector<unsigned char> rgb;
    const unsigned char *At(int x, int y) const { return &rgb[(size_t(y0 + y) * width + x0 + x) * 3]; }
};

bool ScreenRead(const char *path, Screen &screen)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> screen.width >> screen.height >> maxValue;
    in.get();
    if (magic != "P6" || maxValue != 255 || screen.width < 480 || screen.height < 272)
        return false;
    screen.rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return screen.rgb.size() >= size_t(screen.width) * screen.height * 3;
}

// The display has 16 bits a pixel: each channel comes back a few steps off.
bool Near(const unsigned char *a, const std::array<unsigned char, 3> &b)
{
    for (int i = 0; i < 3; i++)
        if (std::abs(int(a[i]) - int(b[i])) > 12)
            return false;
    return true;
}

double Mismatch(const Screen &s, int x, int y, const BmpImage &bmp, int bx, int by, int w, int h, int step = 1)
{
    int off = 0, all = 0;
    for (int j = 0; j < h; j += step)
        for (int i = 0; i < w; i += step, all++)
            off += !Near(s.At(x + i, y + j), bmp.At(bx + i, by + j));
    return double(off) / all;
}

// The middle band of the title, where no text stands.
bool TitleShown(const Screen &s, const BmpImage &title, int step = 1)
{
    return Mismatch(s, 0, 60, title, 0, 60, 480, 185, step) < 0.02;
}

std::string BoardRead(const Screen &s, const BmpImage &sprites)
{
    std::string rows;
    for (int y = 0; y < 9; y++) {
        for (int x = 0; x < 9; x++) {
            char best = '?';
            double bestMismatch = 0.15;
            for (int c = 0; c < 8; c++) {
                const double m = Mismatch(s, 132 + 24 * x + 2, 27 + 24 * y + 2, sprites, 1 + 25 * c + 2, 98, 20, 20);
                if (m < bestMismatch) {
                    bestMismatch = m;
                    best = c ? char('0' + c) : '.';
                }
            }
            rows += best;
        }
        rows += '\n';
    }
    return rows;
}

std::string QueueRead(const Screen &s, const BmpImage &sprites)
{
    std::string queue;
    for (int i = 0; i < 3; i++) {
        char seen = '?';
        for (int c = 1; c <= 7; c++)
            if (Mismatch(s, 240 + 16 * i, 4, sprites, 1 + 12 * c, 121, 11, 10) < 0.05)
                seen = char('0' + c);
        queue += seen;
    }
    return queue;
}

// The cell whose frame's top and left lines are all of one grey.
std::optional<std::pair<int, int>> CursorFind(const Screen &s)
{
    for (int cy = 0; cy < 9; cy++) {
        for (int cx = 0; cx < 9; cx++) {
            const int px = 132 + 24 * cx, py = 27 + 24 * cy;
            const unsigned char *first = s.At(px, py);
            bool frame = first[0] == first[2] && std::abs(int(first[0]) - int(first[1])) <= 6;
            for (int i = 0; i < 24 && frame; i++) {
                const std::array<unsigned char, 3> f = {first[0], first[1], first[2]};
                frame = Near(s.At(px + i, py), f) && Near(s.At(px, py + i), f);
            }
            if (frame)
                return std::pair{cx, cy};
        }
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: pelmora_screen_read SCREEN.ppm ART_DIR\n");
        return 2;
    }
    Screen screen;
    const BmpImage title = BmpRead(std::string(argv[2]) + "/title.bmp");
    const BmpImage sprites = BmpRead(std::string(argv[2]) + "/sprites.bmp");
    if (!ScreenRead(argv[1], screen) || !title.width || !sprites.width) {
        std::fprintf(stderr, "pelmora_screen_read: no screen in %s or no bitmaps in %s\n", argv[1], argv[2]);
        return 2;
    }
    // Where the title picture stands, coarsely first, then at every pixel.
    bool found = false;
    for (int y = 0; y + 272 <= screen.height && !found; y++) {
        for (int x = 0; x + 480 <= screen.width && !found; x++) {
            screen.x0 = x;
            screen.y0 = y;
            found = TitleShown(screen, title, 8) && TitleShown(screen, title);
        }
    }
    if (!found)
        screen.x0 = screen.y0 = 0;
    if (found)
        std::printf("at %d %d\n", screen.x0, screen.y0);
    else
        std::printf("at none\n");
    std::printf("title %d\n", found ? 1 : 0);
    std::printf("board\n%s", BoardRead(screen, sprites).c_str());
    std::printf("queue %s\n", QueueRead(screen, sprites).c_str());
    const auto cursor = CursorFind(screen);
    if (cursor)
        std::printf("cursor %d %d\n", cursor->first, cursor->second);
    else
        std::printf("cursor none\n");
    return 0;
}
