// What an emulated handheld's screen shows, read from a QEMU screendump
// (PPM) against the game's own bitmaps:
//   pelmora_screen_read SCREEN.ppm ART_DIR [--png OUT.png]
// prints where the game's 480x272 picture stands on the screen ("at X Y",
// or "at none" when no title picture is found and the picture is taken at
// 0 0) and how large it is drawn there ("size W H"), whether it is drawn
// crisp ("crisp 1": each of the game's pixels a square of one colour, as
// at a whole scale with nearest-pixel scaling; "crisp 0" when smoothed),
// then "title 1" or "title 0" (the title picture, where no text is drawn
// over it), the board as nine rows of '.', '1' to '7' or '?', the queue's
// three colours, and the cursor's cell ("cursor X Y" or "cursor none").
// The picture is looked for 1:1 anywhere on the screen (a framebuffer
// console), then at the largest scale that fits the screen, centred (as
// sdl12-compat shows it on a panel larger than the game). --png writes the
// whole screen as a PNG file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/player/shot_read.h"

using namespace e2e;

namespace {

struct Screen {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    Pixel At(int x, int y) const
    {
        const unsigned char *p = &rgb[(size_t(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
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

// Where the game's picture stands and how large: its pixel (x, y) covers
// the screen from (x0 + x * scale, y0 + y * scale).
struct Place {
    double x0 = 0, y0 = 0, scale = 1;
    int ScreenX(int x) const { return int(std::floor(x0 + (x + 0.5) * scale)); }
    int ScreenY(int y) const { return int(std::floor(y0 + (y + 0.5) * scale)); }
};

// The game's 480x272 picture as the screen shows it at PLACE, each of its
// pixels read at its middle.
Shot ShotCut(const Screen &screen, const Place &place)
{
    Shot shot;
    shot.width = 480;
    shot.height = 272;
    for (int y = 0; y < 272; y++)
        for (int x = 0; x < 480; x++)
            shot.pixels.push_back(screen.At(std::clamp(place.ScreenX(x), 0, screen.width - 1),
                                            std::clamp(place.ScreenY(y), 0, screen.height - 1)));
    return shot;
}

// The share of the title's middle band, seen at every STEP-th pixel, that
// the screen does not show at PLACE; 1 as soon as it is past LIMIT.
double TitleMismatch(const Screen &screen, const Place &place, int step, double limit = 1)
{
    const int all = ((245 - 60 + step - 1) / step) * ((480 + step - 1) / step);
    int off = 0;
    for (int y = 60; y < 245; y += step) {
        for (int x = 0; x < 480; x += step) {
            off += !Near(screen.At(place.ScreenX(x), place.ScreenY(y)), g_Art.title.At(x, y));
            if (off > limit * all)
                return 1;
        }
    }
    return double(off) / all;
}

// Whether every pixel of the title's middle band covers a square of the
// screen of one colour.
bool Crisp(const Screen &screen, const Place &place)
{
    for (int y = 60; y < 245; y++) {
        for (int x = 0; x < 480; x++) {
            const int left = int(std::ceil(place.x0 + x * place.scale - 1e-9));
            const int top = int(std::ceil(place.y0 + y * place.scale - 1e-9));
            const int right = int(std::ceil(place.x0 + (x + 1) * place.scale - 1e-9));
            const int bottom = int(std::ceil(place.y0 + (y + 1) * place.scale - 1e-9));
            for (int sy = top; sy < bottom; sy++)
                for (int sx = left; sx < right; sx++)
                    if (screen.At(sx, sy) != screen.At(left, top))
                        return false;
        }
    }
    return true;
}

// A smoothed picture blends each pixel's edges with its neighbours': read
// at their middles, a few per cent of the title's pixels differ more than
// a 16-bit display's rounding.
double TitleAllowance(const Place &place)
{
    return place.scale == std::floor(place.scale) ? 0.02 : 0.12;
}

bool TitleFind(const Screen &screen, Place &found)
{
    // 1:1 anywhere, as a framebuffer console shows it.
    for (int y = 0; y + 272 <= screen.height; y++) {
        for (int x = 0; x + 480 <= screen.width; x++) {
            const Place place{double(x), double(y), 1};
            if (TitleMismatch(screen, place, 8, 0.02) < 0.02 && TitleMismatch(screen, place, 1, 0.02) < 0.02) {
                found = place;
                return true;
            }
        }
    }
    // At the largest scale that fits, in the middle; the best of the
    // places a pixel or two about it, as a renderer rounds its viewport.
    const double scale = std::min(screen.width / 480.0, screen.height / 272.0);
    if (scale <= 1)
        return false;
    const double x0 = (screen.width - 480 * scale) / 2, y0 = (screen.height - 272 * scale) / 2;
    // Of places that read alike (at a whole scale, a place one pixel
    // before the true one reads the same pixels), the nearest the middle.
    double best = 1;
    int bestDistance = 0;
    for (int dy = -2; dy <= 2; dy++) {
        for (int dx = -2; dx <= 2; dx++) {
            const Place place{std::floor(x0) + dx, std::floor(y0) + dy, scale};
            const double mismatch = TitleMismatch(screen, place, 1);
            const int distance = std::abs(dx) + std::abs(dy);
            if (mismatch < best || (mismatch == best && distance < bestDistance)) {
                best = mismatch;
                bestDistance = distance;
                found = place;
            }
        }
    }
    return best < TitleAllowance(found);
}

bool ScreenPngWrite(const Screen &screen, const char *path)
{
    return PngWrite(screen.width, screen.height, 3,
                    std::vector<unsigned char>(screen.rgb.begin(),
                                               screen.rgb.begin() + size_t(screen.width) * screen.height * 3),
                    path);
}

} // namespace

int main(int argc, char **argv)
{
    const bool png = argc == 5 && std::strcmp(argv[3], "--png") == 0;
    if (argc != 3 && !png) {
        std::fprintf(stderr, "usage: pelmora_screen_read SCREEN.ppm ART_DIR [--png OUT.png]\n");
        return 2;
    }
    Screen screen;
    g_Art.title = BmpRead(std::string(argv[2]) + "/title.bmp");
    g_Art.sprites = BmpRead(std::string(argv[2]) + "/sprites.bmp");
    if (!ScreenRead(argv[1], screen) || !g_Art.title.width || !g_Art.sprites.width) {
        std::fprintf(stderr, "pelmora_screen_read: no screen in %s or no bitmaps in %s\n", argv[1], argv[2]);
        return 2;
    }
    if (png && !ScreenPngWrite(screen, argv[4])) {
        std::fprintf(stderr, "pelmora_screen_read: could not write %s\n", argv[4]);
        return 2;
    }
    Place place;
    const bool found = TitleFind(screen, place);
    if (found)
        std::printf("at %d %d\n", int(place.x0), int(place.y0));
    else
        std::printf("at none\n");
    std::printf("size %d %d\n", int(std::lround(480 * place.scale)), int(std::lround(272 * place.scale)));
    std::printf("crisp %d\n", found && Crisp(screen, place) ? 1 : 0);
    std::printf("title %d\n", found ? 1 : 0);
    // A game's screen has no title picture: it is read where the title
    // would stand, 1:1 at the corner or at the scale that fits.
    if (!found && screen.width != 480) {
        const double scale = std::min(screen.width / 480.0, screen.height / 272.0);
        if (std::floor(scale) == scale && scale > 1)
            place = Place{(screen.width - 480 * scale) / 2, (screen.height - 272 * scale) / 2, scale};
    }
    const Shot shot = ShotCut(screen, place);
    std::printf("board\n%s", BoardRead(shot).c_str());
    std::printf("queue %s\n", QueueRead(shot).c_str());
    const auto cursor = CursorFind(shot);
    if (cursor)
        std::printf("cursor %d %d\n", cursor->first, cursor->second);
    else
        std::printf("cursor none\n");
    return 0;
}
