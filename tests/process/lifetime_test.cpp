// The lifetime of the signer component as seen through the executable: creation failures, the
// set-up sequence, and when a release drops the component.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "contracts/idigest.h"
#include "platform/posix/com_runtime.h"
#include "tests/process/fault_host.h"

namespace torvel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Each test starts a FaultHost, may give it a script or another environment, sends one batch of
// requests through the executable and checks the replies, the component's call log, or both. Log
// lines begin with the number of the component instance, so a step from 1 to 2 shows that the
// component was dropped and created again. SetUpCalls and Concat assemble the expected logs from
// pieces. The loading tests point TORVELHOST_COMPONENT_PATH at folders they build themselves, and
// those that rely on POSIX rules skip under Wine. Script and environment must be in place before
// the run starts.
constexpr char kUnshare[] = "/usr/bin/unshare";
// The user and group ids of Debian's "nobody".
constexpr uid_t kNobody = 65534;

// The set-up sequence of instance `n`: creation, the two options, and the configuration text read
// and handed back unchanged.
std::vector<std::string> SetUpCalls(int n, std::string_view configuration) {
    // The instance number prefixes each line, so one list serves for the first instance and for
    // its replacement.
    const std::string i = std::to_string(n);
    // Each of the five calls is followed by its own QueryLastError, and the lists are matched line
    // for line, so a changed set-up order has to be changed here too. The configuration comes in
    // as the log prints it, with its quotes: "fault-configuration v1" in quotes gives 1
    // SetConfiguration text="fault-configuration v1".
    return {i + " CreateInstance",
            i + " QueryLastError",
            i + " SetOption index=0 value=I4:0",
            i + " QueryLastError",
            i + " SetOption index=1 value=I4:0",
            i + " QueryLastError",
            i + " GetConfiguration",
            i + " QueryLastError",
            i + " SetConfiguration text=" + std::string(configuration),
            i + " QueryLastError"};
}

// Joins the parts in the order given. An empty part adds nothing, and lines are copied because the
// elements of an initializer list are const.
std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Eight of the nine requests need the component and fail alike. The native version in between
// still answers, so a failed creation does not stop the host from serving.
TEST(ComponentLifetime, UnregisteredClassAnswersTheSystemTextOnEveryAttempt) {
    FaultHost host;
    TempDir empty;
    ProcessOptions options = host.Options();
    // Only the search folder is replaced; the other settings from FaultHost stay, so the empty
    // folder is what makes the class unknown.
    options.environment["TORVELHOST_COMPONENT_PATH"] = empty.path();
    const HostRun run = host.Run(
        {
            R"({"reqVersion":{"generation":1}})",
            R"({"reqClearBuffer":{"generation":2}})",
            R"({"reqBufferSize":{"generation":3}})",
            R"({"reqGetChallenge":{"generation":4}})",
            R"({"reqVerifyChallenge":{"generation":5}})",
            R"({"reqLogin":{"generation":6,"pin":"1234"}})",
            R"({"reqReadBuffer":{"generation":7}})",
            R"({"reqNativeVersion":{"generation":8}})",
            R"({"reqVersion":{"generation":9}})",
        },
        options);
    EXPECT_TRUE(CleanRun(run, host));
    // The system text keeps its closing line break, and the reply has to carry it unchanged.
    const std::string message = SystemText(0x80040154, "Class not registered\r\n");
    // With a working component, reqVerifyChallenge and reqLogin before a challenge answer code 5.
    // Here they answer code 2, which shows that creation is attempted before that check.
    EXPECT_THAT(
        run.replies,
        ElementsAre(ErrorReply(1, 2, message), ErrorReply(2, 2, message), ErrorReply(3, 2, message),
                    ErrorReply(4, 2, message), ErrorReply(5, 2, message), ErrorReply(6, 2, message),
                    ErrorReply(7, 2, message), NativeVersionReply(8), ErrorReply(9, 2, message)));
}

// A component that someone else could have changed is not loaded: the creation fails with the
// system's access-denied status, and nothing of the component runs.
TEST(ComponentLifetime, ComponentOthersMayChangeIsNotLoaded) {
    if (HostUnderWine())
        GTEST_SKIP() << "the Windows registry decides what is loaded there";
    FaultHost host;
    TempDir open;
    // The file name is derived from the class id, so the copy must bear exactly this name to be
    // found in the folder.
    const std::string file = posix::ComponentFileName(CLSID_CDigest);
    // A copy of the working fault component is used, so a refusal comes from the folder's
    // permissions and not from a missing or broken file.
    std::filesystem::copy_file(FaultComponentDir() + "/" + file, open.File(file));
    // The write bit goes on the folder, not on the file: whoever may write to a folder can swap
    // the files in it. The add option keeps the permission bits already set.
    std::filesystem::permissions(open.path(), std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::add);
    ProcessOptions options = host.Options();
    options.environment["TORVELHOST_COMPONENT_PATH"] = open.path();
    const HostRun run = host.Run({R"({"reqVersion":{"generation":1}})"}, options);
    EXPECT_TRUE(CleanRun(run, host));
    EXPECT_THAT(run.replies, ElementsAre(ErrorReply(1, 2, "Access is denied.\r\n")));
    // Not even CreateInstance was logged, so the refusal came before the component's code could
    // run.
    EXPECT_THAT(host.Log(), ElementsAre());
}

