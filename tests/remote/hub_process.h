/*
 * Starts the hub program as a child process, waits for the JSON file in which it reports its
 * address and identity, and then drives it over HTTP. The constructor forks, polls and parses; the
 * accessors read the parsed object, and the control helpers call fixture paths under the reported
 * URL. The suite class keeps one such child in a static pointer and resets the hub before each
 * test. Nothing but started() says whether the launch worked, so it is checked first.
 */
#pragma once
// Runs the fixture hub as a child process on loopback for over-the-wire tests.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "json/json.h"
#include "remote/http_client.h"

#include "../support/test_paths.h"

namespace corvex::test {

class HubProcess {
 public:
  explicit HubProcess(std::vector<std::string> args = {}) {
    char dir[] = "/tmp/corvex-hub-XXXXXX";
    dir_ = ::mkdtemp(dir);
    std::string port_file = dir_ + "/info.json";
    std::vector<std::string> argv = {fixture_hub_program(), "--port-file", port_file, "--parent-pid",
                                     std::to_string(::getpid()), "--max-seconds", "300", "--keepalive-ms", "60000"};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = ::fork();
    if (pid_ == 0) {
      // execv wants a null-terminated array of char pointers. They point into argv, which lives
      // until the exec replaces the process.
      std::vector<char*> c;
      for (auto& a : argv) c.push_back(a.data());
      c.push_back(nullptr);
      ::execv(c[0], c.data());
      ::_exit(127);
    }
    // 500 tries 10 ms apart give the hub about five seconds. Running out throws nothing; started()
    // tells the caller.
    for (int i = 0; i < 500; ++i) {
      std::ifstream in(port_file);
      if (in) {
        std::stringstream s;
        s << in.rdbuf();
        auto v = json::parse(s.str());
        // A file caught half written does not parse, so the loop tries again.
        if (v) {
          info_ = *v;
          break;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The folder only carries the port file: gone once read, so a hub kept for the whole run
    // (and so never destroyed) leaves nothing behind.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  ~HubProcess() {
    // A failed fork leaves -1 here, and kill(-1) would signal every process we may signal. The
    // wait reaps the child, so no zombie stays.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  HubProcess(const HubProcess&) = delete;
  HubProcess& operator=(const HubProcess&) = delete;

  bool started() const { return info_.is_object(); }
  std::string text(const char* key) const {
    const json::Value* v = info_.find(key);
    return v && v->is_string() ? v->as_string() : std::string();
  }
  std::string url() const { return text("url"); }
  std::string public_key() const { return text("publicKey"); }
  std::string relay_url() const { return text("relayUrl"); }
  std::string server_id() const { return text("serverId"); }
  std::string token() const { return text("token"); }
  // Dereferences both lookups, so it needs a started hub whose info holds a numeric port.
  int port() const { return static_cast<int>(*info_.find("port")->get_u64()); }

  // A control call; gives the answer's body.
  std::string control(const std::string& method, const std::string& path, const std::string& body = "") const {
    remote::HttpAgent agent(std::chrono::seconds(2), std::chrono::seconds(5));
    remote::HttpRequest req;
    req.method = method;
    req.url = url() + path;
    if (!body.empty()) {
      req.body = body;
      req.headers.emplace_back("content-type", "application/json");
    }
    auto r = agent.send(req);
    // A failed call and an empty body look the same to the caller; the status is not passed on.
    return r ? r->body : std::string();
  }
  void add_route(const std::string& route_json) const { control("POST", "/__fixture/routes", route_json); }
  void push_event(const std::string& data) const {
    json::Writer w;
    w.begin_object().key("data").string(data).end_object();
    control("POST", "/__fixture/events", w.take());
  }
  void reset() const { control("POST", "/__fixture/reset", "{}"); }
  // Requests the hub saw, as a JSON array.
  json::Value requests() const {
    auto v = json::parse(control("GET", "/__fixture/requests"));
    return v ? *v : json::Value();
  }

 private:
  pid_t pid_ = -1;
  std::string dir_;
  json::Value info_;
};

// A test suite that shares one fixture hub process, reset before each test.
class HubSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { hub_ = new HubProcess(); }
  static void TearDownTestSuite() {
    delete hub_;
    hub_ = nullptr;
  }
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so tests can use hub_ without
    // checking it.
    ASSERT_TRUE(hub_->started());
    hub_->reset();
  }
  static inline HubProcess* hub_ = nullptr;
};

}  // namespace corvex::test
