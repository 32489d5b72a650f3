// libFuzzer target: bytes as a bitmap in one of the three roles (the first
// byte picks the role), through loading, conversion, the title screen and
// the game screen.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/screen/roles.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static char dir[] = "/tmp/pelmora-fuzz-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    if (size == 0)
        return 0;
    RolePlay(Role(data[0] % 3), data + 1, size - 1, PELMORA_DATA_DIR);
    return 0;
}
