#pragma once
// The CI checks of a pull request: workflow runs with their jobs and steps, and the checks that
// are not workflow runs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/fwd.h"
#include "result.h"

namespace api {

// The state of a check, workflow run, job or step.
enum class CheckRunState { Passed, Failed, Cancelled, Running, Queued, Skipped };
JSON_TYPE(CheckRunState);
std::string_view wire_name(CheckRunState state);

// One check as the forge reports it (also a check of the pull request page).
struct PullRequestCheck {
  std::string name;
  std::optional<std::string> workflow;
  CheckRunState state = CheckRunState::Queued;
  std::optional<std::string> url;
  std::optional<std::string> description;

  static corvex::Result<PullRequestCheck> from_json(std::string_view text);
  bool operator==(const PullRequestCheck&) const = default;
};
JSON_TYPE(PullRequestCheck);

struct CheckStep {
  std::uint32_t number = 0;  // the job log names its steps by this number
  std::string name;
  CheckRunState state = CheckRunState::Queued;
  std::optional<std::int64_t> started_at;
  std::optional<std::int64_t> completed_at;

  static corvex::Result<CheckStep> from_json(std::string_view text);
  bool operator==(const CheckStep&) const = default;
};
JSON_TYPE(CheckStep);

struct CheckJob {
  std::uint64_t id = 0;  // names the job in the job-log call
  std::string name;
  CheckRunState state = CheckRunState::Queued;
  std::string url;
  std::optional<std::int64_t> started_at;
  std::optional<std::int64_t> completed_at;
  std::vector<CheckStep> steps;

  static corvex::Result<CheckJob> from_json(std::string_view text);
  bool operator==(const CheckJob&) const = default;
};
JSON_TYPE(CheckJob);

struct CheckWorkflowRun {
  std::uint64_t id = 0;  // names the run in the re-run call
  std::string workflow;
  std::string title;
  std::string event;
  CheckRunState state = CheckRunState::Queued;
  std::string url;
  std::uint32_t attempt = 0;
  std::optional<std::int64_t> started_at;
  std::optional<std::int64_t> updated_at;
  std::vector<CheckJob> jobs;

  // The event with its underscores as spaces, and " · attempt N" from the second attempt on.
  std::string subtitle() const;
  // Whether "Re-run failed jobs" is offered: the hub allows it, the run has ended, and the run
  // or one of its jobs failed or was cancelled.
  bool offers_rerun(bool can_rerun) const;

  static corvex::Result<CheckWorkflowRun> from_json(std::string_view text);
  bool operator==(const CheckWorkflowRun&) const = default;
};
JSON_TYPE(CheckWorkflowRun);

struct ChecksView {
  std::string head_sha;
  bool supported = false;  // false: the forge's checks open only on the forge
  std::vector<CheckWorkflowRun> runs;
  std::vector<PullRequestCheck> others;
  bool can_rerun = false;

  static corvex::Result<ChecksView> from_json(std::string_view text);
  bool operator==(const ChecksView&) const = default;
};
JSON_TYPE(ChecksView);

// The time from `started_ms` to `ended_ms`, or to `now_ms` while there is no end: "{}s" under a
// minute, "{}m {}s" under an hour, "{}h {}m" from an hour on. A clock behind the hub's reads 0s.
std::string check_duration(std::int64_t started_ms, std::optional<std::int64_t> ended_ms, std::int64_t now_ms);

}  // namespace api
