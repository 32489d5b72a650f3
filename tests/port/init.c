/* The first and only process of the emulated ARM64 handheld that the port's
 * system tests boot, standing in for a community firmware's start-up: it
 * mounts what SDL2 and Mesa need, loads the kernel modules of the
 * emulated GPU and keyboard (the list in /modules/modules.list: a
 * module's file and its parameters, a line each, in the order they
 * load), waits for the display, starts the firmware's Wayland session
 * where it has one (udevd, then sway under seatd-launch), and runs the
 * port's launch script as the firmware's menu does, from the menu's
 * folder, with the firmware's own environment (both from /firmware.conf,
 * tests/port/machine.sh). It reports, on the serial console and in lines
 * that nothing else prints: first the desktop GL
 * libraries that the root holds (a firmware has none); while the script
 * runs, how long after gptokeyb's keyboard came the script went on to the
 * game, gptokeyb's settings for SDL, the game's working folder, its
 * settings for SDL and the loader and the input devices there were as it
 * started, the ones it reads, the ones gptokeyb reads, and the libraries
 * the game has loaded that draw (SDL, EGL, GL, GBM, DRI), each time they
 * change; at the end the script's exit status, the arguments gptokeyb ran
 * with beside the game, what the sudo, full-screen and platform-helper
 * stand-ins were asked to do and whether get_controls was called, the
 * run's log.txt, and every process still left but the session's and the
 * pad's.
 * It runs the script as many times as pelmora.runs=N says, reporting each
 * run, then powers the machine off. Before the first, it makes the
 * handheld's pad (pad.c), which the test drives over a serial port.
 * For the cost bench (pelmora.meter=SECONDS) it runs the meter of
 * tests/emulated/meter.h instead, on the virtio console: "g" runs the
 * launch script, "f" Floor.sh (the same script on the bare loop), and
 * each period reports how the program's processor time parts between its
 * own threads and Mesa's (MeterThreads).
 * Built static, for aarch64. */
#define _GNU_SOURCE
#include <ctype.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/reboot.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "../emulated/meter.h"
#include "pad.h"

static void ModulesLoad(void)
{
    FILE *list = fopen("/modules/modules.list", "r");
    char line[512];
    while (list && fgets(line, sizeof line, list)) {
        line[strcspn(line, "\n")] = 0;
        char *params = strchr(line, ' ');
        if (params)
            *params++ = 0;
        const int fd = open(line, O_RDONLY | O_CLOEXEC);
        if (fd < 0 || syscall(SYS_finit_module, fd, params ? params : "", 0) != 0)
            printf("PELMORA-MODULE-FAILED %s\n", line);
        if (fd >= 0)
            close(fd);
    }
    if (list)
        fclose(list);
}

static void Pause(long ms)
{
    struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&pause, NULL);
}

// Waits up to ten seconds for PATH to appear.
static int PathAwait(const char *path)
{
    for (int i = 0; i < 100; i++) {
        if (access(path, F_OK) == 0)
            return 1;
        Pause(100);
    }
    return 0;
}

// Process PID's command line, its words a blank apart, into CMDLINE; 0
// when it has none (a kernel thread, a process that has ended).
static int CmdlineRead(pid_t pid, char *cmdline, size_t size)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/cmdline", (int)pid);
    const int fd = open(path, O_RDONLY);
    const ssize_t n = fd >= 0 ? read(fd, cmdline, size - 1) : 0;
    if (fd >= 0)
        close(fd);
    cmdline[n > 0 ? n : 0] = 0;
    for (ssize_t i = 0; i + 1 < n; i++)
        if (cmdline[i] == 0)
            cmdline[i] = ' ';
    return n > 0;
}

