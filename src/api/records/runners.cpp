/*
 * Reads the state of the hub's self-hosted runners from JSON, and the answer to adding one. The
 * tables form a tree: the overview holds the gh login and the hosts, a host holds its reference,
 * status and runners, and a runner holds its limits and its jobs, which use the RunnerJob table of
 * another source file. Reading the overview therefore runs through nearly all the tables here, and
 * a key made required deep down becomes a demand on the whole answer. Runner states are the
 * lenient spot, since an unknown word still reads as a value.
 */
#include "api/records/runners.h"

#include "api/records/read.h"

namespace api {

JSON_TYPE(RunnerState) {
  using S = RunnerState;
  // The wire words are matched as spelled here, hyphen included, and are separate from the labels
  // in state_label. A new state needs an enumerator, a row here and a case there; until then it
  // reads as Other, and its original word is not kept.
  static const auto e = json::Enum<S>("RunnerState", {{"busy", S::Busy},
                                                      {"idle", S::Idle},
                                                      {"connecting", S::Connecting},
                                                      {"awaiting-token", S::AwaitingToken},
                                                      {"stopped", S::Stopped},
                                                      {"failed", S::Failed},
                                                      {"offline", S::Offline}})
                            .other(S::Other);
  return e;
}
// Other has no row of its own, so its name is empty and a state read as Other can't be written
// back as the word that came in.
std::string_view wire_name(RunnerState state) { return records::enum_table<RunnerState>().name_of(state); }

// Returns views of string literals, which live as long as the program, so callers may keep them.
std::string_view state_label(RunnerState state) {
  // There is no default case, which lets a compiler that checks switches over enums point out an
  // enumerator without a label. Other, and any value outside the enum, reach the "Unknown" below.
  switch (state) {
    case RunnerState::Busy: return "Busy";
    case RunnerState::Idle: return "Idle";
    case RunnerState::Connecting: return "Connecting";
    case RunnerState::AwaitingToken: return "Awaiting token";
    case RunnerState::Stopped: return "Stopped";
    case RunnerState::Failed: return "Failed";
    case RunnerState::Offline: return "Offline";
    case RunnerState::Other: break;
  }
  return "Unknown";
}

// Fields with a default may end the array form early; every optional one before them must stand.
JSON_TYPE(RunnerLimits) {
  using L = RunnerLimits;
  // Both limits are independent, and none means no limit, which is different from a limit of 0.
  static const auto r = json::Record<L>("RunnerLimits")
                            .optional("cpuQuotaPercent", &L::cpu_quota_percent)
                            .optional("memoryMaxPercent", &L::memory_max_percent);
  return r;
}

JSON_TYPE(RunnerSummary) {
  using S = RunnerSummary;
  // Seven required and six optional entries come before the two defaulted ones, so the array form
  // has 13 to 15 elements. A new field placed in the middle would shift the position of those
  // after it. Without jobs the list is empty; without limits both limits are none, so the runner
  // counts as unlimited.
  static const auto r = json::Record<S>("RunnerSummary")
                            .required("hostId", &S::host_id)
                            .required("name", &S::name)
                            .required("repo", &S::repo)
                            .required("labels", &S::labels)
                            .required("arch", &S::arch)
                            .required("ephemeral", &S::ephemeral)
                            .required("state", &S::state)
                            .optional("githubId", &S::github_id)
                            .optional("managedBy", &S::managed_by)
                            .optional("pid", &S::pid)
                            .optional("since", &S::since)
                            .optional("workBytes", &S::work_bytes)
                            .optional("currentJob", &S::current_job)
                            .defaulted("jobs", &S::jobs)
                            .defaulted("limits", &S::limits);
  return r;
}

JSON_TYPE(RunnerDocker) {
  using D = RunnerDocker;
  static const auto r =
      json::Record<D>("RunnerDocker").required("rootless", &D::rootless).required("running", &D::running);
  return r;
}

JSON_TYPE(RunnerHostStatus) {
  using S = RunnerHostStatus;
  // runnerVersion may be none, but docker must be there as a whole record with both of its flags.
  static const auto r = json::Record<S>("RunnerHostStatus")
                            .required("version", &S::version)
                            .required("arch", &S::arch)
                            .required("user", &S::user)
                            .optional("runnerVersion", &S::runner_version)
                            .required("docker", &S::docker);
  return r;
}

JSON_TYPE(RunnerHostRef) {
  using H = RunnerHostRef;
  // transport is plain text rather than an enum, so an unfamiliar word survives reading;
  // is_local() is then false. Nothing here ties ssh to the transport, so code that uses it must
  // test it first.
  static const auto r = json::Record<H>("RunnerHostRef")
                            .required("id", &H::id)
                            .required("name", &H::name)
                            .required("transport", &H::transport)
                            .optional("ssh", &H::ssh)
                            .optional("runAs", &H::run_as);
  return r;
}

JSON_TYPE(RunnerHostSummary) {
  using H = RunnerHostSummary;
  // Status and error are separate optionals, and the table doesn't demand that one of them is set,
  // so handle both, one or neither. The array form needs the first three elements; without the
  // rest the host counts as not stale and has no runners.
  static const auto r = json::Record<H>("RunnerHostSummary")
                            .required("host", &H::host)
                            .optional("status", &H::status)
                            .optional("error", &H::error)
                            .defaulted("stale", &H::stale)
                            .defaulted("runners", &H::runners);
  return r;
}

JSON_TYPE(RunnersGh) {
  using G = RunnersGh;
  // Only ok is required. The table doesn't link reason to a false ok, so a failed login may come
  // without an explanation.
  static const auto r = json::Record<G>("RunnersGh")
                            .required("ok", &G::ok)
                            .optional("user", &G::user)
                            .optional("reason", &G::reason);
  return r;
}

JSON_TYPE(RunnersOverview) {
  using O = RunnersOverview;
  // gh is required even when the login doesn't work: that case is told by its ok flag, not by
  // leaving the record out. A left-off hosts reads as an empty list.
  static const auto r = json::Record<O>("RunnersOverview")
                            .required("manager", &O::manager)
                            .required("managerId", &O::manager_id)
                            .required("gh", &O::gh)
                            .defaulted("hosts", &O::hosts);
  return r;
}

JSON_TYPE(AddedRunner) {
  using A = AddedRunner;
  static const auto r =
      json::Record<A>("AddedRunner").required("name", &A::name).defaulted("warnings", &A::warnings);
  return r;
}

corvex::Result<RunnerLimits> RunnerLimits::from_json(std::string_view t) { return records::read_text<RunnerLimits>(t); }
corvex::Result<RunnerSummary> RunnerSummary::from_json(std::string_view t) { return records::read_text<RunnerSummary>(t); }
corvex::Result<RunnerDocker> RunnerDocker::from_json(std::string_view t) { return records::read_text<RunnerDocker>(t); }
corvex::Result<RunnerHostStatus> RunnerHostStatus::from_json(std::string_view t) { return records::read_text<RunnerHostStatus>(t); }
corvex::Result<RunnerHostRef> RunnerHostRef::from_json(std::string_view t) { return records::read_text<RunnerHostRef>(t); }
corvex::Result<RunnerHostSummary> RunnerHostSummary::from_json(std::string_view t) { return records::read_text<RunnerHostSummary>(t); }
corvex::Result<RunnersGh> RunnersGh::from_json(std::string_view t) { return records::read_text<RunnersGh>(t); }
corvex::Result<RunnersOverview> RunnersOverview::from_json(std::string_view t) { return records::read_text<RunnersOverview>(t); }
// Takes a value that is already parsed, so it goes through read_value where the others use
// read_text; the table is used the same way.
corvex::Result<AddedRunner> AddedRunner::from_value(const json::Value& v) { return records::read_value<AddedRunner>(v); }

}  // namespace api
