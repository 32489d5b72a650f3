// The game's keys, whole turns, and a whole game through the main loop.
#include <algorithm>

#include "draw/draw.h"
#include "game/game.h"
#include "shell/shell.h"
#include "tests/support/fixture.h"
#include "tests/rules/reference.h"

namespace {

void Press(int sym)
{
    SDL_KeyboardEvent key = KeyDown(sym);
    GameHandleKey(&key);
}

// The generator's numbers that put the next spawns on `cells`, in order,
// each followed by the new queue colour from `colours`, on the board as it
// will stand when the spawns begin.
std::vector<int> SpawnNumbers(std::array<int32_t, 81> board, const std::vector<int> &cells,
                              const std::vector<int> &colours)
{
    std::vector<int> numbers;
    for (size_t i = 0; i < cells.size(); i++) {
        numbers.push_back(int(std::count(board.begin(), board.begin() + cells[i], 0)));
        numbers.push_back(colours[i] - 1);
        board[cells[i]] = 1;
    }
    return numbers;
}

class ControlsTest : public GameTest {
  protected:
    void SetUp() override
    {
        GameTest::SetUp();
        g_InGame = 1;
        g_CursorVisible = 1;
        g_TileCursorX = g_TileCursorY = 4;
        g_NextColors[0] = g_NextColors[1] = g_NextColors[2] = 6;
    }
    // Selects the ball at (sx, sy) and moves it to (tx, ty) with the action.
    static void Move(int sx, int sy, int tx, int ty)
    {
        g_TileCursorX = sx;
        g_TileCursorY = sy;
        Press(SDLK_LCTRL);
        g_TileCursorX = tx;
        g_TileCursorY = ty;
        Press(SDLK_SPACE);
    }
};

TEST_F(ControlsTest, CursorWrapsAtAllFourEdges)
{
    for (int i = 0; i < 9; i++)
        Press(SDLK_RIGHT);
    EXPECT_EQ(g_TileCursorX, 4);
    const struct {
        int sym, x, y, wantX, wantY;
    } cases[] = {
        {SDLK_UP, 3, 0, 3, 8},    {SDLK_DOWN, 3, 8, 3, 0},  {SDLK_LEFT, 0, 5, 8, 5},
        {SDLK_RIGHT, 8, 5, 0, 5}, {SDLK_UP, 3, 6, 3, 5},    {SDLK_LEFT, 7, 2, 6, 2},
    };
    for (const auto &c : cases) {
        g_TileCursorX = c.x;
        g_TileCursorY = c.y;
        Press(c.sym);
        EXPECT_EQ(g_TileCursorX, c.wantX) << c.sym;
        EXPECT_EQ(g_TileCursorY, c.wantY) << c.sym;
    }
    EXPECT_EQ(fake::log, ""); // the main loop draws, not the keys
}

TEST_F(ControlsTest, ActionSelectsAndReselects)
{
    BoardSet({"", "..3", "", "......5"});
    for (int action : {SDLK_SPACE, SDLK_LCTRL, SDLK_LALT}) {
        g_TileSelectX = g_TileSelectY = -1;
        g_TileCursorX = g_TileCursorY = 0; // an empty cell, nothing selected
        Press(action);
        EXPECT_EQ(g_TileSelectX, -1);
        g_TileCursorX = 2;
        g_TileCursorY = 1;
        Press(action);
        EXPECT_EQ(g_TileSelectX, 2);
        EXPECT_EQ(g_TileSelectY, 1);
        g_TileCursorX = 6;
        g_TileCursorY = 3;
        Press(action);
        Press(action);
        EXPECT_EQ(g_TileSelectX, 6);
        EXPECT_EQ(g_TileSelectY, 3);
    }
    EXPECT_EQ(fake::log, "");
    EXPECT_EQ(fake::randomCalls, 0);
}

TEST_F(ControlsTest, UnreachableTargetKeepsTheSelection)
{
    BoardSet({"3", "", "", "....2", "...2.2", "....2"});
    Move(0, 0, 4, 4);
    EXPECT_EQ(g_TileSelectX, 0);
    EXPECT_EQ(g_TileSelectY, 0);
    EXPECT_EQ(g_Board[0], 3);
    EXPECT_EQ(fake::log, "");
    // The player can pick another target at once.
    g_TileCursorX = 8;
    Press(SDLK_SPACE);
    EXPECT_EQ(g_Board[8 + 9 * 4], 3);
}

TEST_F(ControlsTest, ModeAndQuitKeysAndReleases)
{
    for (int sym : {SDLK_SPACE, SDLK_RETURN, SDLK_PAUSE, SDLK_UP}) {
        SDL_KeyboardEvent key = KeyUp(sym);
        GameHandleKey(&key);
    }
    Press(SDLK_a);
    EXPECT_EQ(g_InGame, 1);
    EXPECT_EQ(g_Quit, 0);
    EXPECT_EQ(g_TileCursorY, 4);
    Press(SDLK_PAUSE);
    EXPECT_EQ(g_Quit, 1);
    EXPECT_EQ(g_InGame, 1);
    for (int sym : {SDLK_RETURN, SDLK_ESCAPE}) {
        g_InGame = 1;
        fake::Reset();
        Press(sym);
        EXPECT_EQ(g_InGame, 0) << sym;
        EXPECT_EQ(fake::log, "F") << sym; // the title, shown once
    }
}

TEST_F(ControlsTest, MoveCompletingALineScoresAndBringsNoBalls)
{
    BoardSet({"1111", "", "", "", "", "....1"});
    Move(4, 5, 4, 0);
    EXPECT_EQ(g_Score, 50);
    EXPECT_EQ(ReferenceBallCount(), 0);
    EXPECT_EQ(fake::randomCalls, 0);
    EXPECT_EQ(fake::log, "F D100 F D100 F D25 F D25 F D25 F D25 F D25");
}

TEST_F(ControlsTest, MoveWithoutALineBringsTheQueuesBalls)
{
    BoardSet({"1", "", "", "", "", "", "", "", ".2222"});
    g_NextColors[0] = 3;
    g_NextColors[1] = 2;
    g_NextColors[2] = 4;
    auto after = ReferenceBoard();
    after[0] = 0;
    after[8] = 1;
    // New balls at (0, 4), (0, 8) and (8, 4): the second completes a row.
    fake::RandomScript(SpawnNumbers(after, {36, 72, 44}, {5, 6, 7}));
    Move(0, 0, 8, 0);
    EXPECT_EQ(g_Board[8], 1);
    EXPECT_EQ(g_Board[36], 3);
    EXPECT_EQ(g_Board[44], 4);
    EXPECT_EQ(BoardRows().substr(80), ".........\n"); // the row of 2 is gone
    EXPECT_EQ(g_Score, 50);
    EXPECT_EQ(g_NextColors[0], 5);
    EXPECT_EQ(g_NextColors[1], 6);
    EXPECT_EQ(g_NextColors[2], 7);
    EXPECT_EQ(fake::randomCalls, 6);
    EXPECT_EQ(fake::log, "F D100 F D100 F D100 F D100 F D100 F D25 F D25 F D25 F D25 F D25");
    // The cursor shows again on every frame after the move.
    for (size_t i = 2; i < fake::frames.size(); i++)
        EXPECT_EQ(fake::frames[i].cursorVisible, 1);
}

// A move that completes a run removes one run only: where two cross at the
// moved ball, one goes with it and the other keeps the rest of its balls;
// a run left standing by earlier new balls waits for the next search. No
// new balls come.
TEST_F(ControlsTest, MoveCompletingARunRemovesOneRunOnly)
{
    const struct {
        const char *name;
        std::vector<const char *> rows;
        int fromX, fromY, toX, toY;
        const char *after;
        int score;
    } cases[] = {
        {"a row of five and a column of five: the row, scanned first",
         {"........1", "", "", "", "11.11", "..1", "..1", "..1", "..1"}, 8, 0, 2, 4,
         ".........\n.........\n.........\n.........\n.........\n"
         "..1......\n..1......\n..1......\n..1......\n", 50},
        {"a row of five and a column of six: the longer column, scanned second",
         {"........1", "", "", "11.11", "..1", "..1", "..1", "..1", "..1"}, 8, 0, 2, 3,
         ".........\n.........\n.........\n11.11....\n.........\n"
         ".........\n.........\n.........\n.........\n", 60},
        {"a falling diagonal of five and a rising one of five: the rising one, scanned first",
         {"1...1", ".1.1", "", ".1.1", "1...1", "", "", "", "........1"}, 8, 8, 2, 2,
         "1........\n.1.......\n.........\n...1.....\n....1....\n"
         ".........\n.........\n.........\n.........\n", 50},
        {"the move's row and a row left from earlier new balls: the upper one",
         {"1111", "", "", "", "........1", "", "", "", "22222"}, 8, 4, 4, 0,
         ".........\n.........\n.........\n.........\n.........\n"
         ".........\n.........\n.........\n22222....\n", 50},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fake::Reset();
        g_Score = 0;
        BoardSet(c.rows);
        Move(c.fromX, c.fromY, c.toX, c.toY);
        EXPECT_EQ(BoardRows(), c.after);
        EXPECT_EQ(g_Score, c.score);
        EXPECT_EQ(fake::randomCalls, 0);
        EXPECT_EQ(fake::log.substr(0, 11), "F D100 F D1");
        EXPECT_EQ(std::count(fake::log.begin(), fake::log.end(), 'F'), 2 + c.score / 10);
    }
}

TEST_F(ControlsTest, NewBallsCompletingTwoRunsRemoveOneNowAndOneAfterTheNextMove)
{
    BoardSet({"3", "", "", "", "", "", "11.11", "", "11.11"});
    g_NextColors[0] = g_NextColors[1] = 1;
    g_NextColors[2] = 5;
    auto after = ReferenceBoard();
    after[0] = 0;
    after[4] = 3;
    fake::RandomScript(SpawnNumbers(after, {2 + 9 * 6, 2 + 9 * 8, 40}, {2, 2, 2}));
    Move(0, 0, 4, 0);
    EXPECT_EQ(g_Score, 50); // the upper row went at once
    EXPECT_EQ(BoardRows().substr(60), ".........\n.........\n11111....\n");
    const int calls = fake::randomCalls;

    Move(4, 0, 8, 0); // completes nothing itself
    EXPECT_EQ(g_Score, 100);
    EXPECT_EQ(BoardRows().substr(80), ".........\n");
    EXPECT_EQ(fake::randomCalls, calls); // and brought no balls
}

// A whole game through the main loop's dispatch, as key presses: start,
// two moves (the second scores), back to the title, a fresh game, quit.
class WholeGameTest : public GameTest {
  protected:
    static void Keys(std::initializer_list<int> syms)
    {
        for (int sym : syms) {
            SDL_Event event;
            event.key = KeyDown(sym);
            ASSERT_EQ(SDL_PushEvent(&event), 0);
            event.key = KeyUp(sym);
            ASSERT_EQ(SDL_PushEvent(&event), 0);
        }
        LoopPass();
    }
};

TEST_F(WholeGameTest, StartMoveScoreReturnRestartQuit)
{
    // The first queue is three ones; the three balls go to (0, 0), (1, 0)
    // and (2, 0), each followed by another one in the queue.
    fake::RandomScript({0, 0, 0, 0, 0, 0, 0, 0, 0});
    MenuStart();
    Keys({SDLK_LCTRL});
    ASSERT_EQ(g_InGame, 1);
    EXPECT_EQ(BoardRows().substr(0, 10), "111......\n");

    // (0, 0) to (3, 0): no run, so three balls: (4, 0), (0, 8), (8, 8).
    auto after = ReferenceBoard();
    after[0] = 0;
    after[3] = 1;
    fake::RandomScript(SpawnNumbers(after, {4, 72, 80}, {1, 1, 1}));
    Keys({SDLK_LEFT, SDLK_LEFT, SDLK_LEFT, SDLK_LEFT, SDLK_UP, SDLK_UP, SDLK_UP, SDLK_UP,
          SDLK_LCTRL, SDLK_RIGHT, SDLK_RIGHT, SDLK_RIGHT, SDLK_SPACE});
    EXPECT_EQ(BoardRows().substr(0, 10), ".1111....\n");
    EXPECT_EQ(g_Board[72], 1);
    EXPECT_EQ(g_Board[80], 1);
    EXPECT_EQ(g_Score, 0);

    // (0, 8) to (5, 0), reached by wrapping: five in the top row.
    Keys({SDLK_LEFT, SDLK_LEFT, SDLK_LEFT, SDLK_UP, SDLK_LALT, SDLK_DOWN, SDLK_RIGHT, SDLK_RIGHT,
          SDLK_RIGHT, SDLK_RIGHT, SDLK_RIGHT, SDLK_LCTRL});
    EXPECT_EQ(g_Score, 50);
    EXPECT_EQ(BoardRows().substr(0, 10), ".........\n");
    EXPECT_EQ(ReferenceBallCount(), 1);

    Keys({SDLK_RETURN});
    EXPECT_EQ(g_InGame, 0);
    EXPECT_EQ(g_Score, 50); // the finished game stays until the next start
    Keys({SDLK_SPACE});
    EXPECT_EQ(g_InGame, 1);
    EXPECT_EQ(g_Score, 0);
    EXPECT_EQ(ReferenceBallCount(), 3);
    Keys({SDLK_PAUSE});
    EXPECT_EQ(g_Quit, 1);
}

} // namespace
