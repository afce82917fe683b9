// A value or the error that prevented it.
#pragma once

#include <utility>

#include "signer/torvel_error.h"

namespace torvel {

template <class T>
class TorvelResult {
  public:
    TorvelResult(T value) : value_(std::move(value)) {}
    TorvelResult(TorvelError error) : error_(std::move(error)) {}

    TorvelError Error() const { return error_; }
    bool Failed() const { return error_.Failed(); }
    // Raises the record's error when it holds no value; callers look at Error() first.
    T Value() const {
        if (error_.Failed())
            throw error_;
        return value_;
    }

  private:
    T value_{};
    TorvelError error_;
};

}  // namespace torvel
