#include "components/digest/variant_bytes.h"

#include <cstring>

namespace torvel::digest {

HRESULT PutBytes(VARIANT* out, std::span<const std::uint8_t> bytes) {
    VariantClear(out);
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    if (!array)
        return E_OUTOFMEMORY;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) {
        SafeArrayDestroy(array);
        return E_OUTOFMEMORY;
    }
    if (!bytes.empty())
        std::memcpy(data, bytes.data(), bytes.size());
    SafeArrayUnaccessData(array);
    out->vt = VT_ARRAY | VT_UI1;
    out->parray = array;
    return S_OK;
}

}  // namespace torvel::digest
