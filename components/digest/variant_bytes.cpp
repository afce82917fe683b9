/*
 * Builds byte arrays in VARIANTs for the host. PutBytes clears the target before it allocates,
 * whereas PutFilledBytes clears it only once the new array is complete.
 */
#include "components/digest/variant_bytes.h"

#include <limits>

#include "platform/com_ptr.h"

namespace torvel::digest {

HRESULT PutBytes(VARIANT* out, std::span<const std::uint8_t> bytes) {
    VariantClear(out);
    Variant made = Variant::FromBytes(bytes);
    if (made.IsEmpty())
        return E_OUTOFMEMORY;
    *out = made.Detach();
    return S_OK;
}

HRESULT PutFilledBytes(VARIANT* out, std::size_t count,
                       const std::function<bool(std::uint8_t*)>& fill) {
    // SafeArrayCreateVector takes a ULONG, and a larger count would be cut short by the cast.
    if (count > std::numeric_limits<ULONG>::max())
        return E_OUTOFMEMORY;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(count));
    if (!array)
        return E_OUTOFMEMORY;
    // From here the variant owns the array.
    Variant made;
    made.Ptr()->vt = VT_ARRAY | VT_UI1;
    made.Ptr()->parray = array;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data)))
        return E_OUTOFMEMORY;
    const bool filled = fill(static_cast<std::uint8_t*>(data));
    // Must come before any return, because an array that is still locked cannot be destroyed.
    SafeArrayUnaccessData(array);
    if (!filled)
        return S_FALSE;
    VariantClear(out);
    *out = made.Detach();
    return S_OK;
}

}  // namespace torvel::digest
