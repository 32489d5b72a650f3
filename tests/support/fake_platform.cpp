/*
 * Stands in for the game's platform calls. Each flip copies the game's globals into a frame and
 * each pause goes into the log, so a test can check both order and content afterwards. Random
 * numbers come from the script until it runs dry, then from the seeded generator.
 */
#include "tests/support/fake_platform.h"

#include <deque>
#include <random>

#include "game/game.h"
#include "shell/platform.h"
#include "shell/shell.h"

namespace fake {
std::vector<ShownFrame> frames;
std::string log;
int randomCalls;
std::function<void(ShownFrame &)> screenRead;

namespace {
std::deque<int> script;
std::mt19937 generator(1);
int colours = 7;
bool lastWasFlip;

void LogAdd(const std::string &entry)
{
    if (!log.empty())
        log += ' ';
    log += entry;
}
} // namespace

void LogClear()
{
    frames.clear();
    log.clear();
    // Cleared along with the frames, or a pause coming next would write to the back of an empty
    // vector.
    lastWasFlip = false;
}

void Reset()
{
    LogClear();
    randomCalls = 0;
    script.clear();
    generator.seed(1);
    colours = 7;
}

void RandomScript(const std::vector<int> &values) { script.assign(values.begin(), values.end()); }

void RandomSeed(unsigned seed) { generator.seed(seed); }

void RandomColours(int count) { colours = count; }
} // namespace fake

void PlatformFlip(void)
{
    ShownFrame f;
    std::copy(std::begin(g_Board), std::end(g_Board), f.board.begin());
    std::copy(std::begin(g_NextColors), std::end(g_NextColors), f.next.begin());
    f.score = g_Score;
    f.cursorVisible = g_CursorVisible;
    f.cursorX = g_TileCursorX;
    f.cursorY = g_TileCursorY;
    f.selectX = g_TileSelectX;
    f.selectY = g_TileSelectY;
    f.inGame = g_InGame;
    if (fake::screenRead)
        fake::screenRead(f);
    fake::frames.push_back(f);
    fake::LogAdd("F");
    fake::lastWasFlip = true;
}

void PlatformDelay(int ms)
{
    if (fake::lastWasFlip)
        fake::frames.back().pauseMs = ms;
    fake::lastWasFlip = false;
    fake::LogAdd("D" + std::to_string(ms));
}

int PlatformRand(void)
{
    fake::randomCalls++;
    if (!fake::script.empty()) {
        int v = fake::script.front();
        fake::script.pop_front();
        return v;
    }
    // The base is a multiple of 7, so the result modulo 7 is the second draw alone. The largest
    // base, 2147483639, plus 6 still fits an int.
    const int base = int(fake::generator() % (0x7fffffff / 7)) * 7;
    return base + int(fake::generator() % unsigned(fake::colours));
}
