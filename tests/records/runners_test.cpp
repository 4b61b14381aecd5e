/*
 * Checks how runner records are built from JSON and which wording they show for it. Small builders
 * splice members into two complete base records, so a case states just what differs from a valid
 * input. Each record is read in object form, keyed by name, and in array form, keyed by position,
 * and both must agree on defaults. Refused input is compared with the exact error message, so a
 * change in a message or in the order of members shows up here. AddedRunner goes through the value
 * helpers, the other records through the text helpers.
 */
#include "api/records/variant.h"
#include "api/records/runners.h"
#include "../support/records.h"

namespace {
using namespace api;
using namespace records_test;

// Holds the required members of a RunnerJob and none of the optional ones. The run id is 2^64 - 1,
// the largest u64, and the start is negative, so an unsigned or narrower field would fail. The
// text must end in its closing brace, because job_with cuts off the last character.
constexpr const char* kJob = R"({"repo": "o/r", "runId": 18446744073709551615, "attempt": 1, "job": "build", "workflow": "CI",
    "event": "push", "startedAt": -3, "url": "https://gh/job"})";

// Reopens kJob by dropping its final brace, then adds the members and closes it again. The members
// must not be empty, or the text would end in a stray comma, and must not repeat one that kJob
// already has.
std::string job_with(std::string_view members) {
  std::string s = kJob;
  s.pop_back();
  return s + ", " + std::string(members) + "}";
}

// A runner whose "state" is `state`, with further members.
std::string runner(std::string_view state, std::string_view members = "") {
  // The state goes in as raw JSON, so callers bring their own quotes and can also pass a number,
  // null or an object. The comma is written only when members follow, which keeps the text valid
  // without them.
  return std::string(R"({"hostId": "h", "name": "r1", "repo": "o/r", "labels": ["gpu"], "arch": "arm64", "ephemeral": true, "state": )") +
         std::string(state) + (members.empty() ? "" : ", ") + std::string(members) + "}";
}
const std::string kRunner = runner(R"("busy")");
std::string runner_with(std::string_view members) { return runner(R"("busy")", members); }

// Covers the values of a job, the words derived from them, and then the inputs that must be
// refused.
TEST(RunnerJob, FieldsTitlesAndStatusWords) {
  auto job = read_text_ok<RunnerJob>(kJob);
  // A reader that passed the number through a double would round it to 2^64 and fail here.
  EXPECT_EQ(job.run_id, 18446744073709551615u);
  EXPECT_EQ(job.started_at, -3);
  EXPECT_FALSE(job.finished_at || job.job_id || job.name || job.conclusion || job.refused);
  // An explicit null for an optional member equals leaving it out.
  EXPECT_EQ(read_text_ok<RunnerJob>(job_with(R"("finishedAt": null)")), job);
  // Without a name the title falls back to the job key, here "build". Once a name is given, as in
  // the next record, it replaces the key.
  EXPECT_EQ(job.title(), "CI / build");
  EXPECT_EQ(job.status_word(), "Running");

  auto done = read_text_ok<RunnerJob>(job_with(R"("finishedAt": 9, "name": "Build it", "jobId": 7, "conclusion": "timed_out")"));
  EXPECT_EQ(done.title(), "CI / Build it");
  EXPECT_EQ(done.status_word(), "Timed out");
  const std::pair<const char*, const char*> words[] = {
      {"success", "Succeeded"}, {"failure", "Failed"}, {"cancelled", "Cancelled"}, {"", "Done"}, {"action_required", "Action required"},
      {"étape_sautée", "Étape sautée"}, {"ßkipped", "SSkipped"}, {"Stale", "Stale"}};
  // "success", "failure" and "cancelled" have fixed words, and an empty conclusion counts as none.
  // Other values get spaces for underscores and a capital first letter, so "action_required"
  // becomes "Action required". The capital follows Unicode, not ASCII: "é" turns into "É", and "ß"
  // grows into "SS".
  for (const auto& [conclusion, word] : words) {
    done.conclusion = conclusion;
    EXPECT_EQ(done.status_word(), word) << conclusion;
  }
  // The end time is still set, so a job without a conclusion reads "Done" here and not "Running".
  done.conclusion.reset();
  EXPECT_EQ(done.status_word(), "Done");
  // Refusal takes precedence over the word that the end time would give.
  done.refused = true;
  EXPECT_EQ(done.status_word(), "Refused (fork)");

  // An empty expected error means the text must be read without one. Of several missing members
  // the first in declaration order is named, so a record lacking both repo and url reports `repo`.
  // The array form needs all 13 places, with null for absent optionals. The c_str() pointers stay
  // valid because their temporary strings live until this whole call ends; kept any longer, they
  // would dangle.
  expect_text_cases<RunnerJob>({
      {R"({"repo": "o/r"})", "missing field `runId`"},
      {R"({"runId": 1, "attempt": 1, "job": "j", "workflow": "w", "event": "e", "startedAt": 1})", "missing field `repo`"},
      {R"({"repo": "o/r", "runId": 1, "attempt": 1, "job": "j", "workflow": "w", "event": "e", "startedAt": 1})",
       "missing field `url`"},
      {job_with(R"("refused": null)").c_str(), "invalid type: null, expected a boolean"},
      {job_with(R"("jobId": -1)").c_str(), "invalid value: integer `-1`, expected u64"},
      {job_with(R"("finishedAt": 1.5)").c_str(), "invalid type: floating point `1.5`, expected i64"},
      {R"({"repo": "o/r", "runId": "1", "attempt": 1, "job": "j", "workflow": "w", "event": "e", "startedAt": 1, "url": "u"})",
       "invalid type: string \"1\", expected u64"},
      {R"({"repo": "o/r", "runId": 1, "attempt": 4294967296, "job": "j", "workflow": "w", "event": "e", "startedAt": 1, "url": "u"})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"(["o/r", 1, 1, "j", "w", "e", 1, null, false, null, null, null])",
       "invalid length 12, expected struct RunnerJob with 13 elements"},
      {R"(["o/r", 1, 1, "j", "w", "e", 1])", "invalid length 7, expected struct RunnerJob with 13 elements"},
      {R"(["o/r", 1, 1, "j", "w", "e", 1, null, false, null, null, "anything", "u"])", ""},
  });
}

