#include "shell/platform.h"

#include <stdlib.h>
#include <time.h>

#include "shell/shell.h"

void PlatformFlip(void) { SDL_Flip(g_Screen); }

void PlatformDelay(int ms) { SDL_Delay(ms); }

int PlatformRand(void) { return rand(); }

unsigned PlatformSeed(void)
{
    // The wall clock to the nanosecond: the SDL 1.2 that runs on SDL2 counts
    // its ticks from 0 before SDL_Init, so the ticks alone would deal the
    // same game at every launch there.
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return (unsigned)now.tv_sec * 2654435761u ^ (unsigned)now.tv_nsec ^ SDL_GetTicks();
}
