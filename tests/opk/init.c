/* The first and only process of the emulated handheld that the system
 * tests boot: it mounts what the game needs, starts the game on the first
 * virtual terminal as the handheld's firmware does, waits for it, and
 * reports on the serial console, in lines that nothing else prints, the
 * game's exit status and the console's state before and after: the
 * active VT, its keyboard mode and its display mode. Then it powers the
 * machine off. The kernel's command line gives the number of games to
 * run one after another (pelmora.runs=N, 1 by default).
 * Built static, for MIPS32 release 1, with the handhelds' musl. */
#include <fcntl.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/reboot.h>
#include <sys/wait.h>
#include <unistd.h>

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

static int RunsWanted(void)
{
    char line[1024] = "";
    FILE *cmdline = fopen("/proc/cmdline", "r");
    if (cmdline) {
        if (!fgets(line, sizeof line, cmdline))
            line[0] = 0;
        fclose(cmdline);
    }
    const char *at = strstr(line, "pelmora.runs=");
    return at ? atoi(at + strlen("pelmora.runs=")) : 1;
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
    const int runs = RunsWanted();
    for (int run = 1; run <= runs; run++) {
        ConsoleReport(run, "before");
        printf("PELMORA-START %d\n", run);
        fflush(stdout);
        pid_t pid = fork();
        if (pid == 0) {
            int tty = open("/dev/tty1", O_RDWR);
            if (tty >= 0)
                dup2(tty, 0);
            if (chdir("/pelmora") != 0)
                _exit(126);
            char *argv[] = {"./pelmora", NULL};
            char *envp[] = {"SDL_VIDEODRIVER=fbcon", "SDL_FBDEV=/dev/fb0", "SDL_NOMOUSE=1", "HOME=/", NULL};
            execve("./pelmora", argv, envp);
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        printf("PELMORA-STATUS %d %d\n", run, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        fflush(stdout);
        ConsoleReport(run, "after");
    }
    printf("PELMORA-DONE\n");
    fflush(stdout);
    sync();
    reboot(RB_POWER_OFF);
    return 0;
}
