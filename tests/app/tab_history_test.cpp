/*
 * Drives a tab's back and forward history with a hand-moved clock, so the time rules are checked
 * exactly and without sleeping. Pages go in through record, which pushes, replaces or ignores
 * depending on how long the current page has stood and whether a step is pending. A step takes two
 * calls in order: take_target picks the page, then step makes it current. The last tests cover
 * pruning the histories of closed tabs and the guard that holds while a restored page is awaited.
 */
#include "state/app/tab_history.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using state::HistoryDirection;
using state::HistoryEntry;
using state::TabHistory;

HistoryEntry page(const std::string& id) { return {"general", state::saved::Issue{id}}; }

std::vector<std::string> ids(const std::vector<HistoryEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(std::get<state::saved::Issue>(e.page).id);
  return out;
}
using Ids = std::vector<std::string>;

struct HistoryTest : ::testing::Test {
  TabHistory h;
  state::HistoryInstant now = state::HistoryClock::time_point(1000s);
  // Records first and advances afterwards, so the duration is how long this page stands before the
  // next event. The default 5 s exceeds both the 0.5 s replace limit and the 1.5 s pending window.
  void show(const std::string& id, std::chrono::milliseconds for_how_long = 5s) {
    h.record(page(id), now);
    now += for_how_long;
  }
  std::optional<HistoryEntry> step(HistoryDirection d) {
    auto target = h.take_target(d);
    if (target) h.step(*target, d, now);
    return target;
  }
};

TEST_F(HistoryTest, PagesShownBrieflyAreReplacedNotPushed) {
  show("A");
  show("B", 200ms);
  show("C");
  EXPECT_EQ(ids(h.back()), Ids{"A"});
  EXPECT_EQ(h.current()->entry, page("C"));
}

// Had the second record restarted the time, A would be only 300 ms old when B comes, and B would
// replace it, leaving back empty.
TEST_F(HistoryTest, RepeatedPageKeepsItsFirstInstant) {
  h.record(page("A"), now);
  auto first = now;
  now += 300ms;
  h.record(page("A"), now);
  EXPECT_EQ(h.current()->at, first);
  now += 300ms;  // 600 ms after A was first recorded: B pushes A
  h.record(page("B"), now);
  EXPECT_EQ(ids(h.back()), Ids{"A"});
}

TEST_F(HistoryTest, BackKeepsTheNewestHundred) {
  // p101 is current and 101 pages were pushed before it, so the oldest, p0, falls out.
  for (int i = 0; i < 102; ++i) show("p" + std::to_string(i));
  ASSERT_EQ(h.back().size(), 100u);
  EXPECT_EQ(ids(h.back()).front(), "p1");
  EXPECT_EQ(ids(h.back()).back(), "p100");
  EXPECT_EQ(h.current()->entry, page("p101"));
}

TEST_F(HistoryTest, WorkedExampleOfABackStep) {
  show("A");
  show("B");
  show("C");
  EXPECT_EQ(step(HistoryDirection::Back), page("B"));
  EXPECT_EQ(ids(h.back()), Ids{"A"});
  EXPECT_EQ(ids(h.forward()), Ids{"C"});
  now += 100ms;
  show("X", 100ms);  // an intermediate page within 1.5 s: ignored
  show("B");         // the stepped-to page: clears pending
  EXPECT_FALSE(h.pending());
  EXPECT_EQ(ids(h.forward()), Ids{"C"});
  show("D");
  EXPECT_EQ(ids(h.back()), (Ids{"A", "B"}));
  EXPECT_TRUE(h.forward().empty());
  EXPECT_EQ(h.current()->entry, page("D"));
}

TEST_F(HistoryTest, PendingExpiresAfterItsWindow) {
  show("A");
  show("B");
  step(HistoryDirection::Back);  // current A, forward [B]
  // Exactly 1.5 s after the step the window is already over, so Y counts as an ordinary visit: it
  // pushes A and clears forward.
  now += 1500ms;
  show("Y");
  EXPECT_FALSE(h.pending());
  EXPECT_EQ(ids(h.back()), Ids{"A"});
  EXPECT_TRUE(h.forward().empty());
}

TEST_F(HistoryTest, ForwardSurvivesReplacedAndIgnoredPages) {
  show("A");
  show("B");
  step(HistoryDirection::Back);
  show("A", 100ms);  // pending cleared at once
  show("Q", 100ms);  // replaces A (younger than 0.5 s)
  EXPECT_EQ(ids(h.forward()), Ids{"B"});
  // A step keeps the page it leaves whatever its age: Q is 100 ms old, yet it lands in back.
  EXPECT_EQ(step(HistoryDirection::Forward), page("B"));
  EXPECT_EQ(ids(h.back()), Ids{"Q"});
}

TEST_F(HistoryTest, TargetsSkipCopiesOfTheCurrentPage) {
  show("A");
  show("C");
  show("A");
  show("C");  // back [A, C, A], current C
  ASSERT_EQ(step(HistoryDirection::Back), page("A"));
  EXPECT_EQ(ids(h.back()), (Ids{"A", "C"}));

  TabHistory lone;
  lone.record(page("C"), now);
  EXPECT_EQ(lone.take_target(HistoryDirection::Back), std::nullopt);

  TabHistory h2;
  h2.record(page("C"), now);
  h2.record(page("D"), now + 1s);  // back [C], current D
  h2.step(page("C"), HistoryDirection::Back, now + 2s);
  // back now empty; what was pushed to forward stays
  EXPECT_EQ(h2.take_target(HistoryDirection::Back), std::nullopt);
}

TEST(HistoryPrune, DropsHistoriesOfClosedTabs) {
  state::TabHistories histories;
  histories["a"];
  histories["b"];
  // An open tab without a history, like "c", gets no entry.
  state::prune_histories(histories, {"b", "c"});
  EXPECT_EQ(histories.size(), 1u);
  EXPECT_TRUE(histories.count("b"));
  state::prune_histories(histories, {});
  EXPECT_TRUE(histories.empty());
}

TEST(RestoreGuard, HoldsForThreeSecondsOrUntilThePageArrives) {
  auto t0 = state::HistoryClock::time_point(100s);
  std::optional<state::RestoreGuard> guard = state::RestoreGuard{state::saved::Home{}, t0};
  // The limit is inclusive: at 3 s the guard still holds, at 3001 ms it is dropped.
  EXPECT_TRUE(state::restore_in_progress(guard, state::saved::Graph{}, t0 + 3s));
  EXPECT_TRUE(guard);
  EXPECT_FALSE(state::restore_in_progress(guard, state::saved::Home{}, t0 + 1s));
  EXPECT_FALSE(guard);

  guard = state::RestoreGuard{state::saved::Home{}, t0};
  EXPECT_FALSE(state::restore_in_progress(guard, state::saved::Graph{}, t0 + 3001ms));
  EXPECT_FALSE(guard);
  guard = state::RestoreGuard{state::saved::Home{}, t0 + 10s};  // later than now: no time passed
  EXPECT_TRUE(state::restore_in_progress(guard, state::saved::Graph{}, t0));
}

}  // namespace
