// reqInteractiveSign through the real executable, with the test signing control acting as the
// user in an offscreen dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/host_process.h"
#include "tests/support/x_server.h"

namespace torvel::test {
namespace {

// The folder path comes from the build, so the host process loads the test's own signing
// components from it.
const std::string kComponents = TORVEL_TEST_COMPONENTS_DIR;

// base64 of "hello", "signed:hello", "signed:signed:hello" and "signed:".
const char kHello[] = "aGVsbG8=";
const char kSignedHello[] = "c2lnbmVkOmhlbGxv";
const char kSignedTwice[] = "c2lnbmVkOnNpZ25lZDpoZWxsbw==";

// Builds the request by plain concatenation, without JSON escaping, so `data` must be text such as
// base64 that needs none.
std::string Append(const char* data) {
    return std::string(R"({"reqAppendBuffer":{"generation":1,"data":")") + data + "\"}}";
}
// Each kind of request has its own generation (1, 5, 6 and 7), so a reply that echoes the number
// of another kind fails the comparison.
const std::string kSign = R"({"reqInteractiveSign":{"generation":5}})";
const std::string kSize = R"({"reqBufferSize":{"generation":6}})";
// A size of 100 exceeds the longest document in these tests, the 19 bytes of
// "signed:signed:hello", so one read shows the whole buffer.
const std::string kRead = R"({"reqReadBuffer":{"generation":7,"offset":0,"size":100}})";

// Replies are compared as whole strings, so the order of keys and the absence of spaces are part
// of what is expected.
const std::string kAppended = R"({"replAppendBuffer":{"generation":1}})";
const std::string kSigned = R"({"replInteractiveSign":{"generation":5}})";
// The size counts document bytes, not base64 characters: "signed:" has 7 and "hello" 5, so a
// signed "hello" gives 12 and a signed empty buffer gives 7.
std::string SizeReply(int size) {
    return R"({"replBufferSize":{"generation":6,"size":)" + std::to_string(size) + "}}";
}
std::string ReadReply(const char* data) {
    return std::string(R"({"replReadBuffer":{"generation":7,"data":")") + data + "\"}}";
}
// Unlike the other replies, an error is a flat object without a "repl..." wrapper. The generation
// is a parameter because a request that has no usable one is answered with 0.
std::string ErrorReply(int generation, int code, const std::string& message) {
    return R"({"generation":)" + std::to_string(generation) + R"(,"err_code":)" +
           std::to_string(code) + R"(,"err_msg":")" + message + "\"}";
}

// One row of the table. Requests are sent in order within a single host session, and `replies`
// holds one entry for each of them in the same order.
struct SignCase {
    const char* name;
    // Laid over the defaults of the test body, so a row can replace even QT_QPA_PLATFORM.
    std::map<std::string, std::string> environment;
    std::vector<std::string> requests;
    std::vector<std::string> replies;
    // Names that must be absent from the host's environment. It comes last and has a default, so
    // rows that don't need it leave it out.
    std::vector<std::string> unset = {};
};

// GoogleTest finds this overload by argument-dependent lookup and shows the name for a failing
// row; otherwise it would dump the bytes of the struct.
void PrintTo(const SignCase& c, std::ostream* os) {
    *os << c.name;
}

class InteractiveSign : public ::testing::TestWithParam<SignCase> {};

// Sends a row's requests to a fresh host process and compares everything it answers. No state is
// shared between rows.
TEST_P(InteractiveSign, AnswersAndLeavesTheBuffer) {
    const SignCase& c = GetParam();
    ProcessOptions options;
    options.arguments = {"chrome-extension://test/"};
    options.environment = {{"TORVELHOST_COMPONENT_PATH", kComponents},
                           {"QT_QPA_PLATFORM", "offscreen"}};
    // The order matters: defaults first, then the row's values, which win over them, then the
    // removals, which win over both.
    for (const auto& [name, value] : c.environment)
        options.environment[name] = value;
    // "NoDisplayIsAnError" relies on this to drop the "offscreen" set a few lines above.
    for (const auto& name : c.unset)
        options.environment.erase(name);
    // Erasing from the map removes only what was set here. The names are passed on too, because
    // the session running the tests may have a DISPLAY of its own.
    options.unset = c.unset;
    // Bounds a run whose dialog nobody closes.
    options.timeout = std::chrono::seconds(20);
    std::string input;
    // All requests are joined into one input before the host starts, so later ones are already
    // queued while a dialog is open.
    for (const auto& request : c.requests)
        input += Frame(request);

    const ProcessResult result = RunHost(input, options);

    EXPECT_FALSE(result.timed_out);
    // Comparing the vectors checks number and order as well as content: an extra or a missing
    // reply fails too. The host's error output is added to explain a mismatch.
    EXPECT_EQ(Unframe(result.out), c.replies) << result.err;
    // Holds for the error rows as well: a signing that fails is answered, and the host still ends
    // normally.
    EXPECT_EQ(result.status, 0);
}

// Most rows end with a read, which tells whether signing touched the buffer: "signed:hello" after
// a success, the original "hello" after a cancel or an error. Row names become test names, so they
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, InteractiveSign,
    ::testing::Values(
        SignCase{"OkReplacesTheBuffer",
                 {{"TORVELHOST_TEST_CONTROL_KEY", "Return"}},
                 {Append(kHello), kSign, kSize, kRead},
                 {kAppended, kSigned, SizeReply(12), ReadReply(kSignedHello)}},
        SignCase{"SecondSigningSeesTheFirstResult",
                 {{"TORVELHOST_TEST_CONTROL_KEY", "Return"}},
                 {Append(kHello), kSign, kSign, kRead},
                 {kAppended, kSigned, kSigned, ReadReply(kSignedTwice)}},
        SignCase{
            "ControlWithoutPartsGivesTheWholeDocument",
            {{"TORVELHOST_TEST_CONTROL_KEY", "Return"}, {"TORVELHOST_TEST_CONTROL_PARTS", "whole"}},
            {Append(kHello), kSign, kSign, kRead},
            {kAppended, kSigned, kSigned, ReadReply(kSignedTwice)}},
        SignCase{"EmptyBufferIsStillShown",
                 {{"TORVELHOST_TEST_CONTROL_KEY", "Return"}},
                 {kSign, kSize},
                 {kSigned, SizeReply(7)}},
        SignCase{"EscapeCancels",
                 {{"TORVELHOST_TEST_CONTROL_KEY", "Escape"}},
                 {Append(kHello), kSign, kRead},
                 {kAppended, ErrorReply(5, 8, "User cancelled"), ReadReply(kHello)}},
        SignCase{"CloseBoxCancels",
                 {{"TORVELHOST_TEST_CONTROL_KEY", "Close"}},
                 {Append(kHello), kSign, kRead},
                 {kAppended, ErrorReply(5, 8, "User cancelled"), ReadReply(kHello)}},
        SignCase{"WithoutGeneration",
                 {{"TORVELHOST_TEST_CONTROL_KEY", "Escape"}},
                 {R"({"reqInteractiveSign":{}})", R"({"reqInteractiveSign":{"generation":"x"}})"},
                 {ErrorReply(0, 8, "User cancelled"), ErrorReply(0, 8, "User cancelled")}},
        SignCase{
            "FailingSaveKeepsTheBuffer",
            {{"TORVELHOST_TEST_CONTROL_KEY", "Return"}, {"TORVELHOST_TEST_CONTROL_SAVE", "fail"}},
            {Append(kHello), kSign, kRead},
            {kAppended, ErrorReply(5, 2, "COM call failed"), ReadReply(kHello)}},
        SignCase{"NoDisplayIsAnError",
                 {},
                 {Append(kHello), kSign, kRead},
                 {kAppended, ErrorReply(5, 2, "The signing dialog could not be shown"),
                  ReadReply(kHello)},
                 {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}},
        SignCase{"UnreachableDisplayIsAnError",
                 {{"DISPLAY", ":97"}, {"QT_QPA_PLATFORM", "xcb"}},
                 {kSign},
                 {ErrorReply(5, 2, "The signing dialog could not be shown")},
                 {"WAYLAND_DISPLAY"}},
        SignCase{"MissingPlatformPluginIsAnError",
                 {{"QT_QPA_PLATFORM", "torvelhost-missing"}},
                 {Append(kHello), kSign, kSign, kRead},
                 {kAppended, ErrorReply(5, 2, "The signing dialog could not be shown"),
                  ErrorReply(5, 2, "The signing dialog could not be shown"), ReadReply(kHello)}},
        SignCase{"WaylandWithoutItsSocketIsAnError",
                 {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "torvelhost-none"}},
                 {Append(kHello), kSign, kRead},
                 {kAppended, ErrorReply(5, 2, "The signing dialog could not be shown"),
                  ReadReply(kHello)},
                 {"DISPLAY"}}),
    [](const auto& info) { return info.param.name; });

