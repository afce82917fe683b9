// The PIN travels from the request to the component and nowhere else: not into a reply, not to
// standard error, not into any file the host or the component writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/process/fault_host.h"
#include "tests/support/host_conversation.h"
#include "tests/support/process_memory.h"

namespace torvel::test {
namespace {

constexpr char kPin[] =
    "Sesam-4711-\xc3\xb6"
    "ffne";
// The same PIN as UTF-16LE, as a component would hold it.
std::string WidePin() {
    const std::u16string wide = u"Sesam-4711-\u00f6ffne";
    return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
}

std::vector<std::string> PinSession() {
    const std::string pin = kPin;
    return {
        R"({"reqLogin":{"generation":1,"pin":")" + pin + R"("}})",
        R"({"reqGetChallenge":{}})",
        R"({"reqVerifyChallenge":{"encryptedChallenge":"c2lnbg=="}})",
        R"({"reqLogin":{"generation":2,"pin":")" + pin + R"("}})",
        R"({"reqLogin":{"generation":3,"pin":")" + pin + R"("}})",
        R"({"reqLogin":{"generation":4,"pin":[")" + pin + R"("]}})",
        R"({"reqLogin":{"generation":5,"pin":")" + pin + R"(",)",
        R"({"reqSign":{"digest":"AAAA"}})",
    };
}

void ExpectNoPin(std::string_view where, std::string_view content) {
    EXPECT_EQ(content.find(kPin), std::string_view::npos) << "PIN found in " << where;
    EXPECT_EQ(content.find(WidePin()), std::string_view::npos) << "wide PIN found in " << where;
}

// Every file below the folder, the call log included.
void ExpectNoPinInFiles(const TempDir& dir) {
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        if (!entry.is_regular_file() || entry.path().filename() == "script")
            continue;
        ++files;
        ExpectNoPin(entry.path().string(), ReadFile(entry.path().string()));
    }
    EXPECT_GT(files, 0u);
}

ProcessOptions WritableFoldersInside(const FaultHost& host, ProcessOptions options) {
    // Whatever the host or the component would write for the user lands in the test's folder.
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                 "XDG_STATE_HOME", "TMPDIR"}) {
        options.environment[variable] = host.dir().path();
    }
    return options;
}

TEST(Secrets, PinAppearsInNoOutputAndNoFile) {
    FaultHost host;
    // One rejected login, so the error path is crossed too.
    host.SetScript("LoginWithPin#2 error 160 Wrong PIN, 2 tries left\n");
    const HostRun run = host.Run(PinSession(), WritableFoldersInside(host, host.Options()));
    EXPECT_TRUE(CleanRun(run, host));
    ASSERT_EQ(run.replies.size(), PinSession().size());
    EXPECT_EQ(run.replies[3], R"({"replLogin":{"generation":2}})");
    EXPECT_EQ(run.replies[4], ErrorReply(3, 7, "Wrong PIN, 2 tries left"));
    ExpectNoPin("standard output", run.process.out);
    ExpectNoPin("standard error", run.process.err);
    ExpectNoPinInFiles(host.dir());
}

TEST(Secrets, PinAppearsNowhereInConsoleMode) {
    FaultHost host;
    ProcessOptions options = WritableFoldersInside(host, host.Options());
    options.arguments.clear();
    std::string input;
    for (const auto& request : PinSession())
        input += request + "\n";
    const ProcessResult result = RunHost(input, options);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find(R"({"replLogin":{"generation":2}})"), std::string::npos);
    ExpectNoPin("standard output", result.out);
    ExpectNoPin("standard error", result.err);
    ExpectNoPinInFiles(host.dir());
}

// After a login, and after a login request that does not parse, neither the request, nor the
// read-ahead, nor the wide copy handed to the component keeps the PIN anywhere in the host's
// memory.
TEST(Secrets, PinLeavesNoCopyInTheRunningHost) {
    if (HostUnderWine())
        GTEST_SKIP() << "reads the memory of a Linux process";
    FaultHost host;
    HostConversation live(host.Options().environment, host.dir().File("stderr"));
    const std::string pin = kPin;
    for (const std::string& request :
         {std::string(R"({"reqGetChallenge":{"generation":1}})"),
          std::string(R"({"reqVerifyChallenge":{"generation":2,"encryptedChallenge":"c2lnbg=="}})"),
          R"({"reqLogin":{"generation":3,"pin":")" + pin + R"("}})",
          R"({"reqLogin":{"generation":4,"pin":")" + pin + R"("}} x)"}) {
        ASSERT_FALSE(live.Ask(request).empty()) << request;
    }
    const auto memory = ProcessMemory(live.pid());
    if (!memory || memory->empty())
        GTEST_SKIP() << "the system does not let this test read the host's memory";
    EXPECT_EQ(memory->find(kPin), std::string::npos) << "PIN found in the host's memory";
    EXPECT_EQ(memory->find(WidePin()), std::string::npos) << "wide PIN in the host's memory";
    EXPECT_EQ(live.Finish(), 0);
}

}  // namespace
}  // namespace torvel::test
