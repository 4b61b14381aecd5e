#include "remote/events.h"

#include <pthread.h>

#include <thread>

#include "remote/connection.h"
#include "remote/health.h"
#include "remote/sse.h"

namespace corvex::remote::events {

using namespace std::chrono_literals;

void run_event_stream(EventStreamInputs in) {
  uint32_t failures = 0;
  const auto& clock = in.connection->clock();
  for (;;) {
    sse::SseDecoder decoder;  // nothing carries over from the previous connection
    auto result = in.connection->stream(
        "GET", "/api/events", std::nullopt, in.idle, [&] { return in.stopped(); },
        [&](std::string_view piece) { return sse::feed(decoder, piece, in.dispatch); });
    bool clean = is_finished(result);
    if (in.stopped()) return;
    if (clean) {
      failures = 0;
      clock->sleep_for(200ms);
    } else {
      clock->sleep_for(health::retry_delay(failures, health::jitter(clock->wall())));
      ++failures;  // wraps at its maximum
    }
  }
}

void start_event_stream(EventStreamInputs inputs) {
  std::thread([inputs = std::move(inputs)]() mutable {
    pthread_setname_np(pthread_self(), "server-events");
    run_event_stream(std::move(inputs));
  }).detach();
}

}  // namespace corvex::remote::events
