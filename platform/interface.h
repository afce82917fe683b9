// Declaring interfaces whose methods must sit at fixed positions of the function table.
//
// Every slot after the base interface's is declared through TORVEL_SLOT or TORVEL_RESERVED,
// each of which checks at compile time that it is the slot of the position it names, so a
// missing or extra declaration fails the build instead of shifting every later method.
#pragma once

#include "platform/com.h"

namespace torvel {

// The identifier of an interface, for ComPtr::As and friends.
template <class Interface>
struct InterfaceTraits;

template <>
struct InterfaceTraits<IUnknown> {
    static const IID& Iid() { return IID_IUnknown; }
};
template <>
struct InterfaceTraits<IClassFactory> {
    static const IID& Iid() { return IID_IClassFactory; }
};

}  // namespace torvel

// Opens the slot numbering of an interface whose first own slot is `first`.
#define TORVEL_SLOTS_BEGIN(first) enum : int { kTorvelSlotBase_ = __COUNTER__ + 1 - (first) }

#define TORVEL_SLOT_CHECK_(pos)                            \
    static_assert(__COUNTER__ - kTorvelSlotBase_ == (pos), \
                  "interface method declared at the wrong function-table position")

// A method at function-table position `pos`: TORVEL_SLOT(7, SetMode, (LONG mode)).
#define TORVEL_SLOT(pos, name, params) \
    TORVEL_SLOT_CHECK_(pos);           \
    virtual HRESULT STDMETHODCALLTYPE name params = 0

// A position the program never calls. It has a body so that an implementation only writes the
// methods that are called; a call through it answers E_NOTIMPL.
#define TORVEL_RESERVED(pos)                            \
    TORVEL_SLOT_CHECK_(pos);                            \
    virtual HRESULT STDMETHODCALLTYPE Reserved##pos() { \
        return E_NOTIMPL;                               \
    }

#define TORVEL_DECLARE_IID(Interface, text)                             \
    inline constexpr IID IID_##Interface = ::torvel::GuidLiteral(text); \
    namespace torvel {                                                  \
    template <>                                                         \
    struct InterfaceTraits<::Interface> {                               \
        static const IID& Iid() { return ::IID_##Interface; }           \
    };                                                                  \
    }
