/*
 * Composes each frame afresh in g_Screen from the game's state, back to front, so nothing is
 * erased piecemeal. The selection and cursor frames come after all the cells, because their right
 * and bottom lines would otherwise be covered by the neighbours. Only the blink phase carries over
 * from one frame to the next.
 */
#include <stdio.h>
#include <stdlib.h>

#include "draw/draw.h"
#include "draw/layout.h"
#include "draw/sprite_table.h"
#include "game/game.h"
#include "shell/platform.h"
#include "shell/shell.h"

enum { BLINK_PHASES = 32, BLINK_STEP = 15 };

int g_CursorBlink;

static void RectFill(int x, int y, int w, int h, Uint32 colour)
{
    SDL_Rect rect = {(Sint16)x, (Sint16)y, (Uint16)w, (Uint16)h};
    SDL_FillRect(g_Screen, &rect, colour);
}

// A one-pixel frame around a cell; its right and bottom lines fall on the
// neighbouring cells, and its bottom right corner stays undrawn.
static void CellFrameDraw(int column, int row, Uint8 r, Uint8 g, Uint8 b)
{
    Uint32 colour = SDL_MapRGB(g_Screen->format, r, g, b);
    int x = BOARD_ORIGIN_X + CELL_PITCH * column;
    int y = BOARD_ORIGIN_Y + CELL_PITCH * row;
    RectFill(x, y, CELL_PITCH, 1, colour);
    RectFill(x, y, 1, CELL_PITCH, colour);
    // Column 8 puts this line at x = 132 + 24 * 9 = 348, still inside the grey background, whose
    // last pixel is 349.
    RectFill(x + CELL_PITCH, y, 1, CELL_PITCH, colour);
    RectFill(x, y + CELL_PITCH, CELL_PITCH, 1, colour);
}

void SelectionDraw(void) { CellFrameDraw(g_TileSelectX, g_TileSelectY, 255, 255, 0); }

void CursorDraw(void)
{
    // Light grey at phase 0, black at phase 16, light grey again at 32.
    Uint8 v = (Uint8)(abs(g_CursorBlink - BLINK_PHASES / 2) * BLINK_STEP);
    CellFrameDraw(g_TileCursorX, g_TileCursorY, v, v, v);
    // The blink counts drawn frames, not time: an animation's frames advance it too, and it stands
    // still while the cursor is hidden.
    g_CursorBlink = (g_CursorBlink + 1) % BLINK_PHASES;
}

void GameDraw(void)
{
    RectFill(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, SDL_MapRGB(g_Screen->format, 0, 0, 0));
    SpriteDraw(SPRITE_SIDE_LEFT, SIDE_LEFT_X, SIDE_Y);
    SpriteDraw(SPRITE_SIDE_RIGHT, SIDE_RIGHT_X, SIDE_Y);
    RectFill(BOARD_BACK_X, BOARD_BACK_Y, BOARD_BACK_SIZE, BOARD_BACK_SIZE,
             SDL_MapRGB(g_Screen->format, 173, 170, 173));
    // Empty cells are drawn as well: colour 0 gives sprite 2, the empty cell's picture.
    for (int y = 0; y < BOARD_SIZE; y++)
        for (int x = 0; x < BOARD_SIZE; x++)
            SpriteDraw(g_Board[x + BOARD_SIZE * y] + SPRITE_CELL,
                       BOARD_ORIGIN_X + CELL_PITCH * x, BOARD_ORIGIN_Y + CELL_PITCH * y);
    if (g_TileSelectX >= 0 && g_TileSelectY >= 0)
        SelectionDraw();
    if (g_CursorVisible)
        CursorDraw();

    char number[16];
    snprintf(number, sizeof number, "%d", (int)g_KingScore);
    TextDraw(KING_SCORE_X, TOP_TEXT_Y, number);
    // Padded to six characters, 48 pixels from x = 432, the score ends exactly at the right edge;
    // a seventh digit would fall off it.
    snprintf(number, sizeof number, "% 6d", (int)g_Score);
    TextDraw(SCORE_X, TOP_TEXT_Y, number);
    TextDraw(NEXT_LABEL_X, TOP_TEXT_Y, "Next:");
    for (int i = 0; i < QUEUE_LENGTH; i++)
        SpriteDraw(g_NextColors[i] + SPRITE_SMALL_BALL, QUEUE_X + QUEUE_PITCH * i, QUEUE_Y);
}

void FrameShow(int pauseMs)
{
    GameDraw();
    PlatformFlip();
    PlatformDelay(pauseMs);
}
