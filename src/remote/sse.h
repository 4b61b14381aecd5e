#pragma once
// Decoder of the server-sent-events format: only "data:" lines matter; an empty line ends an event.

#include <functional>
#include <string>
#include <string_view>

namespace corvex::remote::sse {

struct SseDecoder {
  std::string line;  // bytes not yet ended by a line feed
  std::string data;  // the current event's data; empty when none
};

using EventHandler = std::function<void(const std::string& data)>;

// Feeds received bytes; calls `on_event` once per complete event, in order.
void feed(SseDecoder& decoder, std::string_view bytes, const EventHandler& on_event);

}  // namespace corvex::remote::sse