TEST(InteractiveSignComponents, MissingSignerComponentAnswersAtOnce) {
    // No dialog is shown: with no one to press a key it would never end.
    const ProcessResult result =
        RunHost(Frame(kSign), {.arguments = {"chrome-extension://test/"},
                               .environment = {{"TORVELHOST_COMPONENT_PATH", "/nonexistent"},
                                               {"QT_QPA_PLATFORM", "offscreen"}},
                               .timeout = std::chrono::seconds(10)});
    // Fatal on purpose: the next line indexes the first reply, which must exist.
    ASSERT_EQ(Unframe(result.out).size(), 1u);
    // Only the code is fixed here; the message may be worded freely.
    EXPECT_NE(Unframe(result.out)[0].find(R"("err_code":2)"), std::string::npos);
    EXPECT_FALSE(result.timed_out);
}

// Here one component can be found and the control cannot, so the failure comes later than in the
// test above and has another message. No key is configured, so the dialog has to end by itself.
TEST(InteractiveSignComponents, MissingControlEndsTheDialogWithAnError) {
    TempDir folder;
    const std::string digest = "cbbabf03-d183-11d2-819c-00001c011f1d.so";
    // The folder holds a link to this single library and nothing else, which makes every other
    // component missing.
    std::filesystem::create_symlink(kComponents + "/" + digest, folder.File(digest));
    const ProcessResult result =
        RunHost(Frame(Append(kHello)) + Frame(kSign) + Frame(kRead),
                {.arguments = {"chrome-extension://test/"},
                 .environment = {{"TORVELHOST_COMPONENT_PATH", folder.path()},
                                 {"QT_QPA_PLATFORM", "offscreen"}},
                 .timeout = std::chrono::seconds(20)});
    // The final read proves that the session survived and that the appended document is unchanged.
    EXPECT_EQ(Unframe(result.out),
              (std::vector<std::string>{kAppended, ErrorReply(5, 2, "COM call failed"),
                                        ReadReply(kHello)}));
}

