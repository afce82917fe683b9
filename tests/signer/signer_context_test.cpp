// The context's own logic: creating and setting up the component, its three states, the
// add-reference count, the pairing of initialisation, and the conversion of errors.
#include "tests/signer/signer_fixture.h"

namespace torvel::test {
namespace {

using ::testing::Return;

// Drives a CSignerContext through creation, set-up, failure, release and destruction on two mock
// components and checks which of them it still references. Creation takes the first mock before
// the second, so the one with a reference shows whether an instance was kept or replaced.
// Component calls land in a recorder that both mocks share, and faults placed there or in the
// factory steer the next attempt. The lifetime tests read the initialisation depth first and
// compare later readings with it, because the fixture has already initialised once.
enum class Held { kNone, kFirst, kSecond };

// The two fields vary separately: a half set-up context is {false, kFirst}, holding a component
// that IsCreated does not yet report.
struct Expected {
    bool created;
    Held held;
};

// Both mocks are checked for an exact count, so a replaced instance that was not released fails
// here, and so does a second reference on the one still held.
void ExpectHeld(const CSignerContext& context, const MockDigest& first, const MockDigest& second,
                Expected expected) {
    EXPECT_EQ(context.IsCreated(), expected.created);
    EXPECT_EQ(context.HoldsComponent(), expected.held != Held::kNone);
    EXPECT_EQ(first.references, expected.held == Held::kFirst ? 1u : 0u);
    EXPECT_EQ(second.references, expected.held == Held::kSecond ? 1u : 0u);
}

TEST_F(SignerTest, SetUpOfANewComponent) {
    const int depth = Depth();
    ASSERT_EQ(context->EnsureInstance().code, ERR_NONE);
    EXPECT_EQ(recorder.calls, kSetUpCalls);
    ExpectHeld(*context, first, second, {true, Held::kFirst});
    EXPECT_EQ(Depth(), depth + 1);
}

// A failing set-up step leaves the instance half set up; the next attempt releases it and
// runs the whole set-up again on a new one.
class SetUpFault : public SignerTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SetUpFault, LeavesHalfSetUpAndTheRetryReplacesTheInstance) {
    recorder.fault = GetParam().fault;
    const int depth = Depth();
    ExpectError(context->EnsureInstance(), GetParam().error);
    // The failing call is recorded too, hence the + 1: a fault at index 3 expects four calls,
    // ending with SetOption(1,I4:0).
    EXPECT_EQ(recorder.calls,
              std::vector(kSetUpCalls.begin(), kSetUpCalls.begin() + GetParam().fault.at + 1));
    ExpectHeld(*context, first, second, {false, Held::kFirst});
    EXPECT_EQ(Depth(), depth + 1) << "a failed attempt keeps its initialisation";

