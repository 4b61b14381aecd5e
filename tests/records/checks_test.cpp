/*
 * Reads JSON text into check runs and job logs and compares either the resulting record or the
 * exact error message. The good documents sit in two constants that mix object and array forms,
 * while the failure tables build theirs with small lambdas around one changed piece. In those
 * tables an empty expected message means that the text reads without error. Error wording, field
 * order and number ranges are all pinned here, so a change to a reader's messages or member order
 * shows up as a failed comparison.
 */
#include "api/records/checks.h"
#include "api/records/variant.h"
#include "api/records/job_log.h"
#include "../support/records.h"

namespace {
using namespace api;
using namespace records_test;

// The id is the largest unsigned 64-bit value, so a reader that went through a signed integer or a
// double would lose it. The second step is written as an array in field order: number, name,
// state, start and completion time.
constexpr const char* kRun = R"({"id": 18446744073709551615, "workflow": "CI", "title": "Build", "event": "pull_request_target",
    "state": "failed", "url": "u", "attempt": 2, "startedAt": null, "jobs": [
      {"id": 5, "name": "unit", "state": "passed", "url": "j", "completedAt": 9, "steps": [
        {"number": 1, "name": "Set up", "state": "skipped"}, [2, "Run", "passed", 1, null]]}]})";

TEST(ChecksView, RunsJobsStepsAndOthers) {
  // The state of the other check is written as a map with one null member, which must read the
  // same as the plain string "passed".
  auto v = read_text_ok<ChecksView>(std::string(R"({"headSha": "abc", "supported": true, "canRerun": true, "runs": [)") + kRun +
                                    R"(], "others": [{"name": "deploy", "state": {"passed": null}}]})");
  ASSERT_EQ(v.runs.size(), 1u);
  const auto& run = v.runs[0];
  EXPECT_EQ(run.id, 18446744073709551615u);
  // One time is null in the text and the other is absent; both must end up empty.
  EXPECT_FALSE(run.started_at || run.updated_at);
  ASSERT_EQ(run.jobs.size(), 1u);
  EXPECT_EQ(run.jobs[0].completed_at, 9);
  ASSERT_EQ(run.jobs[0].steps.size(), 2u);
  EXPECT_EQ(run.jobs[0].steps[0].state, CheckRunState::Skipped);
  // The fourth element of the array form, 1, lands in the start time, which proves the positional
  // order.
  EXPECT_EQ(run.jobs[0].steps[1].started_at, 1);
  ASSERT_EQ(v.others.size(), 1u);
  EXPECT_EQ(v.others[0].state, CheckRunState::Passed);
  // Underscores in the event become spaces, and the attempt is added because it is 2; a first
  // attempt shows the event alone, as the subtitle test checks with "push".
  EXPECT_EQ(run.subtitle(), "pull request target · attempt 2");

  auto empty = read_text_ok<ChecksView>(R"({"headSha": "a", "supported": false, "runs": [], "others": [], "canRerun": false})");
  EXPECT_TRUE(empty.runs.empty() && empty.others.empty());
}

