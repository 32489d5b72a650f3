#include "draw/draw.h"
#include "draw/layout.h"
#include "shell/shell.h"

void TextDraw(int x, int y, const char *text)
{
    if (!text || y >= SCREEN_HEIGHT)
        return;
    int perRow = g_Font->w / GLYPH_WIDTH;
    for (; *text; text++) {
        // Codes are signed bytes on every processor. A code above 127 is
        // negative, so its cell lies left of or above the font and the
        // blit's clipping to the font leaves nothing to copy.
        int code = (signed char)*text;
        SDL_Rect source = {(Sint16)(code % perRow * GLYPH_WIDTH),
                           (Sint16)(code / perRow * GLYPH_HEIGHT), GLYPH_WIDTH,
                           GLYPH_HEIGHT};
        SDL_Rect target = {(Sint16)x, (Sint16)y, 0, 0};
        SDL_BlitSurface(g_Font, &source, g_Screen, &target);
        x += GLYPH_WIDTH;
        if (x >= SCREEN_WIDTH)
            return;
    }
}
