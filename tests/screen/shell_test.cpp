// The title screen, loading bitmaps, and the main loop's dispatch.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "draw/draw.h"
#include "game/game.h"
#include "shell/shell.h"
#include "tests/support/bmp_bytes.h"
#include "tests/support/fixture.h"

namespace {

namespace fs = std::filesystem;

// A working directory of its own for each test, with a PelmoraData/.
class DataDirTest : public GameTest {
  protected:
    void SetUp() override
    {
        GameTest::SetUp();
        char pattern[] = "/tmp/pelmora-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fs::create_directory(dir_ / "PelmoraData");
        previous_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override
    {
        fs::current_path(previous_);
        fs::remove_all(dir_);
    }
    // A title picture of the given size whose pixel (x, y) encodes x and y.
    void TitleWrite(int w, int h)
    {
        SDL_Surface *title = SurfaceNew(w, h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                SDL_Rect dot = {Sint16(x), Sint16(y), 1, 1};
                SDL_FillRect(title, &dot, SDL_MapRGB(title->format, 8 + x % 31 * 8, y % 64 * 4, 8));
            }
        ASSERT_EQ(SDL_SaveBMP(title, "PelmoraData/title.bmp"), 0);
        SDL_FreeSurface(title);
    }
    static Uint32 TitlePixel(int x, int y) { return MapRgb(8 + x % 31 * 8, y % 64 * 4, 8); }

    fs::path dir_, previous_;
};

void ExpectTitleTexts()
{
    EXPECT_EQ(TextAt(408, 0, 8), "ver. 0.2");
    EXPECT_EQ(TextAt(0, 0, 8), "Port for");
    EXPECT_EQ(TextAt(0, 20, 12), "Vostrel QM-7");
    EXPECT_EQ(TextAt(0, 40, 9), "by Tobrik");
    EXPECT_EQ(TextAt(100, 250, 36), "Press \"A\" to start, \"SELECT\" to exit");
    EXPECT_EQ(GlyphStartAt(100 + 8 * 36, 250), -1); // nothing after it
}

TEST_F(DataDirTest, TitleShowsPictureAndTexts)
{
    TitleWrite(480, 272);
    g_InGame = 1;
    MenuStart();
    ExpectTitleTexts();
    EXPECT_EQ(PixelAt(240, 136), TitlePixel(240, 136));
    EXPECT_EQ(PixelAt(479, 271), TitlePixel(479, 271));
    EXPECT_EQ(PixelAt(0, 60), TitlePixel(0, 60));
    EXPECT_EQ(g_InGame, 0);
    EXPECT_EQ(fake::log, "F");
}

TEST_F(DataDirTest, TitleOfAnySizeIsCutAtTheScreen)
{
    for (auto [w, h] : {std::pair{1, 1}, {1200, 800}}) {
        ScreenFill(1, 2, 3);
        TitleWrite(w, h);
        MenuStart();
        const Uint32 beyondTiny = w == 1 ? MapRgb(1, 2, 3) : TitlePixel(479, 271);
        EXPECT_EQ(PixelAt(479, 271), beyondTiny) << w << "x" << h;
        EXPECT_EQ(PixelAt(0, 100), w == 1 ? MapRgb(1, 2, 3) : TitlePixel(0, 100));
        ExpectTitleTexts();
    }
}

TEST_F(DataDirTest, MissingTitleLeavesTheScreenAsItWas)
{
    ScreenFill(90, 30, 200);
    MenuStart();
    EXPECT_EQ(PixelAt(240, 136), MapRgb(90, 30, 200));
    ExpectTitleTexts();
    EXPECT_EQ(fake::log, "F");
}

TEST_F(DataDirTest, BitmapLoadGivesTheDisplaysFormatOrNothing)
{
    TitleWrite(20, 10);
    SDL_Surface *loaded = BitmapLoad("PelmoraData/title.bmp");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->w, 20);
    EXPECT_EQ(loaded->format->BitsPerPixel, 16);
    SDL_FreeSurface(loaded);
    EXPECT_EQ(BitmapLoad("PelmoraData/none.bmp"), nullptr);
    EXPECT_EQ(BitmapLoad("PelmoraData"), nullptr);
}

// A header declaring width x height at `bpp` bits with `compression`,
// then `data` bytes of pixels, every one 0x40; in run-length encoding the
// data is just the code that ends the picture at once.
void HeaderWrite(const char *path, int32_t width, int32_t height, size_t data, int bpp = 24,
                 uint32_t compression = 0)
{
    Header h;
    h.width = width;
    h.height = height;
    h.bpp = bpp;
    h.compression = compression;
    h.colours = bpp <= 8 ? 1u << bpp : 0;
    Bytes b = HeaderMake(h, uint32_t(data));
    if (compression == 1)
        b.insert(b.end(), {0, 1});
    else
        b.resize(b.size() + data, 0x40);
    FILE *f = fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    fwrite(b.data(), 1, b.size(), f);
    fclose(f);
}

// What a header promises is checked against what the file can hold before
// SDL sets memory aside for it, and a surface of no size is refused. Each
// refused row is refused by one of these guards alone on at least one of
// the two SDL 1.2 libraries (the suite runs this test on both).
TEST_F(DataDirTest, BitmapLoadRefusesSizesTheFileCannotHold)
{
    const struct {
        const char *what;
        int32_t width, height;
        size_t data;
        int bpp;
        uint32_t compression;
        bool loads;
    } cases[] = {
        // The promise against the file's size: sdl12-compat would set
        // 256 MB aside for this picture, ended at once by its first code.
        {"16000x16000 in 1.1 kB", 16000, 16000, 2, 8, 1, false},
        // Its sign handling: a top-down promise is as large as any other;
        // sdl12-compat spent 32 s and 10.5 GB on this one.
        {"16000x-16000 in 1.1 kB", 16000, -16000, 2, 8, 1, false},
        {"60000x-60000 in 118 bytes", 60000, -60000, 64, 24, 0, false},
        // A surface of no size: classic SDL loads this one with a negative
        // height, and reads its pixels out of bounds.
        {"1x-2^31 in 8 MB", 1, INT32_MIN, 8u << 20, 24, 0, false},
        {"60000x60000 in 118 bytes", 60000, 60000, 64, 24, 0, false},
        {"top-down 64x-32", 64, -32, 64 * 32 * 3, 24, 0, true},
        {"64x32", 64, 32, 64 * 32 * 3, 24, 0, true},
    };
    for (const auto &c : cases) {
        HeaderWrite("PelmoraData/odd.bmp", c.width, c.height, c.data, c.bpp, c.compression);
        SDL_Surface *loaded = BitmapLoad("PelmoraData/odd.bmp");
        EXPECT_EQ(loaded != nullptr, c.loads) << c.what;
        if (loaded) {
            EXPECT_EQ(loaded->h, 32);
            SDL_FreeSurface(loaded);
        }
    }
}

// Without a display there is no format to convert to; the conversion's
// failure must come back as a bitmap that did not load.
TEST_F(DataDirTest, FailedConversionIsABitmapThatDidNotLoad)
{
    TitleWrite(20, 10);
    EXPECT_EXIT(
        {
            SDL_Quit();
            SDL_Init(SDL_INIT_VIDEO);
            std::exit(BitmapLoad("PelmoraData/title.bmp") == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Events are pushed into SDL's own queue and one pass of the main loop
// dispatches them.
class LoopTest : public GameTest {
  protected:
    static void Push(SDL_KeyboardEvent key)
    {
        SDL_Event event;
        event.key = key;
        ASSERT_EQ(SDL_PushEvent(&event), 0);
    }
    static void PushQuit()
    {
        SDL_Event event;
        event.type = SDL_QUIT;
        ASSERT_EQ(SDL_PushEvent(&event), 0);
    }
    static int Pending()
    {
        int n = 0;
        SDL_Event event;
        while (SDL_PollEvent(&event))
            n++;
        return n;
    }
};

TEST_F(LoopTest, ModeIsReadAnewForEachEvent)
{
    Push(KeyDown(SDLK_SPACE));
    Push(KeyDown(SDLK_RIGHT));
    LoopPass();
    EXPECT_EQ(g_InGame, 1);
    EXPECT_EQ(g_TileCursorX, 5); // the game received the key behind the start
    // The start's five frames, then the pass's own frame and pause.
    EXPECT_EQ(fake::log, "F D100 F D100 F D100 F D100 F D20");
}

TEST_F(LoopTest, WindowCloseStopsThePassAtOnce)
{
    PushQuit();
    Push(KeyDown(SDLK_SPACE));
    LoopPass();
    EXPECT_EQ(g_Quit, 1);
    EXPECT_EQ(g_InGame, 0);
    EXPECT_EQ(fake::log, "D20");
    EXPECT_EQ(Pending(), 1); // the start key was never read
}

TEST_F(LoopTest, KeyQuitComesAfterTheRestOfThePass)
{
    Push(KeyDown(SDLK_ESCAPE));
    Push(KeyDown(SDLK_LCTRL));
    LoopPass();
    EXPECT_EQ(g_Quit, 1);
    EXPECT_EQ(g_InGame, 1);
    EXPECT_EQ(Pending(), 0);
}

TEST_F(LoopTest, TitleKeys)
{
    const struct {
        int sym;
        int quits, starts;
    } cases[] = {
        {SDLK_RETURN, 1, 0}, {SDLK_PAUSE, 1, 0}, {SDLK_ESCAPE, 1, 0}, {SDLK_SPACE, 0, 1},
        {SDLK_LCTRL, 0, 1},  {SDLK_LALT, 0, 1},  {SDLK_UP, 0, 0},     {SDLK_a, 0, 0},
    };
    for (const auto &c : cases) {
        g_Quit = g_InGame = 0;
        SDL_KeyboardEvent key = KeyDown(c.sym);
        MenuHandleKey(&key);
        EXPECT_EQ(g_Quit, c.quits) << c.sym;
        EXPECT_EQ(g_InGame, c.starts) << c.sym;
    }
}

TEST_F(LoopTest, ReleasesAndOtherEventsChangeNothing)
{
    for (int inGame : {0, 1}) {
        g_InGame = inGame;
        g_TileCursorX = g_TileCursorY = 4;
        fake::Reset();
        for (int sym : {SDLK_SPACE, SDLK_RETURN, SDLK_PAUSE, SDLK_RIGHT})
            Push(KeyUp(sym));
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.x = 5;
        SDL_PushEvent(&motion);
        SDL_Event button{};
        button.type = SDL_MOUSEBUTTONDOWN;
        button.button.button = SDL_BUTTON_LEFT;
        SDL_PushEvent(&button);
        LoopPass();
        EXPECT_EQ(g_Quit, 0);
        EXPECT_EQ(g_InGame, inGame);
        EXPECT_EQ(g_TileCursorX, 4);
        EXPECT_EQ(fake::log, inGame ? "F D20" : "D20");
    }
}

// A window manager that makes the window full screen after its first frame
// (or uncovers it) asks for the picture again: the title, drawn once, is
// shown once more from the display surface as it stands, nothing drawn over
// it; a game shows its one frame of the pass either way.
TEST_F(LoopTest, ExposedOrResizedWindowIsShownAgain)
{
    const auto screen = [] {
        std::vector<Uint32> pixels;
        for (int y = 0; y < 272; y++)
            for (int x = 0; x < 480; x++)
                pixels.push_back(PixelAt(x, y));
        return pixels;
    };
    for (int type : {SDL_VIDEOEXPOSE, SDL_VIDEORESIZE}) {
        for (int inGame : {0, 1}) {
            if (inGame)
                g_InGame = 1;
            else
                MenuStart();
            const std::vector<Uint32> before = screen();
            fake::Reset();
            SDL_Event event{};
            event.type = Uint8(type);
            event.resize.w = 1920;
            event.resize.h = 1080;
            ASSERT_EQ(SDL_PushEvent(&event), 0);
            SDL_Event twice = event;
            ASSERT_EQ(SDL_PushEvent(&twice), 0);
            LoopPass();
            EXPECT_EQ(fake::log, "F D20") << type << " in game " << inGame;
            if (!inGame) {
                EXPECT_TRUE(screen() == before) << type << ": the title is not what stands";
                ExpectTitleTexts();
            }
            EXPECT_EQ(g_InGame, inGame);
            EXPECT_EQ(g_Quit, 0);
        }
    }
}

} // namespace

namespace {

// The bitmaps the build painted load as the game needs them.
TEST_F(GameTest, GeneratedBitmapsHaveTheirLayoutsSizes)
{
    const struct {
        const char *file;
        int minWidth, minHeight;
    } cases[] = {
        {"/font.bmp", 8 * 16, 16 * 8}, // codes 0 to 127
        {"/sprites.bmp", 200, 131},
        {"/title.bmp", 480, 272},
    };
    for (const auto &c : cases) {
        SDL_Surface *bitmap = BitmapLoad((std::string(PELMORA_DATA_DIR) + c.file).c_str());
        ASSERT_NE(bitmap, nullptr) << c.file;
        EXPECT_GE(bitmap->w, c.minWidth) << c.file;
        EXPECT_GE(bitmap->h, c.minHeight) << c.file;
        SDL_FreeSurface(bitmap);
    }
}

} // namespace
