// Runs test_pki.py serve with a pipe on its standard input and reads its description.
#include "tests/support/test_pki_server.h"

#include <rapidjson/document.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

extern char** environ;

namespace torvel::test {

// Nothing is thrown for a failed pipe, start or parse: the early returns leave urls_ empty, which
// is what Ok() tests. The constructor blocks until the server has printed one line of JSON or
// closed its output.
TestPkiServer::TestPkiServer() {
    int in[2];
    int out[2];
    if (pipe(in) != 0)
        return;
    if (pipe(out) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // These pipes are not close-on-exec, so the child has to drop the parent's ends itself:
    // holding in[1], it would never see its input close.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string script = std::string(TORVELHOST_SOURCE_DIR) + "/tests/support/test_pki.py";
    const std::string folder = dir_.path();
    std::vector<std::string> arguments = {"python3", script, "serve",
                                          "--dir",   folder, "--stdin-lifetime"};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    // With the parent's copy of the write end gone, a server that dies before printing ends the
    // read loop below instead of hanging it.
    close(out[1]);
    input_ = in[1];
    if (spawned != 0) {
        pid_ = -1;
        close(out[0]);
        return;
    }
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        line.push_back(c);
    close(out[0]);
    rapidjson::Document description;
    description.Parse(line.c_str());
    if (description.HasParseError() || !description.IsObject())
        return;
    for (const auto& url : description["urls"].GetObject())
        urls_[url.name.GetString()] = url.value.GetString();
    for (const auto& file : description["files"].GetObject()) {
        const std::string name = file.name.GetString();
        if (file.value.IsString()) {
            files_[name] = file.value.GetString();
            continue;
        }
        // A file with several kinds is flattened to dotted keys: "der" under "signer" is stored as
        // "signer.der", the key that File("signer", "der") builds.
        for (const auto& kind : file.value.GetObject())
            files_[name + "." + kind.name.GetString()] = kind.value.GetString();
    }
    slow_seconds_ = description["slow_seconds"].GetInt();
    big_bytes_ = description["big_bytes"].GetUint64();
}

// The server is reaped in this body, before the members are destroyed, so dir_ removes the folder
// only after its user has ended.
TestPkiServer::~TestPkiServer() {
    if (input_ >= 0)
        close(input_);
    if (pid_ > 0) {
        // Closing its input ends the server; a server stuck in a slow reply is stopped.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

std::string TestPkiServer::Url(std::string_view name) const {
    const auto found = urls_.find(std::string(name));
    return found == urls_.end() ? std::string() : found->second;
}

std::string TestPkiServer::File(std::string_view name, std::string_view kind) const {
    std::string key(name);
    if (!kind.empty())
        key += "." + std::string(kind);
    const auto found = files_.find(key);
    return found == files_.end() ? std::string() : found->second;
}

// An unknown name gives an empty path, the stream fails to open and the result is empty. The kind
// defaults to "der" here but not in File, so a plain file such as "anchors" needs an empty kind.
std::vector<std::uint8_t> TestPkiServer::Read(std::string_view name, std::string_view kind) const {
    std::ifstream in(File(name, kind), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace torvel::test
