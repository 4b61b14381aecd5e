#pragma once
// The answer of one exchange with a hub. Every HTTP status is an answer; transport and route
// failures are errors.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "result.h"

namespace corvex::remote {

// The most of an answer that is read whole into memory (a JSON answer, an image, an error's text);
// more fails the exchange. Downloads stream to their file and know no such bound.
inline constexpr size_t kMaxAnswerBody = size_t{64} << 20;  // 64 MiB
inline constexpr const char* kAnswerTooLarge = "the host's answer is over 64 MiB";

// An error answer is read only as far as its error word needs, its first 64 KiB; the exchange ends
// there and the rest is never read, so a host cannot make a refusal cost more than that.
inline constexpr size_t kMaxErrorBody = size_t{64} << 10;  // 64 KiB

// Keeps what fits of `piece` in an error answer's body; true once the body is full.
inline bool keep_error_body(std::string& body, std::string_view piece) {
  if (body.size() < kMaxErrorBody) body.append(piece.substr(0, kMaxErrorBody - body.size()));
  return body.size() >= kMaxErrorBody;
}

// A check of a success body's start, given its first kCheckAt bytes (or all of a shorter body):
// false leaves the rest unread, and the answer holds only that start, which its reader then
// refuses with the failure the whole body would give. A wrong shape thus costs no more than that.
using AnswerCheck = std::function<bool(std::string_view head)>;
inline constexpr size_t kCheckAt = size_t{64} << 10;  // 64 KiB

// Whether a body that grew from `before` bytes to `after` has just reached the check's size.
inline bool reaches_check(const AnswerCheck* check, size_t before, size_t after) {
  return check && *check && before < kCheckAt && after >= kCheckAt;
}

struct HubAnswer {
  std::string content_type;
  std::string body;  // bytes
  uint16_t status = 0;
  bool operator==(const HubAnswer&) const = default;
};

// A stream that delivered its success body to the end, or that its caller stopped.
struct Finished {
  bool operator==(const Finished&) const = default;
};

// Outcome of a streamed request: finished, or the whole answer of a non-success status.
using StreamOutcome = std::variant<Finished, HubAnswer>;
using StreamResult = Result<StreamOutcome>;

// Takes each piece of a streamed success body; an error ends the stream with that error.
using ChunkSink = std::function<Result<void>(std::string_view)>;

inline bool is_finished(const StreamResult& r) { return r.ok() && std::holds_alternative<Finished>(*r); }

}  // namespace corvex::remote
