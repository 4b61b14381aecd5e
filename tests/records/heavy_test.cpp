/*
 * Checks the reading of the heavy command queue, its commands and the shell agents, together with
 * the small decisions the records make about what to show. Tables pair a JSON text with `ok` or
 * the expected error and run through a reader passed as a lambda. Two unfinished JSON objects
 * serve as stems: a test appends further members and the closing brace, so each row shows just
 * what differs. Separate tests then look at field values, since the tables tell only whether a
 * read succeeds.
 */
#include "api/records/heavy.h"

#include "../support/records.h"

namespace {

using namespace api;
using records_test::error_of;

// The closing brace is missing on purpose. Appending `}` gives a command with the required keys
// alone, and appending a comma with more members tests optional or repeated keys.
const std::string kCommand =
    R"({"id": "h1", "pid": 9, "command": "make", "cwd": "/p", "queuedAt": 100, "state": "waiting")";

// `slots` must be present and fit a u32, while `commands` may be absent but not null. A reported
// length is the position where a required value was lacking, not always the number given: four
// values yield length 5, because position 4 may be empty and position 5 may not. A state of `x`
// reads, so the word is not checked here.
TEST(HeavyQueue, Cases) {
  records_test::expect_cases(
      {
          {R"({"slots": 2})", "ok"},
          {R"({"commands": []})", "missing field `slots`"},
          {R"({"slots": 2, "commands": null})", "invalid type: null, expected a sequence"},
          {R"({"slots": 2, "slots": 3})", "duplicate field `slots`"},
          {R"({"slots": -1})", "invalid value: integer `-1`, expected u32"},
          {R"({"slots": 2.5})", "invalid type: floating point `2.5`, expected u32"},
          {R"({"slots": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
          {R"({"slots": 4294967295})", "ok"},
          {R"([3])", "ok"},
          {R"([])", "invalid length 0, expected struct HeavyQueue with 2 elements"},
          {R"({"slots": 1} x)", "trailing characters"},
          {R"({"slots": 1, "commands": [)" + kCommand + "}]}", "ok"},
          {R"({"slots": 1, "commands": [)" + kCommand + R"(, "startedAt": null}]})", "ok"},
          {R"({"slots": 1, "commands": [{"id": "h", "pid": 1, "command": "c", "cwd": "/", "queuedAt": 1}]})",
           "missing field `state`"},
          {R"({"slots": 1, "commands": [["h", 1, "c", "/", null, 5, null, "running"]]})", "ok"},
          {R"({"slots": 1, "commands": [["h", 1, "c", "/", null, 5, null]]})",
           "invalid length 7, expected struct HeavyCommand with 9 elements"},
          {R"({"slots": 1, "commands": [["h", 1, "c", "/"]]})",
           "invalid length 5, expected struct HeavyCommand with 9 elements"},
          {R"({"slots": 1, "commands": [["h", 1, "c", "/", null, -9223372036854775808, null, "x"]]})", "ok"},
      },
      [](std::string_view t) { return HeavyQueue::from_json(t); });
  // The table proves that `[3]` reads; this shows that the left-out list becomes an empty one.
  auto q = HeavyQueue::from_json("[3]");
  ASSERT_TRUE(q);
  EXPECT_EQ(q->slots, 3u);
  EXPECT_TRUE(q->commands.empty());
}

// The ninth array value is the priority, which may be left out. A tenth is reported as trailing
// characters, not as a wrong length.
TEST(HeavyCommand, ReadsOnItsOwn) {
  records_test::expect_cases(
      {
          {kCommand + "}", "ok"},
          {kCommand + R"(, "priority": "low", "conversationId": null})", "ok"},
          {kCommand + R"(, "queuedAt": 1})", "duplicate field `queuedAt`"},
          {R"(["h", 1, "c", "/", null, 5, null, "running", "nice 19"])", "ok"},
          {R"(["h", 1, "c", "/", null, 5, null, "running", null, 0])", "trailing characters"},
          {R"(["h", 1, "c", "/"])", "invalid length 5, expected struct HeavyCommand with 9 elements"},
          {R"("h")", "invalid type: string \"h\", expected struct HeavyCommand"},
      },
      [](std::string_view t) { return HeavyCommand::from_json(t); });
  EXPECT_EQ(HeavyCommand::from_json(R"(["h", 1, "c", "/", null, 5, null, "running", "nice 19"])")->priority, "nice 19");
}

// The state is compared exactly, so other case or a trailing space does not count as running. The
// start time is shown when the command is running and has one; otherwise the queue time stands in.
TEST(HeavyCommand, OnlyRunningRuns) {
  auto q = HeavyQueue::from_json(R"({"slots": 1, "commands": [)" + kCommand + "}]}");
  ASSERT_TRUE(q);
  HeavyCommand c = q->commands[0];
  EXPECT_EQ(c.started_at, std::nullopt);
  EXPECT_EQ(c.priority, std::nullopt);
  for (const char* state : {"waiting", "RUNNING", "", "running "}) {
    c.state = state;
    EXPECT_FALSE(c.is_running()) << state;
    EXPECT_EQ(c.shown_time(), 100);
  }
  c.state = "running";
  EXPECT_TRUE(c.is_running());
  EXPECT_EQ(c.shown_time(), 100);
  // With 250 as start and 100 as queue time, a running command shows 250. Going back to waiting
  // shows 100 again although the start is still set.
  c.started_at = 250;
  EXPECT_EQ(c.shown_time(), 250);
  c.state = "waiting";
  EXPECT_EQ(c.shown_time(), 100) << "a waiting command shows when it was queued, whatever start it carries";
}

// Left open like the command stem, so that rows can add members before the closing brace.
const std::string kAgent = R"({"spaceId": "s", "tabId": "t", "paneId": "p", "location": "zsh in /p",
    "tool": "claude", "activity": "working")";

// `pane` and `numbered` have defaults for a missing key, but an explicit null is an error. In the
// array form the seventh value must be there, even as null, while the four after it may be left
// out.
TEST(ShellAgent, Cases) {
  records_test::expect_cases(
      {
          {kAgent + "}", "ok"},
          {kAgent + R"(, "pane": null})", "invalid type: null, expected u32"},
          {kAgent + R"(, "numbered": null})", "invalid type: null, expected a boolean"},
          {kAgent + R"(, "activity": "done"})", "duplicate field `activity`"},
          {R"({"spaceId": "s", "tabId": "t", "paneId": "p", "location": "l", "tool": "c"})", "missing field `activity`"},
          {R"(["s", "t", "p", "l", "c", "idle", null])", "ok"},
          {R"(["s", "t", "p", "l", "c", "idle"])", "invalid length 6, expected struct ShellAgent with 11 elements"},
          {kAgent + R"(, "x": {"deep": [[{}]]}, "title": "T"})", "ok"},
      },
      [](std::string_view t) { return ShellAgent::from_json(t); });
  auto a = ShellAgent::from_json(kAgent + "}");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->tab_number, 0u);
  EXPECT_EQ(a->pane, 0u);
  EXPECT_EQ(a->tab_name, std::nullopt);
  EXPECT_FALSE(a->numbered);
  EXPECT_EQ(a->activity, AgentActivity::Working);
  // The nested unknown member must be skipped as a whole, or the title after it would not be read.
  auto skipped = ShellAgent::from_json(kAgent + R"(, "x": {"deep": [[{}]]}, "title": "T"})");
  ASSERT_TRUE(skipped);
  EXPECT_EQ(skipped->title, "T");
}

TEST(ShellAgent, List) {
  auto empty = ShellAgent::list_from_json("[]");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(error_of(ShellAgent::list_from_json(kAgent + "}")), "invalid type: map, expected a sequence");
}

// Each step sets a field that outranks the earlier ones without clearing them: the passed name
// gives way to the title, the title to the tab number, and the number to the tab name.
TEST(ShellAgent, Label) {
  ShellAgent a;
  EXPECT_EQ(a.label("Claude Code"), "Claude Code");
  a.title = "fixing tests";
  EXPECT_EQ(a.label("Claude Code"), "fixing tests");
  a.numbered = true;
  a.tab_number = 4;
  EXPECT_EQ(a.label("Claude Code"), "Tab 4");
  // Panes count from zero and are shown from one, so pane 2 appears as 3. Pane 0 adds no suffix,
  // which is why the label before was plain `Tab 4`.
  a.pane = 2;
  EXPECT_EQ(a.label("Claude Code"), "Tab 4 \u203a 3");
  a.tab_name = "review";
  EXPECT_EQ(a.label("Claude Code"), "review");
}

}  // namespace
