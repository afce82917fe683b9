// Makes every component call of every request fail in turn, once by a failing status and once by
// a flagged error, and checks the reply, that no later call was made, and that the challenge
// state and the buffer are as they were. The calls come from the log of a successful run, so a
// call added to an operation is swept without a change here.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "tests/process/fault_host.h"

namespace torvel::test {
namespace {

using ::testing::ElementsAre;

struct Target {
    const char* name;
    const char* request;
    int generation;
};

void PrintTo(const Target& t, std::ostream* os) {
    *os << t.name;
}

constexpr Target kTargets[] = {
    {"Version", R"({"reqVersion":{"generation":11}})", 11},
    {"GetChallenge", R"({"reqGetChallenge":{"generation":12}})", 12},
    {"VerifyChallenge",
     R"({"reqVerifyChallenge":{"generation":13,"encryptedChallenge":"c2lnbg=="}})", 13},
    {"Config", R"({"reqConfig":{"generation":14}})", 14},
    {"Login", R"({"reqLogin":{"generation":15,"pin":"1234"}})", 15},
    {"GetCert", R"({"reqGetCert":{"generation":16}})", 16},
    {"Sign",
     R"({"reqSign":{"generation":17,"digest":"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=","filename":"f"}})",
     17},
    {"ClearBuffer", R"({"reqClearBuffer":{"generation":18}})", 18},
    {"AppendBuffer", R"({"reqAppendBuffer":{"generation":19,"data":"BQYH"}})", 19},
    {"BufferSize", R"({"reqBufferSize":{"generation":20}})", 20},
    {"ReadBuffer", R"({"reqReadBuffer":{"generation":21,"offset":1,"size":2}})", 21},
};

// The state every failing target must leave behind: challenge answered, four bytes buffered.
constexpr std::size_t kTargetIndex = 6;
std::vector<std::string> Session(const Target& target) {
    return {
        R"({"reqAddref":{}})",
        R"({"reqGetChallenge":{"generation":1}})",
        R"({"reqVerifyChallenge":{"generation":2,"encryptedChallenge":"c2lnbg=="}})",
        R"({"reqAppendBuffer":{"generation":3,"data":"AQIDBA=="}})",
        // Dropping the component makes the target set it up anew, so set-up calls are swept too.
        R"({"reqRelease":{}})",
        R"({"reqAddref":{}})",
        target.request,
        // Drops a ready component: any call on the target's instance after this is a late call.
        R"({"reqRelease":{}})",
        // Probes of the state.
        R"({"reqBufferSize":{"generation":31}})",
        R"({"reqReadBuffer":{"generation":32,"size":100}})",
        R"({"reqConfig":{"generation":33}})",
        R"({"reqVerifyChallenge":{"generation":34,"encryptedChallenge":"c2lnbg=="}})",
    };
}

const std::vector<std::string> kProbeReplies = {
    R"({"replBufferSize":{"generation":31,"size":4}})",
    R"({"replReadBuffer":{"generation":32,"data":"AQIDBA=="}})",
    R"({"replConfig":{"generation":33}})",
    R"({"replVerifyChallenge":{"generation":34}})",
};

struct CallSite {
    std::size_t line;
    std::string operation;
    // Which call of its operation this is, counted over the whole run.
    int call;
};

int InstanceOf(std::string_view line) {
    return std::stoi(std::string(line.substr(0, line.find(' '))));
}

// A log line without the instance that made the call.
std::string WithoutInstance(std::string_view line) {
    return std::string(line.substr(line.find(' ') + 1));
}

// The calls the target made: everything the second instance did before it was dropped.
std::vector<CallSite> TargetCalls(const std::vector<std::string>& log) {
    std::vector<CallSite> sites;
    std::map<std::string, int> calls;
    for (std::size_t i = 0; i < log.size(); ++i) {
        const std::string operation = LoggedOperation(log[i]);
        if (operation == "Destroy")
            continue;
        const int call = ++calls[operation];
        if (InstanceOf(log[i]) == 2)
            sites.push_back({i, operation, call});
    }
    return sites;
}

// The challenge text that the last verification decoded: the DecodeText before the last
// CreateDigest.
std::string LastVerifiedChallenge(const std::vector<std::string>& log) {
    auto digest = std::find_if(log.rbegin(), log.rend(), [](const std::string& line) {
        return LoggedOperation(line) == "CreateDigest";
    });
    auto decode = std::find_if(digest, log.rend(), [](const std::string& line) {
        return LoggedOperation(line) == "DecodeText";
    });
    return decode == log.rend() ? std::string() : *decode;
}

class FaultSweep : public ::testing::TestWithParam<Target> {};

TEST_P(FaultSweep, EveryCallFailingStopsTheRequestAndKeepsTheState) {
    const Target& target = GetParam();
    FaultHost host;
    const HostRun good = host.Run(Session(target));
    ASSERT_TRUE(CleanRun(good, host));
    ASSERT_EQ(good.replies.size(), Session(target).size());
    const std::vector<std::string> good_log = host.Log();
    // The challenge that the preamble issued and answered.
    const std::string& issued = good.replies[1];
    const auto start = issued.find(R"("challenge":")") + 13;
    const std::string challenge_decode =
        "DecodeText text=\"" + issued.substr(start, issued.find('"', start) - start) + "\"";
    const std::vector<CallSite> sites = TargetCalls(good_log);
    // Every target sets the component up anew: at least the ten set-up calls.
    ASSERT_GE(sites.size(), 10u);

    for (const CallSite& site : sites) {
        for (const bool flagged : {false, true}) {
            // Asking for the error of a call cannot itself flag one.
            if (flagged && site.operation == "QueryLastError")
                continue;
            const std::string selector = site.operation + "#" + std::to_string(site.call);
            SCOPED_TRACE(selector + (flagged ? " flagged" : " failing"));
            const std::string message = "injected at " + selector;
            host.SetScript(selector + (flagged ? " error 4242 " + message : " fail E_FAIL") + "\n");
            host.ClearLog();
            const HostRun run = host.Run(Session(target));
            ASSERT_TRUE(CleanRun(run, host));
            ASSERT_EQ(run.replies.size(), good.replies.size());

            std::string expected;
            if (!flagged) {
                expected = ErrorReply(target.generation, 2,
                                      site.operation == "CreateInstance"
                                          ? SystemText(0x80004005, "Unspecified error\r\n")
                                          : "COM call failed");
            } else {
                expected = ErrorReply(target.generation, site.operation == "LoginWithPin" ? 7 : 2,
                                      message);
            }
            EXPECT_EQ(run.replies[kTargetIndex], expected);
            EXPECT_EQ(std::vector(run.replies.begin(), run.replies.begin() + kTargetIndex),
                      std::vector(good.replies.begin(), good.replies.begin() + kTargetIndex));

            // The calls up to the failing one, its error query if it flagged, then none on that
            // instance but its release.
            const std::vector<std::string> log = host.Log();
            std::vector<std::string> expected_start(good_log.begin(),
                                                    good_log.begin() + site.line + 1);
            if (flagged)
                expected_start.push_back("2 QueryLastError");
            ASSERT_GE(log.size(), expected_start.size());
            EXPECT_EQ(std::vector(log.begin(), log.begin() + expected_start.size()),
                      expected_start);
            for (auto line = log.begin() + expected_start.size(); line != log.end(); ++line) {
                if (InstanceOf(*line) == 2) {
                    EXPECT_EQ(*line, "2 Destroy");
                }
            }

            // Buffer, verification and challenge text are those before the target.
            EXPECT_EQ(std::vector(run.replies.end() - 4, run.replies.end()), kProbeReplies);
            EXPECT_EQ(WithoutInstance(LastVerifiedChallenge(log)), challenge_decode);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FaultSweep, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace torvel::test
