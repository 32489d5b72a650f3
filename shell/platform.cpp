#include "shell/platform.h"

#include <stdlib.h>

#include "shell/shell.h"

void PlatformFlip(void) { SDL_Flip(g_Screen); }

void PlatformDelay(int ms) { SDL_Delay(ms); }

int PlatformRand(void) { return rand(); }
