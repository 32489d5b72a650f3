// What an emulated handheld's screen shows, read from a QEMU screendump
// (PPM) against the game's own bitmaps:
//   pelmora_screen_read SCREEN.ppm ART_DIR [--png OUT.png]
// prints where the game's 480x272 picture stands on the screen ("at X Y",
// or "at none" when no title picture is found and the picture is taken at
// 0 0) and how large it is drawn there ("size W H"), whether it is drawn
// crisp ("crisp 1": each of the game's pixels a square of one colour, as
// at a whole scale with nearest-pixel scaling; "crisp 0" when smoothed),
// how it was scaled ("sampling nearest COLUMNS ROWS", each the narrowest
// and widest a game pixel is drawn, as "2-2"; or "sampling smooth"), the
// pixels outside it that are not black ("outside N"), then "title 1" or
// "title 0" (the title picture, where no text is drawn over it), the board
// as nine rows of '.', '1' to '7' or '?', the queue's three colours, the
// cursor's cell ("cursor X Y" or "cursor none") and, where the picture is
// crisp, the selected ball's yellow frame ("selected X Y" or "selected
// none").
// The picture is looked for 1:1 anywhere on the screen (a framebuffer
// console, a window of its own size), then at the largest scale that fits
// the screen, centred (as sdl12-compat shows it on a panel larger than the
// game); a game's screen, which has no title picture, is read there. --png writes the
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

// The screen's pixels outside the picture at PLACE (a pixel's margin
// about it left out, for a renderer's rounding) that are not black.
long OutsideCount(const Screen &screen, const Place &place)
{
    const double right = place.x0 + 480 * place.scale, bottom = place.y0 + 272 * place.scale;
    long count = 0;
    for (int y = 0; y < screen.height; y++)
        for (int x = 0; x < screen.width; x++) {
            const bool inside = x >= place.x0 - 1 && x < right + 1 && y >= place.y0 - 1 && y < bottom + 1;
            count += !inside && !Near(screen.At(x, y), Pixel{0, 0, 0});
        }
    return count;
}

// How the picture at PLACE was scaled. Drawn with nearest-pixel scaling,
// every screen pixel is the game pixel under its middle: the screen is
// then what the game's pixels, read at their middles, give again. The
// renderer's own origin may stand a fraction of a pixel from PLACE's, so
// the best of a few origins about it counts. Smoothed, a picture with any
// edge in it differs from that at its edges.
struct Sampling {
    bool nearest = false;
    int columnsMin = 0, columnsMax = 0, rowsMin = 0, rowsMax = 0;
};

// Whether a screen pixel whose middle falls at (U, V) of the game's
// picture drawn from (X0, Y0) at SX by SY shows the game pixel there, as
// the screen shows that pixel at its own middle; where it falls on the edge
// between two (a scale of 1.5 puts every other edge on a pixel's middle), a
// renderer may take either.
bool Explained(const Screen &screen, const Pixel &shown, double u, double v, double x0, double y0, double sx, double sy)
{
    const int gx = int(std::floor(u)), gy = int(std::floor(v));
    const double fu = u - gx, fv = v - gy;
    for (int dy = -1; dy <= 1; dy++) {
        if ((dy == -1 && fv > 0.02) || (dy == 1 && fv < 0.98))
            continue;
        for (int dx = -1; dx <= 1; dx++) {
            if ((dx == -1 && fu > 0.02) || (dx == 1 && fu < 0.98))
                continue;
            const int x = int(std::floor(x0 + (std::clamp(gx + dx, 0, 479) + 0.5) * sx));
            const int y = int(std::floor(y0 + (std::clamp(gy + dy, 0, 271) + 0.5) * sy));
            if (Near(shown, screen.At(std::clamp(x, 0, screen.width - 1), std::clamp(y, 0, screen.height - 1))))
                return true;
        }
    }
    return false;
}

