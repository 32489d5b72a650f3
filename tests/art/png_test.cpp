// Every PNG that the art generator writes decodes, in libpng, to the very
// pixels it painted: the icons of every size it writes, the maskable one,
// and pictures made so that each of the five row filters is the one the
// encoder picks, since a slip in one filter's arithmetic garbles only the
// rows that take it.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tools/canvas.h"
#include "tools/icon.h"
#include "tools/pictures.h"

namespace {

namespace fs = std::filesystem;

struct Picture {
    int width = 0, height = 0, channels = 0;
    std::vector<unsigned char> pixels;
};

// The file as libpng decodes it, in the channels asked for.
Picture LibpngRead(const std::string &path, int channels)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture read;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return read;
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return read;
    }
    return {int(image.width), int(image.height), channels, pixels};
}

// The filter that each row of the file was written through, read from its
// inflated image data.
std::vector<int> RowFilters(const std::string &path, const Picture &picture)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<unsigned char> packed;
    for (size_t at = 8; at + 12 <= file.size();) {
        const size_t length = size_t(file[at]) << 24 | size_t(file[at + 1]) << 16 | size_t(file[at + 2]) << 8 | file[at + 3];
        if (std::string(file.begin() + long(at) + 4, file.begin() + long(at) + 8) == "IDAT")
            packed.insert(packed.end(), file.begin() + long(at) + 8, file.begin() + long(at + 8 + length));
        at += 12 + length;
    }
    const size_t stride = size_t(picture.width) * picture.channels + 1;
    std::vector<unsigned char> raw(stride * picture.height);
    uLongf size = uLongf(raw.size());
    std::vector<int> filters;
    if (uncompress(raw.data(), &size, packed.data(), uLong(packed.size())) != Z_OK || size != raw.size())
        return filters;
    for (int y = 0; y < picture.height; y++)
        filters.push_back(raw[stride * y]);
    return filters;
}

// A picture whose rows from the second on are exactly what filter FILTER
// predicts from their left, upper and upper-left neighbours (the first
// pixel of each row and the first row, random bytes below SPREAD), so
// that the filter leaves them nothing. With a small spread, neighbours
// tie often: Paeth's ties are where a slip in its order shows. For filter 0 (none): a
// checkerboard of 0 and 60, which every predictor gets wrong by 60 or 30.
Picture PredictedPicture(int filter, int width, int height, int channels, int spread)
{
    Picture picture{width, height, channels, std::vector<unsigned char>(size_t(width) * height * channels)};
    std::mt19937 random(unsigned(filter) * 7919u + unsigned(channels));
    const int stride = width * channels;
    for (int y = 0; y < height; y++) {
        for (int i = 0; i < stride; i++) {
            unsigned char &value = picture.pixels[size_t(y) * stride + i];
            if (filter == 0) {
                value = ((i / channels + y) % 2) * 60;
                continue;
            }
            if (y == 0 || i < channels) {
                value = (unsigned char)(random() % unsigned(spread));
                continue;
            }
            const int a = picture.pixels[size_t(y) * stride + i - channels];
            const int b = picture.pixels[size_t(y - 1) * stride + i];
            const int c = picture.pixels[size_t(y - 1) * stride + i - channels];
            const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
            const int predicted[5] = {0, a, b, (a + b) / 2, pa <= pb && pa <= pc ? a : pb <= pc ? b : c};
            value = (unsigned char)predicted[filter];
        }
    }
    return picture;
}

class PngTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("pelmora-png-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(PngTest, EachFilterDecodesToWhatWasPainted)
{
    for (int channels : {3, 4}) {
        for (int filter = 0; filter < 5; filter++) {
            for (int spread : {256, 4}) {
                const Picture painted = PredictedPicture(filter, 48, 12, channels, spread);
                const std::string path = (dir / "filter.png").string();
                SCOPED_TRACE("filter " + std::to_string(filter) + ", channels " + std::to_string(channels) +
                             ", spread " + std::to_string(spread));
                ASSERT_TRUE(PngWrite(painted.width, painted.height, channels, painted.pixels, path));
                const std::vector<int> filters = RowFilters(path, painted);
                ASSERT_EQ(filters.size(), size_t(painted.height));
                // Rows made for the filter take it (where another costs no
                // more, some may take that one).
                EXPECT_EQ(std::set<int>(filters.begin() + 1, filters.end()).count(filter), 1u);
                const Picture decoded = LibpngRead(path, channels);
                EXPECT_EQ(decoded.width, painted.width);
                EXPECT_EQ(decoded.height, painted.height);
                EXPECT_TRUE(decoded.pixels == painted.pixels);
            }
        }
    }
}

TEST_F(PngTest, EveryIconDecodesToWhatWasPainted)
{
    ASSERT_TRUE(IconsWrite(dir.string()));
    std::set<int> filters;
    int icons = 0;
    for (const auto &entry : fs::directory_iterator(dir)) {
        // pelmora-SIZE.png and pelmora-maskable-SIZE.png
        std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".png" || name.rfind("pelmora-", 0) != 0)
            continue;
        SCOPED_TRACE(name);
        std::string middle = name.substr(8, name.size() - 12);
        const bool maskable = middle.rfind("maskable-", 0) == 0;
        if (maskable)
            middle = middle.substr(9);
        ASSERT_FALSE(middle.empty());
        ASSERT_EQ(middle.find_first_not_of("0123456789"), std::string::npos);
        const int size = std::stoi(middle);
        const Picture painted{size, size, maskable ? 3 : 4, maskable ? IconMaskablePaint(size) : IconPaint(size)};
        const Picture decoded = LibpngRead(entry.path().string(), painted.channels);
        EXPECT_EQ(decoded.width, size);
        EXPECT_EQ(decoded.height, size);
        EXPECT_TRUE(decoded.pixels == painted.pixels);
        for (int filter : RowFilters(entry.path().string(), painted))
            filters.insert(filter);
        icons++;
    }
    // The sizes of the desktop's, the web page's and the maskable icon.
    EXPECT_EQ(icons, 8);
    // The icons themselves take more than one filter, so their rows are
    // checked through several.
    EXPECT_GE(filters.size(), 3u);
}

// A launcher may cut the maskable icon to any shape that holds the middle
// circle of 80 %: beyond 0.4 of its size from the middle stands only the
// background, and the tile reaches past 0.3 (not shrunk into the middle).
TEST_F(PngTest, MaskableIconKeepsToItsSafeZone)
{
    ASSERT_TRUE(IconsWrite(dir.string()));
    const Picture icon = LibpngRead((dir / "pelmora-maskable-512.png").string(), 3);
    ASSERT_EQ(icon.width, 512);
    const unsigned char night[3] = {(unsigned char)std::lround(kTitleNight.r * 255),
                                    (unsigned char)std::lround(kTitleNight.g * 255),
                                    (unsigned char)std::lround(kTitleNight.b * 255)};
    double reach = 0;
    int outside = 0;
    for (int y = 0; y < icon.height; y++) {
        for (int x = 0; x < icon.width; x++) {
            const unsigned char *p = &icon.pixels[(size_t(y) * icon.width + x) * 3];
            const double distance = std::hypot(x + 0.5 - icon.width / 2.0, y + 0.5 - icon.height / 2.0) / icon.width;
            if (p[0] == night[0] && p[1] == night[1] && p[2] == night[2])
                continue;
            reach = std::max(reach, distance);
            outside += distance > 0.4;
        }
    }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(reach, 0.3);
}

} // namespace