// Reads a minimal and a full overview, then the defaults of a single runner.
TEST(RunnersOverview, HostsRunnersAndDefaults) {
  auto bare = read_text_ok<RunnersOverview>(R"({"manager": false, "managerId": "m", "gh": {"ok": false}})");
  EXPECT_FALSE(bare.manager);
  EXPECT_TRUE(bare.hosts.empty());
  EXPECT_FALSE(bare.gh.ok || bare.gh.user || bare.gh.reason);
  // The hosts come last and have a default, so three of four places are enough. The nested gh
  // array has no such default and must spell out its nulls.
  EXPECT_EQ(read_text_ok<RunnersOverview>(R"([false, "m", [false, null, null]])"), bare);

  // Mixes both forms on purpose: the first host is an object, the second an array inside an
  // object. The job text is nested in the runner text, and the last literal closes runners, host,
  // hosts and overview in that order. The unknown member "x" must be skipped.
  auto overview = read_text_ok<RunnersOverview>(std::string(R"({"manager": true, "managerId": "m", "gh": {"ok": true, "user": "ana"},
    "hosts": [
      {"host": {"id": "h", "name": "This", "transport": "local"}, "status": null},
      {"host": ["h2", "Box", "mosh", "box", "ci"], "status": {"version": "1", "arch": "x86_64", "user": "ci",
        "docker": {"rootless": true, "running": false}}, "error": "slow", "stale": true,
       "runners": [)") + runner_with(R"("githubId": 18446744073709551615, "pid": 4294967295, "since": -1,
          "workBytes": 10, "managedBy": "m", "currentJob": null, "jobs": [)" + std::string(kJob) +
                                                                   R"(], "limits": {"cpuQuotaPercent": 200}, "x": [1])") +
                                                "]}]}");
  EXPECT_EQ(overview.gh.user, "ana");
  // ASSERT leaves the test on failure, so the indexing below can't run past the end of the list.
  ASSERT_EQ(overview.hosts.size(), 2u);
  const auto& local = overview.hosts[0];
  EXPECT_TRUE(local.host.is_local());
  EXPECT_FALSE(local.status || local.error || local.stale);
  EXPECT_TRUE(local.runners.empty());
  const auto& remote = overview.hosts[1];
  EXPECT_EQ(remote.host.transport, "mosh");
  EXPECT_EQ(remote.host.run_as, "ci");
  ASSERT_TRUE(remote.status);
  EXPECT_FALSE(remote.status->runner_version);
  EXPECT_TRUE(remote.status->docker.rootless);
  EXPECT_TRUE(remote.stale);
  ASSERT_EQ(remote.runners.size(), 1u);
  const auto& r = remote.runners[0];
  EXPECT_EQ(r.state, RunnerState::Busy);
  EXPECT_EQ(r.github_id, 18446744073709551615u);
  EXPECT_EQ(r.pid, 4294967295u);
  EXPECT_EQ(r.since, -1);
  EXPECT_FALSE(r.current_job);
  ASSERT_EQ(r.jobs.size(), 1u);
  // The JSON holds the integer 200, which a floating point member accepts.
  EXPECT_EQ(r.limits.cpu_quota_percent, 200.0);
  EXPECT_FALSE(r.limits.memory_max_percent);
  EXPECT_EQ(r.arch_label(), "ARM64");

  auto plain = read_text_ok<RunnerSummary>(kRunner);
  EXPECT_EQ(plain.limits, RunnerLimits{});
  EXPECT_TRUE(plain.jobs.empty());
  // Thirteen of fifteen places suffice, since jobs and limits close the record and default to
  // empty. With twelve the read fails, as a case further down shows.
  EXPECT_EQ(read_text_ok<RunnerSummary>(R"(["h", "r1", "o/r", ["gpu"], "arm64", true, "busy", null, null, null, null, null, null])"),
            plain);
  auto limits = read_text_ok<RunnerSummary>(runner_with(R"("limits": {"cpuQuotaPercent": 12.5, "memoryMaxPercent": null})")).limits;
  EXPECT_EQ(limits.cpu_quota_percent, 12.5);
  EXPECT_FALSE(limits.memory_max_percent);
  // Any architecture other than the known ARM name gets the X64 label, even one that is neither.
  RunnerSummary x64;
  x64.arch = "riscv64";
  EXPECT_EQ(x64.arch_label(), "X64");
}

// Covers the runner states, which tolerate unknown words, and the errors of the nested records.
TEST(RunnersOverview, StatesAndFailures) {
  const std::pair<const char*, RunnerState> states[] = {
      {R"("awaiting-token")", RunnerState::AwaitingToken}, {R"("sleeping")", RunnerState::Other},
      {R"({"idle": null})", RunnerState::Idle}, {R"({"napping": null})", RunnerState::Other}, {R"("")", RunnerState::Other}};
  // A state may be a plain string or an object with one key and a null value. Unknown words, the
  // empty one included, become Other in either form, so a new state doesn't make the whole runner
  // unreadable.
  for (const auto& [text, state] : states) {
    EXPECT_EQ(read_text_ok<RunnerSummary>(runner(text)).state, state) << text;
  }
  EXPECT_EQ(state_label(RunnerState::AwaitingToken), "Awaiting token");
  EXPECT_EQ(state_label(RunnerState::Other), "Unknown");
  EXPECT_EQ(wire_name(RunnerState::Offline), "offline");
  EXPECT_EQ(*match_variant<RunnerState>("whatever"), RunnerState::Other);

  // Tolerance ends at the JSON type: a number or null as state is an error. Lists and limits may
  // be absent but not null, as their default applies only to a missing member. Errors inside
  // currentJob or limits surface unchanged.
  expect_text_cases<RunnerSummary>({
      {runner("3").c_str(), "expected value"},
      {runner("null").c_str(), "expected value"},
      {runner_with(R"("pid": 4294967296)").c_str(), "invalid value: integer `4294967296`, expected u32"},
      {runner_with(R"("githubId": -1)").c_str(), "invalid value: integer `-1`, expected u64"},
      {runner_with(R"("workBytes": 1.5)").c_str(), "invalid type: floating point `1.5`, expected u64"},
      {runner_with(R"("since": 2.5)").c_str(), "invalid type: floating point `2.5`, expected i64"},
      {runner_with(R"("jobs": null)").c_str(), "invalid type: null, expected a sequence"},
      {runner_with(R"("limits": null)").c_str(), "invalid type: null, expected struct RunnerLimits"},
      {runner_with(R"("limits": {"cpuQuotaPercent": "200"})").c_str(), "invalid type: string \"200\", expected f64"},
      {runner_with(R"("currentJob": {"repo": "o/r", "runId": 1, "attempt": 1, "job": "j", "workflow": "w", "event": "e", "startedAt": 1})")
           .c_str(),
       "missing field `url`"},
      {R"({"hostId": "h", "name": "r", "repo": "o/r", "labels": null, "arch": "x", "ephemeral": false, "state": "idle"})",
       "invalid type: null, expected a sequence"},
      {R"(["h", "r1", "o/r", [], "x64", true, "busy", null, null, null, null, null])",
       "invalid length 12, expected struct RunnerSummary with 15 elements"},
      {R"(["h", "r1", "o/r", [], "x64", true, "busy", null, null, null, null, null, null, [], [null]])",
       "invalid length 1, expected struct RunnerLimits with 2 elements"},
  });
  // The cut-off word `nul` gives a syntax error, while the other cases are valid JSON of the wrong
  // shape.
  expect_text_cases<RunnersOverview>({
      {R"([false, "m"])", "invalid length 2, expected struct RunnersOverview with 4 elements"},
      {R"({"manager": false, "managerId": "m"})", "missing field `gh`"},
      {R"({"manager": false, "managerId": "m", "gh": {"ok": true}, "hosts": null})", "invalid type: null, expected a sequence"},
      {R"({"manager": false, "managerId": "m", "gh": [true, null]})", "invalid length 2, expected struct RunnersGh with 3 elements"},
      {R"({"manager": false, "managerId": "m", "gh": {"ok": true}, "hosts": [{"status": null}]})", "missing field `host`"},
      {R"({"manager": false, "managerId": "m", "gh": {"ok": true}, "hosts": [{"host": ["h", "n", "ssh", null, null], "stale": null}]})",
       "invalid type: null, expected a boolean"},
      {R"({"manager": false, "managerId": "m", "gh": {"ok": true}, "hosts": [{"host": ["h", "n", "ssh", null, null], "runners": null}]})",
       "invalid type: null, expected a sequence"},
      {R"({"manager": false, "managerId": "m", "gh": {"ok": true}, "hosts": [{"host": ["h", "n", "ssh", null, null], "status": nul}]})",
       "expected ident"},
      {R"({"manager": false, "managerId": "m", "gh": {"ok": true}, "hosts": [{"host": ["h", "n", "ssh", null]}]})",
       "invalid length 4, expected struct RunnerHostRef with 5 elements"},
      {R"({"manager": false, "managerId": "m", "gh": {"ok": true}, "hosts": [{"host": ["h", "n", "ssh", null, null],
          "status": {"version": "1", "arch": "a", "user": "u", "docker": {"rootless": true}}}]})",
       "missing field `running`"},
  });
  // The last two of five places, stale and runners, may be left off one by one; the error place
  // may not.
  expect_text_cases<RunnerHostSummary>({
      {R"([["h", "n", "local", null, null], null, null])", ""},
      {R"([["h", "n", "local", null, null], null, null, true])", ""},
      {R"([["h", "n", "local", null, null], null])", "invalid length 2, expected struct RunnerHostSummary with 5 elements"},
  });
}

