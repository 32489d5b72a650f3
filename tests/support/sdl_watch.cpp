// Preloaded into the real game by the start-up tests: it counts the game's
// calls of SDL_Init and SDL_Quit and, at the process's end, appends
// "init N quit M" to the file PELMORA_WATCH_LOG names; with
// PELMORA_WATCH_NO_MODE=1, SDL_SetVideoMode fails as on a display that
// cannot show the mode.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
int g_Inits, g_Quits;

template <typename F> F Next(const char *name) { return reinterpret_cast<F>(dlsym(RTLD_NEXT, name)); }

struct Report {
    ~Report()
    {
        const char *path = std::getenv("PELMORA_WATCH_LOG");
        if (!path || (g_Inits == 0 && g_Quits == 0))
            return;
        if (FILE *log = std::fopen(path, "a")) {
            std::fprintf(log, "init %d quit %d\n", g_Inits, g_Quits);
            std::fclose(log);
        }
    }
} g_Report;
} // namespace

extern "C" int SDL_Init(Uint32 flags)
{
    g_Inits++;
    return Next<int (*)(Uint32)>("SDL_Init")(flags);
}

extern "C" void SDL_Quit(void)
{
    g_Quits++;
    Next<void (*)(void)>("SDL_Quit")();
}

extern "C" SDL_Surface *SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags)
{
    const char *fail = std::getenv("PELMORA_WATCH_NO_MODE");
    if (fail && std::strcmp(fail, "1") == 0)
        return nullptr;
    return Next<SDL_Surface *(*)(int, int, int, Uint32)>("SDL_SetVideoMode")(width, height, bpp, flags);
}
