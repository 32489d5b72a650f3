#include "draw/layout.h"
#include "shell/shell.h"

SDL_Surface *g_Screen;
SDL_Surface *g_Font;
SDL_Surface *g_Sprites;
int g_InGame;
int g_Quit;
const char *g_BitmapFailed;

static const char FONT_PATH[] = "PelmoraData/font.bmp";
static const char SPRITES_PATH[] = "PelmoraData/sprites.bmp";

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
    g_BitmapFailed = NULL;
    g_Font = BitmapLoad(FONT_PATH);
    if (!g_Font || g_Font->w < GLYPH_WIDTH)
        g_BitmapFailed = FONT_PATH;
    else if (!(g_Sprites = BitmapLoad(SPRITES_PATH)))
        g_BitmapFailed = SPRITES_PATH;
    if (g_BitmapFailed) {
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
