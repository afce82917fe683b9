/*
 * Ties script and log together for the whole process. The first Get loads the script and logs its
 * problems, ahead of any call; after that Call counts, logs and looks up each operation.
 */
#include "tests/fault_component/module_state.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace torvel::fault {
namespace {

// A file that cannot be opened gives the same empty text as an empty file, so the constructor
// opens it again to tell them apart.
std::string ReadWholeFile(const char* path) {
    std::string text;
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return text;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
    std::fclose(file);
    return text;
}

}  // namespace

ModuleState& ModuleState::Get() {
    static ModuleState state;
    return state;
}

ModuleState::ModuleState() : log_(std::getenv("TORVELHOST_TEST_FAULT_LOG")) {
    if (const char* path = std::getenv("TORVELHOST_TEST_FAULT_SCRIPT")) {
        script_ = Script::Parse(ReadWholeFile(path));
        // A script that cannot be read is as wrong as a line that cannot be parsed.
        if (std::FILE* file = std::fopen(path, "rb")) {
            std::fclose(file);
        } else {
            log_.Write(std::string("! script cannot be read: ") + path);
        }
    }
    for (const std::string& problem : script_.problems())
        log_.Write("! script " + problem);
}

Plan ModuleState::Call(int instance, std::string_view operation, std::string_view arguments) {
    // The count starts at 1 and is shared by all instances, so SetMode#2 means the second SetMode
    // in the process.
    const int call = ++calls_[std::string(operation)];
    std::string line = std::to_string(instance);
    line.append(" ").append(operation);
    if (!arguments.empty())
        line.append(" ").append(arguments);
    log_.Write(line);
    return script_.For(operation, call);
}

void ModuleState::Log(int instance, std::string_view event) const {
    log_.Write(std::to_string(instance) + " " + std::string(event));
}

}  // namespace torvel::fault
