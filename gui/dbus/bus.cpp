/*
 * Runs a session-bus connection on its own thread and holds the helpers the desktop services
 * share: file URIs and starting programs. The loop thread starts with the connection and is joined
 * before the connection is destroyed. Bus failures while connecting or subscribing come back as
 * error results, not exceptions. Programs are started without a shell, either detached or with
 * their output read through a pipe under an optional deadline.
 */
#include "gui/dbus/bus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sdbus-c++/sdbus-c++.h>
#include <thread>

extern char** environ;

namespace gui::dbus {

Bus::Bus(std::unique_ptr<sdbus::IConnection> connection) : connection_(std::move(connection)) {
  // The setter is given microseconds here: 3000 ms becomes 3000000.
  connection_->setMethodCallTimeout(std::chrono::duration_cast<std::chrono::microseconds>(kCallTimeout).count());
  unique_name_ = connection_->getUniqueName();
  // sdbus's own loop thread throws when the bus goes away (the session ends, the daemon dies),
  // and an exception leaving a thread ends the program: calls fail from then on instead.
  loop_ = std::thread([c = connection_.get()] {
    try {
      c->enterEventLoop();
    } catch (const sdbus::Error&) {
    }
  });
}

Bus::~Bus() {
  // The thread uses a raw pointer to the connection, so it must have left the loop and been joined
  // before the members are destroyed.
  try {
    connection_->leaveEventLoop();
  } catch (const sdbus::Error&) {
  }
  if (loop_.joinable()) loop_.join();
}

Result<std::shared_ptr<Bus>> Bus::session() {
  try {
    return std::shared_ptr<Bus>(new Bus(sdbus::createSessionBusConnection()));
  } catch (const sdbus::Error& e) {
    return fail("No session bus: " + e.getMessage());
  }
}

Result<std::shared_ptr<Bus>> Bus::at_address(const std::string& address) {
  try {
    return std::shared_ptr<Bus>(new Bus(sdbus::createSessionBusConnectionWithAddress(address)));
  } catch (const sdbus::Error& e) {
    return fail("No bus at " + address + ": " + e.getMessage());
  }
}

Result<Bus::Subscription> Bus::subscribe(const std::string& rule, std::function<void(sdbus::Message&)> handler) {
  try {
    // Handlers may extract arguments without checking types first, since sdbus errors stop here.
    // Other exceptions are not caught.
    return connection_->addMatch(rule, [handler = std::move(handler)](sdbus::Message& msg) {
      try {
        handler(msg);
      } catch (const sdbus::Error&) {
        // A signal of the wrong shape: ignored.
      }
    });
  } catch (const sdbus::Error& e) {
    return fail("Cannot subscribe: " + e.getMessage());
  }
}

std::string file_uri(const std::filesystem::path& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "file://";
  // Goes byte by byte, unsigned so that the shift below gives an index of 0 to 15. A space becomes
  // %20, and a UTF-8 "é" becomes %C3%A9.
  for (unsigned char c : path.string()) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '.' || c == '_' || c == '~' || c == '/';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::optional<std::filesystem::path> path_from_file_uri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.substr(0, kScheme.size()) != kScheme) return std::nullopt;
  uri.remove_prefix(kScheme.size());
  std::size_t slash = uri.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view authority = uri.substr(0, slash);
  if (!authority.empty() && authority != "localhost") return std::nullopt;
  uri.remove_prefix(slash);
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] == '%') {
      // Two digits must follow the percent sign, so a URI ending in "%4" is refused.
      if (i + 2 >= uri.size()) return std::nullopt;
      int hi = hex(uri[i + 1]), lo = hex(uri[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (uri[i] == '?' || uri[i] == '#') {
      // A bare ? or # starts the query or fragment, which is not part of the path; encoded as %3F
      // or %23 it is kept.
      break;
    } else {
      out += uri[i];
    }
  }
  // %00 decodes to a null byte, which would cut the path short in system calls.
  if (out.find('\0') != std::string::npos) return std::nullopt;
  return std::filesystem::path(out);
}

namespace {

// The pointers refer to the strings in `argv`, which must stay alive and unchanged until the spawn
// returns. The closing null marks the end of the list.
std::vector<char*> c_argv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

}  // namespace

bool spawn_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  auto args = c_argv(argv);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  // posix_spawnp returns the error number itself instead of setting errno.
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  // Reap it off the caller's thread so no zombie is left behind.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

Result<ProcessOutput> run_capture(const std::vector<std::string>& argv,
                                  std::optional<std::chrono::milliseconds> timeout) {
  if (argv.empty()) return fail("No program to run");
  int fds[2];
  // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 makes as its standard
  // output stays open.
  if (pipe2(fds, O_CLOEXEC) != 0) return fail(std::string("pipe: ") + std::strerror(errno));
  auto args = c_argv(argv);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end, or the read below would never see the end of the output.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return fail(argv[0] + ": " + std::strerror(rc));
  }
  ProcessOutput result;
  bool killed = false;
  auto deadline = std::chrono::steady_clock::now() + timeout.value_or(std::chrono::milliseconds(0));
  char buf[4096];
  for (;;) {
    int wait_ms = -1;
    if (timeout) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      // Time left is cut to whole milliseconds, so less than one counts as expired. The break
      // leads to the waitpid below, which also reaps a killed child.
      if (left.count() <= 0) {
        kill(pid, SIGKILL);
        killed = true;
        break;
      }
      wait_ms = static_cast<int>(left.count());
    }
    pollfd p{fds[0], POLLIN, 0};
    int n = poll(&p, 1, wait_ms);
    if (n < 0 && errno == EINTR) continue;
    // poll ran out of time: go round again and let the deadline check decide.
    if (n == 0) continue;
    ssize_t got = read(fds[0], buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    // Zero means every write end is closed; a read error also ends the collection.
    if (got <= 0) break;
    result.out.append(buf, static_cast<std::size_t>(got));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Output gathered before the kill is discarded.
  if (killed) return fail(argv[0] + " did not answer in time");
  // -1 stands for a program that did not exit normally, such as one ended by a signal.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace gui::dbus
