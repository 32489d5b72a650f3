// The game's icon: PNG files for menus and launchers, and the window's own
// icon as C source that the game is built with.
#pragma once
#include <string>
#include <vector>

// Three balls on the falling diagonal of a rounded board tile. RGBA,
// size x size, transparent around the tile.
std::vector<unsigned char> IconPaint(int size);
// pelmora-SIZE.png in each size, pelmora-maskable-SIZE.png for the web
// page, and window_icon.inc, into dir.
bool IconsWrite(const std::string &dir);
