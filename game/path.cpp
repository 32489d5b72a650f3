#include <string.h>

#include "draw/draw.h"
#include "game/game.h"

// Grows the reached region over a private copy of the board, sweep after
// sweep: reached cells are negative, balls are walls, 0 is not reached yet.
// A cell takes one less than its lowest reached neighbour, so values
// written early in a sweep already carry it further along that sweep.
int BoardPathExists(int sourceX, int sourceY, int targetX, int targetY)
{
    int32_t work[BOARD_CELLS];
    memcpy(work, g_Board, sizeof work);
    work[sourceX + BOARD_SIZE * sourceY] = -1;
    for (;;) {
        int progress = 0;
        for (int y = 0; y < BOARD_SIZE; y++) {
            for (int x = 0; x < BOARD_SIZE; x++) {
                int32_t *cell = &work[x + BOARD_SIZE * y];
                if (*cell != 0)
                    continue;
                if (x + 1 < BOARD_SIZE && cell[1] < 0)
                    *cell = cell[1] - 1;
                if (x > 0 && cell[-1] < *cell)
                    *cell = cell[-1] - 1;
                if (y + 1 < BOARD_SIZE && cell[BOARD_SIZE] < *cell)
                    *cell = cell[BOARD_SIZE] - 1;
                if (y > 0 && cell[-BOARD_SIZE] < *cell)
                    *cell = cell[-BOARD_SIZE] - 1;
                if (*cell < 0)
                    progress = 1;
            }
        }
        if (work[targetX + BOARD_SIZE * targetY] < 0)
            return 1;
        if (!progress)
            return 0;
    }
}

int BoardMoveBall(void)
{
    if (!BoardPathExists(g_TileSelectX, g_TileSelectY, g_TileCursorX, g_TileCursorY))
        return 0;
    g_CursorVisible = 0;
    int32_t *source = &g_Board[g_TileSelectX + BOARD_SIZE * g_TileSelectY];
    int32_t colour = *source;
    *source = 0;
    g_TileSelectY = -1;
    g_TileSelectX = -1;
    FrameShow(MOVE_PAUSE_MS);
    g_Board[g_TileCursorX + BOARD_SIZE * g_TileCursorY] = colour;
    FrameShow(MOVE_PAUSE_MS);
    g_CursorVisible = 1;
    return 1;
}
