// The README's screenshots, taken from the real game playing a fixed
// sequence, each at a state that stands still, so every run gives the same
// pixels.
#include "tests/player/e2e_harness.h"

namespace e2e {
namespace {

// ---- screenshots for the README ---------------------------------------------

void ShotWrite(const Shot &shot, const std::string &path)
{
    std::vector<unsigned char> rgb;
    for (const Pixel &p : shot.pixels)
        rgb.insert(rgb.end(), {(unsigned char)p[0], (unsigned char)p[1], (unsigned char)p[2]});
    PngWrite(shot.width, shot.height, 3, rgb, path);
}

// A cell the ball at `from` can reach, or nothing.
std::optional<std::pair<int, int>> ReachableFind(const std::string &board, std::pair<int, int> from)
{
    auto at = [&](int x, int y) { return board[size_t(y) * 10 + x]; };
    bool seen[9][9] = {};
    std::queue<std::pair<int, int>> open;
    open.push(from);
    seen[from.second][from.first] = true;
    std::optional<std::pair<int, int>> last;
    while (!open.empty()) {
        auto [x, y] = open.front();
        open.pop();
        const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
        for (const auto &n : next) {
            if (n[0] < 0 || n[0] > 8 || n[1] < 0 || n[1] > 8 || seen[n[1]][n[0]] || at(n[0], n[1]) != '.')
                continue;
            seen[n[1]][n[0]] = true;
            open.push({n[0], n[1]});
            last = std::pair{n[0], n[1]};
        }
    }
    return last;
}

// A selection with the cursor beside it, caught at the cursor's brightest
// blink phase (240, one phase in 32; the next is 225), which every run
// shows alike.
bool SelectionBesideBrightestCursor(const Shot &s)
{
    const auto selection = SelectionFind(s);
    const auto cursor = CursorFind(s);
    return selection && cursor && cursor != selection &&
           s.At(132 + 24 * cursor->first, 27 + 24 * cursor->second)[0] > 235;
}

} // namespace

int ShotsTake(const std::string &dir)
{
    // A fixed sequence, so the pictures come out the same each time.
    std::string random;
    unsigned seed = 1234;
    for (int i = 0; i < 400; i++) {
        seed = seed * 1103515245u + 12345u;
        random += std::to_string((seed >> 16) & 0x7fff) + ",";
    }
    Game game(random.c_str());
    if (!game.Shown() || !game.Until(TitleShown))
        return 1;
    ShotWrite(game.shot(), dir + "/title.png");
    game.Keys({"ctrl"});
    if (!game.Until(Dealt))
        return 1;
    // Twelve moves, each ball to the farthest cell it can reach. A cursor
    // step sent behind each move is handled once its turn has played out,
    // so the board is read only when it stands still.
    std::pair<int, int> cursor{4, 4};
    for (int move = 0; move < 12; move++) {
        const std::string board = BoardRead(game.shot());
        for (int cell = 0; cell < 81; cell++) {
            const std::pair<int, int> ball{cell % 9, cell / 9};
            if (board[size_t(ball.second) * 10 + ball.first] < '1')
                continue;
            const auto target = ReachableFind(board, ball);
            if (!target)
                continue;
            game.Keys(CursorKeys(cursor, ball));
            game.Keys({"ctrl"});
            game.Keys(CursorKeys(ball, *target));
            game.Keys({"ctrl"});
            cursor = *target;
            break;
        }
        game.Keys({"Right"});
        cursor.first = (cursor.first + 1) % 9;
        if (!game.CursorAt(cursor))
            return 1;
    }
    // A selected ball, with the cursor one cell beside it.
    const std::string board = BoardRead(game.shot());
    for (int cell = 0; cell < 81; cell++) {
        if (board[size_t(cell / 9) * 10 + cell % 9] < '1' || cell % 9 == 8)
            continue;
        game.Keys(CursorKeys(cursor, {cell % 9, cell / 9}));
        game.Keys({"ctrl", "Right"});
        break;
    }
    if (!game.Until(SelectionBesideBrightestCursor))
        return 1;
    ShotWrite(game.shot(), dir + "/game.png");
    game.Keys({"Pause"});
    return game.ExitStatus() == 0 ? 0 : 1;
}

} // namespace e2e