// A link chooses which file loads: the folder holding each link counts as much as the folders
// of the file it leads to.
TEST(ComponentLifetime, LinksCountOnlyThroughFoldersOthersCannotChange) {
    if (HostUnderWine())
        GTEST_SKIP() << "the Windows registry decides what is loaded there";
    namespace fs = std::filesystem;
    const std::string file = posix::ComponentFileName(CLSID_CDigest);
    const std::string component = FaultComponentDir() + "/" + file;
    TempDir base;
    // Anyone may add or replace links in "open" (no sticky bit); only we may elsewhere.
    for (const char* folder : {"open", "sticky", "safe", "safe/inner", "search", "lured"})
        fs::create_directory(base.File(folder));
    // The mode is set after creation because the mode given to a new folder is cut down by the
    // umask.
    fs::permissions(base.File("open"), fs::perms(0777));
    // As /tmp: anyone may add links, and only replace their own.
    fs::permissions(base.File("sticky"), fs::perms(01777));
    fs::create_symlink(component, base.File("safe/inner/direct.so"));
    fs::create_symlink("inner/direct.so", base.File("safe/chain.so"));
    fs::create_symlink("../safe/chain.so", base.File("search/" + file));
    fs::create_symlink(component, base.File("open/" + file));
    // The first link lies in a closed folder, but the second lies in "open", where anyone could
    // redirect it. Checking only the first link would miss this.
    fs::create_symlink(base.File("open/" + file), base.File("lured/" + file));
    fs::create_symlink(component, base.File("sticky/" + file));
    // A link someone else made there; the test needs root to give it away.
    const bool given_away = ::lchown(base.File("sticky/" + file).c_str(), kNobody, kNobody) == 0;

    const struct {
        const char* label;
        const char* search;
        // For the sticky folder this is known only at run time: if lchown failed, the link is
        // still our own, others cannot replace it, and the component loads.
        bool loads;
    } cases[] = {
        {"relative and absolute links through safe folders", "search", true},
        {"a link in a folder anyone may write", "open", false},
        {"a safe link to a link in a folder anyone may write", "lured", false},
        {"someone else's link in a folder with the sticky bit", "sticky", !given_away},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new host for each row keeps the outcome of one search folder from carrying over to the
        // next.
        FaultHost host;
        ProcessOptions options = host.Options();
        options.environment["TORVELHOST_COMPONENT_PATH"] = base.File(c.search);
        const HostRun run = host.Run({R"({"reqVersion":{"generation":1}})"}, options);
        EXPECT_TRUE(CleanRun(run, host));
        EXPECT_THAT(run.replies,
                    ElementsAre(c.loads ? R"({"replVersion":{"generation":1,"version":"7.1.0.3"}})"
                                        : ErrorReply(1, 2, "Access is denied.\r\n")));
    }
}

// Without /proc (a container, a bare chroot) no path names the checked descriptor: the
// component still loads, by the path it was checked at.
TEST(ComponentLifetime, LoadsWithoutProc) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' runtime reads /proc itself";
#endif
    if (HostUnderWine())
        GTEST_SKIP() << "reads the POSIX loader's path";
    FaultHost host;
    ProcessOptions options = host.Options();
    // The original argument is saved here because the next statement overwrites the argument list.
    const std::vector<std::string> host_command = {HostExecutable(), options.arguments.at(0)};
    // unshare gives the command a mount namespace of its own, and private propagation keeps the
    // tmpfs over /proc from reaching the rest of the system. After sh -c and its script, the first
    // word becomes $0 and the rest "$@", so the exec line runs the host with its saved argument in
    // place of the shell.
    options.arguments = {"--mount", "--propagation",
                         "private", "/bin/sh",
                         "-c",      "mount -t tmpfs none /proc && exec \"$0\" \"$@\""};
    options.arguments.insert(options.arguments.end(), host_command.begin(), host_command.end());
    const std::string request = R"({"reqVersion":{"generation":1}})";
    // The program started is unshare, not the host, so the request is framed and the output
    // unframed by hand.
    const ProcessResult result = RunProcess(kUnshare, Frame(request), options);
    // Making the namespace or the mount may need rights the test lacks. Only messages from those
    // two tools skip the test; other unexpected error text fails the comparison below.
    if (result.err.starts_with("unshare:") || result.err.starts_with("mount:"))
        GTEST_SKIP() << "cannot hide /proc here: " << result.err;
    EXPECT_EQ(result.err, ExpectedStandardError());
    EXPECT_THAT(Unframe(result.out),
                ElementsAre(R"({"replVersion":{"generation":1,"version":"7.1.0.3"}})"));
}

