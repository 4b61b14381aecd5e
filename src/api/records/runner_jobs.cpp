/*
 * Reads one CI job from JSON and derives the two texts that describe it, a title and a status
 * word. Both are computed from the fields at each call, so nothing has to be kept in step when a
 * field changes.
 */
#include "api/records/runner_jobs.h"

#include <algorithm>

#include "api/records/read.h"
#include "base/unicode_text.h"

namespace api {

// All thirteen elements must stand in the array form; only the object form may leave keys off.
JSON_TYPE(RunnerJob) {
  using J = RunnerJob;
  static const auto r = json::Record<J>("RunnerJob")
                            .required("repo", &J::repo)
                            .required("runId", &J::run_id)
                            .required("attempt", &J::attempt)
                            .required("job", &J::job)
                            .required("workflow", &J::workflow)
                            .required("event", &J::event)
                            .required("startedAt", &J::started_at)
                            .optional("finishedAt", &J::finished_at)
                            .defaulted("refused", &J::refused)
                            .optional("jobId", &J::job_id)
                            .optional("name", &J::name)
                            .optional("conclusion", &J::conclusion)
                            .required("url", &J::url);
  return r;
}

std::string RunnerJob::title() const { return workflow + " / " + name.value_or(job); }

std::string RunnerJob::status_word() const {
  // The order of the tests decides: a refused job says so even without a finish time, and a
  // conclusion counts only once finishedAt is set.
  if (refused) return "Refused (fork)";
  if (!finished_at) return "Running";
  if (!conclusion || conclusion->empty()) return "Done";
  if (*conclusion == "success") return "Succeeded";
  if (*conclusion == "failure") return "Failed";
  if (*conclusion == "cancelled") return "Cancelled";
  // Works on a copy so the stored conclusion keeps its wire spelling: "timed_out" becomes "timed
  // out", then "Timed out".
  std::string out = *conclusion;
  std::replace(out.begin(), out.end(), '_', ' ');
  return unicode_text::upper_first(out);
}

corvex::Result<RunnerJob> RunnerJob::from_json(std::string_view t) { return records::read_text<RunnerJob>(t); }

}  // namespace api
