#pragma once
// A private bus for the desktop-service tests: a dbus-daemon started with a minimal
// configuration (no service activation, so nothing real is ever started on it), and a
// dispatcher whose main queue the test pumps.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <sdbus-c++/sdbus-c++.h>
#include <string>
#include <thread>

#include "gui/dbus/bus.h"
#include "gui/platform.h"

namespace dbus_test {

using namespace std::chrono_literals;

class PrivateBus {
 public:
  PrivateBus() {
    char dir_template[] = "/tmp/gui-dbus-XXXXXX";
    dir_ = mkdtemp(dir_template);
    std::string config = dir_ + "/bus.conf";
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:dir=" << dir_
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                             "<allow own=\"*\"/></policy></busconfig>";
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test program
      dup2(fds[1], 1);
      execlp("dbus-daemon", "dbus-daemon", ("--config-file=" + config).c_str(), "--print-address", "--nofork",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    auto deadline = std::chrono::steady_clock::now() + 5s;
    char buf[512];
    while (address_.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      address_.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (auto nl = address_.find('\n'); nl != std::string::npos) address_.resize(nl);
    else address_.clear();
  }
  ~PrivateBus() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& address() const { return address_; }

 private:
  std::string dir_;
  std::string address_;
  pid_t pid_ = -1;
};

// One daemon for the whole test program.
inline PrivateBus& private_bus() {
  static PrivateBus bus;
  return bus;
}

// The main queue is run by the test thread; background work gets a thread of its own.
class PumpDispatcher : public gui::Dispatcher {
 public:
  bool is_main_thread() const override { return std::this_thread::get_id() == main_; }
  void dispatch_on_main(gui::Runnable r) override {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(r));
    }
    cv_.notify_all();
  }
  void dispatch_after(gui::Duration, gui::Runnable r) override { dispatch_on_main(std::move(r)); }
  void dispatch_background(gui::Runnable r) override {
    std::lock_guard lock(mutex_);
    threads_.emplace_back(std::move(r));
  }
  // Background work ends with the test. A background job may hold the last reference for a
  // moment (an answer posted just as the test ends): its own thread cannot join itself.
  ~PumpDispatcher() override {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      threads.swap(threads_);
    }
    for (auto& t : threads) {
      if (t.get_id() == std::this_thread::get_id()) t.detach();
      else t.join();
    }
  }
  gui::Instant now() const override { return gui::Clock::now(); }

  // Runs main-thread work until `done` holds; false after `limit`.
  bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      std::unique_lock lock(mutex_);
      if (!cv_.wait_until(lock, deadline, [&] { return !queue_.empty(); })) return done();
      auto r = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      r();
    }
    return true;
  }
  // Runs what is queued now and what arrives within `window`.
  void pump_for(std::chrono::milliseconds window) {
    pump_until([] { return false; }, window);
  }

 private:
  std::thread::id main_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<gui::Runnable> queue_;
  std::vector<std::thread> threads_;
};

// A connection for fake services, with its own event loop, owning the given names.
inline std::unique_ptr<sdbus::IConnection> service_connection(const std::vector<std::string>& names) {
  auto c = sdbus::createSessionBusConnectionWithAddress(private_bus().address());
  for (const auto& n : names) {
    // The name may still be held by the previous test's connection for a moment.
    for (int attempt = 0;; ++attempt) {
      try {
        c->requestName(n);
        break;
      } catch (const sdbus::Error&) {
        if (attempt == 50) throw;
        std::this_thread::sleep_for(20ms);
      }
    }
  }
  c->enterEventLoopAsync();
  return c;
}

// Waits (on the test thread) until `f` holds, checking under `m`.
template <class F>
bool wait_for(std::mutex& m, std::condition_variable& cv, F f, std::chrono::milliseconds limit = 5s) {
  std::unique_lock lock(m);
  return cv.wait_for(lock, limit, f);
}

class BusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(private_bus().address().empty()) << "dbus-daemon did not start";
    auto bus = gui::dbus::Bus::at_address(private_bus().address());
    ASSERT_TRUE(bus.ok()) << bus.error().message;
    bus_ = bus.value();
  }
  std::shared_ptr<PumpDispatcher> dispatcher_ = std::make_shared<PumpDispatcher>();
  std::shared_ptr<gui::dbus::Bus> bus_;
};

}  // namespace dbus_test