// Warnings are optional, so one array element is enough.
TEST(AddedRunner, ReadFromTheParsedAnswer) {
  EXPECT_EQ(read_value_ok<AddedRunner>(R"({"name": "r1"})"), (AddedRunner{"r1", {}}));
  EXPECT_EQ(read_value_ok<AddedRunner>(R"(["r1"])"), (AddedRunner{"r1", {}}));
  EXPECT_EQ(read_value_ok<AddedRunner>(R"(["r1", ["slow disk"]])").warnings, std::vector<std::string>{"slow disk"});
  EXPECT_EQ(read_value_ok<AddedRunner>(R"({"warnings": ["a", "b"], "name": "r", "other": {}})").warnings.size(), 2u);
  // A surplus element is reported as an invalid length here, while the text reader says "trailing
  // characters" for the same mistake.
  const ErrorCase cases[] = {
      {R"({"name": "r", "warnings": null})", "invalid type: null, expected a sequence"},
      {R"({"warnings": []})", "missing field `name`"},
      {"[]", "invalid length 0, expected struct AddedRunner with 2 elements"},
      {R"(["r", [], 3])", "invalid length 3, expected fewer elements in array"},
      {R"({"name": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"name": "r", "warnings": [1]})", "invalid type: integer `1`, expected a string"},
      {R"("r")", "invalid type: string \"r\", expected struct AddedRunner"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_error<AddedRunner>(c.text), c.error) << c.text;
}

}  // namespace
