/*
 * A function returns its value or `fail(...)`, both converting implicitly to the result, and the
 * caller tests `ok()` before reading `value()` or `error()`.
 */
#pragma once
// Errors are values: `gui::Result<T>` holds a value or an `Error` with a readable message.
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace gui {

struct Error {
  std::string message;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Error e) : v_(std::move(e)) {}
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const Error& error() const { return std::get<1>(v_); }

 private:
  // The order matters: `ok()` tests for index 0, and reading the alternative not held throws
  // std::bad_variant_access.
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error e) : e_(std::move(e)) {}
  bool ok() const { return !e_; }
  explicit operator bool() const { return ok(); }
  // Call only after `ok()` gave false: dereferencing an empty optional is undefined, where the
  // variant above would throw.
  const Error& error() const { return *e_; }

 private:
  // Empty means success, so a default-constructed result is ok.
  std::optional<Error> e_;
};

inline Error fail(std::string message) { return Error{std::move(message)}; }

}  // namespace gui
