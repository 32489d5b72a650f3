// The harness that plays the built game as a player meets it: a real X
// window on a virtual display that the tests start themselves, key presses
// sent by xdotool, and the window's pixels and properties read back and
// compared with the game's own bitmaps and icon. Every wait watches the
// screen and is bounded.
//
// The environment names the game to run (PELMORA_E2E_GAME), the bitmaps
// to compare with (PELMORA_E2E_ART), and whether the game needs a copy of
// them in its working directory (PELMORA_E2E_INSTALLED=1: it finds them
// itself); PELMORA_E2E_WRAPPER may name a command that runs the game.
#pragma once
// GoogleTest before Xlib, whose None and Bool macros would break it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <queue>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/bmp_bytes.h"
#include "tests/player/shot_read.h"
#include "tools/canvas.h"


namespace e2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline std::string Env(const char *name)
{
    const char *v = std::getenv(name);
    return v ? v : "";
}

// The game runs many times slower under a wrapper (valgrind): its waits
// for a window and for an end are bounded that much later.
inline int Slowness() { return Env("PELMORA_E2E_WRAPPER").empty() ? 1 : 6; }

// ---- processes -----------------------------------------------------------

// Starts argv in cwd with extra environment entries; fd `mapped`, if given,
// becomes the child's fd 3, and its standard error goes to `errors`.
inline pid_t Spawn(const std::vector<std::string> &argv, const std::vector<std::string> &env,
            const std::string &cwd, int mapped = -1, const std::string &errors = "")
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    if (!cwd.empty() && chdir(cwd.c_str()) != 0)
        _exit(126);
    for (const std::string &e : env)
        putenv(strdup(e.c_str()));
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(errors.empty() ? null : open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    if (mapped >= 0)
        dup2(mapped, 3);
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// The exit status, or -1 when the process had to be killed after the
// time-out, or -2 when a signal ended it.
inline int ExitWait(pid_t pid, int timeoutMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

inline bool Run(const std::vector<std::string> &argv, int timeoutMs = 10000)
{
    return ExitWait(Spawn(argv, {}, ""), timeoutMs) == 0;
}

// ---- the virtual display -------------------------------------------------

struct XServer {
    pid_t pid = 0;
    std::string name;
    Display *display = nullptr;
};
inline XServer g_X;

class XEnvironment : public ::testing::Environment {
  public:
    void SetUp() override
    {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // -noreset: the server stays up when its last client leaves, as
        // SDL's probe of the display does just before it connects for real.
        g_X.pid = Spawn({"Xvfb", "-displayfd", "3", "-noreset", "-screen", "0", "1600x900x24",
                         "-nolisten", "tcp"},
                        {}, "", fds[1]);
        close(fds[1]);
        pollfd p = {fds[0], POLLIN, 0};
        char number[32] = {};
        ASSERT_GT(poll(&p, 1, 20000), 0) << "Xvfb did not start";
        ASSERT_GT(read(fds[0], number, sizeof number - 1), 0);
        close(fds[0]);
        g_X.name = ":" + std::string(number, strcspn(number, "\n"));
        setenv("DISPLAY", g_X.name.c_str(), 1);
        g_X.display = XOpenDisplay(g_X.name.c_str());
        ASSERT_NE(g_X.display, nullptr);
        // A window may go away between listing it and asking for its name;
        // such requests then just fail.
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    }
    void TearDown() override
    {
        if (g_X.display)
            XCloseDisplay(g_X.display);
        if (g_X.pid > 0) {
            kill(g_X.pid, SIGTERM);
            ExitWait(g_X.pid, 5000);
        }
    }
};

// The game's top-level window, if one is shown.
inline std::optional<Window> GameWindow()
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    std::optional<Window> found;
    if (!XQueryTree(g_X.display, DefaultRootWindow(g_X.display), &root, &parent, &children, &count))
        return found;
    for (unsigned i = 0; i < count && !found; i++) {
        char *name = nullptr;
        XWindowAttributes a;
        if (XFetchName(g_X.display, children[i], &name) && name && std::string(name) == "Pelmora" &&
            XGetWindowAttributes(g_X.display, children[i], &a) && a.map_state == IsViewable)
            found = children[i];
        if (name)
            XFree(name);
    }
    if (children)
        XFree(children);
    return found;
}

// ---- what the window shows -----------------------------------------------

inline int Shift(unsigned long mask)
{
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        s++;
    }
    return s;
}

