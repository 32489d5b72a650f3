// The sprite sheet's table of source rectangles {x, y, w, h}, by sprite
// number. A board cell of colour c (0 = empty) is sprite c + SPRITE_CELL,
// a queued colour c is sprite c + SPRITE_SMALL_BALL.
#pragma once

enum {
    SPRITE_SIDE_LEFT = 0,
    SPRITE_SIDE_RIGHT = 1,
    SPRITE_CELL = 2,
    SPRITE_SMALL_BALL = 10,
    SPRITE_COUNT = 18,

    // The smallest sheet that holds every rectangle below.
    SPRITE_SHEET_WIDTH = 200,
    SPRITE_SHEET_HEIGHT = 131,
};

inline constexpr int g_SpriteRects[SPRITE_COUNT][4] = {
    {1, 1, 70, 94},    // picture at the left screen edge
    {72, 1, 66, 94},   // picture at the right screen edge
    {1, 96, 24, 24},   // empty board cell
    {26, 96, 24, 24},  // cells with a ball of colours 1 to 7
    {51, 96, 24, 24},
    {76, 96, 24, 24},
    {101, 96, 24, 24},
    {126, 96, 24, 24},
    {151, 96, 24, 24},
    {176, 96, 24, 24},
    {1, 121, 11, 10},  // small ball for colour 0, never drawn
    {13, 121, 11, 10}, // small balls of colours 1 to 7, for the queue
    {25, 121, 11, 10},
    {37, 121, 11, 10},
    {49, 121, 11, 10},
    {61, 121, 11, 10},
    {73, 121, 11, 10},
    {85, 121, 11, 10},
};
