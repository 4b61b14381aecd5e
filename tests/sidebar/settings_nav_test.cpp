// The settings face's navigation: groups that fold and remember it, rows that open their pages,
// and the search results.
#include <gtest/gtest.h>

#include <fstream>

#include "json/json.h"
#include "kit/text_editor.h"
#include "view_support.h"
#include "views/sidebar/settings_nav.h"

using namespace sidebar;
using namespace sidebar_view_test;

namespace {

SettingsNav fixture_nav() {
  SettingsNav nav;
  nav.groups.push_back({SettingsGroup{"app", "App"},
                        {SettingsPage{"general", "General", "settings", {SettingsEntry{"zoom", "Interface zoom", std::nullopt}}},
                         SettingsPage{"unknown", "Lost page", "settings", {}},
                         SettingsPage{"appearance", "Appearance", "settings",
                                      {SettingsEntry{"theme", "Colour theme", std::string("theme-row")}}}}});
  nav.groups.push_back({SettingsGroup{"workspace", "Workspace"},
                        {SettingsPage{"members", "Members", "users", {SettingsEntry{"invite", "Invite a member", std::nullopt}}, true}}});
  return nav;
}

class SettingsNavTest : public SidebarViewTest {
 protected:
  void SetUp() override {
    SidebarViewTest::SetUp();
    set_settings_navigation(fixture_nav());
  }
  void TearDown() override {
    set_settings_navigation({});
    SidebarViewTest::TearDown();
  }
  void open_settings() {
    with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) {
      s.open_target = state::page::AppSettings{state::AppSettingsSection::Appearance};
    });
  }
};

TEST_F(SettingsNavTest, GroupsListTheirPagesAndHighlightTheOpenOne) {
  start();
  open_settings();
  EXPECT_TRUE(shown("settings-group-app"));
  EXPECT_TRUE(shown("settings-group-workspace"));  // the current workspace's group
  EXPECT_TRUE(shown("settings-general"));
  EXPECT_FALSE(shown("settings-unknown"));  // a key that names no section: no row
  click("settings-general");
  EXPECT_EQ(read().open_target, SidebarTarget(state::page::AppSettings{state::AppSettingsSection::General}));
  click("settings-members");
  EXPECT_EQ(read().open_target, SidebarTarget(state::page::Settings{"w-demo"}));

  // The General view has no current workspace: its group is left out.
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) { s.all_workspaces = true; });
  EXPECT_FALSE(shown("settings-group-workspace"));
}

TEST_F(SettingsNavTest, FoldingAGroupIsWrittenToTheSectionsFile) {
  start();
  open_settings();
  click("settings-group-app");
  EXPECT_FALSE(shown("settings-general"));
  EXPECT_FALSE(section_open(read(), "settings.app"));
  t.run_until_parked();
  std::ifstream in(read().files.sections->path());
  std::string text((std::istreambuf_iterator<char>(in)), {});
  auto stored = json::from_text<std::map<std::string, bool>>(text);
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, (std::map<std::string, bool>{{"settings.app", false}}));
  click("settings-group-app");
  EXPECT_TRUE(shown("settings-general"));
  // Keys of ended sections start closed.
  EXPECT_FALSE(section_open(read(), "agents.ended"));
}

TEST_F(SettingsNavTest, SearchHitsNamePagesAndSettingsAndOpenThem) {
  start();
  open_settings();
  auto nav = fixture_nav();
  auto hits = search_settings(nav, "THEME");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].entry->id, "theme");
  EXPECT_TRUE(search_settings(nav, "").empty());

  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) { s.settings_query = "e"; });
  EXPECT_TRUE(shown("settings-found-page:general"));
  EXPECT_TRUE(shown("settings-found-setting:invite"));
  click("settings-found-setting:theme");
  EXPECT_EQ(read().open_target, SidebarTarget(state::page::AppSettings{state::AppSettingsSection::Appearance}));
  EXPECT_EQ(read().settings_row_highlight, "theme-row");
  click("settings-found-setting:invite");
  EXPECT_EQ(read().open_target, SidebarTarget(state::page::Settings{"w-demo"}));
  EXPECT_EQ(read().settings_row_highlight, "Invite a member");  // no target: the label
}

}  // namespace

namespace {

TEST_F(SettingsNavTest, ArrowKeysChooseAResultAndEnterOpensIt) {
  start();
  open_settings();
  draw();
  read().settings_search->read(t.app()).focus(window->window());
  draw();
  window->simulate_input("e");
  t.run_until_parked();
  EXPECT_EQ(read().settings_query, "e");
  auto hits = search_settings(settings_navigation(), "e");
  ASSERT_GE(hits.size(), 3u);
  window->simulate_keystrokes("down down up down");
  t.run_until_parked();
  EXPECT_EQ(read().settings_highlight, 2u);
  window->simulate_keystrokes("enter");
  t.run_until_parked();
  auto want = settings_hit_target(hits[2], std::string("w-demo"), nullptr);
  ASSERT_TRUE(want);
  EXPECT_EQ(read().open_target, *want);
}

TEST_F(SettingsNavTest, ArrowsGoRoundAndEscapeEmptiesTheFieldThenLeaves) {
  start();
  open_settings();
  draw();
  read().settings_search->read(t.app()).focus(window->window());
  draw();
  window->simulate_input("e");
  t.run_until_parked();
  const std::size_t n = search_settings(settings_navigation(), "e").size();
  ASSERT_GE(n, 2u);
  window->simulate_keystrokes("up");  // from the first to the last
  t.run_until_parked();
  EXPECT_EQ(read().settings_highlight, n - 1);
  window->simulate_keystrokes("down");  // and on from the last to the first
  t.run_until_parked();
  EXPECT_EQ(read().settings_highlight, 0u);
  events.clear();
  window->simulate_keystrokes("escape");
  t.run_until_parked();
  EXPECT_EQ(read().settings_query, "");
  EXPECT_EQ(read().settings_search->read(t.app()).text(), "");
  EXPECT_TRUE(events_of<LeaveSettings>().empty());
  window->simulate_keystrokes("escape");
  t.run_until_parked();
  EXPECT_EQ(events_of<LeaveSettings>().size(), 1u);
}

}  // namespace

namespace {

TEST_F(SettingsNavTest, TheSearchBoxSpansTheColumnBetweenItsPaddings) {
  start();
  open_settings();
  draw();
  auto row = window->bounds_of("settings-search");
  auto box = window->bounds_of("settings-search-box");
  auto field = window->bounds_of("settings-search-field");
  ASSERT_TRUE(row && box && field);
  // Only the row's 0.75 rem paddings lie beside it.
  const float left = box->origin.x.value - row->origin.x.value;
  EXPECT_GT(left, 8);
  EXPECT_LT(left, 16);
  EXPECT_FLOAT_EQ(box->size.width.value, row->size.width.value - 2 * left);
  EXPECT_GT(field->size.width.value, box->size.width.value - 60);           // the field takes what the icon leaves
}

}  // namespace
