// Stands in for Firefox: appends the command line it was started with to the file named by
// TORVELHOST_TEST_COMMAND_LOG, one line per start.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main() {
    const char* path = std::getenv("TORVELHOST_TEST_COMMAND_LOG");
    if (!path)
        return 1;
    std::FILE* file = std::fopen(path, "ab");
    if (!file)
        return 1;
    std::fprintf(file, "%s\n", GetCommandLineA());
    std::fclose(file);
    return 0;
}
