// An attached CMS made from the detached one with the content spliced in: for every content
// size where one of the enclosing lengths changes its encoding's size, the result is the DER
// that OpenSSL reads back and writes out unchanged, holding exactly the content.
#include <gtest/gtest.h>

#include <openssl/cms.h>

#include <memory>
#include <string_view>

#include "components/signing_control/attached_content.h"
#include "components/signing_control/token_signer.h"
#include "tests/digest/test_tokens.h"

namespace torvel::test {
namespace {

using CmsPtr = std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)>;

// Whether `der` is canonical DER of a ContentInfo whose content is `content`.
::testing::AssertionResult ReadsBackAs(const Bytes& der, const Bytes& content) {
    const unsigned char* p = der.data();
    const CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(der.size())),
                     CMS_ContentInfo_free);
    if (!cms || p != der.data() + der.size())
        return ::testing::AssertionFailure() << "OpenSSL does not read it whole";
    ASN1_OCTET_STRING** held = CMS_get0_content(cms.get());
    if (!held || !*held ||
        Bytes(ASN1_STRING_get0_data(*held),
              ASN1_STRING_get0_data(*held) + ASN1_STRING_length(*held)) != content) {
        return ::testing::AssertionFailure() << "the content differs";
    }
    unsigned char* again = nullptr;
    const int length = i2d_CMS_ContentInfo(cms.get(), &again);
    const bool same = length > 0 && Bytes(again, again + length) == der;
    OPENSSL_free(again);
    return same ? ::testing::AssertionSuccess()
                : ::testing::AssertionFailure() << "OpenSSL encodes it otherwise";
}

TEST(AttachedContent, IsTheDerOpensslWritesAtEveryLengthBoundary) {
    signing_control::TokenSigner signer({Tokens().module, kRsaToken});
    const Bytes signed_text = {'x'};
    auto detached = signer.Sign(std::string_view(kPin), signed_text, true, {});
    ASSERT_TRUE(detached.Ok()) << detached.error().message;
    const Bytes& der = detached->cms.head;
    ASSERT_TRUE(detached->cms.body.empty() && detached->cms.tail.empty());

    // Contents whose own length or an enclosing one crosses 128, 256 or 65,536 bytes.
    const Bytes content(65536 + 8, 0xA5);
    for (std::size_t size = 0; size <= content.size(); ++size) {
        const bool near_boundary = size < 300 || size + der.size() + 32 >= 65536;
        if (!near_boundary)
            continue;
        const auto pieces = signing_control::AttachContent(der, std::span(content).first(size));
        ASSERT_TRUE(pieces) << size;
        ASSERT_EQ(pieces->body.data(), content.data()) << "the content is borrowed, not copied";
        ASSERT_TRUE(ReadsBackAs(pieces->Joined(), Bytes(content.begin(), content.begin() + size)))
            << size;
    }
}

TEST(AttachedContent, RefusesWhatIsNoDetachedSignedData) {
    signing_control::TokenSigner signer({Tokens().module, kRsaToken});
    // The signature borrows its content, which must outlive it.
    const Bytes signed_content = {'x'};
    auto attached = signer.Sign(std::string_view(kPin), signed_content, false, {});
    ASSERT_TRUE(attached.Ok()) << attached.error().message;
    const Bytes whole = attached->cms.Joined();
    const Bytes content = {'y'};
    EXPECT_FALSE(signing_control::AttachContent(whole, content)) << "content already attached";
    EXPECT_FALSE(signing_control::AttachContent({}, content));
    const Bytes cut(whole.begin(), whole.end() - 1);
    EXPECT_FALSE(signing_control::AttachContent(cut, content));
}

}  // namespace
}  // namespace torvel::test
