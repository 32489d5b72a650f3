// The sprite sheet and the title picture, painted.
#pragma once
#include "tools/canvas.h"

// The sheet laid out as the game's sprite table says: side pictures, the
// board's cells with and without a ball, the queue's small balls.
Canvas SpritesPaint();
// The colour of the glow behind the title, at its brightest.
constexpr Rgb kTitleNight = {0.10f, 0.13f, 0.30f};
// The game's name in balls over a dark glow, the seven colours below it.
Canvas TitlePaint();
