// Makes the game's three bitmaps: the sprite sheet (board cells, queue
// balls, side pictures), the title picture, and the font converted from an
// 8x16 console font. Every picture is painted here, by code; the output is
// read back and checked against the sprite table before the build goes on.
// It also paints the game's icon: PNG files for menus and launchers, and
// the window's own icon as source code that the game is built with.
//
//   pelmora_artgen CONSOLE_FONT.psf[.gz] DATA_DIRECTORY ICON_DIRECTORY
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "draw/layout.h"
#include "draw/sprite_table.h"
#include "tools/canvas.h"
#include "tools/colour.h"

namespace {

constexpr int kColours = 7;
constexpr float kCellBallRadius = 10.0f;
constexpr float kCellBallCentre = 11.5f; // from a cell's top left corner
constexpr float kSmallBallRadius = 4.7f;

// The seven ball colours, each with its own mark so that they can be told
// apart without colour at all. They were chosen so that every two of them
// stay far apart to every eye (PaletteCheck below), bright enough for the
// empty cell's grey and still with names a player uses.
constexpr Rgb kBallColours[kColours] = {
    {1.000f, 0.208f, 0.035f}, // red, a dot
    {0.212f, 0.839f, 0.580f}, // green, a ring
    {0.816f, 0.702f, 1.000f}, // lavender, a plus
    {1.000f, 1.000f, 0.000f}, // yellow, a bar
    {0.690f, 0.235f, 0.902f}, // purple, a cross
    {0.427f, 0.545f, 0.529f}, // slate, a triangle
    {0.910f, 1.000f, 1.000f}, // white, two upright bars
};

constexpr Rgb kBlack = {0, 0, 0};

// The palette painted with: the ball colours, or the ones given on the
// command line (to try another palette against the checks).
Rgb g_Palette[kColours];

// How a ball is marked: not at all (the title's name), with its colour's
// mark (the board), or with a bolder form of it (the queue's small balls).
enum { MARK_NONE, MARK_PLAIN, MARK_BOLD };

Rgb Mix(Rgb a, Rgb b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb Scale(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }

// Whether the point (u, v) of a ball of radius 1 lies on colour c's mark.
// A bold mark (the queue's small balls) has strokes about twice as thick,
// so that it still reads at a few pixels across.
bool MarkCovers(int c, float u, float v, bool bold)
{
    const float a = (u + v) * 0.7071f;
    const float b = (u - v) * 0.7071f;
    const float r = std::sqrt(u * u + v * v);
    const float t = bold ? 1.9f : 1.0f;   // stroke thickness
    const float l = bold ? 1.12f : 1.0f;  // stroke length
    switch (c) {
    case 1: return r < 0.30f * (bold ? 1.5f : 1.0f);
    case 2: return bold ? r > 0.30f && r < 0.64f : r > 0.22f && r < 0.42f;
    case 3: { // kept off the rim when bold, where it would read as a ring
        const float reach = bold ? 0.40f : 0.44f;
        return (std::fabs(u) < 0.12f * t && std::fabs(v) < reach) ||
               (std::fabs(v) < 0.12f * t && std::fabs(u) < reach);
    }
    case 4: return std::fabs(v) < 0.13f * t && std::fabs(u) < 0.46f * l;
    case 5: { // thinner than the other bold strokes, or its arms run together
        const float w = bold ? 0.17f : 0.12f, reach = bold ? 0.66f : 0.44f;
        return (std::fabs(a) < w && std::fabs(b) < reach) || (std::fabs(b) < w && std::fabs(a) < reach);
    }
    case 6: return v < 0.30f * l && std::fabs(u) < (v + 0.42f * l) * 0.58f * l;
    case 7: return std::fabs(v) < 0.40f * l && (std::fabs(u - 0.18f * t) < 0.09f * t ||
                                                std::fabs(u + 0.18f * t) < 0.09f * t);
    default: return false;
    }
}

// The light on a ball: what every point gets, and what it gets more as it
// faces the lamp at the upper left. Most of a ball's body then shows its
// colour at about 0.8 of its full strength.
constexpr float kAmbient = 0.55f;
constexpr float kDiffuse = 0.78f;

// What a point of a ball shows: nothing, its body, its mark, or the
// highlight over either.
enum BallPart { BALL_OUTSIDE, BALL_BODY, BALL_MARK, BALL_HIGHLIGHT };

// The ball's shading at the point (u, v) of a ball of radius 1: a sphere
// lit from the upper left, with a highlight and, unless mark is
// MARK_NONE, its colour's mark in dark or light ink.
BallPart BallShade(int c, float u, float v, int mark, Rgb &out)
{
    const float d2 = u * u + v * v;
    if (d2 > 1.0f)
        return BALL_OUTSIDE;
    const Rgb base = g_Palette[c - 1];
    const float lx = -0.48f, ly = -0.62f, lz = 0.62f;
    const float hx = lx, hy = ly, hz = lz + 1.0f;
    const float hn = std::sqrt(hx * hx + hy * hy + hz * hz);
    const float w = std::sqrt(1.0f - d2);
    const float diffuse = std::fmax(0.0f, u * lx + v * ly + w * lz);
    const float specular = std::pow(std::fmax(0.0f, (u * hx + v * hy + w * hz) / hn), 40.0f);
    const float rim = std::pow(1.0f - w, 3.0f) * 0.25f;
    BallPart part = BALL_BODY;
    out = Scale(base, kAmbient + kDiffuse * diffuse + rim);
    if (mark != MARK_NONE && MarkCovers(c, u, v, mark == MARK_BOLD)) {
        const float luminance = 0.3f * base.r + 0.59f * base.g + 0.11f * base.b;
        const Rgb ink = luminance > 0.5f ? Rgb{0.10f, 0.10f, 0.13f} : Rgb{0.97f, 0.97f, 0.97f};
        // A bold mark is drawn in full ink and the highlight passes under
        // it, so that its few pixels keep their shape.
        out = Mix(out, ink, mark == MARK_BOLD ? 1.0f : 0.85f);
        part = BALL_MARK;
        if (mark == MARK_BOLD)
            return part;
    }
    out = Mix(out, Rgb{1, 1, 1}, specular * 0.85f);
    return specular > 0.02f ? BALL_HIGHLIGHT : part;
}

void BallPaint(Canvas &canvas, float cx, float cy, float radius, int c, int mark)
{
    CanvasPaint(canvas, int(cx - radius) - 1, int(cy - radius) - 1, int(2 * radius) + 3,
                int(2 * radius) + 3, [&](float x, float y, Rgb &out) {
                    return BallShade(c, (x - cx) / radius, (y - cy) / radius, mark, out) != BALL_OUTSIDE;
                });
}

// The median colour of the pixels of a painted ball that show its body
// alone: not its mark, its highlight or its edge.
Rgb BallBodyMedian(const Canvas &canvas, float cx, float cy, float radius, int c, int mark)
{
    std::vector<float> channels[3];
    for (int y = int(cy - radius); y <= int(cy + radius); y++) {
        for (int x = int(cx - radius); x <= int(cx + radius); x++) {
            bool body = true;
            Rgb ignored;
            for (int corner = 0; corner < 4 && body; corner++)
                body = BallShade(c, (x + corner % 2 - cx) / radius, (y + corner / 2 - cy) / radius,
                                 mark, ignored) == BALL_BODY;
            if (!body)
                continue;
            const Rgb &p = canvas.At(x, y);
            channels[0].push_back(p.r);
            channels[1].push_back(p.g);
            channels[2].push_back(p.b);
        }
    }
    float median[3];
    for (int i = 0; i < 3; i++) {
        std::sort(channels[i].begin(), channels[i].end());
        median[i] = channels[i].empty() ? 0 : channels[i][channels[i].size() / 2];
    }
    return {median[0], median[1], median[2]};
}

// A board cell sunk into the board: dark upper and left edges, light
// lower and right ones, a flat floor between.
void CellPaint(Canvas &canvas, int x0, int y0)
{
    const Rgb floor = {0.41f, 0.40f, 0.44f};
    const Rgb shade = {0.26f, 0.25f, 0.29f};
    const Rgb light = {0.82f, 0.81f, 0.84f};
    const int size = CELL_PITCH;
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            Rgb c = floor;
            if (x == size - 1 || y == size - 1)
                c = light;
            else if (x == 0 || y == 0)
                c = shade;
            else if (x == 1 || y == 1)
                c = Mix(shade, floor, 0.5f);
            canvas.At(x0 + x, y0 + y) = c;
        }
    }
}