// The first live process other than PID 1 whose name is NAME, or 0. One
// that has ended but is not yet reaped (the last run's gptokeyb, killed
// as its script ended) keeps its name but has no command line: it is
// passed over.
static pid_t ProcessFind(const char *name)
{
    DIR *proc = opendir("/proc");
    struct dirent *entry;
    pid_t found = 0;
    while (proc && !found && (entry = readdir(proc))) {
        if (!isdigit((unsigned char)entry->d_name[0]) || atoi(entry->d_name) == 1)
            continue;
        char path[64], comm[64];
        snprintf(path, sizeof path, "/proc/%s/comm", entry->d_name);
        LineRead(path, comm, sizeof comm);
        char cmdline[8];
        if (strcmp(comm, name) == 0 && CmdlineRead(atoi(entry->d_name), cmdline, sizeof cmdline))
            found = atoi(entry->d_name);
    }
    if (proc)
        closedir(proc);
    return found;
}

// Whether a mapped file is one of the libraries that draw.
static int LibraryDraws(const char *path)
{
    static const char *const kinds[] = {"libSDL", "libEGL", "libGL", "libgbm", "_dri.so", "libgallium"};
    const char *name = strrchr(path, '/');
    name = name ? name + 1 : path;
    for (size_t i = 0; i < sizeof kinds / sizeof kinds[0]; i++)
        if (strstr(name, kinds[i]))
            return 1;
    return 0;
}

// The drawing libraries that process PID has mapped, each once, in the
// order of its map, into LIBS.
static void LibrariesRead(pid_t pid, char *libs, size_t size)
{
    char path[64], line[1024];
    libs[0] = 0;
    snprintf(path, sizeof path, "/proc/%d/maps", (int)pid);
    FILE *maps = fopen(path, "r");
    while (maps && fgets(line, sizeof line, maps)) {
        line[strcspn(line, "\n")] = 0;
        char *file = strchr(line, '/');
        if (!file || !LibraryDraws(file))
            continue;
        char word[1030];
        snprintf(word, sizeof word, " %s ", file);
        char padded[8200];
        snprintf(padded, sizeof padded, " %s ", libs);
        if (!strstr(padded, word) && strlen(libs) + strlen(file) + 2 < size) {
            if (libs[0])
                strcat(libs, " ");
            strcat(libs, file);
        }
    }
    if (maps)
        fclose(maps);
}

// The settings in process PID's environment that steer SDL and the
// loader (SDL*, LD_LIBRARY_PATH), into ENV.
static void SettingsRead(pid_t pid, char *env, size_t size)
{
    char path[64], all[16384];
    env[0] = 0;
    snprintf(path, sizeof path, "/proc/%d/environ", (int)pid);
    const int fd = open(path, O_RDONLY);
    const ssize_t n = fd >= 0 ? read(fd, all, sizeof all - 1) : 0;
    if (fd >= 0)
        close(fd);
    for (ssize_t at = 0; at < n; at += strlen(all + at) + 1) {
        all[n] = 0;
        const char *setting = all + at;
        if ((strncmp(setting, "SDL", 3) == 0 || strncmp(setting, "LD_LIBRARY_PATH=", 16) == 0) &&
            strlen(env) + strlen(setting) + 2 < size) {
            if (env[0])
                strcat(env, " ");
            strcat(env, setting);
        }
    }
}

// What /firmware.conf says of the firmware: the menu's folder, its own
// environment ("NAME=VALUE"), and whether its ports run inside sway.
static char g_Menu[256] = "/roms/ports";
static char g_Env[8][256];
static int g_EnvCount;
static int g_Sway;

static void FirmwareRead(void)
{
    FILE *conf = fopen("/firmware.conf", "r");
    char line[300];
    while (conf && fgets(line, sizeof line, conf)) {
        line[strcspn(line, "\n")] = 0;
        if (strncmp(line, "menu ", 5) == 0)
            snprintf(g_Menu, sizeof g_Menu, "%s", line + 5);
        else if (strncmp(line, "env ", 4) == 0 && g_EnvCount < 8)
            snprintf(g_Env[g_EnvCount++], sizeof g_Env[0], "%s", line + 4);
        else if (strcmp(line, "session sway") == 0)
            g_Sway = 1;
    }
    if (conf)
        fclose(conf);
}

