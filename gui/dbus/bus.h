#pragma once
// A session-bus connection with its own event-loop thread, shared by the desktop services.
// Signals and asynchronous replies arrive on that thread; the services hand them to the main
// thread through the framework's dispatcher.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "gui/result.h"

namespace sdbus {
class IConnection;
class Message;
}

namespace gui::dbus {

// Every call to a desktop service gives up after this long: a service that is stuck must never
// stall the program.
inline constexpr std::chrono::milliseconds kCallTimeout{3000};

class Bus {
 public:
  // The user's session bus (DBUS_SESSION_BUS_ADDRESS).
  static Result<std::shared_ptr<Bus>> session();
  // A bus at an explicit address (tests run a private daemon).
  static Result<std::shared_ptr<Bus>> at_address(const std::string& address);

  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;
  ~Bus();

  sdbus::IConnection& connection() { return *connection_; }

  // A signal subscription by match rule; the handler runs on the bus thread. Dropping the
  // subscription waits for a handler that is running. Signals go through these rather than
  // proxies: a proxy destroyed while the bus thread dispatches to it is a use after free.
  using Subscription = std::unique_ptr<void, std::function<void(void*)>>;
  Result<Subscription> subscribe(const std::string& rule, std::function<void(sdbus::Message&)> handler);
  const std::string& unique_name() const { return unique_name_; }

 private:
  explicit Bus(std::unique_ptr<sdbus::IConnection> connection);
  std::unique_ptr<sdbus::IConnection> connection_;
  std::string unique_name_;
  std::thread loop_;  // the bus thread
};

// "file://" URI of an absolute path, percent-encoding everything but unreserved bytes and "/".
std::string file_uri(const std::filesystem::path& path);
// The path of a "file://" URI (empty authority or "localhost"); none for any other URI.
std::optional<std::filesystem::path> path_from_file_uri(std::string_view uri);

// Starts a program (looked up in PATH) with these arguments, without a shell, detached: its
// outcome is not waited for. False when it could not be started.
bool spawn_detached(const std::vector<std::string>& argv);

// Runs a program and collects its standard output. The program is killed once `timeout` has
// passed (none: wait for it to end). Error when it cannot be started or was killed.
struct ProcessOutput {
  int exit_code = 0;
  std::string out;
};
Result<ProcessOutput> run_capture(const std::vector<std::string>& argv,
                                  std::optional<std::chrono::milliseconds> timeout);

}  // namespace gui::dbus
