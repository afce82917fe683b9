#include "components/digest/variant_bytes.h"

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

}  // namespace torvel::digest