// A heap of balls whose middle stands on column cx of the picture: the
// screen edge cuts it in half, so it seems to lean in from outside.
void HeapPaint(Canvas &canvas, const int *rect, float cx, unsigned seed)
{
    Canvas picture(rect[2], rect[3], kBlack);
    const float radius = 7.5f;
    const float pitch = 15.0f;
    const int rows = 6;
    for (int row = 0; row < rows; row++) {
        const int count = rows - row;
        const float y = rect[3] - radius - 0.5f - row * 13.0f;
        for (int i = 0; i < count; i++) {
            seed = seed * 1103515245u + 12345u;
            const int c = int(seed >> 16) % kColours + 1;
            const float x = cx + (i - (count - 1) / 2.0f) * pitch;
            BallPaint(picture, x, y, radius, c, MARK_PLAIN);
        }
    }
    for (int y = 0; y < rect[3]; y++)
        for (int x = 0; x < rect[2]; x++)
            canvas.At(rect[0] + x, rect[1] + y) = picture.At(x, y);
}

Canvas SpritesPaint()
{
    Canvas sheet(SPRITE_SHEET_WIDTH, SPRITE_SHEET_HEIGHT, kBlack);
    const int visibleLeft = -SIDE_LEFT_X;
    const int visibleRight = SCREEN_WIDTH - SIDE_RIGHT_X;
    HeapPaint(sheet, g_SpriteRects[SPRITE_SIDE_LEFT], float(visibleLeft), 7u);
    HeapPaint(sheet, g_SpriteRects[SPRITE_SIDE_RIGHT], float(visibleRight), 11u);
    for (int c = 0; c <= kColours; c++) {
        const int *cell = g_SpriteRects[SPRITE_CELL + c];
        CellPaint(sheet, cell[0], cell[1]);
        if (c > 0)
            BallPaint(sheet, cell[0] + kCellBallCentre, cell[1] + kCellBallCentre, kCellBallRadius, c, MARK_PLAIN);
        const int *small = g_SpriteRects[SPRITE_SMALL_BALL + c];
        const float sx = small[0] + small[2] / 2.0f;
        const float sy = small[1] + small[3] / 2.0f;
        if (c > 0) {
            BallPaint(sheet, sx, sy, kSmallBallRadius, c, MARK_BOLD);
        } else {
            // Colour 0 never stands in the queue: an empty socket.
            CanvasPaint(sheet, small[0], small[1], small[2], small[3], [&](float x, float y, Rgb &out) {
                const float r = std::hypot(x - sx, y - sy);
                out = {0.25f, 0.25f, 0.27f};
                return r < kSmallBallRadius && r > 3.2f;
            });
        }
    }
    return sheet;
}