Sampling SamplingRead(const Screen &screen, const Place &place)
{
    const int left = int(std::ceil(place.x0)) + 1, top = int(std::ceil(place.y0)) + 1;
    const int right = std::min(screen.width, int(place.x0 + 480 * place.scale)) - 1;
    const int bottom = std::min(screen.height, int(place.y0 + 272 * place.scale)) - 1;
    // A renderer draws into a viewport of whole pixels: its scale across
    // and down may each be a whole pixel's width off the exact one.
    const double across[] = {place.scale, std::floor(480 * place.scale) / 480, std::ceil(480 * place.scale) / 480};
    const double down[] = {place.scale, std::floor(272 * place.scale) / 272, std::ceil(272 * place.scale) / 272};
    // The renderer's origin, up to half a pixel from PLACE's: in quarters,
    // and in the thirds that a scale of 4/3 gives.
    const double shifts[] = {0, -0.25, 0.25, -1 / 3.0, 1 / 3.0, -0.5, 0.5};
    double best = 1, bestX = place.x0, bestY = place.y0, bestAcross = place.scale, bestDown = place.scale;
    for (double sx : across)
        for (double sy : down)
            for (double i : shifts)
                for (double j : shifts) {
                    if (best == 0)
                        break;
                    const double x0 = place.x0 + i, y0 = place.y0 + j;
                    long off = 0, all = 0;
                    for (int y = top; y < bottom && off <= best * all + 1000; y += 3) {
                        const double v = (y + 0.5 - y0) / sy;
                        for (int x = left; x < right; x++, all++) {
                            const double u = (x + 0.5 - x0) / sx;
                            off += !Explained(screen, screen.At(x, y), u, v, x0, y0, sx, sy);
                        }
                    }
                    const double share = all ? double(off) / all : 1;
                    if (share < best) {
                        best = share;
                        bestX = x0;
                        bestY = y0;
                        bestAcross = sx;
                        bestDown = sy;
                    }
                }
    Sampling sampling;
    sampling.nearest = best < 0.002;
    // How many screen columns (rows) show each game column (row).
    auto widths = [](double origin, double scale, int to, int count, int &least, int &most) {
        std::vector<int> width(count, 0);
        for (int at = 0; at < to; at++) {
            const int pixel = int(std::floor((at + 0.5 - origin) / scale));
            if (pixel >= 0 && pixel < count)
                width[pixel]++;
        }
        // The first and last may be cut by the screen's edge.
        least = *std::min_element(width.begin() + 1, width.end() - 1);
        most = *std::max_element(width.begin() + 1, width.end() - 1);
    };
    widths(bestX, bestAcross, screen.width, 480, sampling.columnsMin, sampling.columnsMax);
    widths(bestY, bestDown, screen.height, 272, sampling.rowsMin, sampling.rowsMax);
    return sampling;
}

// A smoothed picture at a scale that is not whole blurs the game's one-pixel
// edges, which the window tests' readers compare exactly: there the cells
// and the queue are told by the mean colours of a 3 x 3 grid over all but
// their edges (the balls' colours, and their marks, which tell a white
// ball from a lavender one that its blur has darkened), and the cursor by
// the frame that stands out most from the cell's own edges.
using Mean = std::array<double, 3>;
using Grid = std::array<Mean, 9>;

template <typename At> Mean MeanOf(At at, int x, int y, int w, int h)
{
    Mean mean{0, 0, 0};
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            const auto p = at(x + i, y + j);
            for (int c = 0; c < 3; c++)
                mean[c] += p[c] / double(w * h);
        }
    return mean;
}

double Distance(const Mean &a, const Mean &b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The means of the w x h pixels at (x, y), in thirds across and down.
template <typename At> Grid GridOf(At at, int x, int y, int w, int h)
{
    Grid grid;
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 3; i++)
            grid[j * 3 + i] = MeanOf(at, x + w * i / 3, y + h * j / 3, w * (i + 1) / 3 - w * i / 3, h * (j + 1) / 3 - h * j / 3);
    return grid;
}

double Distance(const Grid &a, const Grid &b)
{
    double sum = 0;
    for (int k = 0; k < 9; k++)
        sum += Distance(a[k], b[k]);
    return sum / 9;
}

// The sprite (0 to 7 of kCellRects, or of the queue's marks) whose grid is
// nearest, or -1 when none is near.
template <typename Sprite> int NearestSprite(const Grid &shown, Sprite sprite, int count, double limit)
{
    int best = -1;
    for (int c = 0; c < count; c++) {
        const double d = Distance(shown, sprite(c));
        if (d < limit) {
            limit = d;
            best = c;
        }
    }
    return best;
}

