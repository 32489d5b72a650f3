// The tests' platform: flips and pauses are recorded, never waited for,
// and the generator returns scripted numbers before falling back to a
// fixed-seed sequence.
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct ShownFrame {
    std::array<int32_t, 81> board;
    std::array<int32_t, 3> next;
    int score, cursorVisible, cursorX, cursorY, selectX, selectY, inGame;
    int pauseMs = -1; // the pause that followed the flip at once, if any
};

namespace fake {
extern std::vector<ShownFrame> frames;
extern std::string log; // "F" per flip and "D<ms>" per pause, space-separated
extern int randomCalls;

void Reset();
void LogClear(); // forgets the frames and the log, keeps the generator
void RandomScript(const std::vector<int> &values);
void RandomSeed(unsigned seed);
// From now on the fallback numbers are n with n % 7 below `count`: new
// balls then come in only that many colours, at places as random as before.
void RandomColours(int count);
} // namespace fake
