/*
 * Copies one table rectangle from the sheet to the screen; sprite indexes the table directly, so
 * it must be 0 to 17.
 */
#include "draw/draw.h"
#include "draw/sprite_table.h"
#include "shell/shell.h"

void SpriteDraw(int sprite, int x, int y)
{
    const int *rect = g_SpriteRects[sprite];
    SDL_Rect source = {(Sint16)rect[0], (Sint16)rect[1], (Uint16)rect[2], (Uint16)rect[3]};
    SDL_Rect target = {(Sint16)x, (Sint16)y, (Uint16)rect[2], (Uint16)rect[3]};
    SDL_BlitSurface(g_Sprites, &source, g_Screen, &target);
}
