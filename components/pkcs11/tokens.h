// Choosing the token to work with.
#pragma once

#include <memory>
#include <string_view>

#include "components/pkcs11/error.h"
#include "components/pkcs11/module.h"

namespace torvel::pkcs11 {

// The token labelled `label`; with the empty label the first token in slot order that keeps
// a user's keys (initialised and needing a login), preferring one that holds a certificate.
// None gives ErrorKind::kNoToken with "No token found: insert your card" (naming the label
// when one was asked for).
Result<TokenInfo> ChooseToken(const std::shared_ptr<Module>& module, std::string_view label);

}  // namespace torvel::pkcs11
