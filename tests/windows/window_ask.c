// The Windows tests' hand on the game's windows, run under Wine beside it:
//   window_ask box SECONDS    waits for the game's message box, prints its
//                             text (UTF-8) and presses its OK button, as a
//                             player reads and answers it
//   window_ask close SECONDS  waits for the game's window and asks it to
//                             close, as its title bar's close button does
// Exits 1 when nothing came in time.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { TEXT_MAX = 2048 };

static wchar_t g_Text[TEXT_MAX];

// The box's text is its one Static control that holds words (the other
// holds the icon).
static BOOL CALLBACK TextFind(HWND child, LPARAM unused)
{
    (void)unused;
    wchar_t kind[32];
    GetClassNameW(child, kind, 32);
    if (lstrcmpiW(kind, L"Static") == 0 && GetWindowTextW(child, g_Text, TEXT_MAX) > 0)
        return FALSE;
    return TRUE;
}

static int BoxAnswer(void)
{
    HWND box = FindWindowW(L"#32770", L"Pelmora");
    if (!box)
        return 0;
    g_Text[0] = 0;
    EnumChildWindows(box, TextFind, 0);
    if (!g_Text[0])
        return 0;
    char text[TEXT_MAX * 3];
    WideCharToMultiByte(CP_UTF8, 0, g_Text, -1, text, sizeof text, NULL, NULL);
    printf("%s\n", text);
    fflush(stdout);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return 1;
}

// The game's own window: titled Pelmora, and not a dialog.
static int WindowClose(void)
{
    HWND window = NULL;
    while ((window = FindWindowExW(NULL, window, NULL, L"Pelmora"))) {
        wchar_t kind[32];
        GetClassNameW(window, kind, 32);
        if (lstrcmpW(kind, L"#32770") != 0 && IsWindowVisible(window)) {
            PostMessageW(window, WM_CLOSE, 0, 0);
            return 1;
        }
    }
    return 0;
}

int main(int argc, char **argv)
{
    if (argc != 3 || (strcmp(argv[1], "box") != 0 && strcmp(argv[1], "close") != 0)) {
        fprintf(stderr, "usage: window_ask box|close SECONDS\n");
        return 2;
    }
    const int box = strcmp(argv[1], "box") == 0;
    for (int tenths = atoi(argv[2]) * 10; tenths > 0; tenths--) {
        if (box ? BoxAnswer() : WindowClose())
            return 0;
        Sleep(100);
    }
    fprintf(stderr, "window_ask: no %s came\n", box ? "message box" : "game window");
    return 1;
}