// The letters of the game's name as 5x7 dot patterns, each dot a ball.
const char *const kNamePattern[] = {
    "####. ##### #.... #...# .###. ####. .###.",
    "#...# #.... #.... ##.## #...# #...# #...#",
    "#...# #.... #.... #.#.# #...# #...# #...#",
    "####. ####. #.... #.#.# #...# ####. #####",
    "#.... #.... #.... #...# #...# #.#.. #...#",
    "#.... #.... #.... #...# #...# #..#. #...#",
    "#.... ##### ##### #...# .###. #...# #...#",
};

Canvas TitlePaint()
{
    Canvas title(SCREEN_WIDTH, SCREEN_HEIGHT, kBlack);
    // A dark blue glow behind the name that fades to black long before the
    // corners and the bottom line, where the title's texts stand.
    for (int y = 0; y < SCREEN_HEIGHT; y++) {
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            const float dx = (x - 240.0f) / 210.0f;
            const float dy = (y - 128.0f) / 58.0f;
            title.At(x, y) = Scale(Rgb{0.10f, 0.13f, 0.30f}, std::exp(-(dx * dx + dy * dy)));
        }
    }
    const float pitch = 10.0f;
    const int columns = int(std::string(kNamePattern[0]).size());
    const float left = (SCREEN_WIDTH - columns * pitch) / 2.0f + pitch / 2.0f;
    const float top = 88.0f;
    for (int row = 0; row < 7; row++) {
        for (int column = 0; column < columns; column++) {
            if (kNamePattern[row][column] != '#')
                continue;
            const int letter = column / 6;
            BallPaint(title, left + column * pitch, top + row * pitch, 4.6f, letter + 1, MARK_NONE);
        }
    }
    // The seven colours with their marks, as the player meets them.
    for (int c = 1; c <= kColours; c++)
        BallPaint(title, 240.0f + (c - 4) * 40.0f, 200.0f, 11.0f, c, MARK_PLAIN);
    return title;
}

