// How far apart two colours look, to people of normal colour vision and
// to those with one of the three kinds of dichromacy: CIE L*a*b*,
// CIEDE2000 distances, and the simulations of protanopia, deuteranopia and
// tritanopia at full severity by Machado, Oliveira and Fernandes (2009).
#pragma once
#include "tools/canvas.h"

enum Vision { VISION_NORMAL, VISION_PROTAN, VISION_DEUTAN, VISION_TRITAN, VISION_COUNT };

extern const char *const g_VisionNames[VISION_COUNT];

struct Lab {
    float l, a, b;
};

// An sRGB colour (0 to 1 a channel) as it looks with that vision.
Rgb VisionSimulate(Rgb colour, int vision);
Lab LabFromRgb(Rgb colour);
float DeltaE2000(Lab x, Lab y);
// The grey that a colour turns into in a greyscale picture (0 to 1).
float GreyFromRgb(Rgb colour);
