#pragma once
// Decoder of the server-sent-events format: only "data:" lines matter; an empty line ends an event.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "result.h"

namespace corvex::remote::sse {

// A line other than a data line (comments, ids, event names) is never this long.
inline constexpr size_t kMaxLine = size_t{1} << 20;  // 1 MiB
// The data lines of one event together, counted as received; one data line may carry it all.
inline constexpr size_t kMaxEvent = size_t{16} << 20;  // 16 MiB

struct SseDecoder {
  std::string line;        // bytes not yet ended by a line feed
  std::string data;        // the current event's data; empty when none
  size_t event_bytes = 0;  // received bytes of the current event's data lines
};

using EventHandler = std::function<void(const std::string& data)>;

// Feeds received bytes; calls `on_event` once per complete event, in order. A line or an event
// over its limit is an error, whatever the cut of the bytes; the stream is then to be ended.
Result<void> feed(SseDecoder& decoder, std::string_view bytes, const EventHandler& on_event);

}  // namespace corvex::remote::sse
