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
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/shot_read.h"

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

// The game's 480x272 picture where it stands on the screen.
Shot ShotCut(const Screen &screen, int x0, int y0)
{
    Shot shot;
    shot.width = 480;
    shot.height = 272;
    for (int y = 0; y < 272; y++)
        for (int x = 0; x < 480; x++)
            shot.pixels.push_back(screen.At(x0 + x, y0 + y));
    return shot;
}

// Whether the title's middle band nearly stands at (x0, y0), seen at every
// eighth pixel: the quick look before the whole comparison.
bool TitleGlimpsed(const Screen &screen, int x0, int y0)
{
    int off = 0, all = 0;
    for (int y = 60; y < 245; y += 8)
        for (int x = 0; x < 480; x += 8, all++)
            off += !Near(screen.At(x0 + x, y0 + y), g_Art.title.At(x, y));
    return off < all / 50;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: pelmora_screen_read SCREEN.ppm ART_DIR\n");
        return 2;
    }
    Screen screen;
    g_Art.title = BmpRead(std::string(argv[2]) + "/title.bmp");
    g_Art.sprites = BmpRead(std::string(argv[2]) + "/sprites.bmp");
    if (!ScreenRead(argv[1], screen) || !g_Art.title.width || !g_Art.sprites.width) {
        std::fprintf(stderr, "pelmora_screen_read: no screen in %s or no bitmaps in %s\n", argv[1], argv[2]);
        return 2;
    }
    // Where the title picture stands, if anywhere.
    Shot shot = ShotCut(screen, 0, 0);
    bool found = false;
    for (int y = 0; y + 272 <= screen.height && !found; y++) {
        for (int x = 0; x + 480 <= screen.width && !found; x++) {
            if (!TitleGlimpsed(screen, x, y))
                continue;
            Shot there = ShotCut(screen, x, y);
            if ((found = TitlePictureShown(there))) {
                shot = there;
                std::printf("at %d %d\n", x, y);
            }
        }
    }
    if (!found)
        std::printf("at none\n");
    std::printf("title %d\n", found ? 1 : 0);
    std::printf("board\n%s", BoardRead(shot).c_str());
    std::printf("queue %s\n", QueueRead(shot).c_str());
    const auto cursor = CursorFind(shot);
    if (cursor)
        std::printf("cursor %d %d\n", cursor->first, cursor->second);
    else
        std::printf("cursor none\n");
    return 0;
}
