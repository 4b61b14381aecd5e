#pragma once
// The light part of the JSON library: what a header that declares a record needs.
//
//   struct IconCustom { IconShape shape; std::optional<std::string> color; };
//   JSON_TYPE(IconCustom);            // in the header, beside the struct, in the struct's namespace
//
// and in one .cpp, with "json/record.h" included:
//
//   JSON_TYPE(IconCustom) {
//     static const auto r = json::Record<IconCustom>("IconCustom")
//                               .required("shape", &IconCustom::shape)
//                               .optional("color", &IconCustom::color);
//     return r;
//   }

#include <string>
#include <utility>
#include <variant>

namespace json {

// A reading failure: the message is shown to the user as it stands.
struct Error {
  std::string message;

  Error() = default;
  explicit Error(std::string m) : message(std::move(m)) {}
  bool operator==(const Error&) const = default;
};

// A value or an Error. `Result<void>` holds nothing on success.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const { return std::get<1>(v_); }
  Error&& take_error() { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const Error& error() const { return error_; }
  Error&& take_error() { return std::move(error_); }

 private:
  Error error_;
  bool ok_ = true;
};

// The table of a record, enumeration, union or custom type (defined in "json/record.h").
template <typename T>
class Type;

// Names T for argument-dependent lookup of its table: `json_type(Tag<T>{})` finds the function
// that JSON_TYPE declares in T's own namespace.
template <typename T>
struct Tag {};

}  // namespace json

// Declares (with ';') or defines (with a body) the table of a type; use in the type's namespace.
#define JSON_TYPE(T) const ::json::Type<T>& json_type(::json::Tag<T>)
