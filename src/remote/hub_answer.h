#pragma once
// The answer of one exchange with a hub. Every HTTP status is an answer; transport and route
// failures are errors.

#include <cstdint>
#include <string>
#include <variant>

#include "result.h"

namespace corvex::remote {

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

inline bool is_finished(const StreamResult& r) { return r.ok() && std::holds_alternative<Finished>(*r); }

}  // namespace corvex::remote
