#pragma once
// The hub's self-hosted CI runners: the manager switch, the gh login, the runner hosts with their
// status and runners; and the answer to adding a runner.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/runner_jobs.h"
#include "json/fwd.h"
#include "result.h"

namespace json {
class Value;
}

namespace api {

// What a runner is doing. Every state this client does not know reads as Other.
enum class RunnerState { Busy, Idle, Connecting, AwaitingToken, Stopped, Failed, Offline, Other };
JSON_TYPE(RunnerState);
std::string_view wire_name(RunnerState state);  // empty for Other
// "Busy", "Idle", "Connecting", "Awaiting token", "Stopped", "Failed", "Offline", "Unknown".
std::string_view state_label(RunnerState state);

struct RunnerLimits {
  std::optional<double> cpu_quota_percent;   // of one CPU; none: no limit
  std::optional<double> memory_max_percent;  // of the host's memory; none: no limit

  static corvex::Result<RunnerLimits> from_json(std::string_view text);
  bool operator==(const RunnerLimits&) const = default;
};
JSON_TYPE(RunnerLimits);

struct RunnerSummary {
  std::string host_id;
  std::string name;
  std::string repo;  // owner/name
  std::vector<std::string> labels;
  std::string arch;
  bool ephemeral = false;
  RunnerState state = RunnerState::Other;
  std::optional<std::uint64_t> github_id;
  std::optional<std::string> managed_by;
  std::optional<std::uint32_t> pid;
  std::optional<std::int64_t> since;
  std::optional<std::uint64_t> work_bytes;
  std::optional<RunnerJob> current_job;
  std::vector<RunnerJob> jobs;
  RunnerLimits limits;

  // "ARM64" for "arm64", "X64" for every other architecture.
  std::string_view arch_label() const { return arch == "arm64" ? "ARM64" : "X64"; }

  static corvex::Result<RunnerSummary> from_json(std::string_view text);
  bool operator==(const RunnerSummary&) const = default;
};
JSON_TYPE(RunnerSummary);

struct RunnerDocker {
  bool rootless = false;
  bool running = false;

  static corvex::Result<RunnerDocker> from_json(std::string_view text);
  bool operator==(const RunnerDocker&) const = default;
};
JSON_TYPE(RunnerDocker);

struct RunnerHostStatus {
  std::string version;  // of the host's corvex-runner
  std::string arch;
  std::string user;
  std::optional<std::string> runner_version;  // none: not downloaded
  RunnerDocker docker;

  static corvex::Result<RunnerHostStatus> from_json(std::string_view text);
  bool operator==(const RunnerHostStatus&) const = default;
};
JSON_TYPE(RunnerHostStatus);

struct RunnerHostRef {
  std::string id;
  std::string name;
  std::string transport;  // "local" or "ssh"; any other word is kept as it stands
  std::optional<std::string> ssh;
  std::optional<std::string> run_as;  // none: the login user

  bool is_local() const { return transport == "local"; }

  static corvex::Result<RunnerHostRef> from_json(std::string_view text);
  bool operator==(const RunnerHostRef&) const = default;
};
JSON_TYPE(RunnerHostRef);

struct RunnerHostSummary {
  RunnerHostRef host;
  std::optional<RunnerHostStatus> status;
  std::optional<std::string> error;
  bool stale = false;  // the runners are as last seen
  std::vector<RunnerSummary> runners;

  static corvex::Result<RunnerHostSummary> from_json(std::string_view text);
  bool operator==(const RunnerHostSummary&) const = default;
};
JSON_TYPE(RunnerHostSummary);

// The GitHub command-line login on the hub's host.
struct RunnersGh {
  bool ok = false;
  std::optional<std::string> user;
  std::optional<std::string> reason;  // why the login is not usable

  static corvex::Result<RunnersGh> from_json(std::string_view text);
  bool operator==(const RunnersGh&) const = default;
};
JSON_TYPE(RunnersGh);

struct RunnersOverview {
  bool manager = false;  // this hub manages runners
  std::string manager_id;
  RunnersGh gh;
  std::vector<RunnerHostSummary> hosts;

  static corvex::Result<RunnersOverview> from_json(std::string_view text);
  bool operator==(const RunnersOverview&) const = default;
};
JSON_TYPE(RunnersOverview);

// The answer to adding a runner; read from the parsed answer only.
struct AddedRunner {
  std::string name;
  std::vector<std::string> warnings;

  static corvex::Result<AddedRunner> from_value(const json::Value& value);
  bool operator==(const AddedRunner&) const = default;
};
JSON_TYPE(AddedRunner);

}  // namespace api
