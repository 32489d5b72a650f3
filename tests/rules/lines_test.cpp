// Finding the longest run and removing it ball by ball.
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "game/game.h"
#include "tests/support/fixture.h"
#include "tests/rules/reference.h"

namespace {

using Cells = std::vector<std::pair<int, int>>;

// The cells that the frames shown took away, in order; each frame must
// take exactly one ball, add 10 points and hold for 25 ms.
Cells RemovedCells(const std::array<int32_t, 81> &before, int scoreBefore)
{
    // The baseline starts at the board as it was before the call and moves on with every frame, so
    // a cell emptied earlier is not counted again later. With one change per frame, the list comes
    // out in the order of removal.
    Cells removed;
    std::array<int32_t, 81> previous = before;
    int score = scoreBefore;
    for (const ShownFrame &f : fake::frames) {
        int gone = 0;
        for (int i = 0; i < 81; i++) {
            if (previous[i] != f.board[i]) {
                // The EXPECT forms are needed because the ASSERT forms return without a value and
                // would not compile in a function that returns Cells. After a mismatch the
                // comparison therefore carries on with the next cell.
                EXPECT_EQ(f.board[i], 0);
                removed.push_back({i % 9, i / 9});
                gone++;
            }
        }
        EXPECT_EQ(gone, 1);
        EXPECT_EQ(f.score, score + 10);
        EXPECT_EQ(f.pauseMs, 25);
        score = f.score;
        previous = f.board;
    }
    return removed;
}

// The start cell is the first of the n cells, so Walk(4, 3, 1, 0, 5) gives (4, 3) to (8, 3). The
// order counts, since the tests compare it with the order of removal.
Cells Walk(int x, int y, int dx, int dy, int n)
{
    Cells cells;
    for (int i = 0; i < n; i++)
        cells.push_back({x + i * dx, y + i * dy});
    return cells;
}

class LinesTest : public GameTest {};

TEST_F(LinesTest, ChoosesTheRunTheRulesName)
{
    // Each digit is a ball's colour; dots, short rows and missing rows are empty cells. The
    // expected cells run left to right, or top to bottom for a column, so the rising diagonal
    // starts at its lower end (0, 4). The longest run wins whatever its direction; among equals a
    // row beats a column or a diagonal, and the upper row beats the lower.
    const struct {
        const char *name;
        std::vector<const char *> rows;
        Cells removed;
    } cases[] = {
        {"a run of four", {"1111.....", ".........", "2........", "2........", "2........", "2........"}, {}},
        {"a full row of nine", {".........", "333333333"}, Walk(0, 1, 1, 0, 9)},
        {"a rising diagonal ending in the top row",
         {"....4", "...4.", "..4..", ".4...", "4...."},
         {{0, 4}, {1, 3}, {2, 2}, {3, 1}, {4, 0}}},
        {"a row ending at the right edge", {"", "", "", "....55555"}, Walk(4, 3, 1, 0, 5)},
        {"a column ending at the bottom edge",
         {"", "", "", "", "........6", "........6", "........6", "........6", "........6"},
         Walk(8, 4, 0, 1, 5)},
        {"a falling diagonal ending in the corner",
         {"", "", "", "", "....7", ".....7", "......7", ".......7", "........7"},
         Walk(4, 4, 1, 1, 5)},
        {"a row of five against a column of five",
         {"1", "1", "1", "1", "1", "", "", "...22222"},
         Walk(3, 7, 1, 0, 5)},
        {"a column of six against a row of five",
         {"..11111", "", "", "........3", "........3", "........3", "........3", "........3",
          "........3"},
         Walk(8, 3, 0, 1, 6)},
        {"two rows of five", {"", "..44444", "", "", "55555"}, Walk(2, 1, 1, 0, 5)},
        {"a row and a diagonal sharing a ball",
         {"", "", "", "", "22222", ".2", "..2", "...2", "....2"},
         Walk(0, 4, 1, 0, 5)},
        {"four, one other, four", {"111121111"}, {}},
        {"empty cells never make a run", {"1.1.1.1.1"}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // RemovedCells walks the whole list of frames, so each case has to begin with none left
        // from the case before.
        fake::Reset();
        BoardSet(c.rows);
        // Starting from 30 tells adding to the score apart from setting it: five balls must end at
        // 80, not 50.
        g_Score = 30;
        const auto before = ReferenceBoard();
        EXPECT_EQ(BoardRemoveLine(), c.removed.empty() ? 0 : 1);
        EXPECT_EQ(RemovedCells(before, 30), c.removed);
        EXPECT_EQ(g_Score, 30 + 10 * int(c.removed.size()));
    }
}

// The ball at (0, 4) belongs to both runs and goes with the row. The diagonal keeps (1, 5) to (4,
// 8), which is one short of a run, so the second call finds nothing.
TEST_F(LinesTest, SharedBallLeavesTheDiagonalsOtherFour)
{
    BoardSet({"", "", "", "", "22222", ".2", "..2", "...2", "....2"});
    EXPECT_EQ(BoardRemoveLine(), 1);
    EXPECT_EQ(g_Score, 50);
    EXPECT_EQ(BoardRows(), ".........\n.........\n.........\n.........\n.........\n"
                           ".2.......\n..2......\n...2.....\n....2....\n");
    EXPECT_EQ(BoardRemoveLine(), 0);
}

// A second, deliberately plain finder: every maximal run of five or more,
// the longest wins, and among equals the one the scan meets first, that is
// the smallest (group, scan line, place along it).
Cells PlainLongestRun()
{
    // The index is the group number and comes first in the tie-break key, so the order is part of
    // the rule: row, column, rising diagonal, falling diagonal.
    const int dirs[4][2] = {{1, 0}, {0, 1}, {1, -1}, {1, 1}};
    // Off the board the answer is -1, which equals neither an empty cell nor a ball. Runs
    // therefore end at the edges without a separate test.
    auto colour = [](int x, int y) {
        return x < 0 || x > 8 || y < 0 || y > 8 ? -1 : int(g_Board[x + 9 * y]);
    };
    int bestLength = 0;
    std::tuple<int, int, int> bestKey;
    Cells best;
    for (int group = 0; group < 4; group++) {
        const int dx = dirs[group][0], dy = dirs[group][1];
        for (int y = 0; y < 9; y++) {
            for (int x = 0; x < 9; x++) {
                const int c = colour(x, y);
                // Only the first cell of a run gets past this: if the cell before it has the same
                // colour, the run was or will be measured from there. Each maximal run is thus
                // measured once.
                if (c == 0 || colour(x - dx, y - dy) == c)
                    continue;
                int n = 0;
                while (colour(x + n * dx, y + n * dy) == c)
                    n++;
                // The number that stays constant along the direction names the scan line. The
                // rising diagonal (0, 4), (1, 3), (2, 2) has x + y = 4 throughout; a falling one
                // keeps x - y.
                const int line = group == 0 ? y : group == 1 ? x : group == 2 ? x + y : x - y;
                const std::tuple<int, int, int> key{group, line, group == 1 ? y : x};
                // The loops do not visit the cells in key order, so equal lengths need the
                // comparison. Of two falling runs of five from (4, 0) and (0, 4), the loops meet
                // the first one first, but its line is 4 and the other's is -4, so the second
                // wins. The key is read only after a run has set it.
                if (n >= 5 && (n > bestLength || (n == bestLength && key < bestKey))) {
                    bestLength = n;
                    bestKey = key;
                    best = Walk(x, y, dx, dy, n);
                }
            }
        }
    }
    return best;
}

TEST_F(LinesTest, AgreesWithAPlainFinderOnRandomBoards)
{
    // The fixed seed gives the same boards on each run, so the round number in a failure is enough
    // to find the board again.
    std::mt19937 random(20261218);
    int removals = 0;
    for (int round = 0; round < 1500; round++) {
        fake::Reset();
        // One to three colours at a fill of 40 to 99 percent make runs of five, and ties between
        // them, frequent enough to test.
        const int colours = 1 + round % 3;
        const int fill = 40 + round % 60;
        for (int i = 0; i < 81; i++)
            g_Board[i] = int(random() % 100) < fill ? 1 + int(random() % colours) : 0;
        g_Score = 0;
        const auto before = ReferenceBoard();
        // The plain finder reads g_Board itself, so it has to run before BoardRemoveLine empties
        // the cells.
        const Cells expected = PlainLongestRun();
        ASSERT_EQ(BoardRemoveLine(), expected.empty() ? 0 : 1) << "round " << round;
        ASSERT_EQ(RemovedCells(before, 0), expected) << "round " << round;
        removals += !expected.empty();
    }
    EXPECT_GT(removals, 500); // the boards did exercise removal
}

} // namespace
