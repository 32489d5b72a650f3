/*
 * Paints the icon at several sizes and writes it as PNG files and as a C array. The transparent
 * painting is the base for the rest: the maskable variant paints a smaller one and lays it over an
 * opaque background, and the window icon reduces its alpha to a colour key. The writer runs
 * through the sizes and stops at the first failure, leaving earlier files in place.
 */
#include "tools/icon.h"

#include <cmath>
#include <cstdio>

#include "tools/ball.h"
#include "tools/pictures.h"

// The game's line in small.
std::vector<unsigned char> IconPaint(int size)
{
    const float s = float(size);
    const float inset = s * 0.03f;
    const float corner = s * 0.2f;
    // Distance to an inner square, compared with the corner radius, gives the rounded outline. At
    // size 100 the inner square reaches 27 from the middle: (97, 50) is 20 beyond it and still on
    // the tile, while (97, 97) is 20 beyond on both axes and off it.
    auto onTile = [&](float x, float y) {
        const float half = s / 2 - inset;
        const float dx = std::fmax(std::fabs(x - s / 2) - (half - corner), 0.0f);
        const float dy = std::fmax(std::fabs(y - s / 2) - (half - corner), 0.0f);
        return dx * dx + dy * dy <= corner * corner;
    };
    Canvas canvas(size, size, kBlack);
    CanvasPaint(canvas, 0, 0, size, size, [&](float x, float y, Rgb &out) {
        out = Mix(Rgb{0.50f, 0.49f, 0.54f}, Rgb{0.22f, 0.21f, 0.25f}, y / s);
        return onTile(x, y);
    });
    const int colours[3] = {1, 4, 3};
    for (int i = 0; i < 3; i++) {
        // Centres fall at 0.28, 0.50 and 0.72 of the size. Neighbours are about 0.31 apart, less
        // than two radii, so the balls overlap and their order matters.
        const float at = s * (0.28f + 0.22f * i);
        BallPaint(canvas, at, at, s * 0.17f, colours[i], size >= 48 ? MARK_PLAIN : MARK_NONE);
    }
    // How much of each pixel the tile covers, painted white on black.
    Canvas cover(size, size, kBlack);
    // This must use the same outline test as the tile above, or the division below would brighten
    // or darken the edge.
    CanvasPaint(cover, 0, 0, size, size, [&](float x, float y, Rgb &out) {
        out = Rgb{1, 1, 1};
        return onTile(x, y);
    });
    std::vector<unsigned char> rgba;
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            // The tile's edge was blended with black: undo it, the alpha
            // channel blends it now.
            const float share = cover.At(x, y).r;
            // A stored 0.2 at half coverage becomes 0.4 again. Uncovered pixels stay black, which
            // also avoids dividing by zero.
            const Rgb p = share > 0 ? Scale(canvas.At(x, y), 1.0f / share) : kBlack;
            for (float v : {p.r, p.g, p.b, share})
                rgba.push_back((unsigned char)std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255));
        }
    }
    return rgba;
}

std::vector<unsigned char> IconMaskablePaint(int size)
{
    // At 0.6 of the size, the tile reaches 0.35 of it from the middle.
    const int inner = int(std::lround(size * 0.6));
    // For 512 the inner tile is 307 pixels wide and starts at 102; the odd pixel left over goes to
    // the right and bottom.
    const int at = (size - inner) / 2;
    const std::vector<unsigned char> tile = IconPaint(inner);
    std::vector<unsigned char> rgb;
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const bool in = x >= at && x < at + inner && y >= at && y < at + inner;
            // The tile has four bytes a pixel, the result three. Outside the tile the pointer is
            // null, and the background is used alone.
            const unsigned char *p = in ? &tile[size_t((y - at) * inner + x - at) * 4] : nullptr;
            const float share = p ? p[3] / 255.0f : 0.0f;
            const float night[3] = {kTitleNight.r, kTitleNight.g, kTitleNight.b};
            for (int c = 0; c < 3; c++) {
                const float back = night[c] * 255.0f;
                // Blends by alpha: a background of 76.5 under a tile value of 100 with alpha 51, a
                // share of 0.2, gives 81.2, stored as 81.
                rgb.push_back((unsigned char)std::lround(p ? back + (p[c] - back) * share : back));
            }
        }
    }
    return rgb;
}

namespace {

constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 192, 256};
constexpr int kMaskableIconSize = 512;
// Must be one of kIconSizes, since the window icon is written only when the loop reaches this
// size.
constexpr int kWindowIconSize = 32;
constexpr unsigned kWindowIconClear = 0xff00ff;


// The window's icon as C source: one 0xRRGGBB number a pixel, and the
// colour key where the icon is transparent.
bool WindowIconWrite(const std::vector<unsigned char> &rgba, const std::string &path)
{
    FILE *file = std::fopen(path.c_str(), "w");
    if (!file)
        return false;
    std::fprintf(file, "// Painted by pelmora_artgen: the window's %dx%d icon.\n", kWindowIconSize,
                 kWindowIconSize);
    std::fprintf(file, "enum { WINDOW_ICON_SIZE = %d, WINDOW_ICON_CLEAR = 0x%06x };\n",
                 kWindowIconSize, kWindowIconClear);
    std::fprintf(file, "static Uint32 g_WindowIcon[WINDOW_ICON_SIZE * WINDOW_ICON_SIZE] = {");
    for (size_t i = 0; i < rgba.size(); i += 4) {
        // Red goes in the high byte. A colour key has no partial transparency, so alpha below 128
        // becomes the key and the rest turns opaque; an opaque 0xff00ff is stored as 0xfe00ff.
        unsigned pixel = unsigned(rgba[i]) << 16 | unsigned(rgba[i + 1]) << 8 | rgba[i + 2];
        if (rgba[i + 3] < 128)
            pixel = kWindowIconClear;
        else if (pixel == kWindowIconClear)
            pixel ^= 0x010000; // an opaque pixel never takes the key's value
        // The index moves four bytes a pixel, so a new line starts every eight pixels.
        std::fprintf(file, "%s0x%06x,", i % (4 * 8) ? " " : "\n    ", pixel);
    }
    std::fprintf(file, "\n};\n");
    // Closing flushes buffered text, so a failure here also counts as a failed write.
    return std::fclose(file) == 0;
}

} // namespace

bool IconsWrite(const std::string &dir)
{
    for (int size : kIconSizes) {
        const std::vector<unsigned char> rgba = IconPaint(size);
        if (!PngWrite(size, size, 4, rgba, dir + "/pelmora-" + std::to_string(size) + ".png"))
            return false;
        if (size == kWindowIconSize && !WindowIconWrite(rgba, dir + "/window_icon.inc"))
            return false;
    }
    return PngWrite(kMaskableIconSize, kMaskableIconSize, 3, IconMaskablePaint(kMaskableIconSize),
                    dir + "/pelmora-maskable-" + std::to_string(kMaskableIconSize) + ".png");
}

