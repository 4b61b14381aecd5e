#pragma once
// The error value of every hub call, and the notice text of a failed hub write.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "result.h"

namespace json {
struct Error;
}

namespace api {

// A refused answer. Only ApiClient::check_status makes one.
struct ApiError {
  enum class Kind { Unauthorized, Status };
  Kind kind = Kind::Status;
  std::uint16_t status = 0;  // for Status
  std::string message;       // for Unauthorized, the revoked text

  static ApiError unauthorized();
  static ApiError refused(std::uint16_t status, std::string message);
  bool operator==(const ApiError&) const = default;
};

extern const char* const kRevokedText;

// Any failure of a hub call: a readable message, and the refused answer when there was one.
struct Failure {
  std::string message;
  std::optional<ApiError> api;
  // The hub answered, but its answer could not be read (a JSON reading error).
  bool unreadable = false;

  Failure() = default;
  explicit Failure(std::string m) : message(std::move(m)) {}
  Failure(ApiError e) : message(e.message), api(std::move(e)) {}
  Failure(corvex::Error e) : message(std::move(e.message)) {}
  Failure(const json::Error& e);
  static Failure unreadable_answer(std::string m) {
    Failure f(std::move(m));
    f.unreadable = true;
    return f;
  }

  // True for a refused answer with this status (never for a 401 of a paired host).
  bool is_status(std::uint16_t status) const {
    return api && api->kind == ApiError::Kind::Status && api->status == status;
  }
  bool operator==(const Failure&) const = default;
};

// A value or a Failure; the shape of corvex::Result, with the refused answer kept.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure f) : v_(std::in_place_index<1>, std::move(f)) {}
  Result(ApiError e) : Result(Failure(std::move(e))) {}
  Result(corvex::Error e) : Result(Failure(std::move(e))) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Failure& error() const { return std::get<1>(v_); }
  Failure&& take_error() { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, Failure> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure f) : error_(std::move(f)), ok_(false) {}
  Result(ApiError e) : Result(Failure(std::move(e))) {}
  Result(corvex::Error e) : Result(Failure(std::move(e))) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const Failure& error() const { return error_; }
  Failure&& take_error() { return std::move(error_); }

 private:
  Failure error_;
  bool ok_ = true;
};

// The notice a view shows when a hub write failed, e.g. "Not saved: the server did not answer."
std::string failure_text(std::string_view action, const Failure& failure);
// The part of that notice after the action: "the server did not answer.", or the hub's own word.
std::string failure_reason(const Failure& failure);
// A failure's own words for a line of their own, capitalised: the hub's or the transport's, but
// "The server's answer could not be read." in place of a JSON reader's ("missing field `x` at
// line 1 column 2") when the answer did not read.
std::string shown_reason(const Failure& failure);

}  // namespace api
