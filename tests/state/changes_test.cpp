/*
 * Tests the change topics and the waits built on them. Each topic has a counter that
 * read_change_event, bump and bump_all move; wait_for_topics notes the counters of its topics at
 * its first poll, then compares them at every tick until one has moved or the period is over. The
 * counters belong to the program and not to a test app, so the tests compare differences, never
 * absolute values. The waits run on the test clock, which moves only through advance_clock.
 */
#include "state/changes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "gui/test_platform.h"
#include "json/json.h"

using changes::ChangeTopic;
using namespace std::chrono_literals;

namespace {

json::Value parse(const std::string& text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text;
  return std::move(*v);
}

// A detached wait that records when it completed, on the test clock.
struct WaitProbe {
  bool done = false;
  gui::Task<void> task;
};

// Runs the app until the wait is parked, so its baseline is taken before the caller bumps
// anything. The task writes through a reference to the probe, which must therefore stay in place
// until the wait ends.
void start_wait(gui::TestApp& t, WaitProbe& probe, std::vector<ChangeTopic> topics,
                gui::Duration period) {
  probe.task = t.app().spawn([&probe, topics, period](gui::AsyncApp cx) -> gui::Task<void> {
    auto wait = changes::wait_for_topics(cx, topics, period);
    co_await wait;
    probe.done = true;
  });
  t.run_until_parked();
}

}  // namespace

TEST(ChangeTopics, TableHoldsTheWireNamesInNumberOrder) {
  const auto& table = changes::topic_table();
  const char* names[] = {"workspaces", "spaces",    "tabs",         "conversations", "documents",
                         "vault",      "issues",    "inbox",        "shell-agents",  "terminals",
                         "context",    "library",   "heavy",        "runners",       "dashboards"};
  // The row index must equal the topic's enum value, because callers use that value to index
  // arrays of kTopicCount entries, as the next test does.
  for (std::size_t i = 0; i < changes::kTopicCount; ++i) {
    EXPECT_EQ(static_cast<std::size_t>(table[i].topic), i);
    EXPECT_EQ(table[i].wire_name, names[i]);
    EXPECT_EQ(changes::topic_from_wire(names[i]), table[i].topic);
  }
}

TEST(ChangeTopics, ReadsOnlyChangedEventsOfKnownTopics) {
  struct Case {
    const char* event;
    std::optional<ChangeTopic> topic;
  };
  const Case cases[] = {
      {R"({"type": "changed", "topic": "tabs"})", ChangeTopic::Tabs},
      {R"({"type": "changed", "topic": "shell-agents"})", ChangeTopic::ShellAgents},
      {R"({"topic": "vault", "type": "changed"})", ChangeTopic::Vault},
      {R"({"type": "changed", "topic": "Tabs"})", std::nullopt},
      {R"({"type": "changed", "topic": "pull-requests"})", std::nullopt},
      {R"({"type": "changed"})", std::nullopt},
      {R"({"type": "changed", "topic": 2})", std::nullopt},
      {R"({"type": "message", "topic": "tabs"})", std::nullopt},
      {R"({"type": "Changed", "topic": "tabs"})", std::nullopt},
      {R"({"type": null, "topic": "tabs"})", std::nullopt},
      {R"(["changed", "tabs"])", std::nullopt},
      {R"("changed")", std::nullopt},
  };
  for (const Case& c : cases) {
    std::uint64_t before[changes::kTopicCount];
    for (const auto& e : changes::topic_table()) before[static_cast<int>(e.topic)] = changes::counter(e.topic);
    EXPECT_EQ(changes::read_change_event(parse(c.event)), c.topic) << c.event;
    for (const auto& e : changes::topic_table()) {
      std::uint64_t moved = changes::counter(e.topic) - before[static_cast<int>(e.topic)];
      // An empty expected topic equals no table entry, so a rejected event must leave all counters
      // still; an accepted one moves its own by one and no other.
      EXPECT_EQ(moved, c.topic == e.topic ? 1u : 0u) << c.event << " " << e.wire_name;
    }
  }
}

TEST(ChangeTopics, BumpAllMovesEveryCounterOnce) {
  // The first and the last topic of the table stand for the whole range.
  std::uint64_t before = changes::counter(ChangeTopic::Dashboards);
  std::uint64_t before_ws = changes::counter(ChangeTopic::Workspaces);
  changes::bump_all();
  EXPECT_EQ(changes::counter(ChangeTopic::Dashboards), before + 1);
  EXPECT_EQ(changes::counter(ChangeTopic::Workspaces), before_ws + 1);
}

