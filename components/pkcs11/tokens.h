// Choosing the token to work with, and opening a session with the one the settings name.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "components/pkcs11/error.h"
#include "components/pkcs11/module.h"
#include "components/pkcs11/session.h"

namespace torvel::pkcs11 {

// The token labelled `label`; with the empty label the first token in slot order that keeps
// a user's keys (initialised and needing a login), preferring one that holds a certificate.
// None gives ErrorKind::kNoToken with "No token found: insert your card" (naming the label
// when one was asked for).
Result<TokenInfo> ChooseToken(const std::shared_ptr<Module>& module, std::string_view label);

// Makes `session` a live session with the configured token. One still alive is kept; otherwise
// it is dropped and a session opened with the token ChooseToken finds for `label`, loading
// `module` from `module_path` first when it holds none (it stays loaded when no session opens).
Error EnsureConfiguredSession(std::optional<Session>& session, std::shared_ptr<Module>& module,
                              const std::string& module_path, std::string_view label);

}  // namespace torvel::pkcs11
