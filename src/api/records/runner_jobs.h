#pragma once
// One CI job that a self-hosted runner ran or is running.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/fwd.h"
#include "result.h"

namespace api {

struct RunnerJob {
  std::string repo;
  std::uint64_t run_id = 0;
  std::uint32_t attempt = 0;
  std::string job;  // the job's key in the workflow
  std::string workflow;
  std::string event;
  std::int64_t started_at = 0;                // ms since the Unix epoch
  std::optional<std::int64_t> finished_at;    // none while the job runs
  bool refused = false;                       // refused: a job from a fork
  std::optional<std::uint64_t> job_id;
  std::optional<std::string> name;
  std::optional<std::string> conclusion;      // free text
  std::string url;

  // "{workflow} / {name}", the job's key standing in for a missing name.
  std::string title() const;
  // "Refused (fork)", "Running", "Succeeded", "Failed", "Cancelled", "Done", or any other
  // conclusion with its underscores as spaces and its first letter capitalised.
  std::string status_word() const;

  static corvex::Result<RunnerJob> from_json(std::string_view text);
  bool operator==(const RunnerJob&) const = default;
};
JSON_TYPE(RunnerJob);

}  // namespace api