// The session's processes (udevd, seatd-launch and sway below it), and the
// pad's driver, which are the firmware's and outlive a game.
static pid_t g_Session[2];
static pid_t g_Pad;
static char g_Wayland[64];

static pid_t ProgramStart(char *const argv[], char *const envp[])
{
    const pid_t pid = fork();
    if (pid == 0) {
        execve(argv[0], argv, envp);
        _exit(127);
    }
    return pid;
}

static int ProgramRun(char *const argv[], char *const envp[])
{
    int status = 0;
    const pid_t pid = ProgramStart(argv, envp);
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts udevd (libinput finds the keyboard through it) and sway, and
// waits up to two minutes for sway's Wayland socket: WAYLAND_DISPLAY.
static void SessionStart(void)
{
    // udev's log only where something fails.
    char *env[] = {"PATH=/usr/bin:/bin:/usr/sbin:/sbin", "HOME=/root", "XDG_RUNTIME_DIR=/run",
                   "SWAYSOCK=/run/sway.sock", "WLR_RENDERER=pixman", "SYSTEMD_LOG_LEVEL=err", NULL};
    char *udevd[] = {"/lib/systemd/systemd-udevd", NULL};
    char *trigger[] = {"/bin/udevadm", "trigger", "--action=add", NULL};
    char *settle[] = {"/bin/udevadm", "settle", "--timeout=60", NULL};
    // A config whose path names no game: gptokeyb's kill ends every process
    // whose command line names the game.
    char *sway[] = {"/usr/bin/seatd-launch", "--", "/usr/bin/sway", "-c", "/etc/sway/session.conf", NULL};
    g_Session[0] = ProgramStart(udevd, env);
    PathAwait("/run/udev/control");
    const int triggered = ProgramRun(trigger, env), settled = ProgramRun(settle, env);
    if (triggered != 0 || settled != 0)
        printf("PELMORA-UDEV-FAILED %d %d\n", triggered, settled);
    g_Session[1] = ProgramStart(sway, env);
    for (int i = 0; i < 1200 && !g_Wayland[0]; i++) {
        DIR *run = opendir("/run");
        struct dirent *entry;
        while (run && (entry = readdir(run)))
            if (strncmp(entry->d_name, "wayland-", 8) == 0 && !strstr(entry->d_name, ".lock"))
                snprintf(g_Wayland, sizeof g_Wayland, "WAYLAND_DISPLAY=%s", entry->d_name);
        if (run)
            closedir(run);
        if (!g_Wayland[0])
            Pause(100);
    }
    printf("PELMORA-SESSION %s\n", g_Wayland[0] ? g_Wayland : "none");
    fflush(stdout);
}

// Whether process PID is the session's or one of its descendants'.
static int SessionOwns(pid_t pid)
{
    for (int depth = 0; pid > 1 && depth < 32; depth++) {
        if (pid == g_Session[0] || pid == g_Session[1] || pid == g_Pad)
            return 1;
        char path[64], stat[512];
        snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
        LineRead(path, stat, sizeof stat);
        const char *after = strrchr(stat, ')');
        int parent = 0;
        if (!after || sscanf(after + 1, " %*c %d", &parent) != 1)
            return 0;
        pid = parent;
    }
    return 0;
}

// The arguments gptokeyb was started with, as the game ran; its settings
// for SDL (the pad's mapping among them) are reported as they are read.
static char g_Gptokeyb[512];

static void GptokeybRead(pid_t pid)
{
    char cmdline[512];
    if (!pid || !CmdlineRead(pid, cmdline, sizeof cmdline))
        return;
    const char *args = strchr(cmdline, ' ');
    snprintf(g_Gptokeyb, sizeof g_Gptokeyb, "%s", args ? args + 1 : "");
    char env[4096];
    SettingsRead(pid, env, sizeof env);
    printf("PELMORA-GPTOKEYB-ENV %s\n", env);
}

// The names of the input devices there are, as "A, B", into NAMES.
static void InputsRead(char *names, size_t size)
{
    FILE *devices = fopen("/proc/bus/input/devices", "r");
    char line[512];
    names[0] = 0;
    while (devices && fgets(line, sizeof line, devices)) {
        line[strcspn(line, "\n")] = 0;
        if (strncmp(line, "N: Name=\"", 9) != 0 || strlen(names) + strlen(line) + 3 >= size)
            continue;
        line[strlen(line) - 1] = 0;
        if (names[0])
            strcat(names, ", ");
        strcat(names, line + 9);
    }
    if (devices)
        fclose(devices);
}

// The names of the input devices that process PID has open, as "A, B",
// into NAMES.
static void InputsOpenRead(pid_t pid, char *names, size_t size)
{
    char path[64];
    names[0] = 0;
    snprintf(path, sizeof path, "/proc/%d/fd", (int)pid);
    DIR *fds = opendir(path);
    struct dirent *entry;
    while (fds && (entry = readdir(fds))) {
        char link[300], target[64] = "", name[128] = "";
        snprintf(link, sizeof link, "%s/%s", path, entry->d_name);
        const ssize_t n = readlink(link, target, sizeof target - 1);
        target[n > 0 ? n : 0] = 0;
        if (strncmp(target, "/dev/input/event", 16) != 0)
            continue;
        snprintf(link, sizeof link, "/sys/class/input/%s/device/name", target + 11);
        LineRead(link, name, sizeof name);
        if (strlen(names) + strlen(name) + 3 < size) {
            if (names[0])
                strcat(names, ", ");
            strcat(names, name);
        }
    }
    if (fds)
        closedir(fds);
}

static long NowMs(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

// The game's folder, as the last run's game had it.
static char g_GameDir[512];

// Reports, while the launch script SCRIPT runs, how long after
// gptokeyb's keyboard came the script went on to start the game, the
// game's working folder and drawing libraries; then the script's status.
static void ScriptWatch(pid_t script)
{
    char libs[8192] = "", seen[8192] = "", cwd[512] = "", seenCwd[512] = "", env[4096] = "";
    char reading[1024] = "", seenReading[1024] = "", padReading[1024] = "", seenPad[1024] = "";
    int status = 0;
    long keyboardAt = -1, goneOnAt = -1, gameAt = -1;
    g_Gptokeyb[0] = 0;
    g_GameDir[0] = 0;
    while (waitpid(script, &status, WNOHANG) == 0) {
        if (keyboardAt < 0) {
            char inputs[1024];
            InputsRead(inputs, sizeof inputs);
            if (strstr(inputs, "Fake Keyboard"))
                keyboardAt = NowMs();
        }
        // The script's next step once the keyboard is there: it asks the
        // platform's helper for the game (whose own work, inside sway, takes
        // a while), then starts the game.
        if (goneOnAt < 0 && access("/tmp/pm_platform_helper.args", F_OK) == 0)
            goneOnAt = NowMs();
        const pid_t game = ProcessFind("pelmora");
        if (game && gameAt < 0) {
            gameAt = NowMs();
            if (keyboardAt >= 0)
                printf("PELMORA-KEYBOARD-WAITED %ld\n", (goneOnAt >= 0 ? goneOnAt : gameAt) - keyboardAt);
            else
                printf("PELMORA-KEYBOARD-WAITED (the game started without it)\n");
        }
        const pid_t keys = ProcessFind("gptokeyb");
        if (game && !g_Gptokeyb[0])
            GptokeybRead(keys);
        // The input devices gptokeyb reads: it takes the pad's presses
        // once the pad is among them.
        if (keys) {
            InputsOpenRead(keys, padReading, sizeof padReading);
            if (padReading[0] && strcmp(padReading, seenPad) != 0) {
                printf("PELMORA-GPTOKEYB-READS %s\n", padReading);
                strcpy(seenPad, padReading);
                fflush(stdout);
            }
        }
        if (game) {
            char path[64];
            snprintf(path, sizeof path, "/proc/%d/cwd", (int)game);
            const ssize_t n = readlink(path, cwd, sizeof cwd - 1);
            cwd[n > 0 ? n : 0] = 0;
            if (cwd[0] && strcmp(cwd, seenCwd) != 0) {
                printf("PELMORA-CWD %s\n", cwd);
                strcpy(seenCwd, cwd);
                strcpy(g_GameDir, cwd);
                SettingsRead(game, env, sizeof env);
                printf("PELMORA-ENV %s\n", env);
                char inputs[1024];
                InputsRead(inputs, sizeof inputs);
                printf("PELMORA-INPUTS %s\n", inputs);
            }
            LibrariesRead(game, libs, sizeof libs);
            if (libs[0] && strcmp(libs, seen) != 0) {
                printf("PELMORA-LIBS %s\n", libs);
                strcpy(seen, libs);
            }
            InputsOpenRead(game, reading, sizeof reading);
            if (reading[0] && strcmp(reading, seenReading) != 0) {
                printf("PELMORA-READS %s\n", reading);
                strcpy(seenReading, reading);
            }
            fflush(stdout);
        }
        Pause(100);
    }
    printf("PELMORA-STATUS %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// The command lines of the processes still running but ours and the
// session's, into NAMES, a comma between two (kernel threads have none
// and are left out); their number.
static int ProcessesLeft(char *names, size_t size)
{
    int left = 0;
    names[0] = 0;
    DIR *proc = opendir("/proc");
    struct dirent *entry;
    while (proc && (entry = readdir(proc))) {
        if (!isdigit((unsigned char)entry->d_name[0]) || atoi(entry->d_name) == 1 ||
            SessionOwns(atoi(entry->d_name)))
            continue;
        char cmdline[256];
        if (CmdlineRead(atoi(entry->d_name), cmdline, sizeof cmdline)) {
            if (strlen(names) + strlen(cmdline) + 4 < size) {
                strcat(names, names[0] ? ", " : " ");
                strcat(names, cmdline);
            }
            left++;
        }
    }
    if (proc)
        closedir(proc);
    return left;
}

// gptokeyb's arguments, what the stand-ins wrote, and the processes still running
// ("none") once what the script ended has had up to five seconds to end
// (the orphans it left are ours to reap).
static void LeftReport(void)
{
    char line[512];
    printf("PELMORA-GPTOKEYB %s\n", g_Gptokeyb[0] ? g_Gptokeyb : "(not running with the game)");
    LineRead("/tmp/sudo.said", line, sizeof line);
    printf("PELMORA-SUDO %s\n", line[0] ? line : "(not asked)");
    LineRead("/tmp/get_controls.said", line, sizeof line);
    printf("PELMORA-GET-CONTROLS %s\n", line[0] ? line : "(not called)");
    LineRead("/tmp/fullscreen.said", line, sizeof line);
    printf("PELMORA-FULLSCREEN %s\n", line[0] ? line : "(not asked)");
    LineRead("/tmp/pm_platform_helper.args", line, sizeof line);
    printf("PELMORA-PLATFORM-HELPER %s\n", line[0] ? line : "(not asked)");
    // The run's log, as a player sends it when the port fails.
    char path[600];
    snprintf(path, sizeof path, "%s/log.txt", g_GameDir);
    FILE *log = g_GameDir[0] ? fopen(path, "r") : NULL;
    while (log && fgets(line, sizeof line, log)) {
        line[strcspn(line, "\n")] = 0;
        printf("PELMORA-LOG %s\n", line);
    }
    if (log)
        fclose(log);
    char names[2048];
    for (int i = 0; i < 50; i++) {
        while (waitpid(-1, NULL, WNOHANG) > 0)
            continue;
        if (ProcessesLeft(names, sizeof names) == 0)
            break;
        Pause(100);
    }
    printf("PELMORA-LEFT%s\n", names[0] ? names : " none");
}

// The desktop GL libraries in the root's library folders ("none" when
// there are none): the firmwares have GLES only.
static void DesktopGlReport(void)
{
    static const char *const folders[] = {"/lib", "/usr/lib", "/lib/aarch64-linux-gnu", "/usr/lib/aarch64-linux-gnu"};
    int found = 0;
    printf("PELMORA-DESKTOP-GL");
    for (size_t i = 0; i < sizeof folders / sizeof folders[0]; i++) {
        DIR *folder = opendir(folders[i]);
        struct dirent *entry;
        while (folder && (entry = readdir(folder))) {
            const char *name = entry->d_name;
            if (strncmp(name, "libGL.so", 8) == 0 || strncmp(name, "libGLX", 6) == 0 ||
                strncmp(name, "libOpenGL", 9) == 0) {
                printf(" %s/%s", folders[i], name);
                found = 1;
            }
        }
        if (folder)
            closedir(folder);
    }
    printf("%s\n", found ? "" : " none");
}

// Runs the launch script SCRIPT from the menu's folder, with the
// firmware's environment. For the meter, Mesa's rasterizer runs in a
// thread of its own (on one core it runs in the caller's), so that its
// time is told apart from the game's.
static pid_t ScriptStart(const char *script, int rasterizerApart)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(g_Menu) != 0)
            _exit(126);
        char *argv[] = {"/bin/bash", (char *)script, NULL};
        // What a firmware's start-up gives its menu's scripts; the rest
        // comes from firmware.conf.
        char *envp[20] = {"HOME=/root", "PATH=/usr/bin:/bin:/usr/sbin:/sbin", "XDG_RUNTIME_DIR=/run"};
        int n = 3;
        if (rasterizerApart)
            envp[n++] = "LP_NUM_THREADS=1";
        if (g_Wayland[0]) {
            envp[n++] = g_Wayland;
            envp[n++] = "SWAYSOCK=/run/sway.sock";
        }
        for (int i = 0; i < g_EnvCount; i++)
            envp[n++] = g_Env[i];
        envp[n] = NULL;
        execve(argv[0], argv, envp);
        _exit(127);
    }
    return pid;
}

// The meter's programs: the launch script on the game or on the bare loop.
static pid_t MeterStart(char program)
{
    return ScriptStart(program == 'g' ? "./Pelmora.sh" : "./Floor.sh", 1);
}

// The game or the bare loop, whichever runs.
static pid_t ProgramFind(void)
{
    const pid_t game = ProcessFind("pelmora");
    return game ? game : ProcessFind("floor");
}

// Ends the program that the meter runs (SIGTERM, as the firmware's menu
// ends a game) and reports its launch script's status.
static void MeterStop(int run, pid_t script)
{
    const pid_t game = ProgramFind();
    if (game)
        kill(game, SIGTERM);
    int status = 0;
    waitpid(script, &status, 0);
    printf("PELMORA-STATUS %d %d\n", run, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// The processor time (ns) that the program's threads have had: Mesa's
// rasterizer threads (llvmpipe-N), which draw what a device's GPU would,
// apart from the rest; and the times the rasterizer went back to wait,
// once for each scene it drew (a scene a frame shown).
static void ThreadsRead(unsigned long long *own, unsigned long long *mesa, long *scenes)
{
    *own = *mesa = 0;
    *scenes = 0;
    const pid_t game = ProgramFind();
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/task", (int)game);
    DIR *tasks = game ? opendir(path) : NULL;
    struct dirent *entry;
    while (tasks && (entry = readdir(tasks))) {
        if (!isdigit((unsigned char)entry->d_name[0]))
            continue;
        char name[64], file[96];
        unsigned long long ns = 0;
        snprintf(file, sizeof file, "%s/%s/comm", path, entry->d_name);
        LineRead(file, name, sizeof name);
        snprintf(file, sizeof file, "%s/%s/schedstat", path, entry->d_name);
        FILE *stat = fopen(file, "r");
        if (stat) {
            if (fscanf(stat, "%llu", &ns) != 1)
                ns = 0;
            fclose(stat);
        }
        if (strncmp(name, "llvmpipe", 8) == 0) {
            *mesa += ns;
            *scenes += WaitsRead(atoi(entry->d_name));
        } else {
            *own += ns;
        }
    }
    if (tasks)
        closedir(tasks);
}

// Each period's parting of the program's time: "PELMORA-THREADS n OWN
// MESA SCENES", in ns of processor time over the period, and the scenes
// that Mesa drew in it.
static void MeterThreads(int period, int end, pid_t script)
{
    static unsigned long long ownBefore, mesaBefore;
    static long scenesBefore;
    (void)script;
    unsigned long long own, mesa;
    long scenes;
    ThreadsRead(&own, &mesa, &scenes);
    if (end)
        printf("PELMORA-THREADS %d %llu %llu %ld\n", period, own - ownBefore, mesa - mesaBefore,
               scenes - scenesBefore);
    ownBefore = own;
    mesaBefore = mesa;
    scenesBefore = scenes;
}

int main(void)
{
    mount("devtmpfs", "/dev", "devtmpfs", 0, NULL);
    mount("proc", "/proc", "proc", 0, NULL);
    mount("sysfs", "/sys", "sysfs", 0, NULL);
    mount("tmpfs", "/tmp", "tmpfs", 0, NULL);
    mount("tmpfs", "/run", "tmpfs", 0, NULL);
    symlink("/proc/self/fd", "/dev/fd");
    mkdir("/dev/shm", 01777);
    mount("tmpfs", "/dev/shm", "tmpfs", 0, NULL);
    const int console = open("/dev/console", O_RDWR | O_NOCTTY);
    if (console >= 0) {
        dup2(console, 0);
        dup2(console, 1);
        dup2(console, 2);
    }
    ModulesLoad();
    if (!PathAwait("/dev/dri/card0"))
        printf("PELMORA-NO-DISPLAY\n");
    DesktopGlReport();
    if (PathAwait("/dev/uinput"))
        g_Pad = PadStart();
    else
        printf("PELMORA-PAD-FAILED no uinput\n");
    FirmwareRead();
    if (g_Sway)
        SessionStart();
    const int meter = ArgumentRead("pelmora.meter=");
    if (meter > 0) {
        const struct Meter ways = {MeterStart, MeterStop, MeterThreads};
        PathAwait("/dev/hvc0");
        MeterRun("/dev/hvc0", meter, &ways);
    } else {
        // The menu starts the port as many times as the test plays it
        // (pelmora.runs=N, once by default).
        const int runs = ArgumentRead("pelmora.runs=");
        for (int run = 0; run < (runs > 0 ? runs : 1); run++) {
            // What the last run left to us has ended by now (a process
            // killed as its script ended can be reparented only after the
            // report): none of it is taken for this run's.
            while (waitpid(-1, NULL, WNOHANG) > 0)
                continue;
            // What the stand-ins say of a run is this run's alone.
            static const char *const said[] = {"/tmp/sudo.said", "/tmp/get_controls.said", "/tmp/fullscreen.said",
                                               "/tmp/pm_platform_helper.args"};
            for (size_t i = 0; i < sizeof said / sizeof said[0]; i++)
                unlink(said[i]);
            printf("PELMORA-START\n");
            fflush(stdout);
            ScriptWatch(ScriptStart("./Pelmora.sh", 0));
            LeftReport();
        }
    }
    printf("PELMORA-DONE\n");
    fflush(stdout);
    sync();
    reboot(RB_POWER_OFF);
    return 0;
}
