// The application shell: the display, the two bitmaps every screen needs,
// the two modes of the main loop, and the title screen.
#pragma once
#include <SDL.h>

enum {
    LOOP_PAUSE_MS = 20,

    // Exit statuses of start-up failures.
    EXIT_NO_VIDEO = 255,
    EXIT_NO_DISPLAY = 254,
    EXIT_NO_BITMAP = 253,
};

extern SDL_Surface *g_Screen;  // the display, owned by SDL
extern SDL_Surface *g_Font;    // glyph sheet in the display's format
extern SDL_Surface *g_Sprites; // sprite sheet in the display's format
extern int g_InGame;           // 0 = title mode, 1 = game mode
extern int g_Quit;             // 1 = leave the main loop; never cleared

// Loads a BMP and converts it to the display's format; null when either
// step fails, and for a header that promises a picture far larger than
// its file or of no size at all.
SDL_Surface *BitmapLoad(const char *path);

// Opens SDL, the display and both bitmaps. Returns 0, or the exit status
// of the failure, with everything opened so far closed again.
int ShellOpen(void);
void ShellClose(void);

// One pass of the main loop: dispatch the queued events, draw the game
// screen in game mode, pause.
void LoopPass(void);

void MenuStart(void);
void MenuHandleKey(const SDL_KeyboardEvent *key);
