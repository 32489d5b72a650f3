// What a frame costs, and the rules beside it, on a dummy 480x272x16
// display with the game's own bitmaps.
//   pelmora_bench [Google Benchmark flags]     timings
//   pelmora_bench --calls NAME N               N calls of one operation, for
//                                              counting instructions (callgrind)
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "draw/draw.h"
#include "game/game.h"
#include "shell/shell.h"

namespace {

SDL_Surface *g_Floor; // a screen-sized surface in the display's format

void DisplayOpen()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_Init(SDL_INIT_VIDEO);
    g_Screen = SDL_SetVideoMode(480, 272, 16, 0);
    g_Font = BitmapLoad(PELMORA_DATA_DIR "/font.bmp");
    g_Sprites = BitmapLoad(PELMORA_DATA_DIR "/sprites.bmp");
    SDL_Surface *title = BitmapLoad(PELMORA_DATA_DIR "/title.bmp");
    if (!g_Screen || !g_Font || !g_Sprites || !title) {
        std::fprintf(stderr, "pelmora_bench: no display or no bitmaps\n");
        std::exit(1);
    }
    g_Floor = title;
}

// A game in progress: half the board filled, a selection, the cursor on.
void MidGameSet()
{
    for (int i = 0; i < BOARD_CELLS; i++)
        g_Board[i] = (i * 5 + i / 9) % 3 == 0 ? 0 : 1 + (i * 3 + i / 7) % 7;
    g_NextColors[0] = 2;
    g_NextColors[1] = 5;
    g_NextColors[2] = 7;
    g_Score = 12340;
    g_KingScore = 100;
    g_TileSelectX = 3;
    g_TileSelectY = 2;
    g_TileCursorX = 6;
    g_TileCursorY = 6;
    g_CursorVisible = 1;
}

// The worst case for the sweeps: a one-cell corridor that snakes through
// the whole board against their order, from the bottom right corner to
// the top left one.
void SnakeSet()
{
    static const char *rows[9] = {".........", "11111111.", ".........", ".11111111", ".........",
                                  "11111111.", ".........", ".11111111", "........4"};
    for (int y = 0; y < 9; y++)
        for (int x = 0; x < 9; x++)
            g_Board[x + 9 * y] = rows[y][x] == '.' ? 0 : rows[y][x] - '0';
}

// A full board without a run of five anywhere.
void FullBoardSet()
{
    for (int y = 0; y < 9; y++)
        for (int x = 0; x < 9; x++)
            g_Board[x + 9 * y] = 1 + (x + 2 * y) % 7 / 2 * 2 % 7 + (x % 2);
}

void FloorDraw()
{
    SDL_FillRect(g_Screen, nullptr, 0);
    SDL_Rect whole = {0, 0, 480, 272};
    SDL_BlitSurface(g_Floor, &whole, g_Screen, &whole);
}

// One whole turn: a move after which no run stands, three new balls and
// one more search, from the same board each time.
int32_t g_TurnBoard[BOARD_CELLS];
void TurnSet()
{
    MidGameSet();
    g_Board[0] = 3;
    g_Board[1] = 0;
    std::memcpy(g_TurnBoard, g_Board, sizeof g_Board);
}
void TurnPlay()
{
    std::memcpy(g_Board, g_TurnBoard, sizeof g_Board);
    g_TileSelectX = 0;
    g_TileSelectY = 0;
    g_TileCursorX = 1;
    g_TileCursorY = 0;
    SDL_KeyboardEvent key = {};
    key.type = SDL_KEYDOWN;
    key.keysym.sym = SDLK_LCTRL;
    GameHandleKey(&key);
}

void BM_FrameFloor(benchmark::State &state)
{
    for (auto _ : state)
        FloorDraw();
}
BENCHMARK(BM_FrameFloor);

void BM_GameDraw(benchmark::State &state)
{
    MidGameSet();
    for (auto _ : state)
        GameDraw();
}
BENCHMARK(BM_GameDraw);

void BM_BoardPathExistsSnake(benchmark::State &state)
{
    SnakeSet();
    for (auto _ : state)
        benchmark::DoNotOptimize(BoardPathExists(8, 8, 0, 0));
}
BENCHMARK(BM_BoardPathExistsSnake);

void BM_BoardRemoveLineFullBoard(benchmark::State &state)
{
    FullBoardSet();
    for (auto _ : state)
        benchmark::DoNotOptimize(BoardRemoveLine());
}
BENCHMARK(BM_BoardRemoveLineFullBoard);

void BM_WholeTurn(benchmark::State &state)
{
    TurnSet();
    srand(7);
    for (auto _ : state)
        TurnPlay();
}
BENCHMARK(BM_WholeTurn);

// N calls of one operation; callgrind counts what this function runs.
__attribute__((noinline)) void CallsMeasured(const std::string &name, long n)
{
    for (long i = 0; i < n; i++) {
        if (name == "FrameFloor")
            FloorDraw();
        else if (name == "GameDraw")
            GameDraw();
        else if (name == "BoardPathExistsSnake")
            benchmark::DoNotOptimize(BoardPathExists(8, 8, 0, 0));
        else if (name == "BoardRemoveLineFullBoard")
            benchmark::DoNotOptimize(BoardRemoveLine());
        else if (name == "WholeTurn")
            TurnPlay();
    }
}

} // namespace

int main(int argc, char **argv)
{
    DisplayOpen();
    if (argc == 4 && std::string(argv[1]) == "--calls") {
        const std::string name = argv[2];
        if (name == "GameDraw")
            MidGameSet();
        else if (name == "BoardPathExistsSnake")
            SnakeSet();
        else if (name == "BoardRemoveLineFullBoard")
            FullBoardSet();
        else if (name == "WholeTurn")
            TurnSet();
        else if (name != "FrameFloor")
            return 2;
        CallsMeasured(name, std::atol(argv[3]));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
