#include "game/game.h"
#include "shell/shell.h"

// The action button: select the ball under the cursor, or move the
// selected ball there and play out the turn.
static void GameAct(void)
{
    if (g_Board[g_TileCursorX + BOARD_SIZE * g_TileCursorY] != 0) {
        g_TileSelectX = g_TileCursorX;
        g_TileSelectY = g_TileCursorY;
        return;
    }
    if (g_TileSelectX < 0 || g_TileSelectY < 0 || !BoardMoveBall())
        return;
    // New balls come only after a move that completed no run.
    if (BoardRemoveLine())
        return;
    BoardSpawnBalls();
    BoardRemoveLine();
}

// Moves the cursor by one cell, wrapping around at the board's edges.
static int32_t CursorWrap(int32_t coordinate, int step)
{
    return (coordinate + step + BOARD_SIZE) % BOARD_SIZE;
}

void GameHandleKey(const SDL_KeyboardEvent *key)
{
    if (key->type != SDL_KEYDOWN)
        return;
    switch (key->keysym.sym) {
    case SDLK_RETURN: // START
    case SDLK_ESCAPE: // SELECT
        MenuStart();
        break;
    case SDLK_PAUSE: // the power switch
        g_Quit = 1;
        break;
    case SDLK_SPACE: // X
    case SDLK_LCTRL: // A
    case SDLK_LALT:  // B
        GameAct();
        break;
    case SDLK_UP: // D-pad up
        g_TileCursorY = CursorWrap(g_TileCursorY, -1);
        break;
    case SDLK_DOWN: // D-pad down
        g_TileCursorY = CursorWrap(g_TileCursorY, 1);
        break;
    case SDLK_RIGHT: // D-pad right
        g_TileCursorX = CursorWrap(g_TileCursorX, 1);
        break;
    case SDLK_LEFT: // D-pad left
        g_TileCursorX = CursorWrap(g_TileCursorX, -1);
        break;
    default:
        break;
    }
}
