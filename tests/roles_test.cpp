// Every bitmap of the corpus in every role, in-process: under the
// sanitizers any bad read or write of ours in loading or drawing shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "shell/shell.h"
#include "tests/roles.h"

namespace {

namespace fs = std::filesystem;

// Gathers the .bmp files of two directories and plays each one as font, sprites and title,
// tallying the results. Status 0 counts as played. EXIT_NO_BITMAP is accepted for font and sprites
// only, so a title has to end with 0 whatever its bitmap holds.
TEST(RolesTest, EveryCorpusBitmapLoadsOrIsRefused)
{
    // mkdtemp writes the real name over the X's, so this must be a writable array; the later calls
    // use that name.
    char pattern[] = "/tmp/pelmora-roles-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path previous = fs::current_path();
    fs::current_path(pattern);
    int refused = 0, played = 0;
    std::vector<fs::path> cases;
    // Read after the change of directory, so a relative path here would resolve inside the
    // temporary one.
    for (const char *dir : {PELMORA_CORPUS_DIR, PELMORA_FOUND_DIR})
        for (const auto &entry : fs::directory_iterator(dir))
            if (entry.path().extension() == ".bmp" && !entry.is_directory())
                cases.push_back(entry.path());
    for (const fs::path &bitmap : cases) {
        std::ifstream in(bitmap, std::ios::binary);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                               std::istreambuf_iterator<char>());
        for (Role role : {Role::Font, Role::Sprites, Role::Title}) {
            const int status = RolePlay(role, bytes.data(), bytes.size(), PELMORA_DATA_DIR);
            EXPECT_TRUE(status == 0 || (status == EXIT_NO_BITMAP && role != Role::Title))
                << bitmap.filename() << " in role " << int(role) << ": " << status;
            (status == 0 ? played : refused)++;
        }
    }
    fs::current_path(previous);
    fs::remove_all(pattern);
    // Each bitmap adds three to the two tallies together; the floors keep a nearly empty corpus
    // from passing.
    EXPECT_GT(played, 30);
    EXPECT_GT(refused, 20);
}

} // namespace
