// The document buffer: windows read out of it, and what an append refuses.
#include <climits>
#include <cstring>

#include "platform/text.h"
#include "signer/byte_buffer.h"
#include "tests/signer/signer_fixture.h"

namespace torvel::test {
namespace {

// Borrows the string's bytes without copying them, so the string must outlive the span. A
// temporary works as an argument, since it lives until the call that takes the span has returned.
std::span<const std::uint8_t> AsBytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Byte i is the letter 'a' + i % 26, so a window read at a wrong offset gives other text unless it
// is off by a multiple of 26: offset 3 and size 4 give "defg".
std::string Pattern(std::size_t length) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
}

struct WindowCase {
    const char* name;
    std::size_t length;
    std::int32_t offset;
    std::int32_t size;
    // The error code, or 0 and the window [start, start + count) whose text comes back.
    std::int32_t code;
    std::size_t start = 0;
    std::size_t count = 0;
};

// GoogleTest finds this by argument-dependent lookup and prints the name where it would otherwise
// dump the struct's bytes.
void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadWindow : public SignerTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(ReadWindow, ReadsTheClampedWindowOrRefuses) {
    const WindowCase& c = GetParam();
    SetBuffer(Pattern(c.length));
    MakeReady();
    const ContextState before = StateOf(*context);

    const auto result = context->ReadBuffer(c.offset, c.size);
    EXPECT_EQ(StateOf(*context), before);
    if (c.code != ERR_NONE) {
        ExpectError(result.error(), TorvelError::FromCode(c.code));
        EXPECT_TRUE(recorder.calls.empty());
        return;
    }
    ASSERT_EQ(result.error().code, ERR_NONE);
    // The mock's EncodeBytes turns each byte into one character, so the narrowed text can be
    // compared with the buffer's own bytes. For offset 9 of 10 with size 100 that is the single
    // letter "j".
    EXPECT_EQ(WideToAnsi(result.value().View()), BufferText().substr(c.start, c.count));
    // EncodeBytes and the QueryLastError after it. A window of zero bytes makes both calls too.
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[0].substr(0, 12), "EncodeBytes(") << "one array, lower bound 0";
    // Describe writes '@' for a lower bound other than 0, and the pattern's letters cannot supply
    // one.
    EXPECT_EQ(recorder.calls[0].find('@'), std::string::npos);
}

