#pragma once
// The "server-events" thread's body: keeps GET /api/events open for the life of the application,
// feeding its bytes through the SSE decoder to the application's event dispatch.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace corvex::remote {

class Connection;

struct EventStreamInputs {
  std::shared_ptr<Connection> connection;
  // True once the application no longer listens (both wake receivers released).
  std::function<bool()> stopped;
  // The application's event dispatch; gets the data text of each event.
  std::function<void(const std::string& data)> dispatch;
  // A stream silent this long is taken for dead and opened again (the hub sends keep-alives).
  std::chrono::milliseconds idle = std::chrono::seconds(45);
  // The longest a wait between connections goes without looking at `stopped`.
  std::chrono::milliseconds stop_check = std::chrono::milliseconds(100);
};

namespace events {
// Returns when `stopped` says so; failures, and streams that end soon after they open, only
// shape its waits.
void run_event_stream(EventStreamInputs inputs);
// Runs it on a detached thread named "server-events".
void start_event_stream(EventStreamInputs inputs);
}  // namespace events

}  // namespace corvex::remote
