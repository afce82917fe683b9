// Texts, variants and one-dimensional arrays of the component model, and their owners.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/com_ptr.h"

namespace torvel::test {
namespace {

// A BSTR points at its first character, not at the start of its allocation; the four bytes in
// front hold the length. They are copied out, as the text pointer is not one to a 32-bit integer.
// `text` must not be null.
std::uint32_t LengthPrefix(BSTR text) {
    std::uint32_t prefix = 0;
    std::memcpy(&prefix, reinterpret_cast<const char*>(text) - sizeof prefix, sizeof prefix);
    return prefix;
}

TEST(BstrTest, HoldsItsByteLengthBeforeTheTextAndAZeroAfter) {
    // Five units of two bytes each give a prefix of 10, while SysStringLen gives 5. The last two
    // units are one character as a surrogate pair but count as two, and the terminating zero is in
    // neither number.
    const char16_t chars[] = {u'a', 0, u'b', 0xD83D, 0xDE00};
    BSTR text = SysAllocStringLen(chars, 5);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 5u) << "embedded zeros count";
    EXPECT_EQ(LengthPrefix(text), 10u);
    EXPECT_EQ(std::u16string_view(text, 5), std::u16string_view(chars, 5));
    EXPECT_EQ(text[5], 0);
    SysFreeString(text);
}

// Null and empty have the same length but differ in ownership: a null source allocates nothing,
// while an empty one gives a real text that has to be freed.
TEST(BstrTest, NullAndEmptyTexts) {
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);

    BSTR empty = SysAllocString(u"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    EXPECT_EQ(LengthPrefix(empty), 0u);
    EXPECT_EQ(empty[0], 0);
    SysFreeString(empty);

    // Without a source the text has the asked length, left for the caller to fill, and is
    // terminated.
    BSTR unfilled = SysAllocStringLen(nullptr, 3);
    ASSERT_NE(unfilled, nullptr);
    EXPECT_EQ(SysStringLen(unfilled), 3u);
    EXPECT_EQ(unfilled[3], 0);
    SysFreeString(unfilled);
}

TEST(BstrTest, OwnerReadsUpToTheFirstZeroAndFreesWhatItHeld) {
    // The explicit length of 5 carries the text past its embedded zero. Length then counts all
    // five units, while View stops at the zero and shows two.
    Bstr text(std::u16string_view(u"ab\0cd", 5));
    EXPECT_EQ(text.Length(), 5u);
    EXPECT_EQ(text.View(), u"ab");

    // Put hands out the slot after freeing the old text; moving leaves the source empty.
    *text.Put() = SysAllocString(u"new");
    // A text has one owner at a time. If the source kept its pointer, both destructors would free
    // the same text.
    Bstr moved = std::move(text);
    EXPECT_EQ(text.Get(), nullptr);
    EXPECT_EQ(text.View(), u"");
    EXPECT_EQ(moved.View(), u"new");
    Bstr none;
    EXPECT_EQ(none.Length(), 0u);
}

TEST(SafeArrayTest, BoundsOfOneDimension) {
    // The arguments are element type, lower bound and count, so the upper bound is 5 + 3 - 1 = 7.
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 5, 3);
    ASSERT_NE(array, nullptr);
    LONG lower = 0;
    LONG upper = 0;
    EXPECT_EQ(SafeArrayGetDim(array), 1u);
    EXPECT_EQ(SafeArrayGetElemsize(array), 1u);
    EXPECT_EQ(SafeArrayGetLBound(array, 1, &lower), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(array, 1, &upper), S_OK);
    EXPECT_EQ(lower, 5);
    EXPECT_EQ(upper, 7);
    // Dimensions are numbered from 1, so for this array both 0 and 2 are out of range. A null
    // array or a null result pointer is a different error.
    EXPECT_EQ(SafeArrayGetLBound(array, 2, &lower), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetUBound(array, 0, &upper), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetLBound(nullptr, 1, &lower), E_INVALIDARG);
    EXPECT_EQ(SafeArrayGetUBound(array, 1, nullptr), E_INVALIDARG);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);

    EXPECT_EQ(SafeArrayCreateVector(VT_EMPTY, 0, 1), nullptr) << "no arrays of nothing";
    SAFEARRAY* longs = SafeArrayCreateVector(VT_I4, 0, 2);
    EXPECT_EQ(SafeArrayGetElemsize(longs), sizeof(LONG));
    EXPECT_EQ(SafeArrayDestroy(longs), S_OK);
}