// The rows fix the order of the checks: the offset first, then the clamp to the end, then the
// limit of 524288 bytes on what is left. Offset INT_MAX with size INT_MAX is an offset error; from
// offset 75712 a buffer of 600000 leaves exactly 524288 and is read, while from 75711 it leaves
// 524289 and is refused. With sizes of INT_MAX, offset plus size does not fit 32 signed bits.
INSTANTIATE_TEST_SUITE_P(
    Rules, ReadWindow,
    ::testing::Values(
        WindowCase{"empty_buffer", 0, 0, 0, ERR_INVALID_OFFSET},
        WindowCase{"empty_buffer_with_size", 0, 0, 10, ERR_INVALID_OFFSET},
        WindowCase{"offset_minus_one", 10, -1, 5, ERR_INVALID_OFFSET},
        WindowCase{"offset_most_negative", 10, INT_MIN, 5, ERR_INVALID_OFFSET},
        WindowCase{"offset_at_end", 10, 10, 1, ERR_INVALID_OFFSET},
        WindowCase{"offset_past_end", 10, 11, 0, ERR_INVALID_OFFSET},
        WindowCase{"offset_largest", 10, INT_MAX, INT_MAX, ERR_INVALID_OFFSET},
        WindowCase{"window", 10, 3, 4, ERR_NONE, 3, 4},
        WindowCase{"last_byte_clamped", 10, 9, 100, ERR_NONE, 9, 1},
        WindowCase{"size_zero_reads_nothing", 10, 0, 0, ERR_NONE, 0, 0},
        WindowCase{"negative_size_reads_nothing", 10, 3, -1, ERR_NONE, 3, 0},
        WindowCase{"most_negative_size_reads_nothing", 10, 0, INT_MIN, ERR_NONE, 0, 0},
        WindowCase{"limit_accepted", 600000, 0, 524288, ERR_NONE, 0, 524288},
        WindowCase{"limit_plus_one_refused", 600000, 0, 524289, ERR_SIZE_LIMIT},
        WindowCase{"clamped_still_over_the_limit", 600000, 0, 1000000, ERR_SIZE_LIMIT},
        WindowCase{"clamped_within_the_limit", 600000, 100000, 1000000, ERR_NONE, 100000, 500000},
        WindowCase{"clamped_to_exactly_the_limit", 600000, 75712, INT_MAX, ERR_NONE, 75712, 524288},
        WindowCase{"clamped_to_one_over_the_limit", 600000, 75711, INT_MAX, ERR_SIZE_LIMIT}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignerTest, AppendsPiecesInOrderAndClears) {
    MakeReady();
    EXPECT_EQ(context->GetBufferSize().value(), 0);
    EXPECT_EQ(context->ClearBuffer().code, ERR_NONE) << "clearing an empty buffer";
    EXPECT_EQ(context->AppendBuffer("ab").code, ERR_NONE);
    EXPECT_EQ(context->AppendBuffer("").code, ERR_NONE) << "an empty piece appends nothing";
    EXPECT_EQ(context->AppendBuffer("cd").code, ERR_NONE);
    EXPECT_EQ(BufferText(), "abcd");
    EXPECT_EQ(context->GetBufferSize().value(), 4);
    // Each append logs DecodeText and its query, while size and clear log nothing, so the second
    // append starts at index 2. The empty piece still goes to the component.
    EXPECT_EQ(recorder.calls[2], "DecodeText('',empty)");
    EXPECT_EQ(context->ClearBuffer().code, ERR_NONE);
    EXPECT_EQ(context->GetBufferSize().value(), 0);
    EXPECT_EQ(context->ReadBuffer(0, 0).error().code, ERR_INVALID_OFFSET);
}

// What DecodeText may leave behind instead of a one-dimensional byte array. Each is freed by
// the context (the sanitizer build's leak checker watches).
struct AnswerCase {
    const char* name;
    // Fills the VARIANT as DecodeText would; what it allocates passes to the context. A plain
    // function pointer is enough because the lambdas below capture nothing.
    void (*make)(VARIANT* value);
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class DecodeAnswer : public SignerTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(DecodeAnswer, OtherThanAByteArrayIsRefusedWithTheBufferUnchanged) {
    SetBuffer("xy");
    MakeReady();
    // The status is S_OK, which leaves the value itself as the one ground for refusal. This action
    // takes the place of the mock's default, so the call is not logged.
    EXPECT_CALL(first, DecodeText).WillOnce([](BSTR, VARIANT* value) {
        GetParam().make(value);
        return S_OK;
    });
    const ContextState before = StateOf(*context);
    ExpectError(context->AppendBuffer("AAAA"), TorvelError::FromCode(ERR_COM_CALL));
    EXPECT_EQ(StateOf(*context), before);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DecodeAnswer,
    ::testing::Values(AnswerCase{"empty", [](VARIANT*) {}},
                      AnswerCase{"number",
                                 [](VARIANT* v) {
                                     v->vt = VT_I4;
                                     v->lVal = 4;
                                 }},
                      AnswerCase{"text",
                                 [](VARIANT* v) {
                                     v->vt = VT_BSTR;
                                     v->bstrVal = SysAllocString(u"AAAA");
                                 }},
                      AnswerCase{"array_of_numbers",
                                 [](VARIANT* v) {
                                     v->vt = VT_ARRAY | VT_I4;
                                     v->parray = SafeArrayCreateVector(VT_I4, 0, 2);
                                 }},
                      AnswerCase{"byte_array_without_array",
                                 [](VARIANT* v) { v->vt = VT_ARRAY | VT_UI1; }},
                      AnswerCase{"two_dimensions",
                                 [](VARIANT* v) {
                                     v->vt = VT_ARRAY | VT_UI1;
                                     v->parray = SafeArrayCreateVector(VT_UI1, 0, 4);
                                     // Just the dimension count is raised; the array was made with
                                     // a single bound, so a reader has to check cDims before it
                                     // looks for a second one.
                                     v->parray->cDims = 2;
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignerTest, DecodedBytesAreTakenByTheBoundsWhateverTheTypeTag) {
    MakeReady();
    EXPECT_CALL(first, DecodeText).WillOnce([](BSTR, VARIANT* v) {
        // The tag names no element type and the lower bound is 1, so the elements are numbered 1
        // to 3. All three must arrive: the count comes from the bounds, and the lower bound does
        // not shift the start of the data.
        v->vt = VT_ARRAY;
        v->parray = SafeArrayCreateVector(VT_UI1, 1, 3);
        std::memcpy(v->parray->pvData, "xyz", 3);
        return S_OK;
    });
    EXPECT_EQ(context->AppendBuffer("eHl6").code, ERR_NONE);
    EXPECT_EQ(BufferText(), "xyz");
}

// The buffer never grows past what a signed 32-bit size can report. The component's array
// claims more elements than it holds: the append must refuse on the count alone, before any
// byte is read (the address sanitizer would catch a read).
TEST_F(SignerTest, AppendPastTheLargestReportableSizeIsRefused) {
    MakeReady();
    // Each pair passes 2147483647 in total: the first through its claim alone, the second as 10 +
    // 2147483638, the third with a claim that would still fit an empty buffer. Adding the sizes in
    // 32 signed bits would overflow instead of refusing.
    const struct {
        std::size_t held;
        ULONG claimed;
    } cases[] = {{0, 0x80000000u}, {10, 0x80000000u - 10}, {600000, 0x7FFFFFFFu}};
    for (const auto& c : cases) {
        SetBuffer(Pattern(c.held));
        // GoogleMock tries a newer expectation before older ones, so each round meets its own. The
        // lambda can hold c by reference because it runs within the same round.
        EXPECT_CALL(first, DecodeText).WillOnce([&c](BSTR, VARIANT* v) {
            v->vt = VT_ARRAY | VT_UI1;
            v->parray = SafeArrayCreateVector(VT_UI1, 0, 1);
            v->parray->rgsabound[0].cElements = c.claimed;
            return S_OK;
        });
        const ContextState before = StateOf(*context);
        const TorvelError error = context->AppendBuffer("AAAA");
        EXPECT_EQ(error.code, ERR_SIZE_LIMIT) << c.held << " + " << c.claimed;
        EXPECT_FALSE(error.message.empty());
        EXPECT_EQ(StateOf(*context), before);
    }
}

// A signed document built around the buffer's bytes: the bytes keep their order between the
// parts, whether the storage must grow or has room, and an empty buffer takes the parts alone.
TEST(ByteBufferSurround, PutsTheContentsBetweenHeadAndTail) {
    const struct {
        std::size_t held;
        std::string head;
        std::string tail;
    } cases[] = {{0, "head", "tail"}, {5, "", "update"},    {5, "head", ""},
                 {5, "", ""},         {70000, "h", "tail"}, {1 << 20, std::string(300, 'h'), "t"}};
    for (const auto& c : cases) {
        // The parts must come out the same whether the contents have to move to new storage or the
        // capacity already there is enough.
        for (const bool room : {false, true}) {
            ByteBuffer buffer;
            const std::string held = Pattern(c.held);
            if (room) {
                // Appending more and clearing it leaves capacity beyond the contents.
                ASSERT_TRUE(buffer.Append(AsBytes(held + c.head + c.tail + "spare")));
                buffer.clear();
            }
            ASSERT_TRUE(buffer.Append(AsBytes(held)));
            ASSERT_TRUE(buffer.Surround(AsBytes(c.head), AsBytes(c.tail)));
            EXPECT_EQ(std::string(buffer.begin(), buffer.end()), c.head + held + c.tail)
                << c.held << " bytes, head " << c.head.size() << ", room " << room;
        }
    }
}

// A document signed again: the second head finds the room before the contents used up.
TEST(ByteBufferSurround, SurroundsTwiceAndClearsToTheFullRoom) {
    ByteBuffer buffer;
    const std::string held = Pattern(100000);
    const std::string first(200, 'a');
    const std::string second(200, 'b');
    ASSERT_TRUE(buffer.Append(AsBytes(held)));
    ASSERT_TRUE(buffer.Surround(AsBytes(first), AsBytes("1")));
    ASSERT_TRUE(buffer.Surround(AsBytes(second), AsBytes("2")));
    // The newer head goes before the older one and the newer tail after the older: 200 b, 200 a,
    // the contents, then 1 and 2.
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), second + first + held + "12");
    buffer.clear();
    ASSERT_TRUE(buffer.Append(AsBytes("x")));
    // After the clear, none of the earlier heads, contents or tails may come back. The empty span
    // stands for no tail.
    ASSERT_TRUE(buffer.Surround(AsBytes(first), {}));
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), first + "x");
}

}  // namespace
}  // namespace torvel::test
