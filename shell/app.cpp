#include "draw/layout.h"
#include "shell/shell.h"

SDL_Surface *g_Screen;
SDL_Surface *g_Font;
SDL_Surface *g_Sprites;
int g_InGame;
int g_Quit;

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

// Reads the sizes from the file's header and leaves the file at its start.
static int BitmapSizePlausible(SDL_RWops *file)
{
    const int fileSize = SDL_RWseek(file, 0, RW_SEEK_END);
    if (fileSize < 0 || SDL_RWseek(file, 0, RW_SEEK_SET) != 0)
        return 0;
    Uint8 header[26];
    const int complete = SDL_RWread(file, header, sizeof header, 1) == 1;
    if (SDL_RWseek(file, 0, RW_SEEK_SET) != 0)
        return 0;
    if (!complete)
        return 1; // too short for a header: SDL refuses it itself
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
    return width * height <= (long long)fileSize * BMP_PIXELS_PER_BYTE_MAX;
}

SDL_Surface *BitmapLoad(const char *path)
{
    SDL_RWops *file = SDL_RWFromFile(path, "rb");
    if (!file)
        return NULL;
    if (!BitmapSizePlausible(file)) {
        SDL_RWclose(file);
        return NULL;
    }
    SDL_Surface *loaded = SDL_LoadBMP_RW(file, 1);
    if (!loaded)
        return NULL;
    // A header's height of -2^31 survives as a surface of negative height
    // whose pixels SDL then reads out of bounds: no picture at all.
    if (loaded->w <= 0 || loaded->h <= 0) {
        SDL_FreeSurface(loaded);
        return NULL;
    }
    SDL_Surface *converted = SDL_DisplayFormat(loaded);
    SDL_FreeSurface(loaded);
    return converted;
}

static void ShellCloseBitmaps(void)
{
    SDL_FreeSurface(g_Sprites);
    SDL_FreeSurface(g_Font);
    g_Sprites = NULL;
    g_Font = NULL;
}

// The window's icon, painted by the art generator at build time. SDL 1.2
// takes it only before the display is opened.
#include "window_icon.inc"

static void ShellIconSet(void)
{
    SDL_Surface *icon = SDL_CreateRGBSurfaceFrom(g_WindowIcon, WINDOW_ICON_SIZE, WINDOW_ICON_SIZE, 32,
                                                 WINDOW_ICON_SIZE * 4, 0xff0000, 0x00ff00, 0x0000ff, 0);
    if (!icon)
        return;
    SDL_SetColorKey(icon, SDL_SRCCOLORKEY, WINDOW_ICON_CLEAR);
    SDL_WM_SetIcon(icon, NULL);
    SDL_FreeSurface(icon);
}

int ShellOpen(void)
{
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        return EXIT_NO_VIDEO;
    ShellIconSet();
    g_Screen = SDL_SetVideoMode(SCREEN_WIDTH, SCREEN_HEIGHT, SCREEN_DEPTH, 0);
    if (!g_Screen) {
        SDL_Quit();
        return EXIT_NO_DISPLAY;
    }
    SDL_WM_SetCaption("Pelmora", "Pelmora");
    SDL_ShowCursor(0);

    // A font narrower than one glyph holds no glyph column at all.
    g_Font = BitmapLoad("PelmoraData/font.bmp");
    if (g_Font && g_Font->w >= GLYPH_WIDTH)
        g_Sprites = BitmapLoad("PelmoraData/sprites.bmp");
    if (!g_Sprites) {
        ShellCloseBitmaps();
        SDL_Quit();
        return EXIT_NO_BITMAP;
    }
    return 0;
}

void ShellClose(void)
{
    ShellCloseBitmaps();
    SDL_Quit();
}
