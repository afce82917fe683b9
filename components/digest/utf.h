// UTF-8 and UTF-16 conversions for the component's texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "components/pkcs11/secret.h"

namespace torvel::digest {

// Invalid UTF-8 sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// No value when the text holds an unpaired surrogate.
std::optional<std::string> Utf16ToUtf8(std::u16string_view text);
// The same, written into a secret so that no unwiped copy is left; false on an unpaired
// surrogate.
bool Utf16ToUtf8(std::u16string_view text, pkcs11::Secret& out);

}  // namespace torvel::digest