// The icon: three balls on the falling diagonal of a rounded board tile,
// the game's line in small. RGBA, size x size, transparent around the tile.
std::vector<unsigned char> IconPaint(int size)
{
    const float s = float(size);
    const float inset = s * 0.03f;
    const float corner = s * 0.2f;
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
        const float at = s * (0.28f + 0.22f * i);
        BallPaint(canvas, at, at, s * 0.17f, colours[i], size >= 48 ? MARK_PLAIN : MARK_NONE);
    }
    // How much of each pixel the tile covers, painted white on black.
    Canvas cover(size, size, kBlack);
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
            const Rgb p = share > 0 ? Scale(canvas.At(x, y), 1.0f / share) : kBlack;
            for (float v : {p.r, p.g, p.b, share})
                rgba.push_back((unsigned char)std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255));
        }
    }
    return rgba;
}

constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};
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
        unsigned pixel = unsigned(rgba[i]) << 16 | unsigned(rgba[i + 1]) << 8 | rgba[i + 2];
        if (rgba[i + 3] < 128)
            pixel = kWindowIconClear;
        else if (pixel == kWindowIconClear)
            pixel ^= 0x010000; // an opaque pixel never takes the key's value
        std::fprintf(file, "%s0x%06x,", i % (4 * 8) ? " " : "\n    ", pixel);
    }
    std::fprintf(file, "\n};\n");
    return std::fclose(file) == 0;
}

bool IconsWrite(const std::string &dir)
{
    for (int size : kIconSizes) {
        const std::vector<unsigned char> rgba = IconPaint(size);
        if (!PngWrite(size, size, 4, rgba, dir + "/pelmora-" + std::to_string(size) + ".png"))
            return false;
        if (size == kWindowIconSize && !WindowIconWrite(rgba, dir + "/window_icon.inc"))
            return false;
    }
    return true;
}

// Reads an 8x16 PSF (version 1) console font, possibly gzipped, and maps
// the printable ASCII codes to their glyphs through its Unicode table.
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
            if (!sequence && unicode >= 32 && unicode < 127 && !glyphs.count(unicode)) {
                const unsigned char *rows = &data[4 + glyph * GLYPH_HEIGHT];
                glyphs[unicode].assign(rows, rows + GLYPH_HEIGHT);
            }
        }
    }
    return glyphs.size() == 95;
}

constexpr int kFontColumns = 16;
constexpr int kFontCodes = 128;

Canvas FontPaint(const std::map<int, std::vector<unsigned char>> &glyphs)
{
    Canvas font(kFontColumns * GLYPH_WIDTH, kFontCodes / kFontColumns * GLYPH_HEIGHT, kBlack);
    const Rgb ink = {0.93f, 0.93f, 0.88f};
    for (const auto &[code, rows] : glyphs) {
        const int x0 = code % kFontColumns * GLYPH_WIDTH;
        const int y0 = code / kFontColumns * GLYPH_HEIGHT;
        for (int y = 0; y < GLYPH_HEIGHT; y++)
            for (int x = 0; x < GLYPH_WIDTH; x++)
                if (rows[y] & (0x80 >> x))
                    font.At(x0 + x, y0 + y) = ink;
    }
    return font;
}

bool Dark(const std::array<unsigned char, 3> &p, int limit)
{
    return p[0] <= limit && p[1] <= limit && p[2] <= limit;
}

int failures = 0;

