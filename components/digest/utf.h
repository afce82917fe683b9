// UTF-16 to UTF-8 for the component's texts, refusing what would not convert back unchanged.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "components/pkcs11/secret.h"

namespace torvel::digest {

// The shared conversion (platform/utf8.h), refusing text with an unpaired surrogate: a PIN or a
// name with one would otherwise reach the token changed. No value for such text.
std::optional<std::string> Utf16ToUtf8Strict(std::u16string_view text);
// The same, written into a secret so that no unwiped copy is left; false on an unpaired
// surrogate.
bool Utf16ToUtf8Strict(std::u16string_view text, pkcs11::Secret& out);

}  // namespace torvel::digest
