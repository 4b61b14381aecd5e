// App tab places: the active tab's place, fresh ids, and history steps within and across
// workspaces.
#include <gtest/gtest.h>

#include <set>

#include "state/app/tab_places.h"

namespace {

using namespace state;
using namespace state::app_tabs;

// Tests the tab and history functions on plain values, with no window or hub. The functions change
// the tabs, histories and session passed to them, and an empty result means that nothing changed
// or no step was possible. Times are passed in, so no test has to wait.
AppTabPlace place(std::string workspace, SavedPage page = saved::Home{}) { return {std::move(workspace), std::move(page)}; }

}  // namespace

TEST(AppTabPlaces, IdsDifferWithinOneMillisecond) {
  std::set<std::string> seen;
  // The timestamp is the same each time and a set drops duplicates, so three entries prove the ids
  // differ in what follows it.
  for (int i = 0; i < 3; ++i) seen.insert(fresh_id(1700000000000));
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen.begin()->rfind("1700000000000-", 0), 0u);
}

TEST(AppTabPlaces, SetActivePlace) {
  AppTabs set;
  auto made = set_active_place(set, place("w1"), "Home", 5);
  ASSERT_TRUE(made);  // no active tab: the place becomes the one tab
  EXPECT_EQ(set.tabs.size(), 1u);
  EXPECT_EQ(set.active, made->id);
  EXPECT_FALSE(set_active_place(set, place("w1"), "Home", 6));  // unchanged
  // A different page in the same workspace rewrites the active tab's place instead of leaving it
  // on Home.
  auto changed = set_active_place(set, place("w1", saved::Issues{"active"}), "Issues", 7);
  ASSERT_TRUE(changed);
  EXPECT_EQ(set.tabs[0].location.page, SavedPage(saved::Issues{"active"}));
}

TEST(AppTabPlaces, HistorySteps) {
  TabHistories histories;
  Session session;
  auto t0 = HistoryClock::now();
  EXPECT_FALSE(navigate_history(histories, "tab", HistoryDirection::Back, std::string("w1"), session, t0));

  TabHistory& h = histories["tab"];
  // The entries are now Issues in w2, then Graph and Pipeline in w1, with the tab standing on
  // Pipeline; the steps below move along this list.
  h.record({"w2", saved::Issues{"active"}}, t0);
  h.record({"w1", saved::Graph{}}, t0 + std::chrono::seconds(1));
  h.record({"w1", saved::Pipeline{}}, t0 + std::chrono::seconds(2));
  auto back = navigate_history(histories, "tab", HistoryDirection::Back, std::string("w1"), session,
                               t0 + std::chrono::seconds(3));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->entry.page, SavedPage(saved::Graph{}));
  EXPECT_FALSE(back->switch_workspace);
  // Graph is in the current workspace, so the caller can show it directly and the session stays
  // untouched.
  EXPECT_TRUE(session.pages.empty());

  // Back again lands in another workspace: its page waits in the session for the switch.
  back = navigate_history(histories, "tab", HistoryDirection::Back, std::string("w1"), session, t0 + std::chrono::seconds(4));
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->switch_workspace);
  EXPECT_EQ(session.pages.at("w2"), SavedPage(saved::Issues{"active"}));
  // Issues is the oldest entry, so Back has nowhere to go. The failed step must not move the
  // position: Forward then gives Graph, the very next entry.
  EXPECT_FALSE(navigate_history(histories, "tab", HistoryDirection::Back, std::string("w2"), session, t0));
  auto forward = navigate_history(histories, "tab", HistoryDirection::Forward, std::string("w2"), session, t0);
  ASSERT_TRUE(forward);
  EXPECT_EQ(forward->entry.page, SavedPage(saved::Graph{}));
}