void SmoothedRead(const Shot &shot)
{
    auto shown = [&](int x, int y) { return shot.At(x, y); };
    auto art = [](int x, int y) { return g_Art.sprites.At(x, y); };
    std::string board;
    int cells[9][9];
    for (int y = 0; y < 9; y++) {
        for (int x = 0; x < 9; x++) {
            const Grid middle = GridOf(shown, 132 + 24 * x + 3, 27 + 24 * y + 3, 18, 18);
            cells[y][x] = NearestSprite(
                middle, [&](int c) { return GridOf(art, kCellRects[c][0] + 3, kCellRects[c][1] + 3, 18, 18); }, 8, 100);
            board += cells[y][x] < 0 ? '?' : cells[y][x] == 0 ? '.' : char('0' + cells[y][x]);
        }
        board += '\n';
    }
    std::string queue;
    for (int i = 0; i < 3; i++) {
        const Grid middle = GridOf(shown, 240 + 16 * i + 1, 4 + 1, 9, 8);
        const int c = NearestSprite(
            middle, [&](int c) { return GridOf(art, 1 + 12 * (c + 1) + 1, 121 + 1, 9, 8); }, 7, 100);
        queue += c < 0 ? '?' : char('1' + c);
    }
    // Each cell's top and left lines against its sprite's.
    double off[81];
    for (int y = 0; y < 9; y++)
        for (int x = 0; x < 9; x++) {
            const int c = std::max(cells[y][x], 0), px = 132 + 24 * x, py = 27 + 24 * y;
            double sum = 0;
            for (int i = 3; i < 21; i++) {
                const Mean top = MeanOf(shown, px + i, py, 1, 1), left = MeanOf(shown, px, py + i, 1, 1);
                sum += Distance(top, MeanOf(art, kCellRects[c][0] + i, kCellRects[c][1], 1, 1));
                sum += Distance(left, MeanOf(art, kCellRects[c][0], kCellRects[c][1] + i, 1, 1));
            }
            off[y * 9 + x] = sum / 36;
        }
    // The frame also blurs into the lines of the cells right of it and
    // below it: the cursor stands out from every other cell.
    const int most = int(std::max_element(off, off + 81) - off);
    double others = 0;
    for (int k = 0; k < 81; k++)
        if (k != most && !(k == most + 1 && most % 9 < 8) && k != most + 9)
            others = std::max(others, off[k]);
    std::printf("board\n%s", board.c_str());
    std::printf("queue %s\n", queue.c_str());
    if (off[most] > 20 && off[most] > 2 * others)
        std::printf("cursor %d %d\n", most % 9, most / 9);
    else
        std::printf("cursor none\n");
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
    // A game's screen has no title picture: it is read where the title
    // would stand, at the largest scale that fits, in the middle.
    const double fit = std::min(screen.width / 480.0, screen.height / 272.0);
    if (!found && fit > 1)
        place = Place{(screen.width - 480 * fit) / 2, (screen.height - 272 * fit) / 2, fit};
    if (found)
        std::printf("at %d %d\n", int(place.x0), int(place.y0));
    else
        std::printf("at none\n");
    std::printf("size %d %d\n", int(std::lround(480 * place.scale)), int(std::lround(272 * place.scale)));
    std::printf("crisp %d\n", Crisp(screen, place) ? 1 : 0);
    const Sampling sampling = SamplingRead(screen, place);
    if (sampling.nearest)
        std::printf("sampling nearest %d-%d %d-%d\n", sampling.columnsMin, sampling.columnsMax, sampling.rowsMin,
                    sampling.rowsMax);
    else
        std::printf("sampling smooth\n");
    std::printf("outside %ld\n", OutsideCount(screen, place));
    std::printf("title %d\n", found ? 1 : 0);
    const Shot shot = ShotCut(screen, place);
    if (!sampling.nearest && place.scale != std::floor(place.scale)) {
        SmoothedRead(shot);
        return 0;
    }
    std::printf("board\n%s", BoardRead(shot).c_str());
    std::printf("queue %s\n", QueueRead(shot).c_str());
    const auto cursor = CursorFind(shot);
    if (cursor)
        std::printf("cursor %d %d\n", cursor->first, cursor->second);
    else
        std::printf("cursor none\n");
    const auto selected = SelectionFind(shot);
    if (selected)
        std::printf("selected %d %d\n", selected->first, selected->second);
    else
        std::printf("selected none\n");
    return 0;
}
