// The benchmarks' platform: frames are composed but never shown, pauses
// are not waited for, numbers come from the C library's generator.
#include <stdlib.h>

#include "shell/platform.h"

void PlatformFlip(void) {}

void PlatformDelay(int) {}

int PlatformRand(void) { return rand(); }
