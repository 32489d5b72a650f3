// One bitmap, given as bytes, put in one role (font, sprite sheet or
// title) beside the game's own two others, then the game started, drawn
// and ended in-process. Shared by the corpus test and the fuzz target.
#pragma once
#include <cstddef>
#include <string>

enum class Role { Font, Sprites, Title };

// Works in PelmoraData/ under the current directory, with the game's own
// bitmaps from `artDir` for the other roles. Returns the start-up status:
// 0 when the game ran, EXIT_NO_BITMAP when it refused the bitmap.
int RolePlay(Role role, const unsigned char *bytes, size_t size, const std::string &artDir);
