#include "shell/shell.h"

// A header may promise a picture far larger than its file holds; SDL
// would set memory aside for all of it (and some versions clear it all)
// before it finds the data missing. No encoding a BMP may use packs more
// than 256 pixels into one byte, so such a promise is refused here.
enum { BMP_PIXELS_PER_BYTE_MAX = 256 };

static long long BytesRead(const Uint8 *at, int count)
{
    long long value = 0;
    for (int i = count - 1; i >= 0; i--)
        value = value << 8 | at[i];
    return value;
}

int BitmapSizePlausible(const Uint8 *header, long long fileSize)
{
    long long width, height;
    if (BytesRead(header + 14, 4) == 12) {
        // The oldest header: unsigned 16-bit sizes.
        width = BytesRead(header + 18, 2);
        height = BytesRead(header + 20, 2);
    } else {
        width = (Sint32)BytesRead(header + 18, 4);
        height = (Sint32)BytesRead(header + 22, 4);
    }
    if (width < 0)
        width = -width;
    if (height < 0)
        height = -height; // rows stored top-down
    return width * height <= fileSize * BMP_PIXELS_PER_BYTE_MAX;
}

SDL_Surface *BitmapLoad(const char *path)
{
    SDL_Surface *loaded = BitmapFileRead(path);
    if (!loaded)
        return NULL;
    // A header's height of -2^31 survives as a surface of negative height
    // whose pixels SDL then reads out of bounds: no picture at all.
    if (loaded->w <= 0 || loaded->h <= 0) {
        SDL_FreeSurface(loaded);
        return NULL;
    }
    SDL_Surface *converted = BitmapConvert(loaded);
    SDL_FreeSurface(loaded);
    return converted;
}
