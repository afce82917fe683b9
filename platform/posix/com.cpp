// Texts, variants and arrays of the component model.
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/com.h"

namespace {

// A text is allocated with its byte length in the four bytes before the characters.
struct BstrHeader {
    std::uint32_t byte_length;
};

// Steps back from the characters to the start of the allocated block, the only address that free
// accepts. The text must not be null; callers check that first.
void* BstrBlock(BSTR text) {
    return reinterpret_cast<char*>(text) - sizeof(BstrHeader);
}

// Zero means the type is not supported. SafeArrayCreateVector refuses such types before it divides
// by this size.
std::size_t ElementSize(VARTYPE type) {
    switch (type) {
        case VT_UI1:
            return 1;
        case VT_BOOL:
            return sizeof(VARIANT_BOOL);
        case VT_I4:
            return sizeof(LONG);
        case VT_R8:
            return sizeof(double);
        case VT_BSTR:
            return sizeof(BSTR);
        default:
            return 0;
    }
}

// Which element type an array was made for; kept in fFeatures as the platform keeps
// FADF_BSTR and friends there, so destroying a text array frees its texts.
constexpr USHORT kFeatureBstr = 0x0100;

}  // namespace

// Counts up to the first zero character, so a text with zeros inside it has to go through
// SysAllocStringLen.
BSTR SysAllocString(const OLECHAR* text) {
    if (!text)
        return nullptr;
    UINT length = 0;
    while (text[length] != 0)
        ++length;
    return SysAllocStringLen(text, length);
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    const std::size_t bytes = std::size_t{length} * sizeof(OLECHAR);
    // The header and the terminator are counted too, so the whole block stays within 32 bits and
    // the length fits the header. With two-byte characters, a length of 3 gives 6 bytes of text in
    // a block of 4 + 6 + 2 = 12.
    if (bytes > std::numeric_limits<std::uint32_t>::max() - sizeof(BstrHeader) - 2)
        return nullptr;
    auto* block = static_cast<char*>(std::malloc(sizeof(BstrHeader) + bytes + sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    BstrHeader header{static_cast<std::uint32_t>(bytes)};
    std::memcpy(block, &header, sizeof header);
    auto* chars = reinterpret_cast<OLECHAR*>(block + sizeof(BstrHeader));
    // Without a text the characters are left for the caller to fill, as on the platform.
    if (text && length)
        std::memcpy(chars, text, bytes);
    // The terminator is written even when the caller fills in the characters later, and it is not
    // part of the stored byte length.
    chars[length] = 0;
    return chars;
}

void SysFreeString(BSTR text) {
    if (text)
        std::free(BstrBlock(text));
}

// Reads the stored length instead of scanning, so zeros inside the text count. A null text has
// length 0, like an empty one.
UINT SysStringLen(BSTR text) {
    if (!text)
        return 0;
    BstrHeader header;
    std::memcpy(&header, BstrBlock(text), sizeof header);
    return header.byte_length / sizeof(OLECHAR);
}

// Overwrites whatever the variant holds without freeing it. A variant that may own a text or an
// array goes through VariantClear instead.
void VariantInit(VARIANT* value) {
    std::memset(value, 0, sizeof *value);
    value->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* value) {
    if (!value)
        return E_INVALIDARG;
    // The array flag is tested before the plain type, because an array of texts carries VT_BSTR
    // next to the flag and its pointer is not a text.
    if (value->vt & VT_ARRAY) {
        if (value->parray) {
            const HRESULT hr = SafeArrayDestroy(value->parray);
            // A locked array is not destroyed, and the variant is left unchanged so that it still
            // owns the array and can be cleared again after the unlock.
            if (FAILED(hr))
                return hr;
        }
    } else if (value->vt == VT_BSTR) {
        SysFreeString(value->bstrVal);
    }
    VariantInit(value);
    return S_OK;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lower_bound, ULONG count) {
    const std::size_t element = ElementSize(type);
    if (element == 0)
        return nullptr;
    // Dividing first keeps the multiplication below from overflowing into a block that is too
    // small.
    if (count > std::numeric_limits<std::size_t>::max() / element)
        return nullptr;
    auto* array = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
    if (!array)
        return nullptr;
    const std::size_t bytes = std::size_t{count} * element;
    // Asks for at least one byte, since calloc may answer null for zero bytes and an empty array
    // would look like a failed allocation. The zeroed memory also makes each text element start as
    // null, which SysFreeString accepts.
    array->pvData = std::calloc(bytes ? bytes : 1, 1);
    if (!array->pvData) {
        std::free(array);
        return nullptr;
    }
    array->cDims = 1;
    array->fFeatures = type == VT_BSTR ? kFeatureBstr : 0;
    array->cbElements = static_cast<ULONG>(element);
    array->rgsabound[0].cElements = count;
    array->rgsabound[0].lLbound = lower_bound;
    return array;
}

// Makes a zeroed descriptor without data, element size or features; the caller sets those.
HRESULT SafeArrayAllocDescriptor(UINT dimensions, SAFEARRAY** array) {
    if (!array || dimensions != 1)
        return E_INVALIDARG;
    *array = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
    if (!*array)
        return E_OUTOFMEMORY;
    (*array)->cDims = 1;
    return S_OK;
}

// Frees the descriptor alone. The data it points to stays allocated and remains the caller's
// concern.
HRESULT SafeArrayDestroyDescriptor(SAFEARRAY* array) {
    if (!array)
        return S_OK;
    if (array->cLocks > 0)
        return DISP_E_ARRAYISLOCKED;
    std::free(array);
    return S_OK;
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
    if (!array)
        return S_OK;
    if (array->cLocks > 0)
        return DISP_E_ARRAYISLOCKED;
    // The texts are freed before the block that holds their pointers.
    if (array->fFeatures & kFeatureBstr) {
        auto* texts = static_cast<BSTR*>(array->pvData);
        for (ULONG i = 0; i < array->rgsabound[0].cElements; ++i)
            SysFreeString(texts[i]);
    }
    // Data marked static was not allocated for this array, so only the descriptor goes.
    if (!(array->fFeatures & FADF_STATIC))
        std::free(array->pvData);
    std::free(array);
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) {
    return array ? array->cDims : 0;
}

UINT SafeArrayGetElemsize(SAFEARRAY* array) {
    return array ? array->cbElements : 0;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
    if (!array || !bound)
        return E_INVALIDARG;
    if (dimension != 1 || array->cDims != 1)
        return DISP_E_BADINDEX;
    *bound = array->rgsabound[0].lLbound;
    return S_OK;
}

// The last valid index, computed in 64 bits so that adding the unsigned count to a negative lower
// bound does not wrap. A lower bound of 1 with 3 elements gives 3; an empty array gives one less
// than its lower bound, so a loop from lower to upper runs zero times.
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
    if (!array || !bound)
        return E_INVALIDARG;
    if (dimension != 1 || array->cDims != 1)
        return DISP_E_BADINDEX;
    *bound = static_cast<LONG>(std::int64_t{array->rgsabound[0].lLbound} +
                               array->rgsabound[0].cElements - 1);
    return S_OK;
}

// Each successful call needs a matching SafeArrayUnaccessData; until then the array cannot be
// destroyed.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
    if (!array || !data)
        return E_INVALIDARG;
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
    if (!array)
        return E_INVALIDARG;
    // An unlock without a lock is refused, so the count cannot drop below zero and block a later
    // destroy.
    if (array->cLocks == 0)
        return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}