inline std::optional<Shot> ShotTake(Window w)
{
    XImage *image = XGetImage(g_X.display, w, 0, 0, 480, 272, AllPlanes, ZPixmap);
    if (!image)
        return std::nullopt;
    Shot shot;
    shot.width = 480;
    shot.height = 272;
    shot.pixels.resize(480 * 272);
    const int rs = Shift(image->red_mask), gs = Shift(image->green_mask), bs = Shift(image->blue_mask);
    for (int y = 0; y < 272; y++) {
        for (int x = 0; x < 480; x++) {
            const unsigned long p = XGetPixel(image, x, y);
            shot.pixels[size_t(y) * 480 + x] = {int((p & image->red_mask) >> rs),
                                                int((p & image->green_mask) >> gs),
                                                int((p & image->blue_mask) >> bs)};
        }
    }
    XDestroyImage(image);
    return shot;
}

// ---- one run of the game ---------------------------------------------------

class Game {
  public:
    // Starts the game in a working directory of its own; `prepare` may
    // change its PelmoraData/ first. `random` is what rand() returns, or,
    // when it is null, the game's own generator deals. `env` is added to
    // the game's environment.
    explicit Game(const char *random = "", const std::function<void(const fs::path &)> &prepare = {},
                  const std::vector<std::string> &env = {})
    {
        char pattern[] = "/tmp/pelmora-e2e-XXXXXX";
        dir_ = mkdtemp(pattern);
        if (Env("PELMORA_E2E_INSTALLED") != "1") {
            fs::create_directory(dir_ / "PelmoraData");
            for (const char *f : {"font.bmp", "sprites.bmp", "title.bmp"})
                fs::copy_file(fs::path(Env("PELMORA_E2E_ART")) / f, dir_ / "PelmoraData" / f);
        }
        if (prepare)
            prepare(dir_ / "PelmoraData");
        // PELMORA_E2E_WRAPPER: a command, words split at blanks, that runs
        // the game (valgrind, strace).
        std::vector<std::string> argv;
        std::istringstream wrapper(Env("PELMORA_E2E_WRAPPER"));
        for (std::string word; wrapper >> word;)
            argv.push_back(word);
        argv.push_back(Env("PELMORA_E2E_GAME"));
        std::vector<std::string> gameEnv = env;
        if (random)
            gameEnv.insert(gameEnv.end(), {"LD_PRELOAD=" + Env("PELMORA_E2E_RAND"),
                                           "PELMORA_RANDOM=" + std::string(random)});
        pid_ = Spawn(argv, gameEnv, dir_.string(), -1, (dir_ / "errors.txt").string());
    }
    ~Game()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        // What the game said on its error output, when a test failed.
        std::ifstream errors(dir_ / "errors.txt");
        std::string text((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>());
        if (::testing::Test::HasFailure() && !text.empty())
            std::fprintf(stderr, "--- the game's error output:\n%s---\n", text.c_str());
        fs::remove_all(dir_);
    }

    // Waits for the window, up to 20 s.
    bool Shown() { return ShownOrEnded(); }

    void Keys(const std::vector<std::string> &keys)
    {
        std::vector<std::string> argv = {"xdotool", "key", "--delay", "15"};
        argv.insert(argv.end(), keys.begin(), keys.end());
        EXPECT_TRUE(Run(argv)) << "xdotool key failed";
    }

