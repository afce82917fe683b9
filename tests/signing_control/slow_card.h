// A slow card in a chosen reader for the control's tests: the settings name the slow module in
// front of the SoftHSM2 RSA test token while the object lives, and its variables shape the card.
#pragma once

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "components/digest/settings.h"
#include "tests/digest/test_tokens.h"
#include "tests/support/env_guard.h"
#include "tests/support/host_process.h"

namespace torvel::test {

class SlowCard {
  public:
    SlowCard(const std::string& flags, int milliseconds)
        : target_("TORVELHOST_TEST_SLOW_TARGET", Tokens().module),
          log_("TORVELHOST_TEST_SLOW_LOG", dir_.File("card.log")),
          flags_(std::in_place, "TORVELHOST_TEST_SLOW_FLAGS", flags),
          wait_("TORVELHOST_TEST_SLOW_MS", std::to_string(milliseconds)),
          pad_("TORVELHOST_TEST_SLOW_PAD_PIN", kPin) {
        EXPECT_EQ(digest::SaveSettings({TORVEL_SLOW_PKCS11, kRsaToken}), "");
    }
    ~SlowCard() { EXPECT_EQ(digest::SaveSettings({Tokens().module, kRsaToken}), ""); }

    // What the card did so far, one line per call started or ended.
    std::string Log() const {
        std::ifstream file(dir_.File("card.log"));
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    bool Inside(const std::string& call) const {
        const std::string log = Log();
        return log.find(call + "\n") != std::string::npos &&
               log.find(call + "-done\n") == std::string::npos;
    }
    void Set(const char* flags) { flags_.emplace("TORVELHOST_TEST_SLOW_FLAGS", flags); }

  private:
    TempDir dir_;
    EnvGuard target_;
    EnvGuard log_;
    std::optional<EnvGuard> flags_;
    EnvGuard wait_;
    EnvGuard pad_;
};

}  // namespace torvel::test
