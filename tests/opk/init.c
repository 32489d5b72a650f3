/* The first and only process of the emulated handheld that the system
 * tests boot: it mounts what the game needs, starts the game on the first
 * virtual terminal as the handheld's firmware does, waits for it, and
 * reports on the serial console, in lines that nothing else prints, the
 * game's exit status and the console's state before and after: the
 * active VT, its keyboard mode and its display mode, and how many times
 * the game waited (gave the processor up). Then it powers the
 * machine off. The kernel's command line gives the number of games to
 * run one after another (pelmora.runs=N, 1 by default).
 * For the cost bench (pelmora.meter=SECONDS) it measures instead, with
 * the meter of tests/emulated/meter.h on the second serial line.
 * Built static, for MIPS32 release 1, with the handhelds' musl. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/reboot.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../emulated/meter.h"

static void ConsoleReport(int run, const char *when)
{
    struct vt_stat vt = {0};
    int keyboard = -1, display = -1;
    int tty = open("/dev/tty0", O_RDWR | O_NOCTTY);
    if (tty >= 0) {
        ioctl(tty, VT_GETSTATE, &vt);
        close(tty);
    }
    char name[32];
    snprintf(name, sizeof name, "/dev/tty%d", vt.v_active);
    int active = open(name, O_RDWR | O_NOCTTY);
    if (active >= 0) {
        ioctl(active, KDGKBMODE, &keyboard);
        ioctl(active, KDGETMODE, &display);
        close(active);
    }
    printf("PELMORA-CONSOLE %d %s vt=%d keyboard=%d display=%d\n", run, when, vt.v_active, keyboard, display);
    fflush(stdout);
}

// Starts PROGRAM in /pelmora on the first virtual terminal, with the
// handheld's environment.
static pid_t ProgramStart(const char *program)
{
    pid_t pid = fork();
    if (pid == 0) {
        int tty = open("/dev/tty1", O_RDWR);
        if (tty >= 0)
            dup2(tty, 0);
        if (chdir("/pelmora") != 0)
            _exit(126);
        char *argv[] = {(char *)program, NULL};
        char *envp[] = {"SDL_VIDEODRIVER=fbcon", "SDL_FBDEV=/dev/fb0", "SDL_NOMOUSE=1", "HOME=/", NULL};
        execve(program, argv, envp);
        _exit(127);
    }
    return pid;
}

static void StatusReport(int run, pid_t pid)
{
    siginfo_t ended;
    waitid(P_PID, pid, &ended, WEXITED | WNOWAIT);
    const long waits = WaitsRead(pid);
    int status = 0;
    waitpid(pid, &status, 0);
    printf("PELMORA-STATUS %d %d\n", run, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    printf("PELMORA-WAITS %d %ld\n", run, waits);
    fflush(stdout);
}

static pid_t MeterStart(char program)
{
    return ProgramStart(program == 'g' ? "./pelmora" : "./floor");
}

// Ends the program that the meter runs (SIGTERM) and reports its status.
static void MeterStop(int run, pid_t running)
{
    kill(running, SIGTERM);
    StatusReport(run, running);
}

// Each period's passes of the program's loop, which waits once in each:
// "PELMORA-LOOPS n WAITS".
static void MeterLoops(int period, int end, pid_t running)
{
    static long before;
    const long waits = WaitsRead(running);
    if (end)
        printf("PELMORA-LOOPS %d %ld\n", period, waits - before);
    before = waits;
}

int main(void)
{
    mount("devtmpfs", "/dev", "devtmpfs", 0, NULL);
    mount("proc", "/proc", "proc", 0, NULL);
    int console = open("/dev/console", O_RDWR | O_NOCTTY);
    if (console >= 0) {
        dup2(console, 1);
        dup2(console, 2);
    }
    const int meter = ArgumentRead("pelmora.meter=");
    if (meter > 0) {
        const struct Meter ways = {MeterStart, MeterStop, MeterLoops};
        MeterRun("/dev/ttyS1", meter, &ways);
    } else {
        const int wanted = ArgumentRead("pelmora.runs=");
        const int runs = wanted > 0 ? wanted : 1;
        for (int run = 1; run <= runs; run++) {
            ConsoleReport(run, "before");
            printf("PELMORA-START %d\n", run);
            fflush(stdout);
            StatusReport(run, ProgramStart("./pelmora"));
            ConsoleReport(run, "after");
        }
    }
    printf("PELMORA-DONE\n");
    fflush(stdout);
    sync();
    reboot(RB_POWER_OFF);
    return 0;
}
