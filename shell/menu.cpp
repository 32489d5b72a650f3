#include <stdio.h>

#include "draw/draw.h"
#include "draw/layout.h"
#include "game/game.h"
#include "shell/platform.h"
#include "shell/shell.h"

// The version the title screen shows: the title's own, which stays as it
// is when a release (CMake's project version) brings only new downloads.
enum { VERSION_MAJOR = 0, VERSION_MINOR = 2 };

void MenuStart(void)
{
    // A missing title picture leaves the screen as it was.
    SDL_Surface *title = BitmapLoad("PelmoraData/title.bmp");
    if (title) {
        SDL_Rect source = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
        SDL_Rect target = {0, 0, 0, 0};
        SDL_BlitSurface(title, &source, g_Screen, &target);
        SDL_FreeSurface(title);
    }

    char version[32];
    snprintf(version, sizeof version, "ver. %d.%d", VERSION_MAJOR, VERSION_MINOR);
    TextDraw(408, 0, version);
    TextDraw(0, 0, "Port for");
    TextDraw(0, 20, "Vostrel QM-7");
    TextDraw(0, 40, "by Tobrik");
    TextDraw(100, 250, "Press \"A\" to start, \"SELECT\" to exit");
    PlatformFlip();
    g_InGame = 0;
}

void MenuHandleKey(const SDL_KeyboardEvent *key)
{
    if (key->type != SDL_KEYDOWN)
        return;
    switch (key->keysym.sym) {
    case SDLK_RETURN: // START
    case SDLK_PAUSE:  // the power switch
    case SDLK_ESCAPE: // SELECT
        g_Quit = 1;
        break;
    case SDLK_SPACE: // X
    case SDLK_LCTRL: // A
    case SDLK_LALT:  // B
        GameStart();
        break;
    default:
        break;
    }
}
