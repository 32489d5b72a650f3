/* The cost bench's meter, shared by the emulated handhelds' inits
 * (tests/opk/init.c, tests/port/init.c). A spinner at the lowest
 * priority (SCHED_IDLE) counts its loops while the processor has nothing
 * else to do; whatever else runs takes its time from the spinner, so the
 * share of the processor that a program uses is what it takes from the
 * spinner's rate. The host asks on a second serial line (LINE), one
 * letter at a time:
 *   g  start the game          f  start the bare loop instead
 *   k  end what runs and report its status
 *   p  measure one period of SECONDS: "PELMORA-PERIOD-BEGIN n", then
 *      "PELMORA-PERIOD n LOOPS NS", the spinner's loops in that time
 *   o  power off
 * With QEMU counting instructions (-icount), the guest's clock and so
 * the figures do not depend on how fast the host runs it. Each init gives
 * its own ways to start and end a program; PERIOD, when given, is told
 * each period's begin (0) and end (1) while a program runs, to report
 * more of it. ArgumentRead reads the kernel's command line, where the
 * bench asks for the meter (pelmora.meter=SECONDS); LineRead a file's
 * first line. */
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

struct Meter {
    pid_t (*start)(char program); /* 'g' or 'f' */
    void (*stop)(int run, pid_t running);
    void (*period)(int number, int end, pid_t running);
};

// The first line of the file at PATH, without its newline, into LINE;
// empty when there is none.
static inline void LineRead(const char *path, char *line, size_t size)
{
    line[0] = 0;
    FILE *file = fopen(path, "r");
    if (file) {
        if (!fgets(line, (int)size, file))
            line[0] = 0;
        fclose(file);
    }
    line[strcspn(line, "\n")] = 0;
}

// The number after NAME= on the kernel's command line, or 0.
static inline int ArgumentRead(const char *name)
{
    char line[1024];
    LineRead("/proc/cmdline", line, sizeof line);
    const char *at = strstr(line, name);
    return at ? atoi(at + strlen(name)) : 0;
}

// The number of times process PID (running, or ended and not yet reaped)
// has given the processor up by itself: a game on the framebuffer waits
// once in each pass of its loop.
static inline long WaitsRead(pid_t pid)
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

static uint64_t MeterNowNs(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint64_t)now.tv_sec * 1000000000u + (uint64_t)now.tv_nsec;
}

static void MeterRun(const char *lineName, int seconds, const struct Meter *meter)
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
    int line = open(lineName, O_RDWR | O_NOCTTY);
    struct termios raw;
    if (line < 0 || tcgetattr(line, &raw) != 0) {
        printf("PELMORA-METER-NO-LINE %s\n", lineName);
        kill(spinner, SIGKILL);
        return;
    }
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
            running = meter->start(command);
            printf("PELMORA-START %d\n", ++runs);
        } else if (command == 'k' && running != 0) {
            meter->stop(runs, running);
            running = 0;
        } else if (command == 'p') {
            printf("PELMORA-PERIOD-BEGIN %d\n", ++periods);
            fflush(stdout);
            if (meter->period && running)
                meter->period(periods, 0, running);
            const uint32_t loopsBefore = *loops;
            const uint64_t before = MeterNowNs();
            struct timespec period = {seconds, 0};
            while (nanosleep(&period, &period) != 0 && errno == EINTR)
                continue;
            const uint32_t loopsAfter = *loops;
            const uint64_t after = MeterNowNs();
            if (meter->period && running)
                meter->period(periods, 1, running);
            printf("PELMORA-PERIOD %d %u %llu\n", periods, (unsigned)(loopsAfter - loopsBefore),
                   (unsigned long long)(after - before));
        } else if (command == 'o') {
            break;
        }
        fflush(stdout);
    }
    kill(spinner, SIGKILL);
}
