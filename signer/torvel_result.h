// The outcome of a context operation that yields a value.
#pragma once

#include "platform/result.h"
#include "signer/torvel_error.h"

namespace torvel {

template <class T>
using TorvelResult = Result<T, TorvelError>;

}  // namespace torvel
