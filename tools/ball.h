// The game's balls as the art generator paints them: the seven colours,
// each colour's mark, and the shading of a lit sphere.
#pragma once
#include "tools/canvas.h"

constexpr int kColours = 7;
constexpr float kCellBallRadius = 10.0f;
constexpr float kCellBallCentre = 11.5f; // from a cell's top left corner
constexpr float kSmallBallRadius = 4.7f;
constexpr Rgb kBlack = {0, 0, 0};

// The colours painted with, by colour code less one: the game's own
// (kBallColours in ball.cpp), or another palette given to try the checks.
extern Rgb g_Palette[kColours];
void PaletteReset();

// How a ball is marked: not at all (the title's name), with its colour's
// mark (the board), or with a bolder form of it (the queue's small balls).
enum { MARK_NONE, MARK_PLAIN, MARK_BOLD };

Rgb Mix(Rgb a, Rgb b, float t);
Rgb Scale(Rgb a, float s);

// Whether the point (u, v) of a ball of radius 1 lies on colour c's mark,
// in its plain or its bold form.
bool MarkCovers(int c, float u, float v, bool bold);

// What a point of a ball shows: nothing, its body, its mark, or the
// highlight over either.
enum BallPart { BALL_OUTSIDE, BALL_BODY, BALL_MARK, BALL_HIGHLIGHT };

// The ball's shading at the point (u, v) of a ball of radius 1, with its
// colour's mark as `mark` says, into out.
BallPart BallShade(int c, float u, float v, int mark, Rgb &out);

void BallPaint(Canvas &canvas, float cx, float cy, float radius, int c, int mark);

// The median colour of the pixels of a painted ball that show its body
// alone: not its mark, its highlight or its edge.
Rgb BallBodyMedian(const Canvas &canvas, float cx, float cy, float radius, int c, int mark);

// The ink a colour's mark is drawn in: dark on light balls, light on dark.
Rgb MarkInk(Rgb base);
