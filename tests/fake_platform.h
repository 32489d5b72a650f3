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
void RandomScript(const std::vector<int> &values);
void RandomSeed(unsigned seed);
} // namespace fake
