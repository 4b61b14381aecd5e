/*
 * Checks the plain functions that turn heavy-queue data into order and text, without a window or
 * an app. Commands are shortened for display, split into running and waiting, and joined with a
 * place and a running time into one line. The current time is passed in as milliseconds, so no
 * result depends on a clock.
 */
#include <gtest/gtest.h>

#include "state/sidebar/heavy_queue.h"

namespace {

// Unwrapping the shell comes first, then dropping a leading "cd … &&", then tidying spaces: "bash
// -c 'cd /repo && cargo   build'" needs all three. Quoted operators, an unclosed quote and a shell
// such as fish are left as they are.
TEST(HeavyQueue, DisplayForms) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"bash -lc 'npm run build && npm test'", "npm run build && npm test"},
      {"sh -c 'echo it'\\''s'", "echo it's"},
      {"/usr/bin/zsh -c \"make\"", "make"},
      {"fish -c 'make'", "fish -c 'make'"},
      {"cd /repo && make", "make"},
      {"bash -c 'cd /repo && cargo   build'", "cargo build"},
      {"cd /repo; make", "cd /repo; make"},
      {"a|b", "a | b"},
      {"a||b;c |& d", "a || b; c |& d"},
      {"a &b", "a &b"},
      {"echo \"x && y\"", "echo \"x && y\""},
      {"echo 'open", "echo 'open"},
      {"make;", "make"},
      {"  npm\t run \n dev ", "npm run dev"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(heavy_queue::display_command(c.text), c.want) << c.text;
}

TEST(HeavyQueue, ElapsedTexts) {
  struct Case {
    long long ms;
    const char* want;
  };
  // Units are cut, not rounded: 59999 is still 59s. From one hour on the seconds are dropped, so
  // 7620000 reads 2h 07m, and a negative span counts as zero.
  for (const Case& c : {Case{-5, "0s"}, Case{59999, "59s"}, Case{60000, "1m 00s"}, Case{65000, "1m 05s"},
                        Case{3599999, "59m 59s"}, Case{3600000, "1h 00m"}, Case{7620000, "2h 07m"}})
    EXPECT_EQ(heavy_queue::elapsed(c.ms), c.want) << c.ms;

  api::HeavyCommand cmd;
  cmd.state = "running";
  cmd.queued_at = 1000;
  EXPECT_EQ(heavy_queue::running_time(cmd, 66000), "1m 05s");  // no start: from the queue time
  // Once a start is known it replaces the queue time: 66000 - 61000 leaves 5s.
  cmd.started_at = 61000;
  EXPECT_EQ(heavy_queue::running_time(cmd, 66000), "5s");
}

TEST(HeavyQueue, SortsByQueueTimeThenIdAndSplits) {
  auto cmd = [](const char* id, long long at, const char* state) {
    api::HeavyCommand c;
    c.id = id;
    c.queued_at = at;
    c.state = state;
    return c;
  };
  EXPECT_FALSE(heavy_queue::sorted_entries(std::nullopt));
  // A queue without commands gives no split, just like an absent queue, so callers have one empty
  // case to handle.
  EXPECT_FALSE(heavy_queue::sorted_entries(api::HeavyQueue{2, {}}));
  auto split = heavy_queue::sorted_entries(
      api::HeavyQueue{2, {cmd("b", 5, "queued"), cmd("ab", 5, "waiting"), cmd("a", 5, "Running"), cmd("z", 1, "running")}});
  ASSERT_TRUE(split);
  ASSERT_EQ(split->running.size(), 1u);
  EXPECT_EQ(split->running[0].id, "z");
  std::vector<std::string> waiting;
  for (const auto& c : split->waiting) waiting.push_back(c.id);
  // The three share the queue time 5, so the id decides their order.
  EXPECT_EQ(waiting, (std::vector<std::string>{"a", "ab", "b"}));  // "Running" is not "running"
}

TEST(HeavyQueue, PlacesAndSummaryLines) {
  const std::optional<std::string> space = "/home/demo/src/web", home = "/home/demo";
  EXPECT_EQ(heavy_queue::place("/home/demo/src/web/", space, home), std::nullopt);
  EXPECT_EQ(heavy_queue::place("/home/demo/src/web/packages/ui", space, home), "packages/ui");
  // "webapp" begins with the same letters as the space's folder "web" but is not inside it, so the
  // match must end at a path separator; the home folder applies instead.
  EXPECT_EQ(heavy_queue::place("/home/demo/src/webapp", space, home), "~/src/webapp");
  EXPECT_EQ(heavy_queue::place("/home/demo", std::nullopt, home), "~");
  EXPECT_EQ(heavy_queue::place("C:\\work\\repo\\", std::nullopt, std::nullopt), "C:/work/repo");
  EXPECT_EQ(heavy_queue::last_component("/srv/app//"), "app");
  EXPECT_EQ(heavy_queue::last_component("repo"), "repo");

  api::HeavyCommand cmd;
  // 61 characters are one over the limit: 59 are kept and the mark for the cut makes 60. The 60
  // characters further down fit whole.
  cmd.command = std::string(61, 'x');
  cmd.cwd = "/home/demo/src/api/";
  cmd.state = "running";
  cmd.queued_at = 0;
  EXPECT_EQ(heavy_queue::summary_line(cmd, std::nullopt, std::nullopt, 5000),
            std::string(59, 'x') + "\xE2\x80\xA6 \xC2\xB7 in api \xC2\xB7 5s");
  cmd.command = std::string(60, 'y');
  EXPECT_EQ(heavy_queue::summary_line(cmd, std::string("Fix login"), std::string("web"), 5000),
            std::string(60, 'y') + " \xC2\xB7 Fix login in web \xC2\xB7 5s");
}

}  // namespace
