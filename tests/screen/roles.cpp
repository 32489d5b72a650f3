/*
 * Builds a data directory from one given bitmap and two stock ones, then opens the game on it,
 * starts a game, draws once and closes again. A start-up that fails ends the call early with its
 * status, before anything is drawn.
 */
#include "tests/screen/roles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "draw/draw.h"
#include "game/game.h"
#include "shell/shell.h"
#include "tests/support/fake_platform.h"

namespace fs = std::filesystem;

int RolePlay(Role role, const unsigned char *bytes, size_t size, const std::string &artDir)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    fs::create_directories("PelmoraData");
    const char *names[] = {"font.bmp", "sprites.bmp", "title.bmp"};
    for (int i = 0; i < 3; i++) {
        const fs::path target = fs::path("PelmoraData") / names[i];
        // The last call's file has to go first, since copy_file fails on a target that exists.
        fs::remove_all(target);
        // The names above must stay in the order of the Role enumerators, because the role's
        // number picks the file.
        if (i != int(role)) {
            fs::copy_file(fs::path(artDir) / names[i], target);
            continue;
        }
        std::ofstream out(target, std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes), std::streamsize(size));
    }
    fake::Reset();
    const int status = ShellOpen();
    if (status != 0)
        return status;
    MenuStart();
    GameStart();
    // A selection on the first cell makes GameDraw draw its frame too.
    g_TileSelectX = g_TileSelectY = 0;
    TextDraw(0, 100, "\x80\xff any text");
    GameDraw();
    MenuStart();
    ShellClose();
    g_Screen = nullptr;
    return 0;
}
