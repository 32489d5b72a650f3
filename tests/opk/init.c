/* The first and only process of the emulated handheld that the system
 * tests boot: it mounts what the game needs, starts the game on the first
 * virtual terminal as the handheld's firmware does, waits for it, and
 * reports on the serial console, in lines that nothing else prints, the
 * game's exit status and the console's state before and after: the
 * active VT, its keyboard mode and its display mode, and how many times
 * the game waited (gave the processor up). Then it powers the
 * machine off. The kernel's command line gives the number of games to
 * run one after another (pelmora.runs=N, 1 by default).
 * For the cost bench (pelmora.meter=SECONDS) it measures instead: see
 * MeterRun.
 * Built static, for MIPS32 release 1, with the handhelds' musl. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <sched.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/reboot.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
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

// The number after NAME= on the kernel's command line, or 0.
static int ArgumentRead(const char *name)
{
    char line[1024] = "";
    FILE *cmdline = fopen("/proc/cmdline", "r");
    if (cmdline) {
        if (!fgets(line, sizeof line, cmdline))
            line[0] = 0;
        fclose(cmdline);
    }
    const char *at = strstr(line, name);
    return at ? atoi(at + strlen(name)) : 0;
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

// The number of times the ended, not yet reaped, process PID gave the
// processor up by itself: a game waits once in each pass of its loop.
static long WaitsRead(pid_t pid)
{
    char name[32], line[128];
    long waits = -1;
    snprintf(name, sizeof name, "/proc/%d/status", (int)pid);
    FILE *status = fopen(name, "r");
    if (status) {
        while (fgets(line, sizeof line, status))
            if (sscanf(line, "voluntary_ctxt_switches: %ld", &waits) == 1)
                break;
        fclose(status);
    }
    return waits;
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

static uint64_t NowNs(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint64_t)now.tv_sec * 1000000000u + (uint64_t)now.tv_nsec;
}

// The cost bench's meter. A spinner at the lowest priority (SCHED_IDLE)
// counts its loops while the processor has nothing else to do; whatever
// else runs takes its time from the spinner, so the share of the
// processor that a program uses is what it takes from the spinner's
// rate. The host asks on the second serial line, one letter at a time:
//   g  start the game (on tty1, as above)      f  start ./floor instead
//   k  end what runs (SIGTERM) and report its status
//   p  measure one period of SECONDS: "PELMORA-PERIOD-BEGIN n", then
//      "PELMORA-PERIOD n LOOPS NS", the spinner's loops in that time
//   o  power off
// With QEMU counting instructions (-icount), the guest's clock and so
// the figures do not depend on how fast the host runs it.
static void MeterRun(int seconds)
{
    volatile uint32_t *loops = mmap(NULL, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (loops == MAP_FAILED)
        return;
    pid_t spinner = fork();
    if (spinner == 0) {
        struct sched_param lowest = {0};
        sched_setscheduler(0, SCHED_IDLE, &lowest);
        for (;;)
            (*loops)++;
    }
    int line = open("/dev/ttyS1", O_RDWR | O_NOCTTY);
    struct termios raw;
    if (line < 0 || tcgetattr(line, &raw) != 0)
        return;
    cfmakeraw(&raw);
    raw.c_cflag |= CLOCAL;
    tcsetattr(line, TCSANOW, &raw);
    printf("PELMORA-METER\n");
    fflush(stdout);
    pid_t running = 0;
    int runs = 0, periods = 0;
    char command;
    while (read(line, &command, 1) == 1) {
        if ((command == 'g' || command == 'f') && running == 0) {
            running = ProgramStart(command == 'g' ? "./pelmora" : "./floor");
            printf("PELMORA-START %d\n", ++runs);
        } else if (command == 'k' && running != 0) {
            kill(running, SIGTERM);
            StatusReport(runs, running);
            running = 0;
        } else if (command == 'p') {
            printf("PELMORA-PERIOD-BEGIN %d\n", ++periods);
            fflush(stdout);
            const uint32_t loopsBefore = *loops;
            const uint64_t before = NowNs();
            struct timespec period = {seconds, 0};
            while (nanosleep(&period, &period) != 0 && errno == EINTR)
                continue;
            const uint32_t loopsAfter = *loops;
            const uint64_t after = NowNs();
            printf("PELMORA-PERIOD %d %u %llu\n", periods, (unsigned)(loopsAfter - loopsBefore),
                   (unsigned long long)(after - before));
        } else if (command == 'o') {
            break;
        }
        fflush(stdout);
    }
    kill(spinner, SIGKILL);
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
        MeterRun(meter);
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
