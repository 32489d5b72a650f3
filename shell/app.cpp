#include "draw/layout.h"
#include "shell/shell.h"

SDL_Surface *g_Screen;
SDL_Surface *g_Font;
SDL_Surface *g_Sprites;
int g_InGame;
int g_Quit;

SDL_Surface *BitmapLoad(const char *path)
{
    SDL_RWops *file = SDL_RWFromFile(path, "rb");
    if (!file)
        return NULL;
    SDL_Surface *loaded = SDL_LoadBMP_RW(file, 1);
    if (!loaded)
        return NULL;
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

int ShellOpen(void)
{
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        return EXIT_NO_VIDEO;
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
