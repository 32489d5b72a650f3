// Bitmap files through SDL's own file streams, as SDL 1.2 reads them on
// a desktop and on a handheld.
#include "shell/shell.h"

SDL_Surface *BitmapFileRead(const char *path)
{
    SDL_RWops *file = SDL_RWFromFile(path, "rb");
    if (!file)
        return NULL;
    // The sizes from the header, the file then back at its start. A file
    // too short for a header is left to SDL, which refuses it.
    const int fileSize = SDL_RWseek(file, 0, RW_SEEK_END);
    Uint8 header[BITMAP_HEADER_BYTES];
    const int seekable = fileSize >= 0 && SDL_RWseek(file, 0, RW_SEEK_SET) == 0;
    const int complete = seekable && SDL_RWread(file, header, sizeof header, 1) == 1;
    const int rewound = seekable && SDL_RWseek(file, 0, RW_SEEK_SET) == 0;
    if (!rewound || (complete && !BitmapSizePlausible(header, fileSize))) {
        SDL_RWclose(file);
        return NULL;
    }
    return SDL_LoadBMP_RW(file, 1);
}

SDL_Surface *BitmapConvert(SDL_Surface *loaded) { return SDL_DisplayFormat(loaded); }
