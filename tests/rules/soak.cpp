// Long play: random events, presses and releases of every key the game
// knows and of others, mouse and window events, through the real main
// loop's dispatch, with pauses and flips stubbed. After every event the
// state must be one the rules allow, and the frames and pauses asked for
// must be those of what happened.
//   pelmora_soak [--events N] [--seed S]
// Run from a directory that holds the game's PelmoraData/.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "draw/draw.h"
#include "game/game.h"
#include "shell/shell.h"
#include "tests/support/fake_platform.h"
#include "tests/rules/reference.h"

namespace {

unsigned g_Seed = 1;
long g_Event;

[[noreturn]] void Fail(const std::string &what)
{
    std::fprintf(stderr, "soak: seed %u, event %ld: %s\n", g_Seed, g_Event, what.c_str());
    std::exit(1);
}

void Check(bool ok, const std::string &what)
{
    if (!ok)
        Fail(what);
}

std::string Repeat(const std::string &step, int times)
{
    std::string log;
    for (int i = 0; i < times; i++)
        log += (log.empty() ? "" : " ") + step;
    return log;
}

std::string Joined(std::initializer_list<std::string> parts)
{
    std::string log;
    for (const std::string &p : parts)
        if (!p.empty())
            log += (log.empty() ? "" : " ") + p;
    return log;
}

const int kGameKeys[] = {SDLK_RETURN, SDLK_PAUSE, SDLK_ESCAPE, SDLK_SPACE, SDLK_LCTRL,
                         SDLK_LALT,   SDLK_UP,    SDLK_DOWN,   SDLK_RIGHT, SDLK_LEFT};
const int kOtherKeys[] = {SDLK_a, SDLK_TAB, SDLK_F1, SDLK_RCTRL, SDLK_RALT, SDLK_LSHIFT, SDLK_0};

struct Counts {
    long games = 0, moves = 0, refused = 0, removals = 0, spawns = 0, quits = 0;
};

} // namespace