void Check(bool ok, const std::string &what)
{
    if (ok)
        return;
    std::fprintf(stderr, "pelmora_artgen: %s\n", what.c_str());
    failures++;
}

// The sheet as written: every rectangle of the table inside it, in its
// row at its pitch, painted inside, and black gutters everywhere else.
void SpritesCheck(const BmpImage &sheet)
{
    Check(sheet.width >= SPRITE_SHEET_WIDTH && sheet.height >= SPRITE_SHEET_HEIGHT,
          "sprite sheet too small");
    if (failures)
        return;
    std::vector<bool> inside(size_t(sheet.width) * sheet.height, false);
    for (int s = 0; s < SPRITE_COUNT; s++) {
        const int *r = g_SpriteRects[s];
        Check(r[0] >= 0 && r[1] >= 0 && r[0] + r[2] <= sheet.width && r[1] + r[3] <= sheet.height,
              "sprite " + std::to_string(s) + " outside the sheet");
        if (s >= SPRITE_CELL && s < SPRITE_SMALL_BALL)
            Check(r[0] == 1 + 25 * (s - SPRITE_CELL) && r[1] == 96 && r[2] == 24 && r[3] == 24,
                  "cell sprite " + std::to_string(s) + " off its row");
        if (s >= SPRITE_SMALL_BALL)
            Check(r[0] == 1 + 12 * (s - SPRITE_SMALL_BALL) && r[1] == 121 && r[2] == 11 && r[3] == 10,
                  "queue sprite " + std::to_string(s) + " off its row");
        if (failures)
            return;
        bool painted = false;
        for (int y = r[1]; y < r[1] + r[3]; y++) {
            for (int x = r[0]; x < r[0] + r[2]; x++) {
                Check(!inside[size_t(y) * sheet.width + x], "sprites overlap");
                inside[size_t(y) * sheet.width + x] = true;
                painted = painted || !Dark(sheet.At(x, y), 0);
            }
        }
        Check(painted, "sprite " + std::to_string(s) + " is empty");
    }
    bool gutters = true;
    for (int y = 0; y < sheet.height; y++)
        for (int x = 0; x < sheet.width; x++)
            gutters = gutters && (inside[size_t(y) * sheet.width + x] || Dark(sheet.At(x, y), 0));
    Check(gutters, "paint in a gutter between sprites");
    for (int a = 1; a <= kColours; a++) {
        for (int b = a + 1; b <= kColours; b++) {
            const int *ra = g_SpriteRects[SPRITE_CELL + a];
            const int *rb = g_SpriteRects[SPRITE_CELL + b];
            Check(sheet.At(ra[0] + 8, ra[1] + 8) != sheet.At(rb[0] + 8, rb[1] + 8),
                  "two ball colours look the same");
        }
    }
}

// Every two balls' body colours, as painted, are at least this far apart
// (CIEDE2000) in normal vision and in each simulated dichromacy.
constexpr float kBodyDistanceMin = 15.0f;
// Two queue balls differ in grey alone where at least this many of their
// pixels differ by a sixth of the grey scale or more.
constexpr int kGreyPixelsMin = 8;
constexpr float kGreyStep = 1.0f / 6;

// The smallest distance between two balls' bodies over all visions, and
// which pair and vision it was.
float BodyDistanceSmallest(const Canvas &sheet, int &first, int &second, int &vision)
{
    Rgb bodies[kColours];
    for (int c = 1; c <= kColours; c++) {
        const int *cell = g_SpriteRects[SPRITE_CELL + c];
        bodies[c - 1] = BallBodyMedian(sheet, cell[0] + kCellBallCentre, cell[1] + kCellBallCentre, kCellBallRadius, c, MARK_PLAIN);
    }
    float smallest = 1e9f;
    for (int v = 0; v < VISION_COUNT; v++) {
        for (int a = 0; a < kColours; a++) {
            for (int b = a + 1; b < kColours; b++) {
                const float d = DeltaE2000(LabFromRgb(VisionSimulate(bodies[a], v)),
                                           LabFromRgb(VisionSimulate(bodies[b], v)));
                if (d < smallest) {
                    smallest = d;
                    first = a + 1;
                    second = b + 1;
                    vision = v;
                }
            }
        }
    }
    return smallest;
}

