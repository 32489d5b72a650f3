/*
 * Converts sRGB colours so that their difference can be measured as people see it. A colour may
 * first pass through VisionSimulate, then LabFromRgb turns it into L*a*b*, and DeltaE2000 compares
 * two such results. Both conversions undo the sRGB curve first, because their matrices hold for
 * linear light. GreyFromRgb stands apart and weighs the encoded channels directly.
 */
#include "tools/colour.h"

#include <algorithm>
#include <cmath>

const char *const g_VisionNames[VISION_COUNT] = {"normal vision", "protanopia", "deuteranopia",
                                                 "tritanopia"};

namespace {

// Machado, Oliveira and Fernandes 2009, severity 1.0, on linear RGB.
constexpr float kVisionMatrices[VISION_COUNT][3][3] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {{0.152286f, 1.052583f, -0.204868f}, {0.114503f, 0.786281f, 0.099216f}, {-0.003882f, -0.048116f, 1.051998f}},
    {{0.367322f, 0.860646f, -0.227968f}, {0.280085f, 0.672501f, 0.047413f}, {-0.011820f, 0.042940f, 0.968881f}},
    {{1.255528f, -0.076749f, -0.178779f}, {-0.078411f, 0.930809f, 0.147602f}, {0.004733f, 0.691367f, 0.303900f}},
};

float Linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

// The clamp is needed because the vision matrices can leave the range: pure red in protanopia gets
// a blue of -0.004, which becomes 0.
float Gamma(float c)
{
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
}

constexpr float kPi = 3.14159265f;
float Radians(float degrees) { return degrees * kPi / 180; }
float Degrees(float radians) { return radians * 180 / kPi; }

} // namespace

Rgb VisionSimulate(Rgb colour, int vision)
{
    const float in[3] = {Linear(colour.r), Linear(colour.g), Linear(colour.b)};
    float out[3];
    for (int i = 0; i < 3; i++) {
        // Each row sums to 1 within rounding, so greys stay as they are in each vision. `vision`
        // is used as an index unchecked and must be below VISION_COUNT.
        const float *row = kVisionMatrices[vision][i];
        out[i] = Gamma(row[0] * in[0] + row[1] * in[1] + row[2] * in[2]);
    }
    return {out[0], out[1], out[2]};
}

Lab LabFromRgb(Rgb colour)
{
    const float r = Linear(std::clamp(colour.r, 0.0f, 1.0f));
    const float g = Linear(std::clamp(colour.g, 0.0f, 1.0f));
    const float b = Linear(std::clamp(colour.b, 0.0f, 1.0f));
    // sRGB primaries, D65 white.
    const float x = (0.4124564f * r + 0.3575761f * g + 0.1804375f * b) / 0.95047f;
    // Needs no division, since its weights already sum to 1. White thus gives x = y = z = 1, hence
    // L 100 with a and b about 0.
    const float y = 0.2126729f * r + 0.7151522f * g + 0.0721750f * b;
    const float z = (0.0193339f * r + 0.1191920f * g + 0.9503041f * b) / 1.08883f;
    auto f = [](float t) {
        // Near black a straight line replaces the cube root, whose slope grows without limit
        // there; black comes out as L = 0.
        return t > 216.0f / 24389 ? std::cbrt(t) : (24389.0f / 27 * t + 16) / 116;
    };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

float DeltaE2000(Lab p, Lab q)
{
    const float c1 = std::hypot(p.a, p.b), c2 = std::hypot(q.a, q.b);
    const float cMean7 = std::pow((c1 + c2) / 2, 7.0f);
    // Stretches the a axis for dull colours: g is 0.5 at no chroma and nears 0 at high chroma.
    const float g = 0.5f * (1 - std::sqrt(cMean7 / (cMean7 + 6103515625.0f))); // 25^7
    const float a1 = (1 + g) * p.a, a2 = (1 + g) * q.a;
    const float c1p = std::hypot(a1, p.b), c2p = std::hypot(a2, q.b);
    auto hue = [](float b, float a) {
        if (a == 0 && b == 0)
            return 0.0f;
        const float h = Degrees(std::atan2(b, a));
        return h < 0 ? h + 360 : h;
    };
    const float h1 = hue(p.b, a1), h2 = hue(q.b, a2);
    const float dL = q.l - p.l, dC = c2p - c1p;
    float dh = 0;
    // Takes the short way round the circle: hues 350 and 20 give -330, then 30. A grey has no hue,
    // so the difference stays 0.
    if (c1p * c2p != 0) {
        dh = h2 - h1;
        if (dh > 180)
            dh -= 360;
        else if (dh < -180)
            dh += 360;
    }
    const float dH = 2 * std::sqrt(c1p * c2p) * std::sin(Radians(dh / 2));
    const float lMean = (p.l + q.l) / 2, cMean = (c1p + c2p) / 2;
    // If one colour is grey, its hue is 0 and the sum is simply the other's hue. Otherwise the
    // mean must lie on the short arc: 350 and 20 give (370 - 360) / 2 = 5, not 185.
    float hMean = h1 + h2;
    if (c1p * c2p != 0) {
        if (std::fabs(h1 - h2) <= 180)
            hMean = (h1 + h2) / 2;
        else
            hMean = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
    }
    const float t = 1 - 0.17f * std::cos(Radians(hMean - 30)) + 0.24f * std::cos(Radians(2 * hMean)) +
                    0.32f * std::cos(Radians(3 * hMean + 6)) - 0.20f * std::cos(Radians(4 * hMean - 63));
    // Peaks at hue 275, in the blues, and fades quickly on either side; through rt it ties chroma
    // and hue differences together there.
    const float dTheta = 30 * std::exp(-std::pow((hMean - 275) / 25, 2.0f));
    const float cMeanP7 = std::pow(cMean, 7.0f);
    const float rc = 2 * std::sqrt(cMeanP7 / (cMeanP7 + 6103515625.0f));
    // Lightness differences count fully at a mean L of 50, where sl is 1, and less toward black or
    // white.
    const float sl = 1 + 0.015f * (lMean - 50) * (lMean - 50) / std::sqrt(20 + (lMean - 50) * (lMean - 50));
    const float sc = 1 + 0.045f * cMean;
    const float sh = 1 + 0.015f * cMean * t;
    const float rt = -std::sin(Radians(2 * dTheta)) * rc;
    const float l = dL / sl, c = dC / sc, h = dH / sh;
    return std::sqrt(l * l + c * c + h * h + rt * c * h);
}

float GreyFromRgb(Rgb colour) { return 0.299f * colour.r + 0.587f * colour.g + 0.114f * colour.b; }
