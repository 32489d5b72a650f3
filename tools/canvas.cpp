/*
 * Paints shapes onto a floating-point canvas and encodes pixels as BMP and PNG, building each file
 * in memory before writing it to disk. CanvasPaint asks a shader for colours at points inside each
 * pixel and blends the answers over what is already there, so later shapes lie over earlier ones.
 * BmpWrite rounds those floats to bytes, while PngWrite starts from bytes the caller has ready and
 * packs them with zlib. BmpRead takes back the form of BMP that BmpWrite makes, with the rows
 * again running from the top down.
 */
#include "tools/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <zlib.h>

namespace {

constexpr int kSubsamples = 4;

unsigned char ToByte(float v)
{
    return (unsigned char)std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f);
}

void Put16(std::vector<unsigned char> &out, unsigned v)
{
    out.push_back(v & 0xff);
    out.push_back((v >> 8) & 0xff);
}

// Low half first, and each half low byte first, the little-endian order of BMP headers: 54 goes
// out as 54, 0, 0, 0.
void Put32(std::vector<unsigned char> &out, uint32_t v)
{
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

// The top byte is widened to unsigned before its shift, because 128 or more shifted by 24 does not
// fit a signed int. There is no bounds check, so the caller must know that four bytes follow `at`.
uint32_t Get32(const std::vector<unsigned char> &in, size_t at)
{
    return in[at] | in[at + 1] << 8 | in[at + 2] << 16 | uint32_t(in[at + 3]) << 24;
}

} // namespace

void CanvasPaint(Canvas &canvas, int x0, int y0, int w, int h, const Shader &shader)
{
    // Clipping to the canvas lets a shape hang over an edge: with x0 = -3 and w = 10, columns 0 to
    // 6 are painted.
    for (int y = std::max(0, y0); y < std::min(canvas.height, y0 + h); y++) {
        for (int x = std::max(0, x0); x < std::min(canvas.width, x0 + w); x++) {
            Rgb sum = {0, 0, 0};
            int covered = 0;
            for (int sy = 0; sy < kSubsamples; sy++) {
                for (int sx = 0; sx < kSubsamples; sx++) {
                    Rgb c;
                    // Samples sit at the centres of the subcells, at 0.125, 0.375, 0.625 and 0.875
                    // of the pixel.
                    float px = x + (sx + 0.5f) / kSubsamples;
                    float py = y + (sy + 0.5f) / kSubsamples;
                    if (!shader(px, py, c))
                        continue;
                    sum.r += c.r;
                    sum.g += c.g;
                    sum.b += c.b;
                    covered++;
                }
            }
            if (covered == 0)
                continue;
            // The colour is averaged over the covered samples alone, and the share decides how
            // much of the old pixel stays. With 4 of 16 samples covered, share is 0.25 and three
            // quarters of the old colour remain.
            float share = float(covered) / (kSubsamples * kSubsamples);
            Rgb &p = canvas.At(x, y);
            p.r = p.r * (1 - share) + sum.r / covered * share;
            p.g = p.g * (1 - share) + sum.g / covered * share;
            p.b = p.b * (1 - share) + sum.b / covered * share;
        }
    }
}

bool BmpWrite(const Canvas &canvas, const std::string &path)
{
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, and (15 + 3) / 4 * 4
    // gives 16, so one zero byte ends the row.
    const int rowBytes = (canvas.width * 3 + 3) / 4 * 4;
    const uint32_t dataSize = uint32_t(rowBytes) * canvas.height;
    std::vector<unsigned char> out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, 54 + dataSize);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, canvas.width);
    Put32(out, canvas.height); // positive: rows bottom-up
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0); // no compression
    Put32(out, dataSize);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (int y = canvas.height - 1; y >= 0; y--) {
        for (int x = 0; x < canvas.width; x++) {
            const Rgb &p = canvas.At(x, y);
            out.push_back(ToByte(p.b));
            out.push_back(ToByte(p.g));
            out.push_back(ToByte(p.r));
        }
        out.resize(out.size() + rowBytes - canvas.width * 3, 0);
    }
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // fclose runs even after a short write, and its result counts because buffered bytes may reach
    // the file only then.
    return std::fclose(file) == 0 && written;
}

