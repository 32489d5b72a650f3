// Preloaded into the real game by the end-to-end tests, so that its balls
// come where a test wants them: rand() returns the comma-separated numbers
// of PELMORA_RANDOM in turn, then 0 for ever; srand() changes nothing.
#include <cstdlib>

namespace {
const char *g_Next;
bool g_Started;
} // namespace

extern "C" void srand(unsigned) {}

extern "C" int rand(void)
{
    if (!g_Started) {
        g_Started = true;
        g_Next = std::getenv("PELMORA_RANDOM");
    }
    if (!g_Next || !*g_Next)
        return 0;
    char *end;
    const long value = std::strtol(g_Next, &end, 10);
    g_Next = *end == ',' ? end + 1 : end;
    return int(value);
}
