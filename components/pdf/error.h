// Failures of the PDF path as values: a message meant for the user, which the signing control
// shows in its status line.
#pragma once

#include <string>

#include "platform/result.h"

namespace torvel::pdf {

struct Error {
    std::string message;  // empty for no error
};

template <class T>
using Result = ::torvel::Result<T, Error>;

}  // namespace torvel::pdf
