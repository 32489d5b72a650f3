// The built game as a player meets it (e2e_harness.h): the title, a game
// played move by move, the ways it ends, new deals at each launch, the
// launcher's window, the window's icon, and damaged bitmaps in every role.
// `pelmora_e2e --shots DIR` writes the README's screenshots instead.
#include "tests/player/e2e_harness.h"

#include <cstdint>

// The window's icon as the art generator painted it into the game.
using Uint32 = std::uint32_t;
#include "window_icon.inc"

using namespace e2e;

namespace {

// The generator's numbers for GameStart with queue colours 1, 1, 1 and
// balls on cells 0, 1, 2, then, after (0, 0) goes to (3, 0), balls on
// (4, 0), (7, 8) and (8, 7): the corner (8, 8) is then walled in.
const char *const kScript = "0,0,0, 0,0, 0,0, 0,0, 1,1, 75,1, 67,1";

class PlayerTest : public ::testing::Test {};

TEST_F(PlayerTest, TitleGameMovesAndBack)
{
    Game game(kScript);
    ASSERT_TRUE(game.Shown());
    ASSERT_TRUE(game.Until(TitleShown))
        << "no title";
    EXPECT_TRUE(PointerHiddenOver(game.window())) << "the mouse pointer shows over the window";

    // A start key: first the empty board, then the three balls one by one.
    game.Keys({"ctrl"});
    std::vector<int> counts;
    ASSERT_TRUE(game.Until([&](const Shot &s) {
        const std::string board = BoardRead(s);
        if (board.find('?') == std::string::npos &&
            (counts.empty() || counts.back() != BallCount(board)))
            counts.push_back(BallCount(board));
        return BallCount(board) == 3 && CursorFind(s);
    })) << BoardRead(game.shot());
    EXPECT_EQ(counts.front(), 0);
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
    EXPECT_EQ(BoardRead(game.shot()).substr(0, 10), "111......\n");
    EXPECT_TRUE(TextShown(game.shot(), 432, 2, "     0"));
    EXPECT_TRUE(TextShown(game.shot(), 0, 2, "100"));
    EXPECT_TRUE(TextShown(game.shot(), 192, 2, "Next:"));
    EXPECT_EQ(QueueRead(game.shot()), "111");
    EXPECT_TRUE(game.CursorAt({4, 4}));

    // The cursor wraps: five to the left of column 4 is column 8.
    game.Keys({"Left", "Left", "Left", "Left", "Left", "Up", "Up", "Up", "Up", "Up"});
    EXPECT_TRUE(game.CursorAt({8, 8}));

    // Select (0, 0): the yellow frame shows once the cursor moves on.
    game.Keys(CursorKeys({8, 8}, {0, 0}));
    game.Keys({"space", "Right"});
    ASSERT_TRUE(game.Until([](const Shot &s) { return SelectionFind(s) == std::pair{0, 0}; }));

    // Move it to (3, 0): no run, so the queue's three balls follow.
    game.Keys({"Right", "Right", "alt"});
    ASSERT_TRUE(game.Until([](const Shot &s) { return BallCount(BoardRead(s)) == 6; }));
    EXPECT_EQ(BoardRead(game.shot()), ".1111....\n.........\n.........\n.........\n.........\n"
                                      ".........\n.........\n........1\n.......1.\n");
    EXPECT_EQ(QueueRead(game.shot()), "222");

    // (1, 0) cannot reach the walled-in corner: nothing changes. The
    // cursor's step after the action shows that the action was handled.
    game.Keys({"Left", "Left", "ctrl"});
    game.Keys(CursorKeys({1, 0}, {8, 8}));
    game.Keys({"ctrl", "Up"});
    ASSERT_TRUE(game.CursorAt({8, 7}));
    EXPECT_EQ(SelectionFind(game.shot()), (std::pair{1, 0}));
    EXPECT_EQ(BallCount(BoardRead(game.shot())), 6);
    EXPECT_TRUE(TextShown(game.shot(), 432, 2, "     0"));

    // (8, 7) to (0, 0) makes five in the top row: they go, 50 points.
    game.Keys({"ctrl"});
    game.Keys(CursorKeys({8, 7}, {0, 0}));
    game.Keys({"space"});
    ASSERT_TRUE(game.Until([](const Shot &s) { return TextShown(s, 432, 2, "    50"); }));
    ASSERT_TRUE(game.Until([](const Shot &s) { return BallCount(BoardRead(s)) == 1; }));

    // Back to the title, and a fresh game with score 0.
    game.Keys({"Return"});
    ASSERT_TRUE(game.Until(TitleShown));
    game.Keys({"space"});
    ASSERT_TRUE(game.Until([](const Shot &s) {
        return BallCount(BoardRead(s)) == 3 && TextShown(s, 432, 2, "     0");
    }));

    game.Keys({"Pause"});
    EXPECT_EQ(game.ExitStatus(), 0);
}

TEST_F(PlayerTest, TitleWithoutItsPictureShowsTheTextsOnBlack)
{
    Game game("", [](const fs::path &data) { fs::remove(data / "title.bmp"); });
    if (Env("PELMORA_E2E_INSTALLED") == "1")
        GTEST_SKIP() << "an installed copy has its title";
    ASSERT_TRUE(game.Shown());
    ASSERT_TRUE(game.Until([](const Shot &s) { return BlackBand(s) && TitleTextsShown(s); }));
    game.Keys({"Escape"});
    EXPECT_EQ(game.ExitStatus(), 0);
}

TEST_F(PlayerTest, WindowCloseEndsTheGameOnTheTitleAndInAGame)
{
    for (bool inGame : {false, true}) {
        Game game;
        ASSERT_TRUE(game.Shown());
        ASSERT_TRUE(game.Until(TitleTextsShown));
        if (inGame) {
            game.Keys({"ctrl"});
            ASSERT_TRUE(game.Until([](const Shot &s) { return BallCount(BoardRead(s)) == 3; }));
        }
        game.Close();
        EXPECT_EQ(game.ExitStatus(), 0) << (inGame ? "in a game" : "on the title");
    }
}

TEST_F(PlayerTest, MissingBitmapEndsAtOnceWithoutAWindow)
{
    if (Env("PELMORA_E2E_INSTALLED") == "1")
        GTEST_SKIP() << "an installed copy has its bitmaps";
    for (const char *file : {"font.bmp", "sprites.bmp"}) {
        Game game("", [&](const fs::path &data) { fs::remove(data / file); });
        EXPECT_EQ(game.ExitStatus(), 253) << file;
        EXPECT_FALSE(GameWindow().has_value()) << file;
    }
}

// Three launches with the game's own generator deal three different first
// games: three balls and three queued colours each.
TEST_F(PlayerTest, EachLaunchDealsANewGame)
{
    std::vector<std::string> deals;
    for (int launch = 0; launch < 3; launch++) {
        Game game(nullptr);
        ASSERT_TRUE(game.Shown());
        ASSERT_TRUE(game.Until(TitleShown));
        game.Keys({"ctrl"});
        ASSERT_TRUE(game.Until([](const Shot &s) { return Dealt(s) && QueueRead(s).find('?') == std::string::npos; }))
            << BoardRead(game.shot());
        deals.push_back(BoardRead(game.shot()) + QueueRead(game.shot()));
        game.Keys({"Pause"});
        EXPECT_EQ(game.ExitStatus(), 0);
    }
    EXPECT_NE(deals[0], deals[1]);
    EXPECT_NE(deals[1], deals[2]);
    EXPECT_NE(deals[0], deals[2]);
}


// The installed launcher draws the window larger on sdl12-compat
// (PELMORA_E2E_SCALES=1 says the library can), 2 times by default or
// PELMORA_SCALE times, and leaves a hint the player set alone. The game
// itself always asks for 480x272.
TEST(LauncherTest, ScalesTheWindowWhereTheLibraryCan)
{
    if (Env("PELMORA_E2E_INSTALLED") != "1")
        GTEST_SKIP() << "the launcher belongs to an installed copy";
    const int scales = Env("PELMORA_E2E_SCALES") == "1";
    const struct {
        std::vector<std::string> env;
        int factor;
    } cases[] = {
        {{"PELMORA_SCALE="}, 2},
        {{"PELMORA_SCALE=3"}, 3},
        {{"PELMORA_SCALE=1"}, 1},
        {{"PELMORA_SCALE=", "SDL12COMPAT_WINDOW_SCALING=1"}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.env.back());
        Game game("", {}, c.env);
        ASSERT_TRUE(game.Shown());
        const int factor = scales ? c.factor : 1;
        EXPECT_EQ(WindowSize(game.window()), (std::pair{480 * factor, 272 * factor}));
        game.Keys({"Pause"});
        EXPECT_EQ(game.ExitStatus(), 0);
    }
}

// The window's icon is the game's: 32x32, its corners clear, its middle
// the middle ball's colour, as the art generator painted it. A colour key
// dropped shows magenta corners; an icon dropped, no icon at all.
TEST_F(PlayerTest, WindowIconIsTheGamesWithClearCorners)
{
    Game game;
    ASSERT_TRUE(game.Shown());
    Icon icon;
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (!(icon = IconRead(game.window())).width && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(icon.width, WINDOW_ICON_SIZE) << "no icon on the window";
    ASSERT_EQ(icon.height, WINDOW_ICON_SIZE);
    SCOPED_TRACE("icon from " + icon.from);
    const int last = WINDOW_ICON_SIZE - 1;
    for (auto [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}}) {
        ASSERT_EQ(g_WindowIcon[y * WINDOW_ICON_SIZE + x], unsigned(WINDOW_ICON_CLEAR));
        EXPECT_EQ(icon.At(x, y) >> 24, 0u) << "corner " << x << "," << y << " is not clear";
    }
    const int middle = WINDOW_ICON_SIZE / 2;
    const unsigned painted = g_WindowIcon[middle * WINDOW_ICON_SIZE + middle];
    const unsigned long shown = icon.At(middle, middle);
    EXPECT_EQ(shown >> 24, 0xffu) << "the middle is not opaque";
    for (int shift : {16, 8, 0})
        EXPECT_NEAR(int(shown >> shift & 0xff), int(painted >> shift & 0xff), 12)
            << std::hex << "middle shows " << shown << ", painted " << painted;
    game.Keys({"Pause"});
    EXPECT_EQ(game.ExitStatus(), 0);
}

// ---- damaged and odd bitmaps ---------------------------------------------

bool GameScreenShown(const Shot &s) { return Near(s.At(131, 26), Pixel{173, 170, 173}); }

// Each bitmap of the corpus in each role: the game either ends at once
// with status 253 (a font or sprite sheet that did not load), or shows its
// title, starts a game and ends with status 0 on the power switch. The
// sound ones must play.
TEST(CorpusTest, EveryBitmapInEveryRoleLoadsOrIsRefused)
{
    // PELMORA_E2E_CORPUS: the corpus's directories, separated by colons.
    const std::string corpus = Env("PELMORA_E2E_CORPUS");
    if (corpus.empty())
        GTEST_SKIP() << "PELMORA_E2E_CORPUS names no corpus";
    std::vector<fs::path> cases = {"missing.bmp"};
    for (size_t at = 0; at <= corpus.size();) {
        const size_t end = std::min(corpus.find(':', at), corpus.size());
        for (const auto &entry : fs::directory_iterator(corpus.substr(at, end - at)))
            if (entry.path().extension() == ".bmp")
                cases.push_back(entry.path());
        at = end + 1;
    }
    ASSERT_GT(cases.size(), 20u);
    for (const fs::path &bitmap : cases) {
        for (const std::string role : {"font", "sprites", "title"}) {
            SCOPED_TRACE(bitmap.stem().string() + " as " + role);
            Game game("", [&](const fs::path &data) {
                fs::remove(data / (role + ".bmp"));
                if (fs::is_directory(bitmap))
                    fs::create_directory(data / (role + ".bmp"));
                else if (fs::exists(bitmap))
                    fs::copy_file(bitmap, data / (role + ".bmp"));
            });
            bool playing = game.ShownOrEnded();
            if (playing) {
                game.Keys({"ctrl"});
                playing = game.Until(GameScreenShown);
            }
            if (!playing) {
                EXPECT_EQ(game.ExitStatus(), 253);
                EXPECT_NE(role, "title");
                EXPECT_FALSE(CorpusSound(bitmap.stem().string())) << "a sound bitmap was refused";
                continue;
            }
            game.Keys({"Pause"});
            EXPECT_EQ(game.ExitStatus(), 0);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    g_Art.font = BmpRead(Env("PELMORA_E2E_ART") + "/font.bmp");
    g_Art.sprites = BmpRead(Env("PELMORA_E2E_ART") + "/sprites.bmp");
    g_Art.title = BmpRead(Env("PELMORA_E2E_ART") + "/title.bmp");
    if (!g_Art.font.width || !g_Art.sprites.width || !g_Art.title.width) {
        std::fprintf(stderr, "pelmora_e2e: PELMORA_E2E_ART holds no bitmaps\n");
        return 2;
    }
    if (argc == 3 && std::string(argv[1]) == "--shots") {
        XEnvironment x;
        x.SetUp();
        const int status = ShotsTake(argv[2]);
        x.TearDown();
        return status;
    }
    ::testing::AddGlobalTestEnvironment(new XEnvironment);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

