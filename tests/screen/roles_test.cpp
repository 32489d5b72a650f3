// Every bitmap of the corpus in every role, in-process: under the
// sanitizers any bad read or write of ours in loading or drawing shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "shell/shell.h"
#include "tests/support/bmp_bytes.h"
#include "tests/screen/roles.h"

namespace {

namespace fs = std::filesystem;

TEST(RolesTest, EveryCorpusBitmapLoadsOrIsRefused)
{
    // mkdtemp writes the generated name over the X's, so the pattern has to be a writable array.
    char pattern[] = "/tmp/pelmora-roles-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path previous = fs::current_path();
    // RolePlay works in PelmoraData/ under the current directory. The corpus and art paths are
    // used after this change, so relative ones would be looked up in here.
    fs::current_path(pattern);
    int refused = 0, played = 0;
    std::vector<fs::path> cases;
    for (const char *dir : {PELMORA_CORPUS_DIR, PELMORA_FOUND_DIR})
        for (const auto &entry : fs::directory_iterator(dir))
            if (entry.path().extension() == ".bmp" && !entry.is_directory())
                cases.push_back(entry.path());
    for (const fs::path &bitmap : cases) {
        std::ifstream in(bitmap, std::ios::binary);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                               std::istreambuf_iterator<char>());
        const bool sound = CorpusSound(bitmap.stem().string());
        for (Role role : {Role::Font, Role::Sprites, Role::Title}) {
            const int status = RolePlay(role, bytes.data(), bytes.size(), PELMORA_DATA_DIR);
            // Only an unsound bitmap may be refused, and only as font or sprites. An unsound one
            // that plays passes too, and a title must always give 0.
            EXPECT_TRUE(status == 0 || (status == EXIT_NO_BITMAP && role != Role::Title && !sound))
                << bitmap.filename() << " in role " << int(role) << ": " << status;
            // The file refused is the one named to the player.
            const char *named = status == 0 ? "" : role == Role::Font ? "PelmoraData/font.bmp" : "PelmoraData/sprites.bmp";
            // EXPECT_STREQ tells a null pointer from an empty string, so null is turned into "" to
            // match a run with no refusal.
            EXPECT_STREQ(g_BitmapFailed ? g_BitmapFailed : "", named) << bitmap.filename() << " in role " << int(role);
            (status == 0 ? played : refused)++;
        }
    }
    fs::current_path(previous);
    fs::remove_all(pattern);
    // These floors keep an empty or shrunken corpus from passing. A bitmap counts once per role:
    // 11 that play in all three give 33, and 11 refused as font and sprites give 22.
    EXPECT_GT(played, 30);
    EXPECT_GT(refused, 20);
}

// The display the game opens: 480x272 at 16 bits, 5-6-5 on the dummy
// driver, which reports its masks.
TEST(ShellTest, OpensA480x272DisplayOf16Bits)
{
    char pattern[] = "/tmp/pelmora-display-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path previous = fs::current_path();
    fs::current_path(pattern);
    fs::copy(PELMORA_DATA_DIR, "PelmoraData");
    // The last argument 0 keeps a driver already set in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ASSERT_EQ(ShellOpen(), 0);
    EXPECT_EQ(g_Screen->w, 480);
    EXPECT_EQ(g_Screen->h, 272);
    EXPECT_EQ(g_Screen->format->BitsPerPixel, 16);
    // Five red bits, 11 to 15, then six green and five blue.
    EXPECT_EQ(g_Screen->format->Rmask, 0xf800u);
    EXPECT_EQ(g_Screen->format->Gmask, 0x07e0u);
    EXPECT_EQ(g_Screen->format->Bmask, 0x001fu);
    ShellClose();
    g_Screen = nullptr;
    fs::current_path(previous);
    fs::remove_all(pattern);
}

} // namespace
