// Which cells a ball can reach, and the move itself.
#include <random>

#include "game/game.h"
#include "tests/support/fixture.h"
#include "tests/rules/reference.h"

namespace {

class PathTest : public GameTest {};

// Starts from the centre and three corners, with the moving ball as the only one on the board. Its
// own cell is skipped because it is not an empty target.
TEST_F(PathTest, EveryEmptyCellIsReachableOnAnOtherwiseEmptyBoard)
{
    for (auto [sx, sy] : {std::pair{4, 4}, {0, 0}, {8, 8}, {8, 0}}) {
        BoardSet({});
        g_Board[sx + 9 * sy] = 2;
        for (int i = 0; i < 81; i++) {
            if (i == sx + 9 * sy)
                continue;
            EXPECT_EQ(BoardPathExists(sx, sy, i % 9, i / 9), 1) << sx << "," << sy << " to " << i;
        }
    }
}

TEST_F(PathTest, WallsAndCorridors)
{
    // The ball to move stands at (sx, sy). Steps go only up, down, left and right, so four balls
    // around a cell close it although its diagonals are open. In the snakes the walls leave their
    // gap at the right and left edge in turn, so the only way is 48 steps long and passes all four
    // gaps; filling the one at (8, 5) cuts it.
    const struct {
        const char *name;
        std::vector<const char *> rows;
        int sx, sy, tx, ty, reachable;
    } cases[] = {
        {"a target walled in on four sides", {"1", "", "", "....2", "...2.2", "....2"}, 0, 0, 4, 4, 0},
        {"its empty diagonal neighbour", {"1", "", "", "....2", "...2.2", "....2"}, 0, 0, 3, 3, 1},
        {"a ball walled in by balls and the edge", {"12", "3"}, 0, 0, 8, 8, 0},
        {"a ball walled in by balls alone", {"", "..3", ".313", "..3"}, 2, 2, 2, 0, 0},
        {"a ball on a target", {"1...2"}, 0, 0, 4, 0, 0},
        {"the snake from the bottom right to the top left",
         {".........", "11111111.", ".........", ".11111111", ".........", "11111111.",
          ".........", ".11111111", "........4"},
         8, 8, 0, 0, 1},
        {"the snake from the top left to the bottom right",
         {"4........", "11111111.", ".........", ".11111111", ".........", "11111111.",
          ".........", ".11111111", "........."},
         0, 0, 8, 8, 1},
        {"the snake with one gap closed",
         {".........", "11111111.", ".........", ".11111111", ".........", "111111111",
          ".........", ".11111111", "........4"},
         8, 8, 0, 0, 0},
    };
    for (const auto &c : cases) {
        BoardSet(c.rows);
        EXPECT_EQ(BoardPathExists(c.sx, c.sy, c.tx, c.ty), c.reachable) << c.name;
    }
}

TEST_F(PathTest, AgreesWithAPlainFloodFillOnRandomBoards)
{
    std::mt19937 random(4242);
    int reachable = 0, unreachable = 0;
    for (int round = 0; round < 4000; round++) {
        // The fill runs from 20 to 79 percent: sparse boards leave ways open and dense ones wall
        // cells in, so both answers come up.
        const int fill = 20 + round % 60;
        for (int i = 0; i < 81; i++)
            g_Board[i] = int(random() % 100) < fill ? 1 + int(random() % 7) : 0;
        const int source = int(random() % 81), target = int(random() % 81);
        // The source is filled after the random board, so it always holds a ball, whatever was
        // drawn for it.
        g_Board[source] = 5;
        // The flood fill counts its own start as reached, so it would say yes to a move onto the
        // same cell. Such rounds, and those with an occupied target, are left out and count for
        // neither total.
        if (source == target || g_Board[target] != 0)
            continue;
        const bool expected = ReferenceReachable(source, target);
        ASSERT_EQ(BoardPathExists(source % 9, source / 9, target % 9, target / 9), expected ? 1 : 0)
            << "round " << round << "\n"
            << BoardRows();
        (expected ? reachable : unreachable)++;
    }
    // Both floors matter: a path finder that gave one constant answer could otherwise agree on a
    // lopsided set of boards.
    EXPECT_GT(reachable, 500);
    EXPECT_GT(unreachable, 500);
}

TEST_F(PathTest, MoveShowsTwoFramesWithTheCursorHidden)
{
    BoardSet({"", "", "..3"});
    g_TileSelectX = g_TileSelectY = 2;
    g_TileCursorX = 6;
    g_TileCursorY = 7;
    g_CursorVisible = 1;
    EXPECT_EQ(BoardMoveBall(), 1);
    // This one is an ASSERT because the checks below index both frames.
    ASSERT_EQ(fake::frames.size(), 2u);
    EXPECT_EQ(fake::log, "F D100 F D100");
    // First the ball is gone, then it stands on its target.
    EXPECT_EQ(fake::frames[0].board[2 + 9 * 2], 0);
    EXPECT_EQ(fake::frames[0].board[6 + 9 * 7], 0);
    EXPECT_EQ(fake::frames[1].board[6 + 9 * 7], 3);
    for (const ShownFrame &f : fake::frames) {
        EXPECT_EQ(f.cursorVisible, 0);
        EXPECT_EQ(f.selectX, -1);
        EXPECT_EQ(f.selectY, -1);
    }
    // Hiding the cursor lasts only for the frames; afterwards its former state is back, while the
    // selection stays cleared.
    EXPECT_EQ(g_CursorVisible, 1);
    EXPECT_EQ(g_TileSelectX, -1);
    EXPECT_EQ(g_TileSelectY, -1);
}

// The target (4, 5) is empty but has balls on all four sides. The refusal must come before any
// frame or pause, which the empty log shows, and must leave ball, selection and cursor as they
// were.
TEST_F(PathTest, FailedMoveKeepsTheSelectionAndShowsNothing)
{
    BoardSet({"", "", "..3", "", "....2", "...2.2", "....2"});
    g_TileSelectX = g_TileSelectY = 2;
    g_TileCursorX = 4;
    g_TileCursorY = 5;
    g_CursorVisible = 1;
    EXPECT_EQ(BoardMoveBall(), 0);
    EXPECT_EQ(fake::log, "");
    EXPECT_EQ(g_TileSelectX, 2);
    EXPECT_EQ(g_TileSelectY, 2);
    EXPECT_EQ(g_Board[2 + 9 * 2], 3);
    EXPECT_EQ(g_CursorVisible, 1);
}

} // namespace
