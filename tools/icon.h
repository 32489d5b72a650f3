// The game's icon: PNG files for menus and launchers, and the window's own
// icon as C source that the game is built with.
#pragma once
#include <string>
#include <vector>

// Three balls on the falling diagonal of a rounded board tile. RGBA,
// size x size, transparent around the tile.
std::vector<unsigned char> IconPaint(int size);
// The same tile on a square of the title's night blue, the tile within the
// middle circle of 80 % that a launcher's mask of any shape keeps. RGB,
// size x size.
std::vector<unsigned char> IconMaskablePaint(int size);
// pelmora-SIZE.png in each size, pelmora-maskable-SIZE.png for the web
// page, and window_icon.inc, into dir.
bool IconsWrite(const std::string &dir);
