// CDigest's work that needs no token: base64, digests, challenges, certificates and their
// names, signature checks, modes, options and the last-error convention.
#include <gtest/gtest.h>

#include "tests/digest/component_fixture.h"

namespace torvel::test {
namespace {

using ValueComponent = ComponentTest;

Bytes DevCertificate() {
    const std::string text = ReadFile(TORVELHOST_SOURCE_DIR "/tests/keys/challenge-dev-cert.der");
    // Copying char by char keeps the byte values: 0xFF, which is -1 where char is signed, converts
    // back to 255.
    return Bytes(text.begin(), text.end());
}

TEST_F(ValueComponent, Base64RoundTripsAndRefusesInvalidTextWhole) {
    const Bytes bytes = {0x00, 0xFF, 0x10, 0x80, 0x7F};
    Bstr text;
    ASSERT_EQ(digest_->EncodeBytes(Variant::FromBytes(bytes).Get(), text.Put()), S_OK);
    // The bytes 00 FF 10 give "AP8Q"; the remaining 80 7F give "gH8" and one padding sign.
    EXPECT_EQ(text.View(), u"AP8QgH8=");
    Variant decoded;
    ASSERT_EQ(digest_->DecodeText(text.Get(), decoded.Put()), S_OK);
    EXPECT_EQ(Bytes(ByteArrayView::Of(decoded.Get())->Bytes().begin(),
                    ByteArrayView::Of(decoded.Get())->Bytes().end()),
              bytes);

    // In order: padding left out, a space inside, dropped bits that are not zero, and padding
    // before the end. In the third, '9' is 61 (111101), whose last two bits would be lost, while
    // '8' is 60 (111100).
    for (const char16_t* bad : {u"AP8QgH8", u"AP8Q gH8=", u"AP8QgH9=", u"AP8=gH8="}) {
        Variant out;
        ASSERT_EQ(digest_->DecodeText(Bstr(bad).Get(), out.Put()), S_OK);
        const LastError error = Error();
        EXPECT_TRUE(error.failed);
        EXPECT_EQ(error.number, 2);
        EXPECT_EQ(error.message, "The text is not valid base64");
        EXPECT_TRUE(out.IsEmpty());
    }
    // The next call clears the error.
    Variant empty;
    ASSERT_EQ(digest_->DecodeText(Bstr(u"").Get(), empty.Put()), S_OK);
    EXPECT_FALSE(Error().failed);
    // Empty text is valid and gives a byte array of length 0, unlike the refused texts above,
    // which leave the variant empty.
    EXPECT_EQ(ByteArrayView::Of(empty.Get())->Bytes().size(), 0u);
}

TEST_F(ValueComponent, EncodingNeedsAByteArray) {
    Bstr text;
    ASSERT_EQ(digest_->EncodeBytes(Variant::FromLong(3).Get(), text.Put()), S_OK);
    EXPECT_EQ(Error().number, 1);
}

TEST_F(ValueComponent, DigestKindSixteenTakesExactlyThirtyTwoBytes) {
    struct Case {
        LONG kind;
        std::size_t length;
        bool ok;
    };
    // The lengths 31 and 33 lie right beside the accepted one, and kind 15 comes with a correct
    // length so that only the kind can be at fault.
    for (const Case& c : {Case{16, 32, true}, Case{16, 31, false}, Case{16, 33, false},
                          Case{16, 0, false}, Case{15, 32, false}}) {
        // Starting at -1 shows that a refused call writes 0 to the handle rather than leaving it
        // alone.
        LONG digest = -1;
        ASSERT_EQ(
            digest_->CreateDigest(c.kind, Variant::FromBytes(Bytes(c.length, 7)).Get(), &digest),
            S_OK);
        EXPECT_EQ(Error().failed, !c.ok) << c.kind << " " << c.length;
        EXPECT_EQ(digest != 0, c.ok);
    }
}

TEST_F(ValueComponent, HandlesAreCheckedAndGivenBackOnce) {
    const LONG digest = MakeDigest(Bytes(32, 1));
    EXPECT_EQ(digest_->ReleaseDigest(digest), S_OK);
    EXPECT_FALSE(Error().failed);
    EXPECT_EQ(digest_->ReleaseDigest(digest), S_OK);
    EXPECT_EQ(Error().message, "Unknown digest handle " + std::to_string(digest));

    LONG info = 0;
    // The handle is wrong twice over: it was released above, and it stood for a digest, not a
    // certificate.
    EXPECT_EQ(digest_->OpenCertificate(digest, &info), S_OK);
    EXPECT_EQ(Error().number, 1);
    EXPECT_EQ(digest_->CloseCertificate(12345), S_OK);
    EXPECT_EQ(Error().number, 1);
}

TEST_F(ValueComponent, ChallengeAnsweredWithTheDevelopmentKeyVerifies) {
    // Filled with zeros beforehand, so the comparison below shows that the call really replaced
    // the content. That 32 random bytes are all zero is too unlikely to matter.
    Variant challenge = Variant::FromBytes(Bytes(32, 0));
    ASSERT_EQ(digest_->GenerateChallenge(32, challenge.Ptr()), S_OK);
    const auto view = ByteArrayView::Of(challenge.Get());
    ASSERT_TRUE(view);
    const Bytes bytes(view->Bytes().begin(), view->Bytes().end());
    ASSERT_EQ(bytes.size(), 32u);
    EXPECT_NE(bytes, Bytes(32, 0));

    LONG certificate = 0;
    ASSERT_EQ(digest_->LoadCertificate(Variant::FromBytes(DevCertificate()).Get(), &certificate),
              S_OK);
    // The 32 challenge bytes serve as the digest value as they stand, which suits kind 16.
    const LONG digest = MakeDigest(bytes);
    Bytes answer = SignWithPemKey(TORVELHOST_SOURCE_DIR "/tests/keys/challenge-dev-key.pem", bytes);
    LONG result = -1;
    ASSERT_EQ(
        digest_->VerifySignature(certificate, digest, Variant::FromBytes(answer).Get(), &result),
        S_OK);
    EXPECT_EQ(result, 0);
    for (Bytes wrong : {Bytes{}, Bytes(answer.begin(), answer.end() - 1), answer}) {
        // The empty and the shortened answer are wrong already; only the full-length copy matches
        // in size, and it gets the top bit of its first byte flipped.
        if (wrong.size() == answer.size())
            wrong[0] ^= 0x80;
        ASSERT_EQ(
            digest_->VerifySignature(certificate, digest, Variant::FromBytes(wrong).Get(), &result),
            S_OK);
        EXPECT_EQ(result, 1);
        EXPECT_FALSE(Error().failed);
    }
}

TEST_F(ValueComponent, ChallengeSizesOutsideTheRangeAreRefused) {
    for (LONG count : {0, -1, 65537}) {
        Variant data;
        ASSERT_EQ(digest_->GenerateChallenge(count, data.Put()), S_OK);
        EXPECT_EQ(Error().number, 1) << count;
    }
}

TEST_F(ValueComponent, LoadingRefusesBytesThatAreNoCertificate) {
    // Starts at -1 so that the 0 expected below must have been written by the failed call.
    LONG certificate = -1;
    ASSERT_EQ(digest_->LoadCertificate(Variant::FromBytes(Bytes{1, 2, 3}).Get(), &certificate),
              S_OK);
    EXPECT_EQ(Error().message, "The certificate cannot be read");
    EXPECT_EQ(certificate, 0);
}

TEST_F(ValueComponent, NameFormsOfSubjectAndIssuer) {
    LONG certificate = 0;
    ASSERT_EQ(
        digest_->LoadCertificate(Variant::FromBytes(Tokens().rsa_certificate).Get(), &certificate),
        S_OK);
    LONG info = 0;
    // Names are asked for through this second handle and not through the certificate's own; it is
    // closed separately.
    ASSERT_EQ(digest_->OpenCertificate(certificate, &info), S_OK);
    struct Case {
        LONG form;
        LONG party;
        const char* name;
    };
    // Form 3 gives an empty name without flagging an error, so callers must treat an empty name as
    // a possible result. Parties 1 and 2 give the same name for this certificate.
    for (const Case& c :
         {Case{1, 1, "O=Torvel Tests,CN=Torvel Test rsa"}, Case{2, 1, "Torvel Test rsa"},
          Case{3, 1, ""}, Case{4, 1, "Torvel Test rsa"}, Case{4, 2, "Torvel Test rsa"}}) {
        Bstr name;
        ASSERT_EQ(digest_->GetCertificateName(info, c.form, c.party, name.Put()), S_OK);
        EXPECT_FALSE(Error().failed);
        EXPECT_EQ(WideToAnsi(name.View()), c.name) << c.form << "/" << c.party;
    }
    // Each pair has one value out of range and one that worked above, so the checks of form and
    // party are tested apart from each other.
    for (auto [form, party] : {std::pair{0, 1}, {6, 1}, {4, 0}, {4, 3}}) {
        Bstr name;
        ASSERT_EQ(digest_->GetCertificateName(info, form, party, name.Put()), S_OK);
        EXPECT_EQ(Error().number, 1) << form << "/" << party;
    }
    EXPECT_EQ(digest_->CloseCertificate(info), S_OK);
    Bstr after;
    // Form 4 with party 1 succeeded above, so the closed handle is the only reason for this error.
    digest_->GetCertificateName(info, 4, 1, after.Put());
    EXPECT_EQ(Error().number, 1);
}

TEST_F(ValueComponent, ModesAndOptionsTakeOnlyTheirValues) {
    for (LONG mode : {0, 1}) {
        EXPECT_EQ(digest_->SetMode(mode), S_OK);
        EXPECT_FALSE(Error().failed);
    }
    EXPECT_EQ(digest_->SetMode(2), S_OK);
    EXPECT_EQ(Error().message, "Unknown mode 2");

    EXPECT_EQ(digest_->SetOption(0, Variant::FromLong(0).Get()), S_OK);
    EXPECT_FALSE(Error().failed);
    EXPECT_EQ(digest_->SetOption(2, Variant::FromLong(0).Get()), S_OK);
    EXPECT_EQ(Error().message, "Unknown option 2");
    // The number is an allowed one, but it comes as a double: the option takes its value only as a
    // LONG.
    EXPECT_EQ(digest_->SetOption(1, Variant::FromDouble(1).Get()), S_OK);
    EXPECT_EQ(Error().number, 1);
    // Now the type is right and the value is not, since 2 is neither 0 nor 1.
    EXPECT_EQ(digest_->SetOption(1, Variant::FromLong(2).Get()), S_OK);
    EXPECT_EQ(Error().number, 1);
}

TEST_F(ValueComponent, NullResultsAreRefusedByStatus) {
    // Missing output pointers are the exception to the rule that calls return S_OK and leave the
    // failure to the last error: here the status itself says so.
    EXPECT_EQ(digest_->GetVersion(nullptr, nullptr), E_POINTER);
    EXPECT_EQ(digest_->QueryLastError(nullptr, nullptr, nullptr), E_POINTER);
    EXPECT_EQ(digest_->EncodeBytes(Variant::FromBytes({}).Get(), nullptr), E_POINTER);
    LONG number = 0;
    Bstr version;
    EXPECT_EQ(digest_->GetVersion(&number, version.Put()), S_OK);
    EXPECT_EQ(version.View(), u"1.0.0");
}

}  // namespace
}  // namespace torvel::test
