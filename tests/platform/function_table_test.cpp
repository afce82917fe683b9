// Where each method of the signer component's interface sits in the function table, read at
// run time from pointers to virtual member functions. Under the Itanium C++ ABI such a pointer
// holds 1 + the byte offset of the method's slot; the declaration checks the same positions at
// compile time by counting.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "contracts/idigest.h"

namespace torvel::test {
namespace {

#if defined(__x86_64__) || defined(__i386__)

template <class Member>
std::ptrdiff_t SlotOf(Member member) {
    static_assert(sizeof(Member) == 2 * sizeof(std::ptrdiff_t));
    std::ptrdiff_t words[2];
    std::memcpy(words, &member, sizeof words);
    if ((words[0] & 1) == 0)
        return -1;  // not a virtual function
    return (words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

TEST(FunctionTableTest, EveryMethodSitsAtItsPosition) {
    const std::pair<std::ptrdiff_t, std::ptrdiff_t> slots[] = {
        {SlotOf(&IDigest::QueryInterface), 0},
        {SlotOf(&IDigest::AddRef), 1},
        {SlotOf(&IDigest::Release), 2},
        {SlotOf(&IDigest::GetTypeInfoCount), 3},
        {SlotOf(&IDigest::GetTypeInfo), 4},
        {SlotOf(&IDigest::GetIDsOfNames), 5},
        {SlotOf(&IDigest::Invoke), 6},
        {SlotOf(&IDigest::SetMode), 7},
        {SlotOf(&IDigest::SetConfiguration), 8},
        {SlotOf(&IDigest::Reserved9), 9},
        {SlotOf(&IDigest::SelectCertificate), 21},
        {SlotOf(&IDigest::GetConfiguration), 24},
        {SlotOf(&IDigest::SetOption), 27},
        {SlotOf(&IDigest::QueryLastError), 29},
        {SlotOf(&IDigest::CommitConfiguration), 32},
        {SlotOf(&IDigest::LoginWithPin), 34},
        {SlotOf(&IDigest::GetCertificateData), 35},
        {SlotOf(&IDigest::CreateDigest), 37},
        {SlotOf(&IDigest::ReleaseDigest), 38},
        {SlotOf(&IDigest::SignDigest), 41},
        {SlotOf(&IDigest::GetVersion), 78},
        {SlotOf(&IDigest::OpenCertificate), 80},
        {SlotOf(&IDigest::LoadCertificate), 81},
        {SlotOf(&IDigest::CloseCertificate), 82},
        {SlotOf(&IDigest::GetCertificateName), 84},
        {SlotOf(&IDigest::EncodeBytes), 87},
        {SlotOf(&IDigest::DecodeText), 88},
        {SlotOf(&IDigest::GenerateChallenge), 89},
        {SlotOf(&IDigest::Configure), 147},
        {SlotOf(&IDigest::Reserved221), 221},
        {SlotOf(&IDigest::VerifySignature), 222},
    };
    for (const auto& [actual, expected] : slots)
        EXPECT_EQ(actual, expected);
}

#else

TEST(FunctionTableTest, EveryMethodSitsAtItsPosition) {
    GTEST_SKIP() << "pointers to virtual members are read here in the x86 Itanium form only";
}

#endif

}  // namespace
}  // namespace torvel::test
