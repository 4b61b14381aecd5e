// The demo as a hub: the demo data held in memory, every write the program makes answered as a
// real hub answers it (the record written, its id) and published on the event stream under the
// topic the views follow, and every started agent a scripted program in a pty. Only `--demo`
// turns it on; the tests' fixture modes answer from their route files alone.
#pragma once
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fixture_hub.h"
#include "routes.h"

namespace fixture_hub {

class Terminals;

struct DemoHooks {
  // Sends one event (its data) to every open event stream on `path`.
  std::function<void(const std::string& path, const nlohmann::json& data)> publish;
  Terminals* terminals = nullptr;
  // The agent's script runs under this shell.
  std::string shell = "/bin/sh";
};

class Demo {
 public:
  // `data` are the route files (their times already moved to the present), `builtins` the hub's
  // own "{name}" values; `scale` multiplies the spaces, agents, issues, pull requests, documents
  // and messages.
  Demo(const std::vector<RouteSpec>& data, const Params& builtins, int scale, DemoHooks hooks);
  ~Demo();
  Demo(const Demo&) = delete;
  Demo& operator=(const Demo&) = delete;

  // Answers `r` when it is one of the demo's routes; false leaves it to the route files.
  bool handle(const Request& r, Reply& reply);
  // A worktree's pull requests are its repository's: `/api/spaces/{worktree}/pull-requests/…` is
  // answered as the same path of the space the worktree belongs to. Called before `handle`.
  void follow_worktree(Request& r) const;
  // Back to the data it started with; the agents it started end.
  void reset();

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

// The script of the demo's agent, run as `sh -c SCRIPT agent TOOL FOLDER`: it greets, then for
// every prompt typed into it prints a few steps, asks a permission (one key: "1" allows), and
// finishes its turn. It reports on descriptor 3, one line each: "ready" (at its prompt),
// "turn PROMPT", "say TEXT", "ask QUESTION", "answer yes|no", "done SUMMARY".
const std::string& demo_agent_script();

}  // namespace fixture_hub
