#include <stdlib.h>

#include "shell/shell.h"

int main(int, char **)
{
    srand(SDL_GetTicks());
    int status = ShellOpen();
    if (status)
        return status;
    MenuStart();
    while (!g_Quit)
        LoopPass();
    ShellClose();
    return 0;
}
