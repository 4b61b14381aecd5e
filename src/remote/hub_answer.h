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
