/*
 * Describes the CI check records to the JSON reader and works out the few texts and choices shown
 * for them. Reading a ChecksView goes down through its runs, their jobs and their steps, and all
 * levels share the one CheckRunState table. The subtitle, the re-run offer and the duration are
 * computed from fields already read and change nothing.
 */
#include "api/records/checks.h"

#include <algorithm>

#include "api/records/read.h"

namespace api {

JSON_TYPE(CheckRunState) {
  using S = CheckRunState;
  // The one place where states and words are paired: JSON reading uses it, and so does wire_name
  // below. A new state needs its entry here, and the order of entries does not tie a word to a
  // state.
  static const json::Enum<S> e("CheckRunState", {{"passed", S::Passed},
                                                 {"failed", S::Failed},
                                                 {"cancelled", S::Cancelled},
                                                 {"running", S::Running},
                                                 {"queued", S::Queued},
                                                 {"skipped", S::Skipped}});
  return e;
}
std::string_view wire_name(CheckRunState state) { return records::enum_table<CheckRunState>().name_of(state); }

// In the array form every field must stand, the optional ones included.
JSON_TYPE(PullRequestCheck) {
  using C = PullRequestCheck;
  static const auto r = json::Record<C>("PullRequestCheck")
                            .required("name", &C::name)
                            .optional("workflow", &C::workflow)
                            .required("state", &C::state)
                            .optional("url", &C::url)
                            .optional("description", &C::description);
  return r;
}

JSON_TYPE(CheckStep) {
  using S = CheckStep;
  static const auto r = json::Record<S>("CheckStep")
                            .required("number", &S::number)
                            .required("name", &S::name)
                            .required("state", &S::state)
                            .optional("startedAt", &S::started_at)
                            .optional("completedAt", &S::completed_at);
  return r;
}

JSON_TYPE(CheckJob) {
  using J = CheckJob;
  static const auto r = json::Record<J>("CheckJob")
                            .required("id", &J::id)
                            .required("name", &J::name)
                            .required("state", &J::state)
                            .required("url", &J::url)
                            .optional("startedAt", &J::started_at)
                            .optional("completedAt", &J::completed_at)
                            .required("steps", &J::steps);
  return r;
}

JSON_TYPE(CheckWorkflowRun) {
  using W = CheckWorkflowRun;
  static const auto r = json::Record<W>("CheckWorkflowRun")
                            .required("id", &W::id)
                            .required("workflow", &W::workflow)
                            .required("title", &W::title)
                            .required("event", &W::event)
                            .required("state", &W::state)
                            .required("url", &W::url)
                            .required("attempt", &W::attempt)
                            .optional("startedAt", &W::started_at)
                            .optional("updatedAt", &W::updated_at)
                            .required("jobs", &W::jobs);
  return r;
}

JSON_TYPE(ChecksView) {
  using V = ChecksView;
  static const auto r = json::Record<V>("ChecksView")
                            .required("headSha", &V::head_sha)
                            .required("supported", &V::supported)
                            .required("runs", &V::runs)
                            .required("others", &V::others)
                            .required("canRerun", &V::can_rerun);
  return r;
}

std::string CheckWorkflowRun::subtitle() const {
  std::string out = event;
  std::replace(out.begin(), out.end(), '_', ' ');
  // Event "pull_request" at attempt 2 gives "pull request · attempt 2"; at attempt 1, or at the
  // default 0, it gives just "pull request".
  if (attempt >= 2) out += " · attempt " + std::to_string(attempt);
  return out;
}

bool CheckWorkflowRun::offers_rerun(bool can_rerun) const {
  // Tested before the jobs, so a run still in progress gets no offer even when one of its jobs has
  // already failed.
  if (!can_rerun || state == CheckRunState::Running || state == CheckRunState::Queued) return false;
  auto ended_badly = [](CheckRunState s) { return s == CheckRunState::Failed || s == CheckRunState::Cancelled; };
  // The jobs count as well as the run: a run that is Passed but holds a Failed job is still
  // offered. With no jobs, any_of is false and the run's own state decides.
  return ended_badly(state) || std::any_of(jobs.begin(), jobs.end(), [&](const CheckJob& j) { return ended_badly(j.state); });
}

std::string check_duration(std::int64_t started_ms, std::optional<std::int64_t> ended_ms, std::int64_t now_ms) {
  // An end that is there wins over `now_ms`, so the duration of something finished no longer
  // changes as time passes.
  std::int64_t end = ended_ms.value_or(now_ms);
  // Unsigned, so that times far apart (a start the hub never set, say) cannot overflow.
  std::uint64_t s = end > started_ms ? (static_cast<std::uint64_t>(end) - static_cast<std::uint64_t>(started_ms)) / 1000 : 0;
  // Whole seconds, rounded down: 59,999 ms reads "59s" and 60,000 ms reads "1m 0s".
  if (s < 60) return std::to_string(s) + "s";
  if (s < 3600) return std::to_string(s / 60) + "m " + std::to_string(s % 60) + "s";
  // Seconds are dropped from an hour on. With s = 7384, 7384 / 3600 is 2, and 7384 / 60 is 123,
  // whose remainder by 60 is 3, so the text is "2h 3m".
  return std::to_string(s / 3600) + "h " + std::to_string(s / 60 % 60) + "m";
}

corvex::Result<PullRequestCheck> PullRequestCheck::from_json(std::string_view t) { return records::read_text<PullRequestCheck>(t); }
corvex::Result<CheckStep> CheckStep::from_json(std::string_view t) { return records::read_text<CheckStep>(t); }
corvex::Result<CheckJob> CheckJob::from_json(std::string_view t) { return records::read_text<CheckJob>(t); }
corvex::Result<CheckWorkflowRun> CheckWorkflowRun::from_json(std::string_view t) { return records::read_text<CheckWorkflowRun>(t); }
corvex::Result<ChecksView> ChecksView::from_json(std::string_view t) { return records::read_text<ChecksView>(t); }

}  // namespace api