TEST(ComponentLifetime, ReleaseToZeroDropsTheComponentAndTheNextOperationSetsUpAnew) {
    FaultHost host;
    // The configuration text travels back unchanged, whatever it holds.
    host.SetScript("GetConfiguration return text cfg \u00fc \"q\"\\u0001\n");
    const HostRun run = host.Run({R"({"reqAddref":{}})", R"({"reqVersion":{"generation":1}})",
                                  R"({"reqRelease":{}})", R"({"reqVersion":{"generation":2}})"});
    EXPECT_TRUE(CleanRun(run, host));
    EXPECT_THAT(run.replies,
                ElementsAre("{}", R"({"replVersion":{"generation":1,"version":"7.1.0.3"}})", "{}",
                            R"({"replVersion":{"generation":2,"version":"7.1.0.3"}})"));
    // This is the text as the log prints it: the ü stays as it is, while quotes and the control
    // character are escaped.
    const std::string configuration = R"("cfg ü \"q\"\u0001")";
    // Destroy of instance 1 stands before CreateInstance of instance 2, so the release itself
    // dropped the component and two instances never overlap.
    EXPECT_THAT(host.Log(), ElementsAreArray(Concat({
                                SetUpCalls(1, configuration),
                                {"1 GetVersion", "1 QueryLastError", "1 Destroy"},
                                SetUpCalls(2, configuration),
                                // Ready at the end of the run: released once, at exit.
                                {"2 GetVersion", "2 QueryLastError", "2 Destroy"},
                            })));
}

// Two addrefs and one release leave the count at 1, so both version requests run on instance 1
// after a single set-up, and Destroy comes only at the end.
TEST(ComponentLifetime, ReleaseAboveZeroKeepsTheComponent) {
    FaultHost host;
    const HostRun run =
        host.Run({R"({"reqAddref":{}})", R"({"reqAddref":{}})", R"({"reqVersion":{}})",
                  R"({"reqRelease":{}})", R"({"reqVersion":{}})"});
    EXPECT_TRUE(CleanRun(run, host));
    EXPECT_THAT(
        host.Log(),
        ElementsAreArray(Concat({
            SetUpCalls(1, R"("fault-configuration v1")"),
            {"1 GetVersion", "1 QueryLastError", "1 GetVersion", "1 QueryLastError", "1 Destroy"},
        })));
}

TEST(ComponentLifetime, ReleaseOfAHalfSetUpComponentKeepsItUntilTheNextAttempt) {
    FaultHost host;
    // The number counts calls across instances: the second instance makes SetOption calls 3 and 4,
    // so its set-up succeeds without a change to the script.
    host.SetScript("SetOption#2 error 5 option refused\n");
    // One addref is followed by two releases, so the count reaches zero and a further release
    // arrives while the set-up is incomplete.
    const HostRun run = host.Run({R"({"reqAddref":{}})", R"({"reqVersion":{"generation":1}})",
                                  R"({"reqRelease":{}})", R"({"reqRelease":{}})",
                                  R"({"reqVersion":{"generation":2}})"});
    EXPECT_TRUE(CleanRun(run, host));
    EXPECT_THAT(run.replies,
                ElementsAre("{}", ErrorReply(1, 2, "option refused"), "{}", "{}",
                            R"({"replVersion":{"generation":2,"version":"7.1.0.3"}})"));
    // The releases leave the half-set-up instance alone; the next attempt replaces it first.
    EXPECT_THAT(
        host.Log(),
        ElementsAreArray(Concat({
            {"1 CreateInstance", "1 QueryLastError", "1 SetOption index=0 value=I4:0",
             "1 QueryLastError", "1 SetOption index=1 value=I4:0", "1 QueryLastError", "1 Destroy"},
            SetUpCalls(2, R"("fault-configuration v1")"),
            {"2 GetVersion", "2 QueryLastError", "2 Destroy"},
        })));
}

TEST(ComponentLifetime, HalfSetUpComponentIsReleasedAtExit) {
    FaultHost host;
    host.SetScript("GetConfiguration fail E_FAIL\n");
    const HostRun run = host.Run({R"({"reqBufferSize":{"generation":4}})"});
    EXPECT_TRUE(CleanRun(run, host));
    EXPECT_THAT(run.replies, ElementsAre(ErrorReply(4, 2, "COM call failed")));
    const auto log = host.Log();
    // Stops the test here on an empty log, since back() on an empty vector is undefined.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "1 Destroy");
}

TEST(ComponentLifetime, RequestsThatNeedNoComponentNeverCreateIt) {
    FaultHost host;
    const HostRun run = host.Run({R"({"reqAddref":{}})", R"({"reqNativeVersion":{}})",
                                  R"({"reqRelease":{}})", R"({"reqRelease":{}})", "{}", "[1]"});
    EXPECT_TRUE(CleanRun(run, host));
    // An empty log covers creation as well, because CreateInstance would be its first line.
    EXPECT_THAT(host.Log(), ElementsAre());
}

}  // namespace
}  // namespace torvel::test