int main(int argc, char **argv)
{
    long events = 1000000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--events"))
            events = std::atol(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--seed"))
            g_Seed = unsigned(std::strtoul(argv[i + 1], nullptr, 10));
    }
    std::printf("soak: %ld events from seed %u\n", events, g_Seed);
    std::fflush(stdout);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    Check(ShellOpen() == 0, "the game did not open (run it beside PelmoraData/)");
    fake::Reset();
    fake::RandomSeed(g_Seed);
    MenuStart();

    std::mt19937 random(g_Seed);
    bool started = false;
    Counts counts;
    for (g_Event = 0; g_Event < events; g_Event++) {
        // Pick an event: mostly the game's keys, pressed more than released.
        SDL_Event event = {};
        const unsigned pick = random() % 1000;
        int sym = 0;
        if (pick < 20) {
            event.type = pick < 10 ? SDL_MOUSEMOTION : SDL_ACTIVEEVENT;
        } else {
            const unsigned k = random() % 100;
            if (k < 35)
                sym = kGameKeys[3 + random() % 3]; // the action
            else if (k < 90)
                sym = kGameKeys[6 + random() % 4]; // the D-pad
            else if (k < 90 + (random() % 20 == 0) || (ReferenceBallCount() > 72 && k < 95))
                sym = kGameKeys[random() % 3];     // leave or quit: seldom, unless the board is full
            else
                sym = kOtherKeys[random() % (sizeof kOtherKeys / sizeof *kOtherKeys)];
            event.type = random() % 4 ? SDL_KEYDOWN : SDL_KEYUP;
            event.key.type = event.type;
            event.key.keysym.sym = SDLKey(sym);
        }

        // What the state was, and what the rules make of the event.
        const bool down = event.type == SDL_KEYDOWN;
        const int inGame = g_InGame, score = g_Score, balls = ReferenceBallCount();
        const int cursor = g_TileCursorX + 9 * g_TileCursorY;
        const int selected = g_TileSelectX >= 0 ? g_TileSelectX + 9 * g_TileSelectY : -1;
        const bool action = down && (sym == SDLK_SPACE || sym == SDLK_LCTRL || sym == SDLK_LALT);
        const bool starts = !inGame && action;
        const bool moves = inGame && action && g_Board[cursor] == 0 && selected >= 0 &&
                           ReferenceReachable(selected, cursor);
        const int moved = selected >= 0 ? g_Board[selected] : 0;

        // Games in fewer colours make runs of five far more often.
        if (starts)
            fake::RandomColours(2 + int(counts.games % 6));
        fake::LogClear();
        Check(SDL_PushEvent(&event) == 0, "event queue full");
        LoopPass();

        // The state is always one the rules allow.
        for (int i = 0; i < BOARD_CELLS; i++)
            Check(g_Board[i] >= 0 && g_Board[i] <= COLOR_COUNT, "a cell out of range");
        started = started || starts;
        if (started)
            for (int i = 0; i < QUEUE_LENGTH; i++)
                Check(g_NextColors[i] >= 1 && g_NextColors[i] <= COLOR_COUNT, "a queue colour out of range");
        Check(g_Score % POINTS_PER_BALL == 0, "score not a multiple of 10");
        Check(g_TileCursorX >= 0 && g_TileCursorX < 9 && g_TileCursorY >= 0 && g_TileCursorY < 9,
              "cursor off the board");
        Check(!started || (g_TileSelectX == -1 && g_TileSelectY == -1) ||
                  (g_TileSelectX >= 0 && g_TileSelectX < 9 && g_TileSelectY >= 0 && g_TileSelectY < 9 &&
                   g_Board[g_TileSelectX + 9 * g_TileSelectY] != 0),
              "selection neither none nor on a ball");
        Check(g_CursorBlink >= 0 && g_CursorBlink < 32, "blink phase out of range");

        // The pass's own frame and pause come last.
        const std::string pass = g_InGame ? "F D20" : "D20";
        if (starts) {
            counts.games++;
            Check(g_InGame == 1 && g_Score == 0 && ReferenceBallCount() == 3, "a start did not give a fresh game");
            Check(fake::log == Joined({Repeat("F D100", 4), pass}), "a start showed " + fake::log);
        } else if (moves) {
            counts.moves++;
            const int removed = (g_Score - score) / POINTS_PER_BALL;
            Check(removed == 0 || removed >= RUN_MIN, "a run shorter than five scored");
            const int spawned = ReferenceBallCount() - balls + removed;
            Check(spawned >= 0 && spawned <= SPAWN_COUNT, "balls came from nowhere");
            // A run right after the move means no new balls.
            const bool spawnPhase = fake::log.find("F D100 F D100 F D25") != 0;
            Check(spawnPhase || spawned == 0, "balls after a move that removed a run");
            Check(fake::log == Joined({Repeat("F D100", spawnPhase ? 5 : 2), Repeat("F D25", removed), pass}),
                  "a move showed " + fake::log);
            Check(g_Board[cursor] == moved || removed > 0, "the ball did not arrive");
            Check(g_TileSelectX == -1, "a selection stayed after a move");
            counts.removals += removed > 0;
            counts.spawns += spawnPhase;
        } else {
            Check(g_Score == score && ReferenceBallCount() == balls, "board or score changed without a move");
            if (inGame && g_InGame && down && sym == SDLK_PAUSE)
                Check(g_Quit == 1, "the power switch did not quit");
            const bool title = inGame && down && (sym == SDLK_RETURN || sym == SDLK_ESCAPE);
            Check(fake::log == Joined({title ? "F" : "", pass}), "a step showed " + fake::log);
            counts.refused += inGame && action && g_Board[cursor] == 0 && selected >= 0;
        }
        if (inGame && g_InGame)
            Check(g_Score >= score, "the score fell within a game");

        // A quit would end the program; the soak plays on instead.
        if (g_Quit) {
            counts.quits++;
            g_Quit = 0;
        }
    }
    ShellClose();
    std::printf("soak: passed: %ld games, %ld moves, %ld refused moves, %ld moves with new balls, "
                "%ld runs removed, %ld quits\n",
                counts.games, counts.moves, counts.refused, counts.spawns, counts.removals, counts.quits);
    return 0;
}
