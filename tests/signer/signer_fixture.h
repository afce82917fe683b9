// A context whose signer component is created through the real creation path from a class
// object registered for the signer's class id, handing out GoogleMock components.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/posix/com_runtime.h"
#include "signer/signer_context.h"
#include "tests/signer/mock_digest.h"
#include "tests/support/env_guard.h"
#include "tests/support/host_process.h"

namespace torvel::test {

// What the context holds, to compare before and after an operation.
struct ContextState {
    bool created;
    bool holds_component;
    std::int32_t references;
    std::string challenge;
    bool verified;
    std::vector<std::uint8_t> buffer;
    bool operator==(const ContextState&) const = default;
};

ContextState StateOf(CSignerContext& context);
void PrintTo(const ContextState& state, std::ostream* os);

// The calls of a complete set-up of a new component.
extern const std::vector<std::string> kSetUpCalls;

// One way a call of a sequence can fail, and the error the operation must give for it.
struct FaultCase {
    std::string name;
    Fault fault;
    TorvelError error;
};

void PrintTo(const FaultCase& c, std::ostream* os);

// The component message every flagged fault carries, and how it reaches the caller.
extern const std::u16string kComponentMessage;
extern const std::string kComponentMessageUtf8;

// Each call of `calls` failing by status, and each QueryLastError reporting an error. An error
// reported right after LoginWithPin is a failed login.
std::vector<FaultCase> FaultsOf(const std::vector<std::string>& calls);

void ExpectError(const TorvelError& actual, const TorvelError& expected);

class SignerTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the component ready and forgets the calls that took.
    void MakeReady();
    // Answers a challenge, leaving the context verified, and forgets the calls.
    void MakeVerified();
    void SetBuffer(std::string_view bytes);
    std::string BufferText();
    // Takes the class object away and searches an empty folder: the class is not registered.
    void Unregister();

    static int Depth() { return posix::ComInitializationDepth(); }

    Recorder recorder;
    ::testing::NiceMock<MockDigest> first{recorder};
    ::testing::NiceMock<MockDigest> second{recorder};
    DigestFactory factory;
    std::optional<CSignerContext> context{std::in_place};

  private:
    // An empty folder searched in place of the built-in ones.
    struct Unregistered {
        TempDir empty;
        EnvGuard path{"TORVELHOST_COMPONENT_PATH", empty.path()};
    };
    DWORD cookie_ = 0;
    std::optional<Unregistered> unregistered_;
};

}  // namespace torvel::test
