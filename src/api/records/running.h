#pragma once
// What runs in the folders of the spaces: processes with their workers, containers and builds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/fwd.h"
#include "result.h"

namespace api {

struct RunningWorker {
  uint32_t pid = 0;
  std::string name;
  std::string command;
  std::string label;
  uint32_t processes = 0;
  std::optional<double> cpu_percent;
  uint64_t memory_bytes = 0;

  bool operator==(const RunningWorker&) const = default;
};
JSON_TYPE(RunningWorker);

struct RunningProcess {
  uint32_t pid = 0;
  std::string name;
  std::string command;
  std::optional<std::string> cwd;
  std::vector<uint16_t> ports;
  std::optional<int64_t> started_at;
  bool can_stop = false;
  std::optional<std::string> label;
  std::optional<double> cpu_percent;
  std::optional<uint64_t> memory_bytes;
  std::vector<RunningWorker> children;
  std::optional<std::string> agent_id;
  std::optional<std::string> corvex;  // present when the process belongs to the product itself

  bool is_own() const { return corvex.has_value(); }
  // Only a process the hub lets the client stop, and not one of the product's own.
  bool offers_stop() const { return can_stop && !is_own(); }

  bool operator==(const RunningProcess&) const = default;
};
JSON_TYPE(RunningProcess);

struct PublishedPort {
  uint16_t host = 0;
  uint16_t container = 0;
  std::string protocol;

  bool operator==(const PublishedPort&) const = default;
};
JSON_TYPE(PublishedPort);

struct RunningContainer {
  std::string id;
  std::string name;
  std::string image;
  std::string state;  // Docker's word
  std::optional<std::string> health;
  std::optional<std::string> compose_project;
  std::optional<std::string> compose_service;
  std::vector<PublishedPort> ports;
  std::optional<int64_t> started_at;

  // "running", "paused" and "restarting" count as active.
  bool is_active() const;

  bool operator==(const RunningContainer&) const = default;
};
JSON_TYPE(RunningContainer);

struct RunningBuild {
  std::string id;
  uint32_t pid = 0;
  std::string command;
  std::string cwd;
  std::string state;
  std::optional<uint32_t> position;
  std::optional<int64_t> queued_at;
  std::optional<int64_t> started_at;
  uint32_t processes = 0;
  std::optional<double> cpu_percent;
  uint64_t memory_bytes = 0;
  bool can_stop = false;
  std::optional<std::string> agent_id;
  std::optional<std::string> label;

  bool is_queued() const { return state == "queued"; }
  // An id beginning "queue:" names a build the heavy-build queue started.
  bool from_queue() const { return id.starts_with("queue:"); }

  bool operator==(const RunningBuild&) const = default;
};
JSON_TYPE(RunningBuild);

struct SpaceRunning {
  std::string space_id;
  std::vector<RunningProcess> processes;
  std::vector<RunningContainer> containers;
  std::vector<RunningBuild> builds;

  bool operator==(const SpaceRunning&) const = default;
};
JSON_TYPE(SpaceRunning);

// The answer of GET /api/running.
struct RunningListing {
  std::vector<SpaceRunning> spaces;
  std::optional<std::string> process_error;
  std::optional<std::string> container_error;
  std::optional<std::string> build_error;

  static corvex::Result<RunningListing> from_json(std::string_view text);

  bool operator==(const RunningListing&) const = default;
};
JSON_TYPE(RunningListing);

}  // namespace api
