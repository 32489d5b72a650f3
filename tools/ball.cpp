#include "tools/ball.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

// The seven ball colours, each with its own mark so that they can be told
// apart without colour at all. They were chosen so that every two of them
// stay far apart to every eye (PaletteCheck in checks.cpp), bright enough
// for the empty cell's grey and still with names a player uses.
static constexpr Rgb kBallColours[kColours] = {
    {1.000f, 0.208f, 0.035f}, // red, a dot
    {0.212f, 0.839f, 0.580f}, // green, a ring
    {0.816f, 0.702f, 1.000f}, // lavender, a plus
    {1.000f, 1.000f, 0.000f}, // yellow, a bar
    {0.690f, 0.235f, 0.902f}, // purple, a cross
    {0.427f, 0.545f, 0.529f}, // slate, a triangle
    {0.910f, 1.000f, 1.000f}, // white, two upright bars
};

Rgb g_Palette[kColours];

void PaletteReset() { std::copy(std::begin(kBallColours), std::end(kBallColours), g_Palette); }

Rgb Mix(Rgb a, Rgb b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb Scale(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }

// A bold mark (the queue's small balls) has strokes about twice as thick,
// so that it still reads at a few pixels across.
bool MarkCovers(int c, float u, float v, bool bold)
{
    const float a = (u + v) * 0.7071f;
    const float b = (u - v) * 0.7071f;
    const float r = std::sqrt(u * u + v * v);
    const float t = bold ? 1.9f : 1.0f;   // stroke thickness
    const float l = bold ? 1.12f : 1.0f;  // stroke length
    switch (c) {
    case 1: return r < 0.30f * (bold ? 1.5f : 1.0f);
    case 2: return bold ? r > 0.30f && r < 0.64f : r > 0.22f && r < 0.42f;
    case 3: {
        // Bold, thin and long: a thick short plus reads as red's dot at the
        // queue's size.
        if (bold)
            return (std::fabs(u) < 0.12f && std::fabs(v) < 0.75f) || (std::fabs(v) < 0.22f && std::fabs(u) < 0.55f);
        return (std::fabs(u) < 0.12f && std::fabs(v) < 0.44f) || (std::fabs(v) < 0.12f && std::fabs(u) < 0.44f);
    }
    case 4: // bold, as long as the ball allows: shorter, it is the dot
        return bold ? std::fabs(v) < 0.22f && std::fabs(u) < 0.75f : std::fabs(v) < 0.13f && std::fabs(u) < 0.46f;
    case 5: { // thinner than the other bold strokes, or its arms run together
        const float w = bold ? 0.17f : 0.12f, reach = bold ? 0.90f : 0.44f;
        return (std::fabs(a) < w && std::fabs(b) < reach) || (std::fabs(b) < w && std::fabs(a) < reach);
    }
    case 6: // bold, tall enough to stand out of the dot's shape
        return bold ? v < 0.64f && std::fabs(u) < (v + 0.85f) * 0.5f : v < 0.30f && std::fabs(u) < (v + 0.42f) * 0.58f;
    case 7: return std::fabs(v) < 0.40f * l && (std::fabs(u - 0.18f * t) < 0.09f * t ||
                                                std::fabs(u + 0.18f * t) < 0.09f * t);
    default: return false;
    }
}

Rgb MarkInk(Rgb base)
{
    const float luminance = 0.3f * base.r + 0.59f * base.g + 0.11f * base.b;
    return luminance > 0.5f ? Rgb{0.10f, 0.10f, 0.13f} : Rgb{0.97f, 0.97f, 0.97f};
}

// The light on a ball: what every point gets, and what it gets more as it
// faces the lamp at the upper left. Most of a ball's body then shows its
// colour at about 0.8 of its full strength.
static constexpr float kAmbient = 0.55f;
static constexpr float kDiffuse = 0.78f;

// The ball's shading at the point (u, v) of a ball of radius 1: a sphere
// lit from the upper left, with a highlight and, unless mark is
// MARK_NONE, its colour's mark in dark or light ink.
BallPart BallShade(int c, float u, float v, int mark, Rgb &out)
{
    const float d2 = u * u + v * v;
    if (d2 > 1.0f)
        return BALL_OUTSIDE;
    const Rgb base = g_Palette[c - 1];
    const float lx = -0.48f, ly = -0.62f, lz = 0.62f;
    const float hx = lx, hy = ly, hz = lz + 1.0f;
    const float hn = std::sqrt(hx * hx + hy * hy + hz * hz);
    const float w = std::sqrt(1.0f - d2);
    const float diffuse = std::fmax(0.0f, u * lx + v * ly + w * lz);
    const float specular = std::pow(std::fmax(0.0f, (u * hx + v * hy + w * hz) / hn), 40.0f);
    const float rim = std::pow(1.0f - w, 3.0f) * 0.25f;
    BallPart part = BALL_BODY;
    out = Scale(base, kAmbient + kDiffuse * diffuse + rim);
    if (mark != MARK_NONE && MarkCovers(c, u, v, mark == MARK_BOLD)) {
        const Rgb ink = MarkInk(base);
        // A bold mark is drawn in full ink and the highlight passes under
        // it, so that its few pixels keep their shape.
        out = Mix(out, ink, mark == MARK_BOLD ? 1.0f : 0.85f);
        part = BALL_MARK;
        if (mark == MARK_BOLD)
            return part;
    }
    out = Mix(out, Rgb{1, 1, 1}, specular * 0.85f);
    return specular > 0.02f ? BALL_HIGHLIGHT : part;
}

void BallPaint(Canvas &canvas, float cx, float cy, float radius, int c, int mark)
{
    CanvasPaint(canvas, int(cx - radius) - 1, int(cy - radius) - 1, int(2 * radius) + 3,
                int(2 * radius) + 3, [&](float x, float y, Rgb &out) {
                    return BallShade(c, (x - cx) / radius, (y - cy) / radius, mark, out) != BALL_OUTSIDE;
                });
}

Rgb BallBodyMedian(const Canvas &canvas, float cx, float cy, float radius, int c, int mark)
{
    std::vector<float> channels[3];
    for (int y = int(cy - radius); y <= int(cy + radius); y++) {
        for (int x = int(cx - radius); x <= int(cx + radius); x++) {
            bool body = true;
            Rgb ignored;
            for (int corner = 0; corner < 4 && body; corner++)
                body = BallShade(c, (x + corner % 2 - cx) / radius, (y + corner / 2 - cy) / radius,
                                 mark, ignored) == BALL_BODY;
            if (!body)
                continue;
            const Rgb &p = canvas.At(x, y);
            channels[0].push_back(p.r);
            channels[1].push_back(p.g);
            channels[2].push_back(p.b);
        }
    }
    float median[3];
    for (int i = 0; i < 3; i++) {
        std::sort(channels[i].begin(), channels[i].end());
        median[i] = channels[i].empty() ? 0 : channels[i][channels[i].size() / 2];
    }
    return {median[0], median[1], median[2]};
}