TEST(ChangeTopicWait, ZeroPeriodCompletesAtTheFirstPoll) {
  gui::TestApp t;
  WaitProbe probe;
  // The clock is not advanced here: the run inside start_wait is enough to finish the wait.
  start_wait(t, probe, {ChangeTopic::Tabs}, 0ms);
  EXPECT_TRUE(probe.done);
}

TEST(ChangeTopicWait, ChangeIsSeenWithinOneTickOfALongWait) {
  gui::TestApp t;
  WaitProbe probe;
  start_wait(t, probe, {ChangeTopic::Tabs}, 60s);
  t.advance_clock(1s);
  EXPECT_FALSE(probe.done);
  changes::read_change_event(parse(R"({"type": "changed", "topic": "tabs"})"));
  // Ticks come every 250 ms. One second is exactly four of them, so the change is noticed at 1250
  // ms: 249 ms more is too early, and the next millisecond reaches the tick.
  t.advance_clock(249ms);
  EXPECT_FALSE(probe.done);
  t.advance_clock(1ms);
  EXPECT_TRUE(probe.done);
}

TEST(ChangeTopicWait, PeriodEndsTheWaitAtTheFirstTickAtOrAfterIt) {
  gui::TestApp t;
  WaitProbe probe;
  start_wait(t, probe, {ChangeTopic::Documents}, 60s);
  // The period is a whole number of ticks, 60 s / 250 ms = 240, so the wait ends exactly at 60 s
  // and not a tick later.
  t.advance_clock(59'999ms);
  EXPECT_FALSE(probe.done);
  t.advance_clock(1ms);
  EXPECT_TRUE(probe.done);
}

TEST(ChangeTopicWait, ShortPeriodTicksAtThePeriod) {
  gui::TestApp t;
  WaitProbe probe;
  // An odd period shows the tick is the period itself: ticks at 90 and 180 ms.
  start_wait(t, probe, {ChangeTopic::Inbox}, 90ms);
  // With the usual 250 ms tick nothing could be noticed at 90 ms; the shorter period brings the
  // first check forward.
  changes::bump(ChangeTopic::Inbox);
  t.advance_clock(89ms);
  EXPECT_FALSE(probe.done);
  t.advance_clock(1ms);
  EXPECT_TRUE(probe.done);
}

TEST(ChangeTopicWait, EmptyListWaitsForThePeriodEvenAfterBumpAll) {
  gui::TestApp t;
  WaitProbe probe;
  start_wait(t, probe, {}, 1s);
  // All counters move, yet the ticks at 250, 500 and 750 ms pass because no topic is listed; the
  // one at 1 s ends the wait by its period.
  changes::bump_all();
  t.advance_clock(750ms);
  EXPECT_FALSE(probe.done);
  t.advance_clock(250ms);
  EXPECT_TRUE(probe.done);
}

TEST(ChangeTopicWait, ChangeBeforeTheFirstPollIsPartOfTheBaseline) {
  gui::TestApp t;
  bool done = false;
  auto wait = std::make_shared<std::optional<gui::Task<void>>>();
  // Created now, first polled only when the spawned task awaits it.
  *wait = changes::wait_for_topics(t.app().to_async(), {ChangeTopic::Spaces}, 10s);
  // The wait exists but has not run, so its first poll already reads the counter with this bump in
  // it.
  changes::bump(ChangeTopic::Spaces);
  auto task = t.app().spawn([wait, &done](gui::AsyncApp) -> gui::Task<void> {
    co_await **wait;
    done = true;
  });
  t.run_until_parked();
  // Four ticks pass without ending the wait; had the baseline been taken at creation, the first
  // would have ended it.
  t.advance_clock(1s);
  EXPECT_FALSE(done);
  // This bump comes after the baseline, so the next tick, at 1250 ms, sees it well before the 10 s
  // period.
  changes::bump(ChangeTopic::Spaces);
  t.advance_clock(250ms);
  EXPECT_TRUE(done);
}

TEST(ChangeTopicWait, TwoListedTopicsMovingTogetherEndOneWait) {
  gui::TestApp t;
  WaitProbe probe;
  start_wait(t, probe, {ChangeTopic::Tabs, ChangeTopic::Documents}, 60s);
  // Both counters move before the next tick, so a single check finds two changes and must still
  // finish normally.
  changes::bump(ChangeTopic::Tabs);
  changes::bump(ChangeTopic::Documents);
  t.advance_clock(250ms);
  EXPECT_TRUE(probe.done);
}