// The pairs of queue balls that look alike in a greyscale picture.
int QueueGreyTwins(const Canvas &sheet, std::string &which)
{
    int twins = 0;
    for (int a = 1; a <= kColours; a++) {
        for (int b = a + 1; b <= kColours; b++) {
            const int *ra = g_SpriteRects[SPRITE_SMALL_BALL + a];
            const int *rb = g_SpriteRects[SPRITE_SMALL_BALL + b];
            int differing = 0;
            for (int y = 0; y < ra[3]; y++)
                for (int x = 0; x < ra[2]; x++)
                    differing += std::fabs(GreyFromRgb(sheet.At(ra[0] + x, ra[1] + y)) -
                                           GreyFromRgb(sheet.At(rb[0] + x, rb[1] + y))) >= kGreyStep;
            if (differing < kGreyPixelsMin) {
                twins++;
                which += " " + std::to_string(a) + "&" + std::to_string(b);
            }
        }
    }
    return twins;
}

// The palette as painted, before anything is written: balls every eye
// tells apart, and queue balls that differ without colour.
bool PaletteCheck(const Canvas &sheet)
{
    int first = 0, second = 0, vision = 0;
    const float smallest = BodyDistanceSmallest(sheet, first, second, vision);
    std::string twins;
    const int twinCount = QueueGreyTwins(sheet, twins);
    if (smallest < kBodyDistanceMin)
        std::fprintf(stderr,
                     "pelmora_artgen: balls %d and %d are only %.1f apart in %s (CIEDE2000, at least %.0f)\n",
                     first, second, smallest, g_VisionNames[vision], kBodyDistanceMin);
    if (twinCount)
        std::fprintf(stderr, "pelmora_artgen: %d pairs of queue balls look alike in grey:%s\n", twinCount,
                     twins.c_str());
    return smallest >= kBodyDistanceMin && twinCount == 0;
}

// The title's texts stand on black cells: their places must be dark.
void TitleCheck(const BmpImage &title)
{
    Check(title.width == SCREEN_WIDTH && title.height == SCREEN_HEIGHT, "title is not screen-sized");
    if (failures)
        return;
    const int calm[][4] = {{0, 0, 96, 56}, {408, 0, 64, 16}, {100, 250, 288, 16}};
    for (const auto &area : calm) {
        bool dark = true;
        for (int y = area[1]; y < area[1] + area[3]; y++)
            for (int x = area[0]; x < area[0] + area[2]; x++)
                dark = dark && Dark(title.At(x, y), 12);
        Check(dark, "title not dark where a text stands at " + std::to_string(area[0]) + "," +
                        std::to_string(area[1]));
    }
}

void FontCheck(const BmpImage &font)
{
    Check(font.width == kFontColumns * GLYPH_WIDTH &&
              font.height == kFontCodes / kFontColumns * GLYPH_HEIGHT,
          "font has the wrong size");
    if (failures)
        return;
    auto lit = [&](int code) {
        int count = 0;
        for (int y = 0; y < GLYPH_HEIGHT; y++)
            for (int x = 0; x < GLYPH_WIDTH; x++)
                count += !Dark(font.At(code % kFontColumns * GLYPH_WIDTH + x,
                                       code / kFontColumns * GLYPH_HEIGHT + y), 0);
        return count;
    };
    Check(lit(' ') == 0 && lit(0) == 0, "blank glyphs are not blank");
    for (int code = '!'; code < 127; code++)
        Check(lit(code) > 0, "glyph " + std::to_string(code) + " is empty");
}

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
    std::copy(std::begin(kBallColours), std::end(kBallColours), g_Palette);
    if (argc == 6 && std::string(argv[1]) == "--palette") {
        if (!PaletteRead(argv[2])) {
            std::fprintf(stderr, "pelmora_artgen: a palette is seven RRGGBB, comma-separated\n");
            return 2;
        }
        argv += 2;
        argc -= 2;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: pelmora_artgen [--palette RRGGBB,...] CONSOLE_FONT DATA_DIRECTORY "
                             "ICON_DIRECTORY\n");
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
    if (!PaletteCheck(sprites)) {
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
    return failures ? 1 : 0;
}
