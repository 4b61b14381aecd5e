// App tab places: the active tab's place, new tabs with their ids and positions, and history
// steps within and across workspaces.
#include <gtest/gtest.h>

#include <set>

#include "state/app/tab_places.h"

namespace {

using namespace state;
using namespace state::app_tabs;

AppTabPlace place(std::string workspace, SavedPage page = saved::Home{}) { return {std::move(workspace), std::move(page)}; }

AppTab tab(std::string id, bool pinned = false) {
  AppTab t;
  t.id = std::move(id);
  t.pinned = pinned;
  return t;
}

std::vector<std::string> ids(const AppTabs& set) {
  std::vector<std::string> out;
  for (const auto& t : set.tabs) out.push_back(t.id);
  return out;
}

}  // namespace

TEST(AppTabPlaces, IdsDifferWithinOneMillisecond) {
  std::set<std::string> seen;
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
  auto changed = set_active_place(set, place("w1", saved::Issues{"active"}), "Issues", 7);
  ASSERT_TRUE(changed);
  EXPECT_EQ(set.tabs[0].location.page, SavedPage(saved::Issues{"active"}));
}

TEST(AppTabPlaces, OpenNew) {
  AppTabs set;
  set.tabs = {tab("p1", true), tab("p2", true), tab("a")};
  set.active = "a";
  // The anchor is the first pinned tab: the new tab still goes after the pinned ones.
  auto id = open_new(set, {place("w1"), "", std::nullopt, "p1", false, std::nullopt}, 1);
  ASSERT_TRUE(id);
  EXPECT_EQ(ids(set)[2], *id);
  EXPECT_EQ(set.active, "a");  // not activated
  auto at_end = open_new(set, {place("w1"), "", std::nullopt, "gone", true, std::nullopt}, 1);
  EXPECT_EQ(ids(set).back(), *at_end);
  EXPECT_EQ(set.active, *at_end);
  auto at_index = open_new(set, {place("w1"), "", std::size_t{0}, "", false, std::nullopt}, 1);
  EXPECT_EQ(ids(set)[2], *at_index);

  while (set.tabs.size() < AppTabs::kMaxTabs) set.tabs.push_back(tab("t" + std::to_string(set.tabs.size())));
  EXPECT_FALSE(open_new(set, {place("w1"), "", std::nullopt, "", true, std::nullopt}, 1));
  EXPECT_EQ(set.tabs.size(), AppTabs::kMaxTabs);
}

TEST(AppTabPlaces, OpenNewWithoutTabsKeepsThePageShown) {
  for (bool activate : {false, true}) {
    AppTabs set;
    auto id = open_new(set, {place("w1", saved::Graph{}), "", std::nullopt, "", activate, place("w1", saved::Pipeline{})}, 1);
    ASSERT_EQ(set.tabs.size(), 2u);
    EXPECT_EQ(set.tabs[0].location.page, SavedPage(saved::Pipeline{}));
    EXPECT_EQ(set.tabs[1].id, *id);
    EXPECT_EQ(set.active, activate ? *id : set.tabs[0].id);
  }
}

TEST(AppTabPlaces, HistorySteps) {
  TabHistories histories;
  Session session;
  auto t0 = HistoryClock::now();
  EXPECT_FALSE(navigate_history(histories, "tab", HistoryDirection::Back, std::string("w1"), session, t0));

  TabHistory& h = histories["tab"];
  h.record({"w2", saved::Issues{"active"}}, t0);
  h.record({"w1", saved::Graph{}}, t0 + std::chrono::seconds(1));
  h.record({"w1", saved::Pipeline{}}, t0 + std::chrono::seconds(2));
  auto back = navigate_history(histories, "tab", HistoryDirection::Back, std::string("w1"), session,
                               t0 + std::chrono::seconds(3));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->entry.page, SavedPage(saved::Graph{}));
  EXPECT_FALSE(back->switch_workspace);
  EXPECT_TRUE(session.pages.empty());

  // Back again lands in another workspace: its page waits in the session for the switch.
  back = navigate_history(histories, "tab", HistoryDirection::Back, std::string("w1"), session, t0 + std::chrono::seconds(4));
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->switch_workspace);
  EXPECT_EQ(session.pages.at("w2"), SavedPage(saved::Issues{"active"}));
  EXPECT_FALSE(navigate_history(histories, "tab", HistoryDirection::Back, std::string("w2"), session, t0));
  auto forward = navigate_history(histories, "tab", HistoryDirection::Forward, std::string("w2"), session, t0);
  ASSERT_TRUE(forward);
  EXPECT_EQ(forward->entry.page, SavedPage(saved::Graph{}));
}
