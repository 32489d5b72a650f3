/*
 * Seeds the generator before any game draws colours, then returns the shell's status.
 */
#include <stdlib.h>

#include "shell/platform.h"
#include "shell/shell.h"

int main(int, char **)
{
    srand(PlatformSeed());
    return ShellRun();
}
