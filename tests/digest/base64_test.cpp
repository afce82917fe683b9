// The base64 codec against OpenSSL's, and its strictness.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <string>

#include "components/digest/base64.h"
#include "tests/digest/test_tokens.h"

namespace torvel::test {
namespace {

using digest::Base64Decode;
using digest::Base64Encode;

TEST(Base64, AgreesWithOpenSslOnRandomData) {
    for (std::size_t length : {0, 1, 2, 3, 4, 5, 31, 32, 33, 1000, 65536 + 1}) {
        Bytes data(length);
        if (length)
            RAND_bytes(data.data(), static_cast<int>(length));
        const std::string expected = EncodeBase64(data);
        EXPECT_EQ(Base64Encode(data), expected) << length;
        std::u16string wide(expected.size(), u'\0');
        Base64Encode(data, wide.data());
        EXPECT_EQ(wide, std::u16string(expected.begin(), expected.end()));
        EXPECT_EQ(Base64Decode(expected), data) << length;
        EXPECT_EQ(Base64Decode(wide), data) << length;
    }
}

TEST(Base64, RefusesAnythingButStrictText) {
    for (std::string_view bad : {"A", "AB", "ABC", "AB=", "A===", "====", "AB=C", "ABC\n", " ABC",
                                 "AB==AB==", "ABC=ABCD", "AB-_", "ABC!",
                                 // padding that drops bits which are not zero
                                 "AB==", "ABD="}) {
        EXPECT_FALSE(Base64Decode(bad)) << bad;
    }
    EXPECT_EQ(Base64Decode("AA=="), Bytes{0});
    EXPECT_EQ(Base64Decode("AAE="), (Bytes{0, 1}));
    // Wide characters whose low byte is a letter of the alphabet are still foreign.
    for (std::u16string_view bad : {u"\u0141AAA", u"AAA\u0100", u"AA\uFF3D="}) {
        EXPECT_FALSE(Base64Decode(bad));
    }
}

}  // namespace
}  // namespace torvel::test
