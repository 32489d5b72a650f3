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
extern const char *g_BitmapFailed; // the bitmap ShellOpen could not load, or null

// Loads a BMP and converts it to the display's format; null when either
// step fails, and for a header that promises a picture far larger than
// its file or of no size at all.
SDL_Surface *BitmapLoad(const char *path);

// Where the platforms read files differently (bitmap_file.cpp, and the web
// page's platform file): the BMP file's picture as loaded, or null when it
// cannot be read or its header is implausible; and a loaded picture
// converted to the display's format.
SDL_Surface *BitmapFileRead(const char *path);
SDL_Surface *BitmapConvert(SDL_Surface *loaded);

// Whether the sizes in a BMP header (the file's first bytes) fit a file of
// fileSize bytes.
enum { BITMAP_HEADER_BYTES = 26 };
int BitmapSizePlausible(const Uint8 *header, long long fileSize);

// Opens SDL, the display and both bitmaps. Returns 0, or the exit status
// of the failure, with everything opened so far closed again.
int ShellOpen(void);
void ShellClose(void);

// One pass of the main loop: dispatch the queued events, draw the game
// screen in game mode (the title is shown again when the window was
// exposed or resized), pause.
void LoopPass(void);

// The whole run after the generator is seeded: open, show the title, loop
// until a quit, close. Returns the exit status.
int ShellRun(void);

void MenuStart(void);
void MenuHandleKey(const SDL_KeyboardEvent *key);
