/* The emulated handheld's pad (pad.c): its name and ids, which the stand-in
 * gamecontrollerdb.txt knows it by (SDL's GUID of a USB device 1209:7050,
 * version 0100: 03000000091200005070000000010000). */
#pragma once
#include <sys/types.h>

#define PAD_NAME "Pelmora Handheld Joypad"
#define PAD_VENDOR 0x1209
#define PAD_PRODUCT 0x7050
#define PAD_VERSION 0x0100

// Makes the pad and starts its driver, a child process that takes the
// test's lines from the serial port; its pid, or 0 when it could not.
pid_t PadStart(void);
