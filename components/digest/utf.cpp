/*
 * Both overloads test for unpaired surrogates before converting, so refused text leaves the secret
 * untouched.
 */
#include "components/digest/utf.h"

#include "platform/utf8.h"

namespace torvel::digest {

std::optional<std::string> Utf16ToUtf8Strict(std::u16string_view text) {
    if (HasUnpairedSurrogate(text))
        return std::nullopt;
    return ::torvel::Utf16ToUtf8Lossy(text);
}

bool Utf16ToUtf8Strict(std::u16string_view text, pkcs11::Secret& out) {
    if (HasUnpairedSurrogate(text))
        return false;
    return ForEachUtf8Byte(text, [&out](char c) { return out.Append(c); });
}

}  // namespace torvel::digest
