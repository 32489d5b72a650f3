// The game on a web page (Emscripten, with ASYNCIFY, under which SDL_Delay
// yields to the browser): what differs from a desktop is here. The bitmaps
// are read from the page's data file and decoded by the game, so that a
// damaged one fails as on a desktop; the Pause key is made known; and the
// end of the game is told to the page.
#include <emscripten.h>
#include <stdio.h>
#include <stdlib.h>

#include "shell/platform.h"
#include "shell/shell.h"

// Emscripten's SDL streams carry only a file's name, so the header is read
// with the C library; SDL_LoadBMP then decodes the file with stb_image,
// which refuses a damaged one as SDL would.
SDL_Surface *BitmapFileRead(const char *path)
{
    FILE *file = fopen(path, "rb");
    if (!file)
        return NULL;
    Uint8 header[BITMAP_HEADER_BYTES];
    const int complete = fread(header, sizeof header, 1, file) == 1;
    const int sized = fseek(file, 0, SEEK_END) == 0;
    const long fileSize = ftell(file);
    fclose(file);
    if (!sized || fileSize < 0 || (complete && !BitmapSizePlausible(header, fileSize)))
        return NULL;
    return SDL_LoadBMP(path);
}

// Every surface there is a canvas of the same kind: a copy is the display's
// format (there is no SDL_DisplayFormat).
SDL_Surface *BitmapConvert(SDL_Surface *loaded) { return SDL_ConvertSurface(loaded, g_Screen->format, 0); }

int main(int, char **)
{
    // The browser's code for the Pause key, 19, is missing from
    // Emscripten's table of keys: the power switch.
    EM_ASM(SDL.keyCodes[19] = 72 | 1 << 10;);
    srand(PlatformSeed());
    const int status = ShellRun();
    // The page learns how the game ended (Module.onExit).
    emscripten_force_exit(status);
    return status;
}
