// Plain second ways of answering what the game's rules answer, written
// apart from the game's code, for the tests to hold the game against.
#pragma once
#include <array>
#include <cstdint>

// Whether cell `to` can be reached from cell `from` (element numbers)
// through orthogonally adjacent empty cells: a flood fill.
bool ReferenceReachable(int from, int to);

// The balls on the board.
int ReferenceBallCount();

// A copy of the board as it stands.
std::array<int32_t, 81> ReferenceBoard();
