// New balls and the start of a game.
#include <algorithm>

#include "draw/draw.h"
#include "game/game.h"
#include "shell/shell.h"
#include "tests/support/fixture.h"

namespace {

// Checks how new balls take their cell and colour, and what a game start resets and shows. The
// fixture loads the queue with 4, 5, 6, so a test can tell which entry a ball came from and how
// the queue moved up. Scripted random numbers are used up in order, the place first and then the
// new queue colour, so a script must match the number of empty cells at each spawn.
class BoardTest : public GameTest {
  protected:
    void SetUp() override
    {
        GameTest::SetUp();
        g_NextColors[0] = 4;
        g_NextColors[1] = 5;
        g_NextColors[2] = 6;
    }
    // 0 marks an empty cell. 7 is a ball colour that is not in the queue set above, so a newly
    // placed ball stands out.
    static void BoardFill() { std::fill(std::begin(g_Board), std::end(g_Board), 7); }
};

TEST_F(BoardTest, FullBoardTakesNothingAndDrawsNoNumber)
{
    BoardFill();
    BoardSpawnBall();
    EXPECT_EQ(std::count(std::begin(g_Board), std::end(g_Board), 7), 81);
    EXPECT_EQ(fake::randomCalls, 0);
    EXPECT_EQ(g_NextColors[0], 4);
    EXPECT_EQ(g_NextColors[2], 6);
}

TEST_F(BoardTest, LastEmptyCellIsFilledWithOneNumberDrawn)
{
    BoardFill();
    g_Board[40] = 0;
    // A single empty cell needs no place number, so the only number scripted goes to the colour.
    fake::RandomScript({9}); // the new queue colour: 9 % 7 + 1 = 3
    BoardSpawnBall();
    EXPECT_EQ(g_Board[40], 4);
    EXPECT_EQ(fake::randomCalls, 1);
    EXPECT_EQ(g_NextColors[0], 5);
    EXPECT_EQ(g_NextColors[1], 6);
    EXPECT_EQ(g_NextColors[2], 3);
}

TEST_F(BoardTest, PlaceIsTheDrawnNumberAmongTheEmptyCells)
{
    BoardFill();
    // Counted from 0 in board order, the empty cells are 3, 10 and 40, so rank 2 is cell 40.
    g_Board[3] = g_Board[10] = g_Board[40] = 0;
    fake::RandomScript({5, 2}); // empty cell 5 % 3 = 2, colour 2 % 7 + 1
    BoardSpawnBall();
    EXPECT_EQ(g_Board[40], 4);
    EXPECT_EQ(g_Board[3], 0);
    EXPECT_EQ(g_Board[10], 0);
    EXPECT_EQ(g_NextColors[2], 3);
    EXPECT_EQ(fake::randomCalls, 2);
}

TEST_F(BoardTest, ThreeSpawnsOnTwoEmptyCellsFillBothAndStillPause)
{
    BoardFill();
    g_Board[0] = g_Board[80] = 0;
    fake::RandomScript({1, 0, 6}); // second empty cell, colour 1; then colour 7
    BoardSpawnBalls();
    // The queue goes from 4, 5, 6 to 5, 6, 1 and then 6, 1, 7. The second spawn finds only cell 0
    // left and draws just a colour; the third finds no cell and leaves the queue alone.
    EXPECT_EQ(g_Board[80], 4);
    EXPECT_EQ(g_Board[0], 5);
    EXPECT_EQ(g_NextColors[0], 6);
    EXPECT_EQ(g_NextColors[1], 1);
    EXPECT_EQ(g_NextColors[2], 7);
    EXPECT_EQ(fake::randomCalls, 3);
    EXPECT_EQ(fake::log, "F D100 F D100 F D100");
    ASSERT_EQ(fake::frames.size(), 3u);
    EXPECT_EQ(fake::frames[0].board[80], 4);
    EXPECT_EQ(fake::frames[0].board[0], 0);
    EXPECT_EQ(fake::frames[1].board[0], 5);
}

TEST_F(BoardTest, GameStartResetsAndDropsThreeBallsFromTheQueue)
{
    BoardFill();
    g_Score = 500;
    // Stale values, so that the checks below show the start resetting them.
    g_TileSelectX = g_TileSelectY = 2;
    g_CursorBlink = 9;
    // Queue colours 1, 2, 3; then per ball a place among the empty cells
    // and a new queue colour.
    fake::RandomScript({0, 1, 2, /*ball*/ 10, 3, /*ball*/ 0, 4, /*ball*/ 78, 5});
    GameStart();

    // Ball 1 takes place 10 of 81, cell 10. Ball 2 takes place 0. Ball 3 takes place 78 of the 79
    // cells left, which is the last one, cell 80.
    std::string expected(81, '.');
    expected[0] = '2';
    expected[10] = '1';
    expected[80] = '3';
    std::string board;
    for (int i = 0; i < 81; i++)
        board += g_Board[i] ? char('0' + g_Board[i]) : '.';
    EXPECT_EQ(board, expected);
    EXPECT_EQ(g_NextColors[0], 4);
    EXPECT_EQ(g_NextColors[1], 5);
    EXPECT_EQ(g_NextColors[2], 6);
    EXPECT_EQ(g_Score, 0);
    EXPECT_EQ(g_KingScore, 100);
    EXPECT_EQ(g_TileCursorX, 4);
    EXPECT_EQ(g_TileCursorY, 4);
    EXPECT_EQ(g_TileSelectX, -1);
    EXPECT_EQ(g_TileSelectY, -1);
    EXPECT_EQ(g_CursorVisible, 1);
    EXPECT_EQ(g_InGame, 1);
    EXPECT_EQ(g_CursorBlink, 9); // the blink phase runs on across games

    // The empty board, then one ball more per frame, each held 100 ms,
    // all with the cursor hidden.
    EXPECT_EQ(fake::log, "F D100 F D100 F D100 F D100");
    ASSERT_EQ(fake::frames.size(), 4u);
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(std::count(fake::frames[i].board.begin(), fake::frames[i].board.end(), 0),
                  81 - int(i));
        EXPECT_EQ(fake::frames[i].cursorVisible, 0);
        // The game counts as running only after the last of these frames.
        EXPECT_EQ(fake::frames[i].inGame, 0);
    }
    // The first frame shows the queue filled but not yet used.
    EXPECT_EQ(fake::frames[0].next, (std::array<int32_t, 3>{1, 2, 3}));
}

} // namespace