TEST(SafeArrayTest, EmptyArrayHasUpperBoundBelowLowerAndUsableData) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, 0);
    ASSERT_NE(array, nullptr);
    LONG upper = 0;
    EXPECT_EQ(SafeArrayGetUBound(array, 1, &upper), S_OK);
    // 0 + 0 - 1 = -1, so the usual upper - lower + 1 gives a count of 0. The data pointer is still
    // not null, and callers need no special case for an empty array.
    EXPECT_EQ(upper, -1);
    void* data = nullptr;
    EXPECT_EQ(SafeArrayAccessData(array, &data), S_OK);
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(SafeArrayUnaccessData(array), S_OK);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST(SafeArrayTest, LockedArrayIsNotDestroyedNorClearedFromItsVariant) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_ARRAY | VT_UI1;
    value.parray = SafeArrayCreateVector(VT_UI1, 0, 4);
    void* data = nullptr;
    // Two accesses take two locks. After the first release one is left and the clear is still
    // refused; after the second it succeeds. A release with no lock left is an error of its own
    // rather than a count below zero.
    ASSERT_EQ(SafeArrayAccessData(value.parray, &data), S_OK);
    ASSERT_EQ(SafeArrayAccessData(value.parray, &data), S_OK);

    EXPECT_EQ(SafeArrayDestroy(value.parray), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(VariantClear(&value), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(value.vt, VT_ARRAY | VT_UI1) << "a failed clear leaves the value";
    EXPECT_EQ(SafeArrayUnaccessData(value.parray), S_OK);
    EXPECT_EQ(VariantClear(&value), DISP_E_ARRAYISLOCKED) << "locks are counted";
    EXPECT_EQ(SafeArrayUnaccessData(value.parray), S_OK);
    EXPECT_EQ(SafeArrayUnaccessData(value.parray), E_UNEXPECTED);
    EXPECT_EQ(VariantClear(&value), S_OK);
    EXPECT_EQ(value.vt, VT_EMPTY);
}

// Every kind of value a variant owns is freed by VariantClear (the leak checker of the
// sanitizer build watches this), and the variant is empty afterwards.
TEST(VariantTest, ClearFreesWhatTheValueOwns) {
    VARIANT values[4];
    // A VARIANT is a plain struct with no constructor, so its type is indeterminate until
    // VariantInit sets it; clearing it before that would act on garbage.
    for (VARIANT& v : values)
        VariantInit(&v);
    values[0].vt = VT_BSTR;
    values[0].bstrVal = SysAllocString(u"text");
    values[1].vt = VT_ARRAY | VT_UI1;
    values[1].parray = SafeArrayCreateVector(VT_UI1, 0, 16);
    values[2].vt = VT_ARRAY | VT_BSTR;
    values[2].parray = SafeArrayCreateVector(VT_BSTR, 0, 2);
    // Only one of the two elements gets a text. Clearing has to free that text along with the
    // array and accept the element left unset.
    static_cast<BSTR*>(values[2].parray->pvData)[0] = SysAllocString(u"one");
    values[3].vt = VT_ARRAY | VT_I4;
    // An array type with no array behind it is a valid value to clear: there is nothing to free,
    // and the type still becomes VT_EMPTY.
    values[3].parray = nullptr;
    for (VARIANT& v : values) {
        EXPECT_EQ(VariantClear(&v), S_OK);
        EXPECT_EQ(v.vt, VT_EMPTY);
    }
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

TEST(VariantTest, OwnersBuildTheirValues) {
    EXPECT_TRUE(Variant().IsEmpty());
    const Variant number = Variant::FromLong(-7);
    EXPECT_EQ(number.Get().vt, VT_I4);
    EXPECT_EQ(number.Get().lVal, -7);
    const Variant real = Variant::FromDouble(2.5);
    EXPECT_EQ(real.Get().vt, VT_R8);
    EXPECT_EQ(real.Get().dblVal, 2.5);

    const LONG longs[] = {1, -2, 3};
    const Variant array = Variant::FromLongs(longs);
    ASSERT_EQ(array.Get().vt, VT_ARRAY | VT_I4);
    EXPECT_EQ(std::memcmp(array.Get().parray->pvData, longs, sizeof longs), 0);
    EXPECT_FALSE(ByteArrayView::Of(array.Get())) << "32-bit elements are no bytes";

    const std::uint8_t bytes[] = {0, 1, 0xFF};
    Variant moved = Variant::FromBytes(bytes);
    // The target already holds a value, so the move has to replace it and not merely fill an empty
    // owner.
    Variant target = Variant::FromLong(1);
    target = std::move(moved);
    EXPECT_TRUE(moved.IsEmpty());
    const auto view = ByteArrayView::Of(target.Get());
    ASSERT_TRUE(view);
    EXPECT_EQ(std::vector(view->Bytes().begin(), view->Bytes().end()),
              std::vector<std::uint8_t>(std::begin(bytes), std::end(bytes)));

    // A detached value belongs to the caller: the owner is empty and frees nothing.
    Variant owner = Variant::FromLongs(longs);
    VARIANT handed = owner.Detach();
    EXPECT_TRUE(owner.IsEmpty());
    ASSERT_EQ(handed.vt, VT_ARRAY | VT_I4);
    EXPECT_EQ(std::memcmp(handed.parray->pvData, longs, sizeof longs), 0);
    EXPECT_EQ(VariantClear(&handed), S_OK);
}

TEST(ByteArrayViewTest, CountsByTheBoundsAndLocksTheArrayWhileItLives) {
    Variant value;
    value.Ptr()->vt = VT_ARRAY | VT_UI1;
    // Five elements from -2 run up to 2, and the view must count 2 - (-2) + 1 = 5. Taking the
    // upper bound for the size would give 2.
    value.Ptr()->parray = SafeArrayCreateVector(VT_UI1, -2, 5);
    {
        const auto view = ByteArrayView::Of(value.Get());
        ASSERT_TRUE(view);
        EXPECT_EQ(view->Bytes().size(), 5u);
        // The refusal is also what keeps the array alive for `value`, which still owns it after
        // the view is gone.
        EXPECT_EQ(SafeArrayDestroy(value.Ptr()->parray), DISP_E_ARRAYISLOCKED);
    }
    // The view has released its lock at the end of the block. With a lock left over, the variant
    // could not free its array, since VariantClear refuses a locked one.
    EXPECT_EQ(value.Get().parray->cLocks, 0u);

    // No bytes is not the same as no byte array: the result is a view of length 0, not a missing
    // view.
    Variant empty = Variant::FromBytes({});
    const auto view = ByteArrayView::Of(empty.Get());
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->Bytes().empty());
}

// Lent bytes are read in place, and the lender's end neither frees nor clears them.
TEST(LentBytesTest, ReadInPlaceAndLeftAsTheyWere) {
    std::vector<std::uint8_t> bytes = {'%', 'P', 'D', 'F', 0, 0xFF};
    const std::vector<std::uint8_t> before = bytes;
    {
        const LentBytes lent(bytes);
        ASSERT_FALSE(lent.IsEmpty());
        const auto view = ByteArrayView::Of(lent.Get());
        ASSERT_TRUE(view);
        // Equal pointers, not just equal contents, show that nothing was copied.
        EXPECT_EQ(view->Bytes().data(), bytes.data());
        EXPECT_EQ(view->Bytes().size(), bytes.size());
    }
    // Compared after the lender is gone, against a copy made before lending, so a change made by
    // its destructor would show.
    EXPECT_EQ(bytes, before);

    // This span has a null data pointer, yet it must still give a view, only an empty one.
    const LentBytes empty(std::span<const std::uint8_t>{});
    const auto view = ByteArrayView::Of(empty.Get());
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->Bytes().empty());
}

TEST(ByteArrayViewTest, RefusesWhatIsNoOneDimensionalByteArray) {
    Variant none;
    Variant number = Variant::FromLong(1);
    Variant null_array;
    null_array.Ptr()->vt = VT_ARRAY | VT_UI1;
    Variant two_dimensions = Variant::FromBytes(std::vector<std::uint8_t>(4));
    // Changes only the dimension count in the header; the array was made with a single bound. The
    // view has to refuse by that count and not go looking for a second bound.
    two_dimensions.Ptr()->parray->cDims = 2;
    // In turn: no value, a number, a byte array type with a null pointer, and more than one
    // dimension.
    for (const Variant* v : {&none, &number, &null_array, &two_dimensions}) {
        EXPECT_FALSE(ByteArrayView::Of(v->Get()));
    }
    // Put back so that the owner's destructor frees the array with the header it was created with.
    two_dimensions.Ptr()->parray->cDims = 1;
}

}  // namespace
}  // namespace torvel::test
