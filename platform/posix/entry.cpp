#include <signal.h>

#include "platform/entry.h"
#include "platform/text.h"

int main(int argc, char** argv) {
    // A parent may start the host with SIGCHLD ignored; the host reaps its own children.
    ::signal(SIGCHLD, SIG_DFL);
    std::vector<std::u16string> arguments;
    arguments.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i)
        arguments.push_back(torvel::AnsiToWide(argv[i]));
    return TorvelMain(arguments);
}