    // Both mocks report to this one recorder, so a fault left in place could hit the second
    // instance as well. Clearing the calls lets the next comparison see the retry alone.
    recorder.fault.reset();
    recorder.calls.clear();
    ASSERT_EQ(context->EnsureInstance().code, ERR_NONE);
    EXPECT_EQ(recorder.calls, kSetUpCalls);
    ExpectHeld(*context, first, second, {true, Held::kSecond});
    // Replacing a half set-up instance gives back no initialisation, so the failed attempt and the
    // retry count one each.
    EXPECT_EQ(Depth(), depth + 2);
}

// GoogleTest evaluates the generator while registering tests in InitGoogleTest, after static
// initialisation, so kSetUpCalls from the other source file is already filled. Its nine calls,
// five of them QueryLastError, give fourteen cases.
INSTANTIATE_TEST_SUITE_P(EveryCall, SetUpFault, ::testing::ValuesIn(FaultsOf(kSetUpCalls)),
                         [](const auto& info) { return info.param.name; });

// Creation itself failing: code 2 with the system's text of the status, nothing held, no
// component call, and the next attempt tries again.
struct CreationCase {
    const char* name;
    enum { kFactoryFails, kNoInterface, kNotRegistered } how;
    std::string text;
};

void PrintTo(const CreationCase& c, std::ostream* os) {
    *os << c.name;
}

class CreationFailure : public SignerTest, public ::testing::WithParamInterface<CreationCase> {};

TEST_P(CreationFailure, GivesTheSystemTextAndLeavesTheContextEmpty) {
    const CreationCase& c = GetParam();
    switch (c.how) {
        case CreationCase::kFactoryFails:
            factory.status = E_OUTOFMEMORY;
            break;
        case CreationCase::kNoInterface:
            // Both mocks must refuse the interface, because each of the two attempts takes a fresh
            // one from the factory.
            first.offers_digest = false;
            second.offers_digest = false;
            break;
        case CreationCase::kNotRegistered:
            Unregister();
            break;
    }
    const int depth = Depth();
    // The second attempt must fail exactly like the first, which shows that a failure is not
    // remembered. Each one still adds an initialisation, so the depth goes up by 1 and then by 2.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        ExpectError(context->EnsureInstance(), {ERR_COM_CALL, c.text});
        ExpectHeld(*context, first, second, {false, Held::kNone});
        EXPECT_EQ(Depth(), depth + attempt);
    }
    EXPECT_TRUE(recorder.calls.empty());
    // A failing factory hands out no instance and an unregistered class never reaches it, so both
    // mocks stay queued. Without the interface, each attempt uses one up and none remain.
    EXPECT_EQ(factory.instances.size(), c.how == CreationCase::kNoInterface ? 0u : 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, CreationFailure,
    ::testing::Values(
        CreationCase{"factory_fails", CreationCase::kFactoryFails,
                     "Not enough memory resources are available to complete this operation.\r\n"},
        CreationCase{"no_interface", CreationCase::kNoInterface, "No such interface supported\r\n"},
        CreationCase{"not_registered", CreationCase::kNotRegistered, "Class not registered\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every row of the state table: from a state, an event, to a state, with what is held and how
// the initialisation count moves.
enum class From { kEmpty, kHalfSetUp, kReady };
enum class Event {
    kEnsure,
    kEnsureCreationFails,
    kEnsureSetUpFails,
    kRelease,
    kReleaseWithTwoReferences,
    kDestroy
};

struct StateCase {
    const char* name;
    From from;
    Event event;
    Expected to;
    // Counted from the state in `from`, so the initialisation made while reaching that state is
    // not part of it.
    int depth_change;
};

void PrintTo(const StateCase& c, std::ostream* os) {
    *os << c.name;
}

class StateTable : public SignerTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(StateTable, Transition) {
    const StateCase& c = GetParam();
    // Index 1 is SetOption(0,I4:0), the first call after the opening query, so set-up stops with
    // the first mock held but not created.
    if (c.from == From::kHalfSetUp)
        recorder.fault = Fault{.at = 1};
    if (c.from != From::kEmpty)
        context->EnsureInstance();
    // The fault and the calls of the preparation must go before the event runs, or they would show
    // up in its result.
    recorder.fault.reset();
    recorder.calls.clear();
    const int depth = Depth();

    switch (c.event) {
        case Event::kEnsure:
            EXPECT_EQ(context->EnsureInstance().code, ERR_NONE);
            EXPECT_EQ(recorder.calls,
                      c.from == From::kReady ? std::vector<std::string>{} : kSetUpCalls);
            break;
        case Event::kEnsureCreationFails:
            // A ready context does not go back to the factory, so the failure stays unnoticed and
            // the result is ERR_NONE.
            factory.status = E_FAIL;
            EXPECT_EQ(context->EnsureInstance().code,
                      c.from == From::kReady ? ERR_NONE : ERR_COM_CALL);
            break;
        case Event::kEnsureSetUpFails:
            // Used just from the empty and half set-up states: a ready context makes no set-up
            // call that could fail.
            recorder.fault = Fault{.at = 3};
            EXPECT_EQ(context->EnsureInstance().code, ERR_COM_CALL);
            break;
        case Event::kRelease:
            // The count starts at 0 and creating the component does not raise it, so one AddRef is
            // needed for Release to land on 0, the value at which a ready component is dropped.
            context->AddRef();
            context->Release();
            EXPECT_EQ(context->RefCount(), 0);
            break;
        case Event::kReleaseWithTwoReferences:
            context->AddRef();
            context->AddRef();
            context->Release();
            EXPECT_EQ(context->RefCount(), 1);
            break;
        case Event::kDestroy:
            // The context no longer exists after this, so the case checks the mocks and the depth
            // itself and returns before ExpectHeld would dereference it.
            context.reset();
            EXPECT_EQ(first.references + second.references, 0u);
            EXPECT_EQ(Depth(), depth + c.depth_change);
            return;
    }
    ExpectHeld(*context, first, second, c.to);
    EXPECT_EQ(Depth(), depth + c.depth_change);
}

constexpr Expected kEmpty{false, Held::kNone};
constexpr Expected kHalfFirst{false, Held::kFirst};
constexpr Expected kHalfSecond{false, Held::kSecond};
constexpr Expected kReadyFirst{true, Held::kFirst};
constexpr Expected kReadySecond{true, Held::kSecond};

// Only dropping a ready component gives an initialisation back, so those rows have -1. Releasing
// to zero while half set up keeps the instance, and destroying it there frees the instance but
// leaves the depth alone.
INSTANTIATE_TEST_SUITE_P(
    Rows, StateTable,
    ::testing::Values(
        StateCase{"empty_ensure", From::kEmpty, Event::kEnsure, kReadyFirst, 1},
        StateCase{"half_ensure", From::kHalfSetUp, Event::kEnsure, kReadySecond, 1},
        StateCase{"empty_creation_fails", From::kEmpty, Event::kEnsureCreationFails, kEmpty, 1},
        StateCase{"half_creation_fails", From::kHalfSetUp, Event::kEnsureCreationFails, kEmpty, 1},
        StateCase{"empty_setup_fails", From::kEmpty, Event::kEnsureSetUpFails, kHalfFirst, 1},
        StateCase{"half_setup_fails", From::kHalfSetUp, Event::kEnsureSetUpFails, kHalfSecond, 1},
        StateCase{"ready_ensure", From::kReady, Event::kEnsure, kReadyFirst, 0},
        StateCase{"ready_ensure_calls_nothing", From::kReady, Event::kEnsureCreationFails,
                  kReadyFirst, 0},
        StateCase{"ready_release_to_zero", From::kReady, Event::kRelease, kEmpty, -1},
        StateCase{"ready_release_to_one", From::kReady, Event::kReleaseWithTwoReferences,
                  kReadyFirst, 0},
        StateCase{"empty_release", From::kEmpty, Event::kRelease, kEmpty, 0},
        StateCase{"half_release_keeps_instance", From::kHalfSetUp, Event::kRelease, kHalfFirst, 0},
        StateCase{"ready_destroyed", From::kReady, Event::kDestroy, kEmpty, -1},
        StateCase{"half_destroyed", From::kHalfSetUp, Event::kDestroy, kEmpty, 0},
        StateCase{"empty_destroyed", From::kEmpty, Event::kDestroy, kEmpty, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The release cases of the lifetime rules, as one run of requests.
TEST_F(SignerTest, AddReferenceCountDecidesWhenTheComponentGoes) {
    const int depth = Depth();
    context->Release();
    EXPECT_EQ(context->RefCount(), -1) << "release before any add-reference";
    context->AddRef();
    EXPECT_EQ(context->RefCount(), 0);
    EXPECT_EQ(Depth(), depth);

    // From 0 the count goes to 2. The first release leaves 1 and the component stays, the second
    // reaches 0 and drops it, and the third goes to -1 with no component left to drop.
    context->AddRef();
    context->AddRef();
    MakeReady();
    context->Release();
    ExpectHeld(*context, first, second, {true, Held::kFirst});

    context->Release();
    ExpectHeld(*context, first, second, kEmpty);
    EXPECT_EQ(Depth(), depth) << "one CoUninitialize for the dropped component";

    context->Release();
    EXPECT_EQ(context->RefCount(), -1);
    EXPECT_EQ(Depth(), depth) << "nothing released twice";

    // The next operation creates a new instance and sets it up in full.
    EXPECT_EQ(context->GetBufferSize().error().code, ERR_NONE);
    // The list was last cleared in MakeReady, so this also shows that neither the releases nor the
    // size request added a component call of their own.
    EXPECT_EQ(recorder.calls, kSetUpCalls);
    ExpectHeld(*context, first, second, {true, Held::kSecond});
}

// What QueryLastError answers, and the error it becomes.
struct ComponentErrorCase {
    const char* name;
    Fault fault;
    TorvelError error;
};

void PrintTo(const ComponentErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class ComponentError : public SignerTest,
                       public ::testing::WithParamInterface<ComponentErrorCase> {};

TEST_P(ComponentError, BecomesCodeTwoWithTheComponentsMessage) {
    MakeReady();
    // MakeReady has emptied the recorder, so the query made by CheckComponentError is the first
    // call the fault can meet.
    recorder.fault = GetParam().fault;
    const ContextState before = StateOf(*context);
    ExpectError(context->CheckComponentError(), GetParam().error);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"QueryLastError()"});
    // Reporting an error must not drop the component or touch the count, challenge or buffer.
    EXPECT_EQ(StateOf(*context), before);
}

// The flag alone decides: 0 means no error even with a message, and -1 counts as one. The
// component's number 7 is not passed on. Each lone surrogate turns into EF BF BD, the UTF-8 form
// of U+FFFD; the literal is split so that the hex escape does not swallow the b.
INSTANTIATE_TEST_SUITE_P(
    Answers, ComponentError,
    ::testing::Values(
        ComponentErrorCase{"no_error", Fault{.flagged = true, .flag = 0}, TorvelError::None()},
        ComponentErrorCase{"no_error_with_a_message_to_free",
                           Fault{.flagged = true, .flag = 0, .message = u"stale"},
                           TorvelError::None()},
        ComponentErrorCase{"null_message", Fault{.flagged = true}, {ERR_COM_CALL, ""}},
        ComponentErrorCase{"own_number",
                           Fault{.flagged = true, .number = 7, .message = u"Wrong PIN"},
                           {ERR_COM_CALL, "Wrong PIN"}},
        ComponentErrorCase{"negative_flag",
                           Fault{.flagged = true, .flag = -1, .message = u"x"},
                           {ERR_COM_CALL, "x"}},
        ComponentErrorCase{"non_ascii",
                           Fault{.flagged = true, .message = kComponentMessage},
                           {ERR_COM_CALL, kComponentMessageUtf8}},
        ComponentErrorCase{"lone_surrogates_become_replacement_characters",
                           Fault{.flagged = true,
                                 .message = u"a\xD800"
                                            u"b\xDC00"},
                           {ERR_COM_CALL,
                            "a\xEF\xBF\xBD"
                            "b\xEF\xBF\xBD"}},
        ComponentErrorCase{"query_fails", Fault{.status = E_UNEXPECTED},
                           TorvelError::FromCode(ERR_COM_CALL)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ErrorFromHResultTest, SystemTextUnderCodeTwo) {
    ExpectError(CSignerContext::ErrorFromHResult(S_OK), TorvelError::None());
    ExpectError(CSignerContext::ErrorFromHResult(REGDB_E_CLASSNOTREG),
                {ERR_COM_CALL, "Class not registered\r\n"});
    // A status without system text still gives the error code, with an empty message. The cast is
    // needed because the value does not fit a signed 32-bit HRESULT.
    ExpectError(CSignerContext::ErrorFromHResult(static_cast<HRESULT>(0x8BADF00Du)),
                {ERR_COM_CALL, ""});
}

}  // namespace
}  // namespace torvel::test
