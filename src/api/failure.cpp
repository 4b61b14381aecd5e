#include "api/failure.h"

#include "json/fwd.h"

namespace api {

const char* const kRevokedText =
    "This device was revoked or is not paired with this host: pair again with \"Add host…\"";

ApiError ApiError::unauthorized() { return ApiError{Kind::Unauthorized, 401, kRevokedText}; }

ApiError ApiError::refused(std::uint16_t status, std::string message) {
  return ApiError{Kind::Status, status, std::move(message)};
}

Failure::Failure(const json::Error& e) : message(e.message), unreadable(true) {}

std::string failure_reason(const Failure& failure) {
  // The hub did answer: saying it did not would tell the user the opposite of what happened.
  if (failure.unreadable) return "the server's answer could not be read.";
  // Server faults and transport trouble read the same to the user: the hub gave no usable word.
  if (!failure.api || (failure.api->kind == ApiError::Kind::Status &&
                       (failure.api->status >= 500 || failure.api->message.empty()))) {
    return "the server did not answer.";
  }
  return failure.api->message;
}

std::string shown_reason(const Failure& failure) {
  return failure.unreadable ? std::string("The server's answer could not be read.") : failure.message;
}

std::string failure_text(std::string_view action, const Failure& failure) {
  return std::string(action) + ": " + failure_reason(failure);
}

}  // namespace api
