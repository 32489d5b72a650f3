/*
 * Holds the game's state, sets up a new game and drops balls from the colour queue onto random
 * empty cells. Each ball placed is followed by a shown frame, so the player sees them land one by
 * one.
 */
#include <string.h>

#include "draw/draw.h"
#include "game/game.h"
#include "shell/platform.h"
#include "shell/shell.h"

int32_t g_Board[BOARD_CELLS];
int32_t g_NextColors[QUEUE_LENGTH];
int32_t g_Score;
int32_t g_KingScore;
int32_t g_TileCursorX;
int32_t g_TileCursorY;
int32_t g_TileSelectX;
int32_t g_TileSelectY;
int32_t g_CursorVisible;

static int32_t ColorNew(void) { return PlatformRand() % COLOR_COUNT + 1; }

void BoardSpawnBall(void)
{
    int empty = 0;
    for (int i = 0; i < BOARD_CELLS; i++)
        if (g_Board[i] == 0)
            empty++;
    // A full board returns before the queue shifts, so the announced colours stay.
    if (empty == 0)
        return;
    int k = empty == 1 ? 0 : PlatformRand() % empty;
    for (int i = 0; i < BOARD_CELLS; i++) {
        if (g_Board[i] != 0)
            continue;
        // Counts down over empty cells only: k = 2 passes two of them and fills the third.
        if (k-- > 0)
            continue;
        int32_t colour = g_NextColors[0];
        g_NextColors[0] = g_NextColors[1];
        g_NextColors[1] = g_NextColors[2];
        g_NextColors[2] = ColorNew();
        g_Board[i] = colour;
        return;
    }
}

void BoardSpawnBalls(void)
{
    // The pauses come even when a full board takes no ball.
    for (int i = 0; i < SPAWN_COUNT; i++) {
        BoardSpawnBall();
        FrameShow(SPAWN_PAUSE_MS);
    }
}

void GameStart(void)
{
    memset(g_Board, 0, sizeof g_Board);
    g_Score = 0;
    g_KingScore = KING_SCORE;
    g_TileCursorY = BOARD_SIZE / 2;
    g_TileCursorX = BOARD_SIZE / 2;
    g_CursorVisible = 0;
    // Cleared before the first frame, or a selection left from the last game would be drawn.
    g_TileSelectY = -1;
    g_TileSelectX = -1;
    for (int i = 0; i < QUEUE_LENGTH; i++)
        g_NextColors[i] = ColorNew();
    FrameShow(SPAWN_PAUSE_MS);
    BoardSpawnBalls();
    g_CursorVisible = 1;
    g_InGame = 1;
}