bool PngWrite(int width, int height, int channels, const std::vector<unsigned char> &pixels,
              const std::string &path)
{
    // Each row through the filter that leaves it smallest (the least sum of
    // its bytes taken as signed), which is what makes gradients pack well.
    const int stride = width * channels;
    // `tried` holds one row as PNG stores it: the filter's number, then the filtered bytes.
    std::vector<unsigned char> raw, best, tried(size_t(stride) + 1);
    for (int y = 0; y < height; y++) {
        const unsigned char *row = pixels.data() + ptrdiff_t(y) * stride;
        const unsigned char *up = y ? row - stride : nullptr;
        long bestCost = -1;
        for (int filter = 0; filter < 5; filter++) {
            tried[0] = (unsigned char)filter;
            long cost = 0;
            for (int i = 0; i < stride; i++) {
                // The same channel of the pixel to the left, above, and above left, from the
                // unfiltered image. Outside the image they count as 0, which a PNG decoder assumes
                // as well.
                const int a = i >= channels ? row[i - channels] : 0;
                const int b = up ? up[i] : 0;
                const int c = up && i >= channels ? up[i - channels] : 0;
                int predicted = 0;
                if (filter == 1)
                    predicted = a;
                else if (filter == 2)
                    predicted = b;
                else if (filter == 3)
                    predicted = (a + b) / 2;
                else if (filter == 4) {
                    // The Paeth predictor picks the neighbour nearest to a + b - c. With a = 10, b
                    // = 20, c = 10 the distances are 10, 0 and 10, so b is taken. The order of the
                    // comparisons settles ties and must match the decoder's.
                    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
                    predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                }
                // The difference wraps modulo 256 and the decoder's addition wraps back. A byte of
                // 5 predicted as 10 is stored as 251 and costs 5, not 251.
                const unsigned char value = (unsigned char)(row[i] - predicted);
                tried[size_t(i) + 1] = value;
                cost += value < 128 ? value : 256 - value;
            }
            if (bestCost < 0 || cost < bestCost) {
                bestCost = cost;
                best = tried;
            }
        }
        raw.insert(raw.end(), best.begin(), best.end());
    }
    // packedSize goes into compress2 as the buffer's capacity and comes out as the length used,
    // hence the resize afterwards.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9) != Z_OK)
        return false;
    packed.resize(packedSize);
    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto be32 = [](std::vector<unsigned char> &to, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            to.push_back((unsigned char)(v >> shift));
    };
    // A chunk is its data length, type, data and checksum. The checksum covers type and data but
    // not the length, so those two are joined first.
    auto chunk = [&](const char *type, const std::vector<unsigned char> &data) {
        be32(out, uint32_t(data.size()));
        std::vector<unsigned char> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        out.insert(out.end(), body.begin(), body.end());
        be32(out, uint32_t(crc32(0, body.data(), uInt(body.size()))));
    };
    std::vector<unsigned char> header;
    be32(header, uint32_t(width));
    be32(header, uint32_t(height));
    // 8 bits a channel; colour type 6 = RGBA, 2 = RGB.
    header.insert(header.end(), {8, (unsigned char)(channels == 4 ? 6 : 2), 0, 0, 0});
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", {});
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    return std::fclose(file) == 0 && written;
}

BmpImage BmpRead(const std::string &path)
{
    BmpImage image;
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return image;
    std::vector<unsigned char> in;
    unsigned char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        in.insert(in.end(), buffer, buffer + n);
    std::fclose(file);
    if (in.size() < 54 || in[0] != 'B' || in[1] != 'M' || Get32(in, 14) != 40 ||
        (in[28] | in[29] << 8) != 24 || Get32(in, 30) != 0)
        return image;
    const int width = int(Get32(in, 18));
    const int height = int(Get32(in, 22));
    const size_t offset = Get32(in, 10);
    const size_t rowBytes = (size_t(width) * 3 + 3) / 4 * 4;
    // A negative height, which BMP uses for top-down rows, is refused here. The size test keeps
    // the row reads below within the bytes loaded.
    if (width <= 0 || height <= 0 || offset + rowBytes * height > in.size())
        return image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * height);
    for (int y = 0; y < height; y++) {
        const unsigned char *row = &in[offset + rowBytes * (height - 1 - y)];
        for (int x = 0; x < width; x++)
            image.pixels[size_t(y) * width + x] = {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
    }
    return image;
}
