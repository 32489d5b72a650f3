#include <stdlib.h>

#include "shell/platform.h"
#include "shell/shell.h"

int main(int, char **)
{
    srand(PlatformSeed());
    int status = ShellOpen();
    if (status)
        return status;
    MenuStart();
    while (!g_Quit)
        LoopPass();
    ShellClose();
    return 0;
}
