// Where Windows starts the game. A GUI program (no console window) begins
// at WinMain, which does for the game what the desktop's launcher does:
// starts it in its own folder, where its PelmoraData/ is, whether it was
// started from Explorer, a shortcut or a terminal elsewhere; chooses how
// many times larger sdl12-compat draws the window; and, the game itself
// being silent, says in a message box why it could not start.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdlib.h>
#include <wchar.h>

#include "draw/layout.h"
#include "shell/shell.h"

enum {
    SCALE_DEFAULT = 2, // twice, where the screen's work area holds it
    SCALE_DIGITS_MAX = 4,
    SAY_MAX = 2 * MAX_PATH,
};

// The program's own folder as the working folder.
static void WindowsFolderEnter(void)
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    wchar_t *slash = wcsrchr(path, L'\\');
    if (!slash)
        return;
    *slash = 0;
    SetCurrentDirectoryW(path);
}

// PELMORA_SCALE as the player gave it (a whole number from 1, at most four
// digits), or 0 when unset or not such a number.
static int WindowsScaleAsked(void)
{
    char asked[16];
    const DWORD length = GetEnvironmentVariableA("PELMORA_SCALE", asked, sizeof asked);
    if (length == 0 || length > SCALE_DIGITS_MAX)
        return 0;
    int scale = 0;
    for (DWORD i = 0; i < length; i++) {
        if (asked[i] < '0' || asked[i] > '9')
            return 0;
        scale = scale * 10 + (asked[i] - '0');
    }
    return scale;
}

// The largest whole scale up to the default whose window, frame and title
// bar included, fits the primary screen's work area (the screen less the
// taskbar); 1 where even twice does not.
static int WindowsScaleFitting(void)
{
    RECT work;
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
        return 1;
    RECT frame = {0, 0, 0, 0};
    AdjustWindowRectEx(&frame, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, FALSE, 0);
    const int spareWidth = (work.right - work.left) - (frame.right - frame.left);
    const int spareHeight = (work.bottom - work.top) - (frame.bottom - frame.top);
    int scale = SCALE_DEFAULT;
    while (scale > 1 && (scale * SCREEN_WIDTH > spareWidth || scale * SCREEN_HEIGHT > spareHeight))
        scale--;
    return scale;
}

// sdl12-compat's hints for the window's size, each left as it is when the
// player has set it.
static void WindowsHintSet(const char *name, const char *value)
{
    if (GetEnvironmentVariableA(name, NULL, 0) == 0)
        SetEnvironmentVariableA(name, value);
}

static void WindowsScaleSet(void)
{
    int scale = WindowsScaleAsked();
    if (scale < 1)
        scale = WindowsScaleFitting();
    if (scale == 1)
        return;
    char text[16];
    _itoa(scale, text, 10);
    WindowsHintSet("SDL12COMPAT_WINDOW_SCALING", text);
    WindowsHintSet("SDL12COMPAT_SCALE_METHOD", "nearest");
}

static void SayAppend(wchar_t *say, const wchar_t *more)
{
    wcsncat(say, more, SAY_MAX - 1 - wcslen(say));
}

// Why the game could not start, in the desktop launcher's words; a bitmap
// is named by its whole path.
static void WindowsFailureSay(int status)
{
    wchar_t say[SAY_MAX] = L"";
    switch (status) {
    case EXIT_NO_VIDEO:
        SayAppend(say, L"No display could be opened.");
        break;
    case EXIT_NO_DISPLAY:
        SayAppend(say, L"The display cannot show 480x272 pixels in 16-bit colour.");
        break;
    case EXIT_NO_BITMAP: {
        wchar_t path[MAX_PATH] = L"";
        const DWORD length = GetCurrentDirectoryW(MAX_PATH, path);
        if (length == 0 || length >= MAX_PATH)
            path[0] = 0;
        SayAppend(say, L"The bitmap ");
        SayAppend(say, path);
        SayAppend(say, L"\\");
        wchar_t file[MAX_PATH] = L"";
        MultiByteToWideChar(CP_UTF8, 0, g_BitmapFailed ? g_BitmapFailed : "PelmoraData", -1, file, MAX_PATH);
        for (wchar_t *c = file; *c; c++)
            if (*c == L'/')
                *c = L'\\';
        SayAppend(say, file);
        SayAppend(say, L" is missing or damaged; reinstall the game.");
        break;
    }
    default:
        return;
    }
    MessageBoxW(NULL, say, L"Pelmora", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    WindowsFolderEnter();
    WindowsScaleSet();
    char name[] = "pelmora";
    char *argv[] = {name, NULL};
    const int status = SDL_main(1, argv);
    WindowsFailureSay(status);
    return status;
}
