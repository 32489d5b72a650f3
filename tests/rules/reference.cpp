/*
 * Answers questions about the live g_Board by a flood fill with its own stack and by plain
 * counting and copying; nothing here changes the board, so each answer holds for the moment of the
 * call.
 */
#include "tests/rules/reference.h"

#include <algorithm>

#include "game/game.h"

bool ReferenceReachable(int from, int to)
{
    bool seen[BOARD_CELLS] = {};
    int open[BOARD_CELLS], count = 0;
    open[count++] = from;
    seen[from] = true;
    while (count > 0) {
        const int cell = open[--count];
        const int x = cell % 9, y = cell / 9;
        // A neighbour beyond the edge becomes -1, so cell 8 at the end of the top row does not run
        // on into cell 9.
        const int next[4] = {x < 8 ? cell + 1 : -1, x > 0 ? cell - 1 : -1, y < 8 ? cell + 9 : -1,
                             y > 0 ? cell - 9 : -1};
        for (int n : next) {
            if (n >= 0 && !seen[n] && g_Board[n] == 0) {
                // Marking a cell when it is pushed, not when it is popped, keeps it from entering
                // twice, so BOARD_CELLS places are enough.
                seen[n] = true;
                open[count++] = n;
            }
        }
    }
    return seen[to];
}

int ReferenceBallCount()
{
    return int(BOARD_CELLS - std::count(std::begin(g_Board), std::end(g_Board), 0));
}

std::array<int32_t, 81> ReferenceBoard()
{
    std::array<int32_t, 81> board;
    std::copy(std::begin(g_Board), std::end(g_Board), board.begin());
    return board;
}
