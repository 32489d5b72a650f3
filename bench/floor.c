/* The least a game of this kind can cost on the handheld: the loop that
 * the cost bench (cost.sh) measures beside the game. Each pass fills
 * the screen, blits one full-screen surface in the screen's format (the
 * title picture), flips and pauses 20 ms, as the game's loop does; it
 * hides the pointer and ends on any key or on SIGTERM, giving the console
 * back, as the game does. Built for each handheld as the game is (the
 * toolchain that scripts/opk makes, or the port's), run in the game's
 * folder. */
#include <SDL.h>

int main(void)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 255;
    SDL_Surface *screen = SDL_SetVideoMode(480, 272, 16, 0);
    SDL_ShowCursor(SDL_DISABLE);
    SDL_Surface *loaded = SDL_LoadBMP("PelmoraData/title.bmp");
    SDL_Surface *picture = loaded ? SDL_DisplayFormat(loaded) : NULL;
    if (!screen || !picture) {
        SDL_Quit();
        return 254;
    }
    int running = 1;
    while (running) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT || event.type == SDL_KEYDOWN)
                running = 0;
        SDL_FillRect(screen, NULL, 0);
        SDL_Rect whole = {0, 0, 480, 272};
        SDL_BlitSurface(picture, &whole, screen, &whole);
        SDL_Flip(screen);
        SDL_Delay(20);
    }
    SDL_Quit();
    return 0;
}
