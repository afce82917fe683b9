/*
 * Registers a class object that hands out two mock components, and gives the tests state
 * snapshots, fault lists and shortcuts to a ready or verified context. SetUp must register the
 * class before a test creates a component, and TearDown undoes this in reverse before checking
 * that both mocks were fully released. The expected call lists also supply the indexes at which
 * faults strike.
 */
#include "tests/signer/signer_fixture.h"

namespace torvel::test {

ContextState StateOf(CSignerContext& context) {
    return {context.IsCreated(),
            context.HoldsComponent(),
            context.RefCount(),
            context.Challenge(),
            context.ChallengeVerified(),
            std::vector<std::uint8_t>(context.Buffer().begin(), context.Buffer().end())};
}

void PrintTo(const ContextState& s, std::ostream* os) {
    *os << "{created=" << s.created << " holds=" << s.holds_component
        << " references=" << s.references << " challenge='" << s.challenge
        << "' verified=" << s.verified << " buffer[" << s.buffer.size() << "]}";
}

const std::vector<std::string> kSetUpCalls = {
    "QueryLastError()",  "SetOption(0,I4:0)",         "QueryLastError()",
    "SetOption(1,I4:0)", "QueryLastError()",          "GetConfiguration()",
    "QueryLastError()",  "SetConfiguration('cfg=1')", "QueryLastError()",
};

// Covers both conversion widths: U+00E0 becomes two bytes, and U+1F511, a surrogate pair in
// UTF-16, becomes four.
const std::u16string kComponentMessage = u"Token removed: insert it \u00e0 nouveau \U0001F511";
const std::string kComponentMessageUtf8 =
    "Token removed: insert it \xC3\xA0 nouveau \xF0\x9F\x94\x91";

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<FaultCase> FaultsOf(const std::vector<std::string>& calls) {
    std::vector<FaultCase> cases;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // Cutting at the parenthesis keeps the name valid for GoogleTest, and the index keeps it
        // unique: index 1 of the set-up gives call1_SetOption_status.
        std::string call = calls[i].substr(0, calls[i].find('('));
        const std::string prefix = "call" + std::to_string(i) + "_" + call;
        cases.push_back({prefix + "_status", Fault{.at = i}, TorvelError::FromCode(ERR_COM_CALL)});
        if (call != "QueryLastError")
            continue;
        const bool after_login = i > 0 && calls[i - 1].starts_with("LoginWithPin");
        cases.push_back(
            {prefix + "_flagged",
             Fault{.at = i, .flagged = true, .number = 0x4711, .message = kComponentMessage},
             {after_login ? ERR_LOGIN_FAILED : ERR_COM_CALL, kComponentMessageUtf8}});
    }
    return cases;
}

void ExpectError(const TorvelError& actual, const TorvelError& expected) {
    EXPECT_EQ(actual.code, expected.code);
    EXPECT_EQ(actual.message, expected.message);
}

void SignerTest::SetUp() {
    // The entry point keeps the component model initialised for the whole run.
    CoInitialize(nullptr);
    ASSERT_EQ(CoRegisterClassObject(CLSID_CDigest, &factory, CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie_),
              S_OK);
    factory.instances = {&first, &second};
}

void SignerTest::TearDown() {
    // The context goes first, so that it releases its component while the component model is still
    // initialised.
    context.reset();
    if (cookie_)
        CoRevokeClassObject(cookie_);
    unregistered_.reset();
    CoUninitialize();
    EXPECT_EQ(first.references, 0u) << "every reference on a component came back";
    EXPECT_EQ(second.references, 0u);
}

void SignerTest::SetBuffer(std::string_view bytes) {
    ASSERT_TRUE(context->Buffer().Assign(
        {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
}

std::string SignerTest::BufferText() {
    return std::string(context->Buffer().begin(), context->Buffer().end());
}

void SignerTest::MakeReady() {
    // A failed ASSERT here leaves this helper only; the calling test carries on.
    ASSERT_EQ(context->EnsureInstance().code, ERR_NONE);
    recorder.calls.clear();
}

void SignerTest::MakeVerified() {
    ASSERT_EQ(context->GetChallenge().error().code, ERR_NONE);
    ASSERT_EQ(context->VerifyChallenge("answer").code, ERR_NONE);
    recorder.calls.clear();
}

void SignerTest::Unregister() {
    // Zeroing the cookie keeps TearDown from revoking the same registration again.
    CoRevokeClassObject(std::exchange(cookie_, 0));
    unregistered_.emplace();
}

}  // namespace torvel::test
