// A small floating-point RGB canvas for the art generator: anti-aliased
// shapes by supersampling, and 24-bit BMP files written and read back.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

struct Rgb {
    float r, g, b;
};

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    Canvas(int w, int h, Rgb fill) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    Rgb &At(int x, int y) { return pixels[size_t(y) * width + x]; }
    const Rgb &At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// Colour of a shape at a point, and whether the point is inside it at all.
using Shader = std::function<bool(float x, float y, Rgb &colour)>;

// Paints the shader over the rectangle (x, y, w, h) of the canvas, blending
// each pixel by the share of its 4x4 subsamples that the shape covers.
void CanvasPaint(Canvas &canvas, int x, int y, int w, int h, const Shader &shader);

// Writes the canvas as an uncompressed 24-bit BMP; false on failure.
bool BmpWrite(const Canvas &canvas, const std::string &path);

// Writes 8-bit pixels, row by row, `channels` bytes each (3 = RGB,
// 4 = RGBA), as a PNG file; false on failure.
bool PngWrite(int width, int height, int channels, const std::vector<unsigned char> &pixels,
              const std::string &path);

// Reads back an uncompressed 24-bit BMP as 8-bit RGB triples; an empty
// result when the file is not one.
struct BmpImage {
    int width = 0;
    int height = 0;
    std::vector<std::array<unsigned char, 3>> pixels;
    const std::array<unsigned char, 3> &At(int x, int y) const
    {
        return pixels[size_t(y) * width + x];
    }
};
BmpImage BmpRead(const std::string &path);
