// The outcome of an operation that yields a value: the value, or the error that prevented it.
// It never throws; failures travel as values.
#pragma once

#include <optional>
#include <utility>

namespace torvel {

// E is the error record; a default-made E stands for no error, and is what error() gives when
// the result holds a value. value() and the operators are for results that are Ok().
template <class T, class E>
class Result {
  public:
    Result(T value) : value_(std::move(value)) {}
    Result(E error) : error_(std::move(error)) {}

    bool Ok() const { return value_.has_value(); }
    const E& error() const { return error_; }
    T& value() & { return *value_; }
    const T& value() const& { return *value_; }
    T&& value() && { return std::move(*value_); }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    T& operator*() & { return *value_; }
    const T& operator*() const& { return *value_; }

  private:
    std::optional<T> value_;
    E error_;
};

}  // namespace torvel
