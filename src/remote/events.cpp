#include "remote/events.h"

#include <pthread.h>

#include <algorithm>
#include <limits>
#include <thread>

#include "remote/connection.h"
#include "remote/health.h"
#include "remote/sse.h"

namespace corvex::remote::events {

using namespace std::chrono_literals;

namespace {
// A stream open this long had settled: its end is the hub's news, not a sign of trouble. Kept
// short, as every pause after such an end is time in which the hub's changes reach no view.
constexpr auto kSettled = std::chrono::seconds(5);

// Waits `d` in slices of at most `slice`, giving up as soon as `stopped` says so, and cutting the
// wait short once `over` says so.
bool wait(const Clock& clock, std::chrono::nanoseconds d, std::chrono::milliseconds slice,
          const std::function<bool()>& stopped, const std::function<bool()>& over = {}) {
  const std::chrono::nanoseconds step = std::max<std::chrono::nanoseconds>(slice, std::chrono::milliseconds(1));
  while (d > std::chrono::nanoseconds::zero()) {
    if (stopped()) return false;
    if (over && over()) break;
    const auto part = std::min(d, step);
    clock.sleep_for(part);
    d -= part;
  }
  return !stopped();
}
}  // namespace

void run_event_stream(EventStreamInputs in) {
  uint32_t failures = 0;
  uint32_t quick_ends = 0;  // clean ends in a row of streams that had not settled
  const auto& clock = in.connection->clock();
  for (;;) {
    sse::SseDecoder decoder;  // nothing carries over from the previous connection
    const auto opened = clock->now();
    bool delivered = false;
    auto result = in.connection->stream(
        "GET", "/api/events", std::nullopt, in.idle, [&] { return in.stopped(); },
        [&](std::string_view piece) {
          delivered = true;
          return sse::feed(decoder, piece, in.dispatch);
        });
    bool clean = is_finished(result);
    if (in.stopped()) return;
    // A stream that had settled ends a run of failed attempts: the hub went away after it had been
    // back, so the back-off starts from its shortest pause again.
    if (delivered && clock->now() - opened >= kSettled) failures = 0;
    std::chrono::nanoseconds delay;
    if (clean) {
      failures = 0;
      if (clock->now() - opened >= kSettled) quick_ends = 0;
      // The first end is followed by a short pause; a hub that keeps ending its streams is backed off.
      delay = quick_ends == 0 ? std::chrono::nanoseconds(200ms)
                              : health::retry_delay(quick_ends - 1, health::jitter(clock->wall()));
      if (quick_ends != std::numeric_limits<uint32_t>::max()) ++quick_ends;
    } else {
      delay = health::retry_delay(failures, health::jitter(clock->wall()));
      ++failures;  // wraps at its maximum
    }
    // While the host looks stalled, the stream is opened again as soon as it answers a request:
    // otherwise the changes made after it came back would reach no view until the back-off ends,
    // up to half a minute after the reconnecting banner went.
    std::function<bool()> answering;
    if (!clean && in.connection->health().stalled) answering = [&] { return !in.connection->health().stalled; };
    if (!wait(*clock, delay, in.stop_check, in.stopped, answering)) return;
  }
}

void start_event_stream(EventStreamInputs inputs) {
  std::thread([inputs = std::move(inputs)]() mutable {
    pthread_setname_np(pthread_self(), "server-events");
    run_event_stream(std::move(inputs));
  }).detach();
}

}  // namespace corvex::remote::events
