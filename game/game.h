// The game state and the rules that change it.
#pragma once
#include <SDL.h>
#include <stdint.h>

enum {
    BOARD_SIZE = 9,
    BOARD_CELLS = BOARD_SIZE * BOARD_SIZE,
    QUEUE_LENGTH = 3,
    COLOR_COUNT = 7,
    SPAWN_COUNT = 3,
    RUN_MIN = 5,
    POINTS_PER_BALL = 10,
    KING_SCORE = 100,

    SPAWN_PAUSE_MS = 100,  // after each new ball, and the empty board at start
    MOVE_PAUSE_MS = 100,   // after the ball leaves, and after it arrives
    REMOVE_PAUSE_MS = 25,  // after each removed ball of a run
};

// Cell (x, y) is element x + 9 * y; 0 = empty, 1 to 7 = a ball's colour.
extern int32_t g_Board[BOARD_CELLS];
// The next colours to appear, element 0 first; 1 to 7 once a game started.
extern int32_t g_NextColors[QUEUE_LENGTH];
extern int32_t g_Score;
extern int32_t g_KingScore;     // shown at the top left
extern int32_t g_TileCursorX;   // the cursor cell, 0 to 8 each
extern int32_t g_TileCursorY;
extern int32_t g_TileSelectX;   // the selected ball; -1 in both for none
extern int32_t g_TileSelectY;
extern int32_t g_CursorVisible; // 0 while a game is set up or a ball moves

void BoardSpawnBall(void);
void BoardSpawnBalls(void);
void GameStart(void);

int BoardPathExists(int sourceX, int sourceY, int targetX, int targetY);
int BoardMoveBall(void);

int BoardRemoveLine(void);

void GameHandleKey(const SDL_KeyboardEvent *key);
