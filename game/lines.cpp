#include "draw/draw.h"
#include "game/game.h"

// The best run found so far: colour (0 = none), length, first cell in
// scanning order and the direction it was scanned in.
enum { BEST_COLOUR, BEST_LENGTH, BEST_X, BEST_Y, BEST_STEP_X, BEST_STEP_Y, BEST_FIELDS };

// Ends the current run at (x, y), the cell after its last ball. Only a
// strictly longer run replaces the best, so the first of equals stays.
static void RunClose(int colour, int length, int x, int y, int stepX, int stepY, int *best)
{
    if (length < RUN_MIN || length <= best[BEST_LENGTH])
        return;
    best[BEST_COLOUR] = colour;
    best[BEST_LENGTH] = length;
    best[BEST_X] = x - length * stepX;
    best[BEST_Y] = y - length * stepY;
    best[BEST_STEP_X] = stepX;
    best[BEST_STEP_Y] = stepY;
}

static void ScanLineWalk(int x, int y, int stepX, int stepY, int *best)
{
    int colour = 0;
    int length = 0;
    for (; x >= 0 && x < BOARD_SIZE && y >= 0 && y < BOARD_SIZE; x += stepX, y += stepY) {
        int32_t value = g_Board[x + BOARD_SIZE * y];
        if (colour != 0 && value == colour) {
            length++;
        } else {
            RunClose(colour, length, x, y, stepX, stepY, best);
            colour = value;
            length = 1;
        }
    }
    RunClose(colour, length, x, y, stepX, stepY, best);
}

int BoardRemoveLine(void)
{
    int best[BEST_FIELDS] = {0, 0, 0, 0, 0, 0};
    // Diagonals shorter than a run are not scanned: the rising ones have
    // x + y from 4 to 12, the falling ones x - y from -4 to 4.
    const int diagonals = 2 * (BOARD_SIZE - RUN_MIN) + 1;
    const int last = BOARD_SIZE - 1;
    const int shortest = RUN_MIN - 1;
    for (int y = 0; y < BOARD_SIZE; y++)
        ScanLineWalk(0, y, 1, 0, best);
    for (int x = 0; x < BOARD_SIZE; x++)
        ScanLineWalk(x, 0, 0, 1, best);
    // Each diagonal starts on the left edge until that runs out, then on
    // the bottom (rising) or top (falling) edge.
    for (int d = 0; d < diagonals; d++) {
        if (d + shortest <= last)
            ScanLineWalk(0, d + shortest, 1, -1, best);
        else
            ScanLineWalk(d - shortest, last, 1, -1, best);
    }
    for (int d = 0; d < diagonals; d++) {
        if (d + shortest <= last)
            ScanLineWalk(0, shortest - d, 1, 1, best);
        else
            ScanLineWalk(d - shortest, 0, 1, 1, best);
    }

    if (best[BEST_COLOUR] == 0)
        return 0;
    int x = best[BEST_X];
    int y = best[BEST_Y];
    for (int i = 0; i < best[BEST_LENGTH]; i++) {
        g_Board[x + BOARD_SIZE * y] = 0;
        g_Score += POINTS_PER_BALL;
        FrameShow(REMOVE_PAUSE_MS);
        x += best[BEST_STEP_X];
        y += best[BEST_STEP_Y];
    }
    return 1;
}
