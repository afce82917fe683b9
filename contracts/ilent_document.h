// What a signing control may offer beside ISigningControl to read its caller's document where
// it lies instead of copying it: the caller lends the bytes for as long as it holds the control.
// A large document then sits in memory once. Optional: a control without it is loaded with
// LoadDocument, which keeps a copy of its own.
#pragma once

#include "platform/com.h"
#include "platform/guid.h"
#include "platform/interface.h"

struct ILentDocument : IUnknown {
    // clang-format off
    TORVEL_SLOTS_BEGIN(3);
    // As LoadDocument, except that the control keeps no copy: it shows, signs and hands back
    // the elements of `document` (a byte array, as for LoadDocument) where they lie. The
    // caller keeps those elements where they are, alive and unchanged, until it releases its
    // last reference to the control; an array that does not own its elements may go after the
    // call.
    TORVEL_SLOT(3, LoadLentDocument, (VARIANT document));
    // clang-format on
};

TORVEL_DECLARE_IID(ILentDocument, "{BFF72357-C29A-404A-B41F-C210414D97EF}")
