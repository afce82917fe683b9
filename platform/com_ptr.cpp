/*
 * Builds the BSTR and VARIANT values that COM calls take from native text, numbers and spans, and
 * reads such values back. A failed allocation raises no error: the text stays null and the variant
 * stays empty, so callers have to look at the result. Arrays are filled between
 * SafeArrayAccessData and SafeArrayUnaccessData, and go into a variant only once complete.
 * LentBytes and ByteArrayView copy nothing, so the bytes or array they refer to must outlive them.
 */
#include "platform/com_ptr.h"

#include <cstring>
#include <limits>

#include "platform/ascii.h"
#include "platform/memory.h"
#include "platform/text.h"

namespace torvel {

Bstr::Bstr(std::u16string_view text)
    : s_(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                           static_cast<UINT>(text.size()))) {}

Bstr Bstr::FromAnsi(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    // ASCII, as all base64 text is, widens byte for byte straight into the new text.
    Bstr result;
    // With a null source the characters are allocated but left undefined until the widening below
    // writes them.
    result.s_ = SysAllocStringLen(nullptr, static_cast<UINT>(text.size()));
    if (!result.s_)
        return result;
    // A count below the full size means a byte outside ASCII stopped the widening, so the partly
    // filled text is dropped and the whole input converted again.
    if (WidenAsciiPrefix(text, reinterpret_cast<char16_t*>(result.s_)) < text.size())
        return Bstr(AnsiToWide(text));
    return result;
}

void Bstr::Reset() {
    // The member is cleared before the free, so a repeated Reset or a later destructor finds null
    // and does nothing.
    if (BSTR s = std::exchange(s_, nullptr))
        SysFreeString(s);
}

std::size_t Bstr::Length() const {
    // Zero characters inside the text count too, so this can exceed the size of View().
    return s_ ? SysStringLen(s_) : 0;
}

std::u16string_view Bstr::View() const {
    const std::u16string_view chars = Chars();
    return chars.substr(0, LengthToFirstZero(chars));
}

std::u16string_view Bstr::Chars() const {
    if (!s_)
        return {};
    return {reinterpret_cast<const char16_t*>(s_), SysStringLen(s_)};
}

Variant Variant::FromLong(LONG value) {
    Variant v;
    v.v_.vt = VT_I4;
    v.v_.lVal = value;
    return v;
}

Variant Variant::FromDouble(double value) {
    Variant v;
    v.v_.vt = VT_R8;
    v.v_.dblVal = value;
    return v;
}

Variant Variant::FromBytes(std::span<const std::uint8_t> bytes) {
    return FromBytes(bytes.size(), [&](std::uint8_t* out) {
        if (!bytes.empty())
            std::memcpy(out, bytes.data(), bytes.size());
    });
}

Variant Variant::FromBytes(std::size_t size, const std::function<void(std::uint8_t*)>& write) {
    Variant v;
    // The cast below would cut a larger size short: 2^32 + 5 bytes would get an array of 5, and
    // `write` would run past its end.
    if (size > std::numeric_limits<ULONG>::max())
        return v;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(size));
    if (!array)
        return v;
    // Size 0 skips `write` but still yields an array, one without elements, which differs from the
    // empty Variant of a failure.
    if (size > 0) {
        void* data = nullptr;
        if (FAILED(SafeArrayAccessData(array, &data))) {
            // The variant does not own the array yet, so its destructor would not free it.
            SafeArrayDestroy(array);
            return v;
        }
        PreparePagesForWriting(data, size);
        write(static_cast<std::uint8_t*>(data));
        SafeArrayUnaccessData(array);
    }
    v.v_.vt = VT_ARRAY | VT_UI1;
    v.v_.parray = array;
    return v;
}

LentBytes::LentBytes(std::span<const std::uint8_t> bytes) {
    VariantInit(&v_);
    SAFEARRAY* array = nullptr;
    if (bytes.size() > std::numeric_limits<ULONG>::max() ||
        FAILED(SafeArrayAllocDescriptor(1, &array))) {
        return;
    }
    array->cbElements = 1;
    array->fFeatures = FADF_STATIC;
    // The callee reads through the array and never writes: the interface passes it [in].
    array->pvData = const_cast<std::uint8_t*>(bytes.data());
    array->rgsabound[0].cElements = static_cast<ULONG>(bytes.size());
    array->rgsabound[0].lLbound = 0;
    v_.vt = VT_ARRAY | VT_UI1;
    v_.parray = array;
}

LentBytes::~LentBytes() {
    if (v_.parray) {
        // Without data, destroying the array touches no byte of it (Windows clears the data of a
        // static array it destroys).
        v_.parray->pvData = nullptr;
        // Frees the descriptor alone, the one part allocated here; the bytes stay the lender's.
        SafeArrayDestroyDescriptor(v_.parray);
    }
}

Variant Variant::FromLongs(std::span<const LONG> values) {
    Variant v;
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(values.size()));
    if (!array)
        return v;
    if (!values.empty()) {
        void* data = nullptr;
        if (FAILED(SafeArrayAccessData(array, &data))) {
            SafeArrayDestroy(array);
            return v;
        }
        std::memcpy(data, values.data(), values.size_bytes());
        SafeArrayUnaccessData(array);
    }
    v.v_.vt = VT_ARRAY | VT_I4;
    v.v_.parray = array;
    return v;
}

std::optional<ByteArrayView> ByteArrayView::Of(const VARIANT& value) {
    if (!(value.vt & VT_ARRAY) || value.parray == nullptr)
        return std::nullopt;
    SAFEARRAY* array = value.parray;
    if (SafeArrayGetDim(array) != 1 || SafeArrayGetElemsize(array) != 1)
        return std::nullopt;
    LONG lower = 0;
    LONG upper = 0;
    if (FAILED(SafeArrayGetLBound(array, 1, &lower)) ||
        FAILED(SafeArrayGetUBound(array, 1, &upper))) {
        return std::nullopt;
    }
    // Bounds 0 and 4 give 5, and 0 and -1 give 0, an empty array. In 64 bits the extreme bounds
    // cannot overflow.
    const std::int64_t count = std::int64_t{upper} - lower + 1;
    if (count < 0)
        return std::nullopt;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data)))
        return std::nullopt;
    // The view takes over the access lock and gives it back in its destructor.
    return ByteArrayView(array,
                         {static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(count)});
}

ByteArrayView::~ByteArrayView() {
    if (array_)
        SafeArrayUnaccessData(array_);
}

}  // namespace torvel
