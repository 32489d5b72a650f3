/* The emulated handheld's own pad, standing in for a handheld's joypad
 * driver: a uinput device of its own vendor and product, which no mapping
 * built into SDL knows (and whose buttons are no standard gamepad's, so
 * SDL makes none up for it), with a d-pad as four buttons, A, B, X, Y, L1,
 * R1, SELECT, START and the guide (MENU) button, and a left stick. The test
 * drives it over a serial port of its own (QEMU's virtserialport named
 * "pelmora.pad"), a line a change:
 *   NAME 1 | NAME 0    a button pressed or released (a b x y l1 r1 select
 *                      start guide up down left right)
 *   lx VALUE | ly VALUE the left stick's axis, -32767 to 32767
 * and answers each line, once the pad has sent it, with "ok". The
 * firmware's gamecontrollerdb.txt (tests/port/PortMaster/) holds its
 * mapping, by its GUID. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <linux/uinput.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "pad.h"

// The pad's buttons, in the order SDL numbers them (by their codes).
static const struct {
    const char *name;
    int code;
} kButtons[] = {
    {"a", BTN_TRIGGER},     {"b", BTN_THUMB},    {"x", BTN_THUMB2},      {"y", BTN_TOP},
    {"l1", BTN_TOP2},       {"r1", BTN_PINKIE},  {"select", BTN_BASE},   {"start", BTN_BASE2},
    {"guide", BTN_BASE3},   {"up", BTN_DPAD_UP}, {"down", BTN_DPAD_DOWN}, {"left", BTN_DPAD_LEFT},
    {"right", BTN_DPAD_RIGHT},
};

static void PadEmit(int fd, int type, int code, int value)
{
    struct input_event event = {.type = (unsigned short)type, .code = (unsigned short)code, .value = value};
    if (write(fd, &event, sizeof event) != sizeof event)
        perror("pad: write");
}

static int PadCreate(void)
{
    const int fd = open("/dev/uinput", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    ioctl(fd, UI_SET_EVBIT, EV_KEY);
    for (size_t i = 0; i < sizeof kButtons / sizeof kButtons[0]; i++)
        ioctl(fd, UI_SET_KEYBIT, kButtons[i].code);
    ioctl(fd, UI_SET_EVBIT, EV_ABS);
    struct uinput_user_dev device;
    memset(&device, 0, sizeof device);
    snprintf(device.name, sizeof device.name, "%s", PAD_NAME);
    device.id.bustype = BUS_USB;
    device.id.vendor = PAD_VENDOR;
    device.id.product = PAD_PRODUCT;
    device.id.version = PAD_VERSION;
    for (int axis = ABS_X; axis <= ABS_Y; axis++) {
        ioctl(fd, UI_SET_ABSBIT, axis);
        device.absmin[axis] = -32767;
        device.absmax[axis] = 32767;
        device.absflat[axis] = 1024;
    }
    if (write(fd, &device, sizeof device) != sizeof device || ioctl(fd, UI_DEV_CREATE) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The serial port named "pelmora.pad" (/sys/class/virtio-ports/*/name).
static int PortOpen(void)
{
    DIR *ports = opendir("/sys/class/virtio-ports");
    struct dirent *entry;
    int fd = -1;
    while (ports && fd < 0 && (entry = readdir(ports))) {
        char path[300], name[64] = "";
        snprintf(path, sizeof path, "/sys/class/virtio-ports/%s/name", entry->d_name);
        FILE *file = fopen(path, "r");
        if (!file)
            continue;
        if (fgets(name, sizeof name, file) && strcmp(name, "pelmora.pad\n") == 0) {
            snprintf(path, sizeof path, "/dev/%s", entry->d_name);
            fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
        }
        fclose(file);
    }
    if (ports)
        closedir(ports);
    return fd;
}

static void PadApply(int fd, const char *line)
{
    char name[16];
    int value;
    if (sscanf(line, "%15s %d", name, &value) != 2)
        return;
    if (strcmp(name, "lx") == 0 || strcmp(name, "ly") == 0) {
        PadEmit(fd, EV_ABS, name[1] == 'x' ? ABS_X : ABS_Y, value);
    } else {
        for (size_t i = 0; i < sizeof kButtons / sizeof kButtons[0]; i++)
            if (strcmp(name, kButtons[i].name) == 0)
                PadEmit(fd, EV_KEY, kButtons[i].code, value != 0);
    }
    PadEmit(fd, EV_SYN, SYN_REPORT, 0);
}

// The answer to a line sent. The port takes it once the machine knows the
// test's end is open, which it may learn a moment after the line came:
// two seconds at most.
static void PadAnswer(int port, const char *line)
{
    for (int i = 0; i < 200; i++) {
        if (write(port, "ok\n", 3) == 3)
            return;
        usleep(10000);
    }
    printf("PELMORA-PAD-UNANSWERED %s\n", line);
}

pid_t PadStart(void)
{
    const int pad = PadCreate();
    const int port = PortOpen();
    if (pad < 0 || port < 0) {
        printf("PELMORA-PAD-FAILED%s%s\n", pad < 0 ? " uinput" : "", port < 0 ? " port" : "");
        return 0;
    }
    const pid_t pid = fork();
    if (pid != 0) {
        close(port);
        printf("PELMORA-PAD %s\n", PAD_NAME);
        return pid;
    }
    // Each line as it comes, answered once sent; a port with no one at the
    // other end reads nothing, and is read again.
    char line[64];
    size_t used = 0;
    for (;;) {
        const ssize_t n = read(port, line + used, sizeof line - 1 - used);
        if (n <= 0) {
            usleep(20000);
            continue;
        }
        used += (size_t)n;
        line[used] = 0;
        char *end;
        while ((end = strchr(line, '\n'))) {
            *end = 0;
            PadApply(pad, line);
            PadAnswer(port, line);
            used -= (size_t)(end + 1 - line);
            memmove(line, end + 1, used + 1);
        }
        if (used == sizeof line - 1)
            used = 0;
    }
}