TEST(ChecksView, FailuresAnywhereFailTheAnswer) {
  // Both arguments are pasted in as raw JSON, so "null" puts a null where the list belongs, not a
  // string.
  auto view = [](std::string_view runs, std::string_view others = "[]") {
    return std::string(R"({"headSha": "a", "supported": true, "canRerun": true, "runs": )") + std::string(runs) +
           R"(, "others": )" + std::string(others) + "}";
  };
  // Leaves out the attempt and the jobs, so a case must supply both unless their absence is what
  // it tests.
  auto run = [](std::string_view members) {
    return std::string(R"([{"id": 1, "workflow": "w", "title": "t", "event": "push", "state": "running", "url": "u", )") +
           std::string(members) + "}]";
  };
  // The attempt is tried at both sides of the unsigned 32-bit limit: 4294967295 reads and
  // 4294967296 fails. An id one past the 64-bit limit is reported as a floating point number,
  // since it no longer fits an integer. The runs that hold nothing but a bad id show that a bad
  // value is reported before the members missing after it. State names match by exact case, and a
  // null state gives the parser's "expected value" instead of the list of variants.
  const std::string cases[][2] = {
      {R"({"runs": [], "others": []})", "missing field `headSha`"},
      {R"({"headSha": "a", "supported": true, "others": [], "canRerun": true})", "missing field `runs`"},
      {view("null"), "invalid type: null, expected a sequence"},
      {view("[]", "null"), "invalid type: null, expected a sequence"},
      {view(run(R"("attempt": 1, "jobs": null)")), "invalid type: null, expected a sequence"},
      {view(run(R"("attempt": 1, "jobs": [{"id": 2, "name": "n", "state": "queued", "url": "u"}])")), "missing field `steps`"},
      {view(run(R"("attempt": 1, "jobs": [], "startedAt": 1.5)")), "invalid type: floating point `1.5`, expected i64"},
      {view(run(R"("attempt": 1, "jobs": [], "updatedAt": "1")")), "invalid type: string \"1\", expected i64"},
      {view(run(R"("attempt": 4294967295, "jobs": [])")), ""},
      {view(run(R"("attempt": 4294967296, "jobs": [])")), "invalid value: integer `4294967296`, expected u32"},
      {view(run(R"("attempt": -1, "jobs": [])")), "invalid value: integer `-1`, expected u32"},
      {view(run(R"("attempt": 1.5, "jobs": [])")), "invalid type: floating point `1.5`, expected u32"},
      {view(R"([{"id": -1}])"), "invalid value: integer `-1`, expected u64"},
      {view(R"([{"id": 18446744073709551616}])"), "invalid type: floating point `18446744073709552000.0`, expected u64"},
      {view("[]", R"([{"name": "x", "state": "success"}])"),
       "unknown variant `success`, expected one of `passed`, `failed`, `cancelled`, `running`, `queued`, `skipped`"},
      {view("[]", R"([{"name": "x", "state": "Passed"}])"),
       "unknown variant `Passed`, expected one of `passed`, `failed`, `cancelled`, `running`, `queued`, `skipped`"},
      {view("[]", R"([{"name": "x", "state": null}])"), "expected value"},
      {R"({"headSha": "a", "supported": true, "runs": [], "others": [], "canRerun": true, "canRerun": false})",
       "duplicate field `canRerun`"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_error<ChecksView>(c[0]), c[1]) << c[0];
  // The array form needs all five elements, even though the two times may be null, while the step
  // in kRun shows that an object may omit them.
  expect_text_cases<CheckStep>({
      {R"([1, "n", "passed"])", "invalid length 3, expected struct CheckStep with 5 elements"},
      {R"({"number": 1, "name": "n", "state": "running", "startedAt": null, "completedAt": null})", ""},
  });
}

TEST(CheckWorkflowRun, SubtitleRerunAndDuration) {
  CheckWorkflowRun run;
  run.event = "push";
  run.attempt = 1;
  EXPECT_EQ(run.subtitle(), "push");
  run.state = CheckRunState::Passed;
  // A passed run without jobs has nothing to run again.
  EXPECT_FALSE(run.offers_rerun(true));
  run.jobs.push_back(CheckJob{});
  run.jobs[0].state = CheckRunState::Cancelled;
  // One cancelled job is enough to offer a rerun, although the run itself still counts as passed.
  EXPECT_TRUE(run.offers_rerun(true));
  // A false argument withholds the offer whatever the states are.
  EXPECT_FALSE(run.offers_rerun(false));
  run.state = CheckRunState::Running;
  // The cancelled job is still in the list here, so this shows that a running run takes precedence
  // over its jobs.
  EXPECT_FALSE(run.offers_rerun(true));
  run.state = CheckRunState::Failed;
  run.jobs.clear();
  // With the jobs cleared, the failed state of the run must be enough by itself.
  EXPECT_TRUE(run.offers_rerun(true));

  // Times are in milliseconds and part seconds are cut off, not rounded: 60999 - 1000 = 59999
  // gives 59s.
  EXPECT_EQ(check_duration(1000, 60'999, 0), "59s");
  EXPECT_EQ(check_duration(0, 61'000, 0), "1m 1s");
  // Without an end time the third argument serves as the end: 3720000 ms is one hour and two
  // minutes.
  EXPECT_EQ(check_duration(0, std::nullopt, 3'600'000 + 120'000), "1h 2m");
  // The start lies after the current time, and the negative span shows as zero.
  EXPECT_EQ(check_duration(5000, std::nullopt, 0), "0s");
  // The widest span of signed times still counts, without overflowing.
  EXPECT_EQ(check_duration(INT64_MIN, INT64_MAX, 0), "5124095576030h 25m");
}

TEST(CheckRunState, WireStrings) {
  EXPECT_EQ(wire_name(CheckRunState::Cancelled), "cancelled");
  EXPECT_EQ(*match_variant<CheckRunState>("queued"), CheckRunState::Queued);
  // The match is by exact case, and the message lists the accepted names in a fixed order that
  // this text pins.
  EXPECT_EQ(match_variant<CheckRunState>("Passed").error().message,
            "unknown variant `Passed`, expected one of `passed`, `failed`, `cancelled`, `running`, `queued`, `skipped`");
}

// Covers the forms a line can take: spans absent, filled, null and empty, a kind given as a map,
// and a line given as an array. In the array the spans come before the depth, unlike in the
// objects above it, and the last element, the group, is left off.
constexpr const char* kLog = R"({"jobId": 42, "complete": true, "available": true, "steps": [
  {"number": 1, "name": "Run", "dropped": 0, "lines": [
    {"n": 1, "kind": "group", "text": "Build", "depth": 0, "group": 2},
    {"n": 2, "kind": "error", "text": "boom", "depth": 1, "spans": [
      {"text": "bo", "fg": 1, "bg": "#00ff00", "bold": true}, {"text": "om"}]},
    {"n": 3, "kind": {"warning": null}, "text": "w", "depth": 255, "spans": null, "group": null},
    [4, "plain", "p", [], 0]]}]})";

TEST(CheckJobLog, StepsLinesAndSpans) {
  auto log = read_text_ok<CheckJobLog>(kLog);
  EXPECT_EQ(log.job_id, 42u);
  ASSERT_EQ(log.steps.size(), 1u);
  const auto& lines = log.steps[0].lines;
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].kind, CheckLogLineKind::Group);
  EXPECT_EQ(lines[0].group, 2u);
  // This line has no "spans" member at all, which reads the same as the null in the third line.
  EXPECT_FALSE(lines[0].spans);
  EXPECT_EQ(lines[1].prefix(), "Error: ");
  ASSERT_TRUE(lines[1].spans);
  const auto& spans = *lines[1].spans;
  ASSERT_EQ(spans.size(), 2u);
  // A JSON number becomes a palette index, so the expected colour is built from an 8-bit integer
  // and not from text.
  EXPECT_EQ(spans[0].fg, CheckLogColor(std::uint8_t{1}));
  EXPECT_EQ(spans[0].fg->terminal_color(), 1);
  EXPECT_EQ(spans[0].bg->rgb(), 0x00ff00u);
  EXPECT_TRUE(spans[0].bold);
  // Members left out of a span read as no colour and as false for the four flags.
  EXPECT_EQ(spans[1], (CheckLogSpan{"om", std::nullopt, std::nullopt, false, false, false, false}));
  EXPECT_EQ(lines[2].kind, CheckLogLineKind::Warning);
  // 255 is the largest depth that fits; the failure table below refuses 256.
  EXPECT_EQ(lines[2].depth, 255);
  EXPECT_FALSE(lines[2].spans || lines[2].group);
  EXPECT_EQ(lines[2].prefix(), "Warning: ");
  ASSERT_TRUE(lines[3].spans);
  // An empty list stays present and empty, which callers can tell apart from the missing spans
  // above.
  EXPECT_TRUE(lines[3].spans->empty());
  EXPECT_FALSE(lines[3].group);
  EXPECT_EQ(lines[3].prefix(), "");
  // The step number comes before the line number in the fragment.
  EXPECT_EQ(check_log_line_url("https://gh/job/5", 1, 4), "https://gh/job/5#step:1:4");
  EXPECT_TRUE(read_text_ok<CheckJobLog>(R"({"jobId": 1, "complete": false, "available": false, "steps": []})").steps.empty());
}

TEST(CheckJobLog, ColoursAreToldByTheKindOfValue) {
  // The value is pasted unquoted, so a case that wants a JSON string has to bring its own quotes.
  auto fg = [](std::string_view v) { return "{\"text\": \"x\", \"fg\": " + std::string(v) + "}"; };
  EXPECT_EQ(read_text_ok<CheckLogSpan>(fg("7")).fg, CheckLogColor(std::uint8_t{7}));
  // Only the sixteen terminal colours have a colour of the theme: the pane looks each one up.
  EXPECT_EQ(read_text_ok<CheckLogSpan>(fg("15")).fg->terminal_color(), 15);
  // Indexes from 16 to 255 are still valid colours and read without error; they merely give no
  // terminal colour.
  EXPECT_EQ(read_text_ok<CheckLogSpan>(fg("16")).fg->terminal_color(), std::nullopt);
  EXPECT_EQ(read_text_ok<CheckLogSpan>(fg("255")).fg->terminal_color(), std::nullopt);
  // The quotes decide the kind: "7" is kept as text, although it looks like an index, and gives no
  // RGB value because it is not a full hex colour.
  auto text = read_text_ok<CheckLogSpan>(fg(R"("7")")).fg;
  ASSERT_TRUE(text && text->hex_text());
  EXPECT_EQ(*text->hex_text(), "7");
  EXPECT_EQ(text->rgb(), std::nullopt);
  EXPECT_FALSE(read_text_ok<CheckLogSpan>(fg("null")).fg);
  // 2.0 and 1e2 are whole numbers in value but written as floating point, so they are refused like
  // 1.5. The message is the same for each bad value, whether it has the wrong type or is out of
  // range.
  for (const char* bad : {"256", "-1", "1.5", "2.0", "1e2", "true", "[1, 2, 3]", "{}"}) {
    EXPECT_EQ(text_error<CheckLogSpan>(fg(bad)), "data did not match any variant of untagged enum CheckLogColor") << bad;
  }
  // The array is never closed, so the parser's own syntax error must come through instead of the
  // message about variants.
  EXPECT_EQ(text_error<CheckLogSpan>(fg("[1, 2")), "expected `,` or `]`");
  // One element is enough for a span in array form, because everything after the text has a
  // default.
  EXPECT_EQ(read_text_ok<CheckLogSpan>(R"(["x"])"), read_text_ok<CheckLogSpan>(R"({"text": "x"})"));
}

TEST(CheckJobLog, FailuresAnywhereFailTheLog) {
  // Wraps the given text as the sole line of the sole step, so an error in it must travel up
  // through the step and the log.
  auto line = [](std::string_view members) {
    return std::string(R"({"jobId": 1, "complete": true, "available": true, "steps": [{"number": 1, "name": "s", "dropped": 0, "lines": [)") +
           std::string(members) + "]}]}";
  };
  // A null flag such as "bold" is an error, although a null colour is accepted. The line with
  // three elements is reported as length 4 because the spans at index 3 may be left off and the
  // depth at index 4 may not; with five elements the line reads, as the group is optional. A step
  // in array form needs all four elements.
  const std::string cases[][2] = {
      {line(R"({"n": 1, "kind": "info", "text": "", "depth": 0})"),
       "unknown variant `info`, expected one of `plain`, `group`, `command`, `error`, `warning`, `notice`, `debug`"},
      {line(R"({"n": 1, "kind": null, "text": "", "depth": 0})"), "expected value"},
      {line(R"({"n": 1, "kind": "plain", "text": "", "depth": 256})"), "invalid value: integer `256`, expected u8"},
      {line(R"({"n": 1, "kind": "plain", "text": "", "depth": -1})"), "invalid value: integer `-1`, expected u8"},
      {line(R"({"n": 1, "kind": "plain", "text": "", "depth": 0, "spans": [{"text": "x", "bold": null}]})"),
       "invalid type: null, expected a boolean"},
      {line(R"({"n": 1, "kind": "plain", "text": "", "depth": 0, "spans": [{"text": "x", "fg": 300}]})"),
       "data did not match any variant of untagged enum CheckLogColor"},
      {line(R"(["1", "plain", "", null, 0])"), "invalid type: string \"1\", expected u32"},
      {line(R"([1, "plain", ""])"), "invalid length 4, expected struct CheckLogLine with 6 elements"},
      {line(R"([1, "plain", "", null, 3])"), ""},
      {R"({"jobId": 1, "complete": true, "available": true, "steps": null})", "invalid type: null, expected a sequence"},
      {R"({"jobId": 1, "complete": true, "available": true, "steps": [{"number": 1, "name": "s", "lines": []}]})",
       "missing field `dropped`"},
      {R"({"jobId": 1, "complete": true, "available": true, "steps": [{"number": 1, "name": "s", "lines": null, "dropped": 0}]})",
       "invalid type: null, expected a sequence"},
      {R"({"jobId": 1, "complete": true, "available": true, "steps": [[1, "s", []]]})",
       "invalid length 3, expected struct CheckLogStep with 4 elements"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_error<CheckJobLog>(c[0]), c[1]) << c[0];
}

}  // namespace
