// The request operations of the context: the calls each makes with their arguments, what each
// gives back, each call failing, and the challenge gate.
#include <algorithm>
#include <functional>

#include "platform/text.h"
#include "signer/challenge_certificate.h"
#include "tests/signer/signer_fixture.h"

namespace torvel::test {
namespace {

// The query that follows each component call in the expected logs. The mock writes it in this form
// when its out parameters were zeroed first.
const std::string kQuery = "QueryLastError()";
// 32 printable characters, the size of the array GetChallenge passes to the component, and
// different from the recorder's default challenge.
const std::string kNewChallenge = "0123456789abcdefghijklmnopqrstuv";

struct Outcome {
    TorvelError error;
    // The value, and what the operation changed in the context, as text.
    std::string value;
};

// render runs after the operation has finished and on success alone; a failure leaves the value
// empty.
template <class T, class Render>
Outcome From(const TorvelResult<T>& result, Render render) {
    return {result.error(), result.Ok() ? render(result.value()) : std::string()};
}

std::string Same(const std::string& s) {
    return s;
}

// One row drives several suites: calls is both the expected log and the list from which the
// failing cases are made, so a new component call in an operation has to be added there with its
// query.
struct OperationCase {
    const char* name;
    // Has Prepare verify a challenge first and puts the row into the Gate suite.
    bool gated;
    // Brings a ready context, verified when the operation is gated, to where it starts.
    std::function<void(CSignerContext&, Recorder&)> prepare;
    std::function<Outcome(CSignerContext&)> run;
    std::vector<std::string> calls;
    std::string value;
};

void PrintTo(const OperationCase& c, std::ostream* os) {
    *os << c.name;
}

std::string BufferOf(CSignerContext& c) {
    return "buffer=" + std::string(c.Buffer().begin(), c.Buffer().end());
}

// A function-local static, built on first use and kept until the program ends: OperationFault
// holds pointers to its elements, so the table must not be returned by value or changed later.
const std::vector<OperationCase>& Operations() {
    static const std::vector<OperationCase> operations = {
        {"GetVersion",
         false,
         nullptr,
         [](CSignerContext& c) { return From(c.GetVersion(), Same); },
         {"GetVersion()", kQuery},
         "1.2.3"},
        {"Configure",
         true,
         nullptr,
         [](CSignerContext& c) {
             // The configuration read back after the commit is the text passed to
             // SetConfiguration, so 'cfg=1' in the log comes from the recorder.
             return Outcome{c.Configure(), ""};
         },
         {"Configure()", kQuery, "CommitConfiguration()", kQuery, "GetConfiguration()", kQuery,
          "SetConfiguration('cfg=1')", kQuery},
         ""},
        {"GetChallenge",
         false,
         [](CSignerContext& c, Recorder& r) {
             // Starts with an answered older challenge, so the run shows a new one replacing it
             // and dropping the verification, and a failing run shows both kept. The recorder's
             // bytes change last, or the two challenges would be equal.
             ASSERT_EQ(c.GetChallenge().error().code, ERR_NONE);
             ASSERT_EQ(c.VerifyChallenge("answer").code, ERR_NONE);
             r.challenge_bytes = kNewChallenge;
         },
         [](CSignerContext& c) {
             // GetChallenge has returned before From calls the lambda, so the context is read in
             // its new state.
             return From(c.GetChallenge(), [&c](const std::string& v) {
                 return v + " kept=" + c.Challenge() +
                        " verified=" + std::to_string(c.ChallengeVerified());
             });
         },
         {"GenerateChallenge(32,zeros[32])", kQuery, "EncodeBytes('" + kNewChallenge + "')",
          kQuery},
         kNewChallenge + " kept=" + kNewChallenge + " verified=0"},
        {"VerifyChallenge",
         false,
         [](CSignerContext& c, Recorder&) { ASSERT_EQ(c.GetChallenge().error().code, ERR_NONE); },
         [](CSignerContext& c) {
             // Braced initializers are evaluated left to right, so the flag is read after the call
             // has set it. The mock decodes one character to one byte, so the certificate's logged
             // size is the length of its Base64 text.
             return Outcome{c.VerifyChallenge("answer"),
                            "verified=" + std::to_string(c.ChallengeVerified())};
         },
         {"DecodeText('ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef',empty)", kQuery,
          "CreateDigest(16,'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef')", kQuery,
          "DecodeText('" + std::string(ChallengeCertificateBase64()) + "',empty)", kQuery,
          "LoadCertificate(bytes[" + std::to_string(ChallengeCertificateBase64().size()) + "])",
          kQuery, "DecodeText('answer',empty)", kQuery, "VerifySignature(55,77,'answer')", kQuery,
          "ReleaseDigest(77)", kQuery},
         "verified=1"},
        {"Login",
         true,
         nullptr,
         [](CSignerContext& c) {
             return Outcome{c.Login("1234"), ""};
         },
         {"SetMode(0)", kQuery, "LoginWithPin('1234',10)", kQuery},
         ""},
        {"GetCertificate",
         true,
         nullptr,
         [](CSignerContext& c) {
             // The name is first in the pair although it is fetched after the certificate's bytes.
             return From(c.GetCertificate(),
                         [](const auto& pair) { return pair.first + "|" + pair.second; });
         },
         {"SetMode(1)", kQuery, "SelectCertificate('',1)", kQuery, "GetCertificateData(41,'')",
          kQuery, "EncodeBytes('cert-der')", kQuery, "OpenCertificate(41)", kQuery,
          "GetCertificateName(66,4,1)", kQuery, "CloseCertificate(66)", kQuery},
         "CN=Signer|cert-der"},
        {"Sign",
         true,
         nullptr,
         [](CSignerContext& c) { return From(c.Sign("digest"), Same); },
         {"SetMode(1)", kQuery, "SelectCertificate('',1)", kQuery, "DecodeText('digest',empty)",
          kQuery, "CreateDigest(16,'digest')", kQuery, "SignDigest(77,41,'')", kQuery,
          "ReleaseDigest(77)", kQuery, "EncodeBytes('signature')", kQuery},
         "signature"},
        {"ClearBuffer",
         false,
         nullptr,
         [](CSignerContext& c) {
             return Outcome{c.ClearBuffer(), BufferOf(c)};
         },
         {},
         "buffer="},
        {"AppendBuffer",
         false,
         nullptr,
         [](CSignerContext& c) {
             return Outcome{c.AppendBuffer("ef"), BufferOf(c)};
         },
         {"DecodeText('ef',empty)", kQuery},
         "buffer=abcdef"},
        {"GetBufferSize",
         false,
         nullptr,
         [](CSignerContext& c) {
             return From(c.GetBufferSize(), [](std::int32_t n) { return std::to_string(n); });
         },
         {},
         "4"},
        {"ReadBuffer",
         false,
         nullptr,
         [](CSignerContext& c) {
             return From(c.ReadBuffer(1, 2), [](const Bstr& v) { return WideToAnsi(v.View()); });
         },
         {"EncodeBytes('bc')", kQuery},
         "bc"},
    };
    return operations;
}

class OperationTest : public SignerTest {
  protected:
    // A ready context holding "abcd" in its buffer, at the operation's starting point.
    void Prepare(const OperationCase& operation) {
        SetBuffer("abcd");
        MakeReady();
        if (operation.gated)
            MakeVerified();
        // An empty std::function throws when called, and rows without a step of their own hold
        // nullptr.
        if (operation.prepare)
            operation.prepare(*context, recorder);
        // Expected calls and fault indexes both count from the operation's first call.
        recorder.calls.clear();
    }
};

class Operation : public OperationTest, public ::testing::WithParamInterface<OperationCase> {};

TEST_P(Operation, MakesItsCallsAndGivesItsValue) {
    const OperationCase& op = GetParam();
    Prepare(op);
    const Outcome outcome = op.run(*context);
    ExpectError(outcome.error, TorvelError::None());
    EXPECT_EQ(recorder.calls, op.calls);
    EXPECT_EQ(outcome.value, op.value);
}

TEST_P(Operation, GivesTheCreationErrorWhenTheComponentCannotBeMade) {
    // Prepare is not used, since nothing may be ready or verified yet. The gated operations too
    // must give the creation error and not the gate's, because the component is made before the
    // gate is asked; ClearBuffer and GetBufferSize need it as well, although they make no calls on
    // it.
    Unregister();
    SetBuffer("ab");
    const ContextState before = StateOf(*context);
    ExpectError(GetParam().run(*context).error, {ERR_COM_CALL, "Class not registered\r\n"});
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(StateOf(*context), before);
}

INSTANTIATE_TEST_SUITE_P(All, Operation, ::testing::ValuesIn(Operations()),
                         [](const auto& info) { return std::string(info.param.name); });

// Every call of every operation failing, by status and by a flagged error: the error, no
// later call, and the context as it was.
struct OperationFault {
    const OperationCase* operation;
    FaultCase fault;
};

void PrintTo(const OperationFault& c, std::ostream* os) {
    *os << c.operation->name << "_" << c.fault.name;
}

std::vector<OperationFault> AllOperationFaults() {
    std::vector<OperationFault> cases;
    for (const OperationCase& op : Operations()) {
        for (FaultCase& fault : FaultsOf(op.calls))
            cases.push_back({&op, std::move(fault)});
    }
    return cases;
}

class OperationFaults : public OperationTest,
                        public ::testing::WithParamInterface<OperationFault> {};

TEST_P(OperationFaults, StopWithTheErrorAndChangeNothing) {
    const OperationCase& op = *GetParam().operation;
    const FaultCase& fault = GetParam().fault;
    Prepare(op);
    const ContextState before = StateOf(*context);
    // Set after Prepare, whose own calls could otherwise run into it.
    recorder.fault = fault.fault;
    ExpectError(op.run(*context).error, fault.error);
    // The failing entry is the last: with at = 3 the log holds the first four calls. That rules
    // out clean-up calls too, such as ReleaseDigest after a failing SignDigest.
    EXPECT_EQ(recorder.calls, std::vector(op.calls.begin(), op.calls.begin() + fault.fault.at + 1));
    EXPECT_EQ(StateOf(*context), before);
}

INSTANTIATE_TEST_SUITE_P(EveryCall, OperationFaults, ::testing::ValuesIn(AllOperationFaults()),
                         [](const auto& info) {
                             return std::string(info.param.operation->name) + "_" +
                                    info.param.fault.name;
                         });

// The gate: the gated operations refuse with code 5, after the component was made ready and
// before any call of their own, until the current challenge is answered.
std::vector<OperationCase> GatedOperations() {
    std::vector<OperationCase> gated;
    for (const OperationCase& op : Operations()) {
        if (op.gated)
            gated.push_back(op);
    }
    return gated;
}

class Gate : public OperationTest, public ::testing::WithParamInterface<OperationCase> {
  protected:
    // For use once the component is ready: the log must stay empty, which also shows that the
    // component is not set up again.
    void ExpectRefused() {
        recorder.calls.clear();
        const ContextState before = StateOf(*context);
        ExpectError(GetParam().run(*context).error, TorvelError::FromCode(ERR_NO_CHALLENGE));
        EXPECT_TRUE(recorder.calls.empty());
        EXPECT_EQ(StateOf(*context), before);
    }
};

TEST_P(Gate, RefusesUntilTheCurrentChallengeIsAnswered) {
    // The component is made ready first, then the gate refuses.
    ExpectError(GetParam().run(*context).error, TorvelError::FromCode(ERR_NO_CHALLENGE));
    EXPECT_EQ(recorder.calls, kSetUpCalls);
    EXPECT_TRUE(context->IsCreated());

    ASSERT_EQ(context->GetChallenge().error().code, ERR_NONE);
    ExpectRefused();

    // VerifySignature still returns success here; a result other than 0 is what makes the answer
    // wrong.
    recorder.verify_result = 1;
    EXPECT_EQ(context->VerifyChallenge("wrong").code, ERR_VERIFY_CHALLENGE);
    ExpectRefused();

    recorder.verify_result = 0;
    ASSERT_EQ(context->VerifyChallenge("answer").code, ERR_NONE);
    // A new challenge withdraws the verification the old one earned.
    ASSERT_EQ(context->GetChallenge().error().code, ERR_NONE);
    ExpectRefused();
}

TEST_P(Gate, VerificationOutlivesTheComponent) {
    // The Release below gives this reference back, and with it the context lets go of its
    // component while the verification stays.
    context->AddRef();
    MakeReady();
    MakeVerified();
    context->Release();
    ASSERT_FALSE(context->HoldsComponent());

    ExpectError(GetParam().run(*context).error, TorvelError::None());
    // The operation makes a component again, so the set-up calls come before its own. The rows are
    // run without Prepare, which works because no gated row has a prepare step.
    std::vector<std::string> expected = kSetUpCalls;
    expected.insert(expected.end(), GetParam().calls.begin(), GetParam().calls.end());
    EXPECT_EQ(recorder.calls, expected);
    // The factory hands out its mocks in order, so the new component is the second, held by one
    // reference.
    EXPECT_EQ(second.references, 1u);
}

INSTANTIATE_TEST_SUITE_P(Gated, Gate, ::testing::ValuesIn(GatedOperations()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignerTest, VerificationNeedsAChallengeAndDoesNotUseItUp) {
    MakeReady();
    ExpectError(context->VerifyChallenge("answer"), TorvelError::FromCode(ERR_NO_CHALLENGE));
    // Refused for want of a challenge before any call, although the component is ready.
    EXPECT_TRUE(recorder.calls.empty());

    ASSERT_EQ(context->GetChallenge().error().code, ERR_NONE);
    const std::string challenge = context->Challenge();
    EXPECT_EQ(context->VerifyChallenge("answer").code, ERR_NONE);
    EXPECT_EQ(context->VerifyChallenge("answer").code, ERR_NONE) << "the same answer again";

    // A wrong answer after a verification: code 6, still verified, the challenge kept.
    recorder.verify_result = -1;
    ExpectError(context->VerifyChallenge("wrong"), TorvelError::FromCode(ERR_VERIFY_CHALLENGE));
    EXPECT_TRUE(context->ChallengeVerified());
    EXPECT_EQ(context->Challenge(), challenge);
}

// A PIN failure the component flags after LoginWithPin or SignDigest has a code of its own: a
// page tells a wrong PIN, the last try and a blocked PIN apart without reading the message.
TEST_F(SignerTest, PinFailuresHaveCodesOfTheirOwn) {
    MakeReady();
    MakeVerified();
    // Where the query after each PIN-taking call falls in its operation's calls.
    const auto query_after = [&](const std::string& call) {
        // The query comes right after the call it checks, hence the 1 added: Login logs SetMode,
        // its query, LoginWithPin at 2 and the query at 3; for Sign the index is 9. The places are
        // found by runs that succeed, so a call added earlier in an operation does not break this
        // test.
        const auto found = std::find_if(recorder.calls.begin(), recorder.calls.end(),
                                        [&](const std::string& c) { return c.starts_with(call); });
        return static_cast<std::size_t>(found - recorder.calls.begin()) + 1;
    };
    recorder.calls.clear();
    ASSERT_EQ(context->Login("1234").code, ERR_NONE);
    const std::size_t login_query = query_after("LoginWithPin");
    recorder.calls.clear();
    ASSERT_EQ(context->Sign("").error().code, ERR_NONE);
    const std::size_t sign_query = query_after("SignDigest");

    // Numbers 6, 15 and 7 give the same code from both operations; 8 and 9 count as a failed login
    // after LoginWithPin but as a component error after SignDigest.
    const struct {
        LONG number;
        std::int32_t login_code;
        std::int32_t sign_code;
    } cases[] = {{6, ERR_LOGIN_FAILED, ERR_LOGIN_FAILED},
                 {15, ERR_PIN_FINAL_TRY, ERR_PIN_FINAL_TRY},
                 {7, ERR_PIN_BLOCKED, ERR_PIN_BLOCKED},
                 {8, ERR_LOGIN_FAILED, ERR_COM_CALL},
                 {9, ERR_LOGIN_FAILED, ERR_COM_CALL}};
    for (const auto& c : cases) {
        const Fault fault{.flagged = true, .number = c.number, .message = u"PIN text"};
        // The fault's index counts from an empty log; with the entries of an earlier run left in,
        // the index could already be passed and the fault would not fire.
        recorder.calls.clear();
        recorder.fault = fault;
        recorder.fault->at = login_query;
        ExpectError(context->Login("1234"), {c.login_code, "PIN text"});
        recorder.calls.clear();
        recorder.fault = fault;
        recorder.fault->at = sign_query;
        ExpectError(context->Sign("").error(), {c.sign_code, "PIN text"});
    }
}

TEST_F(SignerTest, TextsCrossTheComponentInTheAnsiCodePage) {
    MakeReady();
    MakeVerified();
    recorder.version = u"v\u00e9";
    // The narrow text is UTF-8 here: U+00E9 becomes the two bytes C3 A9.
    EXPECT_EQ(context->GetVersion().value(), "v\xC3\xA9");
    ASSERT_EQ(context->Login("p\xC3\xAFn").code, ERR_NONE);
    ASSERT_EQ(context->Login("").code, ERR_NONE);
    ASSERT_EQ(context->Sign("").error().code, ERR_NONE);
    // GetVersion takes entries 0 and 1 and the first Login 2 to 5, so its LoginWithPin is at 4;
    // the second Login's is at 8, and Sign's DecodeText, after SetMode and SelectCertificate, at
    // 14.
    EXPECT_EQ(recorder.calls[4], "LoginWithPin('p\xC3\xAFn',10)");
    EXPECT_EQ(recorder.calls[8], "LoginWithPin('',10)");
    EXPECT_EQ(recorder.calls[14], "DecodeText('',empty)");

    // A null text from the component is the empty text.
    EXPECT_CALL(first, GetVersion).WillOnce([](LONG*, BSTR* version) {
        *version = nullptr;
        return S_OK;
    });
    EXPECT_EQ(context->GetVersion().value(), "");
}

}  // namespace
}  // namespace torvel::test
