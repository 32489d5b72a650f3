#include "draw/draw.h"
#include "game/game.h"
#include "shell/platform.h"
#include "shell/shell.h"

void LoopPass(void)
{
    SDL_Event event;
    int exposed = 0;
    while (SDL_PollEvent(&event)) {
        // A window close stops this pass's dispatch at once; the rest of
        // the queue is never read.
        if (event.type == SDL_QUIT) {
            g_Quit = 1;
            break;
        }
        // The window was uncovered or took another size (a window manager
        // that makes it full screen after it first showed): what it shows
        // must be shown again, at the new size.
        if (event.type == SDL_VIDEOEXPOSE || event.type == SDL_VIDEORESIZE)
            exposed = 1;
        // The mode is read for each event: a start key's game already
        // receives the keys queued behind it.
        if (g_InGame == 0)
            MenuHandleKey(&event.key);
        else
            GameHandleKey(&event.key);
    }
    // A game is drawn anew in every pass; the title stays in the display
    // surface as it was drawn, and is shown again from there.
    if (g_InGame == 1) {
        GameDraw();
        PlatformFlip();
    } else if (exposed) {
        PlatformFlip();
    }
    PlatformDelay(LOOP_PAUSE_MS);
}

int ShellRun(void)
{
    const int status = ShellOpen();
    if (status)
        return status;
    MenuStart();
    while (!g_Quit)
        LoopPass();
    ShellClose();
    return 0;
}
