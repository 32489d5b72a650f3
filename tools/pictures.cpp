#include "tools/pictures.h"

#include <cmath>
#include <string>

#include "draw/layout.h"
#include "draw/sprite_table.h"
#include "tools/ball.h"

namespace {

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

} // namespace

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
static const char *const kNamePattern[] = {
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
            title.At(x, y) = Scale(kTitleNight, std::exp(-(dx * dx + dy * dy)));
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