    // Takes screenshots until `done` holds for one, up to timeoutMs or
    // until the game ends; the last one taken stays in shot().
    bool Until(const std::function<bool(const Shot &)> &done, int timeoutMs = 10000)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        do {
            if (Ended())
                return false;
            if (auto s = ShotTake(window_)) {
                shot_ = *s;
                if (done(shot_))
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (Clock::now() < end);
        return false;
    }

    // Waits for the cursor to be drawn on a cell: keys already sent may
    // still be on their way, and the blink may hide it for a frame or two.
    bool CursorAt(std::pair<int, int> cell)
    {
        return Until([&](const Shot &s) { return CursorFind(s) == cell; }, 3000);
    }

    // Waits up to timeoutMs for the window, or for the game to end by
    // itself; false when it ended.
    bool ShownOrEnded(int timeoutMs = 20000)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs * Slowness());
        while (Clock::now() < end && !Ended()) {
            if (auto w = GameWindow()) {
                window_ = *w;
                Run({"xdotool", "windowfocus", "--sync", std::to_string(window_)});
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Whether the game has ended; its status is then ExitStatus().
    bool Ended()
    {
        int raw = 0;
        if (pid_ > 0 && waitpid(pid_, &raw, WNOHANG) == pid_) {
            pid_ = 0;
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -2;
        }
        return pid_ <= 0;
    }

    // The exit status, waiting up to timeoutMs for the end; -1 when the
    // game had to be killed, -2 when a signal ended it.
    int ExitStatus(int timeoutMs = 10000)
    {
        if (pid_ > 0) {
            status_ = ExitWait(pid_, timeoutMs * Slowness());
            pid_ = 0;
        }
        return status_;
    }

    void Close()
    {
        XEvent e = {};
        e.xclient.type = ClientMessage;
        e.xclient.window = window_;
        e.xclient.message_type = XInternAtom(g_X.display, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(g_X.display, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(g_X.display, window_, False, NoEventMask, &e);
        XFlush(g_X.display);
    }

    const Shot &shot() const { return shot_; }
    Window window() const { return window_; }

  private:
    fs::path dir_;
    pid_t pid_ = 0;
    int status_ = -1;
    Window window_ = 0;
    Shot shot_;
};

// Whether the pointer, moved over the window, is drawn as nothing at all:
// every pixel of the cursor's image transparent. Waits up to 3 s.
inline bool PointerHiddenOver(Window w)
{
    const auto end = Clock::now() + std::chrono::seconds(3);
    do {
        XWarpPointer(g_X.display, 0, w, 0, 0, 0, 0, 240, 136);
        XSync(g_X.display, False);
        if (XFixesCursorImage *image = XFixesGetCursorImage(g_X.display)) {
            bool clear = true;
            for (int i = 0; i < image->width * image->height; i++)
                clear = clear && (image->pixels[i] >> 24 & 0xff) == 0;
            XFree(image);
            if (clear)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (Clock::now() < end);
    return false;
}

inline bool TitleTextsShown(const Shot &s)
{
    return TextShown(s, 408, 0, "ver. 0.2") && TextShown(s, 0, 0, "Port for") &&
           TextShown(s, 0, 20, "Vostrel QM-7") && TextShown(s, 0, 40, "by Tobrik") &&
           TextShown(s, 100, 250, "Press \"A\" to start, \"SELECT\" to exit");
}

// The whole title: its picture and its texts.
inline bool TitleShown(const Shot &s) { return TitlePictureShown(s) && TitleTextsShown(s); }

// A new game dealt: three balls on the board, each a ball of the sprites,
// and the cursor drawn.
inline bool Dealt(const Shot &s)
{
    const std::string board = BoardRead(s);
    return BallCount(board) == 3 && board.find('?') == std::string::npos && CursorFind(s);
}

// The keys that take the cursor from one cell to another, the short way.
inline std::vector<std::string> CursorKeys(std::pair<int, int> from, std::pair<int, int> to)
{
    std::vector<std::string> keys;
    for (int x = from.first; x != to.first; x += x < to.first ? 1 : -1)
        keys.push_back(x < to.first ? "Right" : "Left");
    for (int y = from.second; y != to.second; y += y < to.second ? 1 : -1)
        keys.push_back(y < to.second ? "Down" : "Up");
    return keys;
}

inline std::pair<int, int> WindowSize(Window w)
{
    XWindowAttributes a = {};
    XGetWindowAttributes(g_X.display, w, &a);
    return {a.width, a.height};
}

// The game screen's grey board margin, which GameDraw fills whatever the
// bitmaps hold.

// ---- the window's icon -------------------------------------------------------

// The icon a window shows in the task bar, as 0xAARRGGBB pixels, and where
// it was found: the _NET_WM_ICON property (SDL2, so sdl12-compat), or the
// pixmap and mask of WM_HINTS (classic SDL 1.2).
struct Icon {
    int width = 0, height = 0;
    std::vector<unsigned long> argb;
    std::string from;
    unsigned long At(int x, int y) const { return argb[size_t(y) * width + x]; }
};

inline Icon IconFromNetWmIcon(Window w)
{
    Icon icon;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(g_X.display, w, XInternAtom(g_X.display, "_NET_WM_ICON", False), 0, 1 << 20, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) != Success || !data)
        return icon;
    const unsigned long *values = reinterpret_cast<const unsigned long *>(data);
    if (format == 32 && count >= 2 && values[0] * values[1] + 2 <= count) {
        icon.width = int(values[0]);
        icon.height = int(values[1]);
        for (unsigned long i = 0; i < values[0] * values[1]; i++)
            icon.argb.push_back(values[2 + i] & 0xffffffffUL);
        icon.from = "_NET_WM_ICON";
    }
    XFree(data);
    return icon;
}

inline Icon IconFromWmHints(Window w)
{
    Icon icon;
    XWMHints *hints = XGetWMHints(g_X.display, w);
    if (!hints)
        return icon;
    if ((hints->flags & IconPixmapHint) && (hints->flags & IconMaskHint)) {
        Window root;
        int x, y;
        unsigned width, height, border, depth;
        XGetGeometry(g_X.display, hints->icon_pixmap, &root, &x, &y, &width, &height, &border, &depth);
        XImage *picture = XGetImage(g_X.display, hints->icon_pixmap, 0, 0, width, height, AllPlanes, ZPixmap);
        XImage *mask = XGetImage(g_X.display, hints->icon_mask, 0, 0, width, height, 1, XYPixmap);
        if (picture && mask) {
            icon.width = int(width);
            icon.height = int(height);
            // A pixmap has no visual of its own: its pixels are the screen's.
            const Visual *visual = DefaultVisual(g_X.display, DefaultScreen(g_X.display));
            const unsigned long rm = visual->red_mask, gm = visual->green_mask, bm = visual->blue_mask;
            for (int j = 0; j < icon.height; j++) {
                for (int i = 0; i < icon.width; i++) {
                    const unsigned long p = XGetPixel(picture, i, j);
                    icon.argb.push_back((XGetPixel(mask, i, j) ? 0xff000000UL : 0) | ((p & rm) >> Shift(rm)) << 16 |
                                        ((p & gm) >> Shift(gm)) << 8 | ((p & bm) >> Shift(bm)));
                }
            }
            icon.from = "WM_HINTS";
        }
        if (picture)
            XDestroyImage(picture);
        if (mask)
            XDestroyImage(mask);
    }
    XFree(hints);
    return icon;
}

inline Icon IconRead(Window w)
{
    Icon icon = IconFromNetWmIcon(w);
    return icon.width ? icon : IconFromWmHints(w);
}

// The README's screenshots (e2e_shots.cpp): 0 when both were written.
int ShotsTake(const std::string &dir);

} // namespace e2e