// An X server that the host may fail to use after it looked: one that resets or ends when its
// last client leaves, and one that wants a cookie. The host answers code 2 when it cannot show
// the dialog, and goes on either way.
struct ServerCase {
    const char* name;
    // The word "COOKIE" is a placeholder for the path of the cookie file, which is unknown until
    // the test has made its folder.
    std::vector<std::string> server_arguments;
    // The host gets the server's cookie in XAUTHORITY, else an authority file without it.
    bool host_has_cookie;
    // Answers to the fixed sequence of append, sign, sign and read that each row is run with.
    std::vector<std::string> replies;
};

void PrintTo(const ServerCase& c, std::ostream* os) {
    *os << c.name;
}

class InteractiveSignOnXServer : public ::testing::TestWithParam<ServerCase> {};

TEST_P(InteractiveSignOnXServer, AnswersAndGoesOn) {
    const ServerCase& c = GetParam();
    TempDir folder;
    const std::string cookie = folder.File("cookie");
    const std::string no_cookie = folder.File("no-cookie");
    // Written before the server starts, because the server is given this file by path. Rows
    // without "COOKIE" in their arguments simply don't use it.
    WriteXAuthority(cookie, "torvelhost-test!");
    // An empty file named in XAUTHORITY offers no cookie and also keeps the X library from falling
    // back to the user's own authority file.
    WriteFile(no_cookie, "");
    // A copy, since the parameter is const and the placeholder has to be replaced.
    std::vector<std::string> arguments = c.server_arguments;
    for (std::string& argument : arguments) {
        if (argument == "COOKIE")
            argument = cookie;
    }
    // The server object stays in scope until the checks are done, so only the server's own options
    // can end it during the run.
    const auto server = XServer::Start(arguments);
    if (!server)
        GTEST_SKIP() << "Xvfb cannot start here";

    // The single time limit covers both signing attempts, so it must leave room for two failures
    // in a row.
    const ProcessResult result =
        RunHost(Frame(Append(kHello)) + Frame(kSign) + Frame(kSign) + Frame(kRead),
                {.arguments = {"chrome-extension://test/"},
                 .environment = {{"TORVELHOST_COMPONENT_PATH", kComponents},
                                 {"TORVELHOST_TEST_CONTROL_KEY", "Return"},
                                 {"QT_QPA_PLATFORM", "xcb"},
                                 {"DISPLAY", server->display()},
                                 {"XAUTHORITY", c.host_has_cookie ? cookie : no_cookie}},
                 .unset = {"WAYLAND_DISPLAY"},
                 .timeout = std::chrono::seconds(60)});

    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Unframe(result.out), c.replies) << result.err;
}

// Must stay below kAppended and kSigned: objects in one source file are initialized from top to
// bottom, and this one copies them.
const std::vector<std::string> kSignedTwiceReplies = {kAppended, kSigned, kSigned,
                                                      ReadReply(kSignedTwice)};

// The last read separates the rows: two signatures when the server serves both dialogs, one when
// it ends after the first, none when the host is refused each time.
INSTANTIATE_TEST_SUITE_P(
    Table, InteractiveSignOnXServer,
    ::testing::Values(
        ServerCase{"ServerThatResetsWithItsLastClient", {"-reset"}, false, kSignedTwiceReplies},
        // The first dialog is the server's last client: the second finds no server.
        ServerCase{"ServerThatEndsWithItsLastClient",
                   {"-terminate"},
                   false,
                   {kAppended, kSigned, ErrorReply(5, 2, "The signing dialog could not be shown"),
                    ReadReply(kSignedHello)}},
        ServerCase{"CookieTheHostHas", {"-auth", "COOKIE"}, true, kSignedTwiceReplies},
        ServerCase{"CookieTheHostLacks",
                   {"-auth", "COOKIE"},
                   false,
                   {kAppended, ErrorReply(5, 2, "The signing dialog could not be shown"),
                    ErrorReply(5, 2, "The signing dialog could not be shown"), ReadReply(kHello)}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace torvel::test
