#pragma once
// A terminal's socket as two queues: texts towards the host, output events from it. One background
// task per socket connects (directly or through the relay) and reports, once, how and why the
// socket ended. Texts go to the stream from the thread that queues them, and a direct socket's
// output reaches the view from the thread that read it.

#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "remote/channel.h"

namespace corvex::remote {
class Connection;
}

namespace corvex::api {

struct ShellTarget {
  std::string path;  // begins with "/", query included
  std::shared_ptr<remote::Connection> connection;
};

namespace shell_event {
struct Data {
  std::string bytes;
};
struct Closed {
  std::string reason;
  bool permanent = false;  // reconnecting cannot help
};
}  // namespace shell_event
using ShellEvent = std::variant<shell_event::Data, shell_event::Closed>;

// Where the socket task runs; the terminal view passes the UI framework's background executor.
using Spawn = std::function<void(std::function<void()>)>;

inline constexpr const char* kRevokedText =
    "This device was revoked or is not paired with this host: pair again with \"Add host\xE2\x80\xA6\"";

class ShellSocket {
 public:
  // Starts the socket task and returns at once; every failure arrives as a final Closed event.
  // Without `spawn` the task gets a detached thread of its own.
  static ShellSocket open(ShellTarget target, Spawn spawn = {});

  remote::Sender<std::string> input;
  // Data events weigh their bytes: taking them is what lets the task read more from the host.
  remote::Receiver<ShellEvent> output;

  // The task's body: connect, pump, report.
  static void connect(ShellTarget target, remote::Receiver<std::string> input, remote::Sender<ShellEvent> output);
};

}  // namespace corvex::api
