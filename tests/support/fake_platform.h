// The tests' platform: flips and pauses are recorded, never waited for,
// and the generator returns scripted numbers before falling back to a
// fixed-seed sequence.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

struct ShownFrame {
    std::array<int32_t, 81> board;
    std::array<int32_t, 3> next;
    int score, cursorVisible, cursorX, cursorY, selectX, selectY, inGame;
    int pauseMs = -1; // the pause that followed the flip at once, if any
    // What the screen itself held at the flip, where a test reads it back
    // (fake::screenRead): the cells' and the queue's sprites as colours
    // (-1 where none of them), the score's six characters, and the text
    // at the top left.
    bool read = false;
    std::array<int32_t, 81> shownBoard{};
    std::array<int32_t, 3> shownNext{};
    std::string shownScore, shownTopLeft;
};

namespace fake {
extern std::vector<ShownFrame> frames;
extern std::string log; // "F" per flip and "D<ms>" per pause, space-separated
extern int randomCalls;
// Called at each flip to read the screen into the frame, when set.
extern std::function<void(ShownFrame &)> screenRead;

void Reset();
void LogClear(); // forgets the frames and the log, keeps the generator
void RandomScript(const std::vector<int> &values);
void RandomSeed(unsigned seed);
// From now on the fallback numbers are n with n % 7 below `count`: new
// balls then come in only that many colours, at places as random as before.
void RandomColours(int count);
} // namespace fake
