// Where the game meets the clock, the display's flip and the random
// generator. The game links the real ones; the tests link their own, so a
// whole game runs without waiting and every frame and pause can be seen.
#pragma once

void PlatformFlip(void);        // shows g_Screen
void PlatformDelay(int ms);     // waits
int PlatformRand(void);         // next number of the C library's generator
unsigned PlatformSeed(void);    // a seed for the generator, new at every launch
