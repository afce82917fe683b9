// Owning wrappers for interface pointers, texts and variants: one reference, one text, one
// value each, released on every path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/com.h"
#include "platform/interface.h"

namespace torvel {

template <class T>
class ComPtr {
  public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    ComPtr(const ComPtr& other) : p_(other.p_) {
        if (p_)
            p_->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~ComPtr() { Reset(); }

    // Takes over a reference the caller already owns.
    static ComPtr Adopt(T* p) {
        ComPtr result;
        result.p_ = p;
        return result;
    }

    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

    void Reset() {
        if (T* p = std::exchange(p_, nullptr))
            p->Release();
    }
    T* Detach() { return std::exchange(p_, nullptr); }
    // For out-parameters: releases what is held and hands out the slot.
    T** Put() {
        Reset();
        return &p_;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }

    template <class U>
    HRESULT As(ComPtr<U>* out) const {
        if (!p_)
            return E_POINTER;
        return p_->QueryInterface(InterfaceTraits<U>::Iid(), out->PutVoid());
    }

  private:
    T* p_ = nullptr;
};

// Creates a component by its class id in any server context, runs it and queries it for T's
// interface. On failure `object` is left empty.
template <class T>
HRESULT CreateRunningComponent(const CLSID& clsid, ComPtr<T>* object) {
    object->Reset();
    ComPtr<IUnknown> unknown;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.PutVoid());
    if (SUCCEEDED(hr))
        hr = OleRun(unknown.Get());
    if (SUCCEEDED(hr))
        hr = unknown.As(object);
    if (FAILED(hr))
        object->Reset();
    return hr;
}

// An owned text. Null and empty are both the empty text to every reader here.
class Bstr {
  public:
    Bstr() = default;
    explicit Bstr(std::u16string_view text);
    // Widens text in the ANSI code page, up to its first zero byte.
    static Bstr FromAnsi(std::string_view text);
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    Bstr(Bstr&& other) noexcept : s_(std::exchange(other.s_, nullptr)) {}
    Bstr& operator=(Bstr&& other) noexcept {
        if (this != &other) {
            Reset();
            s_ = std::exchange(other.s_, nullptr);
        }
        return *this;
    }
    ~Bstr() { Reset(); }

    BSTR Get() const { return s_; }
    BSTR* Put() {
        Reset();
        return &s_;
    }
    void Reset();
    std::size_t Length() const;
    // The text up to its first zero character.
    std::u16string_view View() const;
    // Every character of the text, zero characters included.
    std::u16string_view Chars() const;

  private:
    BSTR s_ = nullptr;
};

// An owned VARIANT, cleared on destruction.
class Variant {
  public:
    Variant() { VariantInit(&v_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    Variant(Variant&& other) noexcept : v_(other.v_) { VariantInit(&other.v_); }
    Variant& operator=(Variant&& other) noexcept {
        if (this != &other) {
            VariantClear(&v_);
            v_ = other.v_;
            VariantInit(&other.v_);
        }
        return *this;
    }
    ~Variant() { VariantClear(&v_); }

    static Variant FromLong(LONG value);
    static Variant FromDouble(double value);
    // A one-dimensional byte array with lower bound 0 holding a copy of `bytes`; an empty
    // Variant if the array cannot be made.
    static Variant FromBytes(std::span<const std::uint8_t> bytes);
    // The same with `size` bytes that `write` puts straight into the array.
    static Variant FromBytes(std::size_t size, const std::function<void(std::uint8_t*)>& write);
    // A one-dimensional array of 32-bit integers with lower bound 0.
    static Variant FromLongs(std::span<const LONG> values);

    const VARIANT& Get() const { return v_; }
    VARIANT* Ptr() { return &v_; }
    VARIANT* Put() {
        VariantClear(&v_);
        return &v_;
    }
    bool IsEmpty() const { return v_.vt == VT_EMPTY; }
    // Hands the value to the caller, who owns it from then on; this owner is left empty.
    VARIANT Detach() {
        const VARIANT value = v_;
        VariantInit(&v_);
        return value;
    }

  private:
    VARIANT v_;
};

// Read access to the elements of a one-dimensional array of single bytes in a VARIANT. The
// count is the upper bound minus the lower bound plus one of the first dimension. Anything else
// (no array, more dimensions, wider elements) gives no view.
class ByteArrayView {
  public:
    static std::optional<ByteArrayView> Of(const VARIANT& value);
    ByteArrayView(const ByteArrayView&) = delete;
    ByteArrayView& operator=(const ByteArrayView&) = delete;
    ByteArrayView(ByteArrayView&& other) noexcept
        : array_(std::exchange(other.array_, nullptr)), bytes_(other.bytes_) {}
    ~ByteArrayView();

    std::span<const std::uint8_t> Bytes() const { return bytes_; }

  private:
    ByteArrayView(SAFEARRAY* array, std::span<const std::uint8_t> bytes)
        : array_(array), bytes_(bytes) {}
    SAFEARRAY* array_;
    std::span<const std::uint8_t> bytes_;
};

}  // namespace torvel
