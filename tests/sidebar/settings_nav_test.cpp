// The settings face's navigation: groups that fold and remember it, rows that open their pages,
// and the ranked search over the settings contract's pages and settings.
#include <gtest/gtest.h>

#include <fstream>

#include "json/json.h"
#include "kit/text_editor.h"
#include "state/keyed_file.h"
#include "../support/ui_fixture.h"
#include "view_support.h"
#include "views/sidebar/settings_nav.h"
#include "views/app/zoom.h"

using namespace sidebar;
using namespace sidebar_view_test;

namespace {

namespace contract = settings_nav;
using state::AppSettingsSection;

class SettingsNavTest : public SidebarViewTest {
 protected:
  void SetUp() override {
    SidebarViewTest::SetUp();
    std::filesystem::remove(state::sections::file_path());  // each test starts with every group open
  }
  void open_settings() {
    with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) { s.open_target = state::page::AppSettings{AppSettingsSection::Appearance}; });
  }
  void type(const std::string& text) {
    draw();
    read().settings_search->read(t.app()).focus(window->window());
    draw();
    window->simulate_input(text);
    t.run_until_parked();
  }
  // The painted characters of an element (blanks are not painted).
  std::string text_of(std::string_view id) {
    draw();
    auto b = window->bounds_of(id);
    return b ? views_test::text_in(window->scene(), *b) : std::string();
  }
  // The ids of the hit rows, in order.
  static std::vector<std::string> ids(const std::vector<contract::Hit>& hits) {
    std::vector<std::string> out;
    for (const auto& h : hits) out.push_back(h.entry ? "setting:" + h.entry->id : "page:" + h.page->id);
    return out;
  }
};

TEST_F(SettingsNavTest, GroupsListTheirPagesAndHighlightTheOpenOne) {
  start();
  open_settings();
  EXPECT_TRUE(shown("settings-group-host"));
  EXPECT_TRUE(shown("settings-group-workspace"));  // the current workspace's group
  // The workspace's own icon (its letter tile, having no picture), then its name.
  EXPECT_EQ(text_of("settings-group-workspace"), "DDemoworkspace");
  click("settings-general");
  EXPECT_EQ(read().open_target, SidebarTarget(state::page::AppSettings{AppSettingsSection::General}));
  click("settings-workspace");
  EXPECT_EQ(read().open_target, SidebarTarget(state::page::Settings{"w-demo"}));

  // The General view has no current workspace: its group is left out.
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) {
    s.all_workspaces = true;
    s.open_target = state::page::AppSettings{AppSettingsSection::Appearance};
  });
  EXPECT_FALSE(shown("settings-group-workspace"));
}

// A middle press on a navigation row opens its page in a new app tab and a right press offers it,
// as the other page rows do.
TEST_F(SettingsNavTest, NavigationRowsOfferTheirPageInANewTab) {
  start();
  open_settings();
  const std::pair<const char*, SidebarTarget> rows[] = {
      {"settings-general", state::page::AppSettings{AppSettingsSection::General}},
      {"settings-workspace", state::page::Settings{"w-demo"}},
  };
  for (const auto& [row, target] : rows) {
    SCOPED_TRACE(row);
    events.clear();
    draw();
    window->simulate_mouse_down(window->center_of(row), gui::MouseButton::Middle);
    window->simulate_mouse_up(window->center_of(row), gui::MouseButton::Middle);
    t.run_until_parked();
    ASSERT_EQ(events_of<OpenTargetAgain>().size(), 1u);
    EXPECT_EQ(events_of<OpenTargetAgain>()[0].target, target);
    EXPECT_TRUE(events_of<OpenTarget>().empty());

    events.clear();
    draw();
    window->simulate_click(row, gui::MouseButton::Right);
    t.run_until_parked();
    ASSERT_TRUE(shown("menu-row-Open in new tab"));
    click("menu-row-Open in new tab");
    ASSERT_EQ(events_of<OpenTargetAgain>().size(), 1u);
    EXPECT_EQ(events_of<OpenTargetAgain>()[0].target, target);
    EXPECT_TRUE(events_of<OpenTarget>().empty());
    // The page the settings show stays selected.
    EXPECT_EQ(read().open_target, SidebarTarget(state::page::AppSettings{AppSettingsSection::Appearance}));
  }
}

TEST_F(SettingsNavTest, FoldingAGroupIsWrittenToTheSectionsFile) {
  start();
  open_settings();
  click("settings-group-host");
  EXPECT_FALSE(shown("settings-general"));
  EXPECT_FALSE(section_open(read(), "settings.host"));
  t.run_until_parked();
  EXPECT_EQ(state::KeyedFile(state::sections::file_path()).flags(), (std::map<std::string, bool>{{"settings.host", false}}));
  click("settings-group-host");
  EXPECT_TRUE(shown("settings-general"));
  // Keys of ended sections start closed.
  EXPECT_FALSE(section_open(read(), "agents.ended"));
}

// The words are looked for in the labels, keywords, group and page; the title ranks the hits.
TEST_F(SettingsNavTest, TheSearchUsesTheWordsAndRanksByTheTitle) {
  const contract::Nav& nav = contract::nav();
  auto search = [&](std::string_view q) { return contract::search_pages(nav, q, contract::kDesktop); };
  auto first = [&](std::string_view q) {
    auto hits = search(q);
    return hits.empty() ? std::string() : ids(hits)[0];
  };
  EXPECT_TRUE(search("").empty());
  EXPECT_TRUE(search("   ").empty());
  EXPECT_EQ(ids(search("THEME")), ids(search("theme")));
  // Every word begins a title word: "Keyboard shortcuts" first; its label holds "board short".
  EXPECT_EQ(first("key short"), "page:shortcuts");
  EXPECT_EQ(first("board short"), "page:shortcuts");
  // "cost" is a keyword of the optimisation page and of the writing assistant's usage.
  auto cost = ids(search("cost"));
  EXPECT_EQ(cost, (std::vector<std::string>{"page:optimization", "setting:writing-cap"}));
  // A page titled as the query ranks above a setting of the same title.
  EXPECT_EQ(ids(search("hosts"))[0], "page:hosts");
  EXPECT_EQ(ids(search("hosts"))[1], "setting:runner-hosts");
  // Pages of another client are never found.
  EXPECT_TRUE(search("devices").empty());
}

// A page ranks one above a setting that the title ranks the same, wherever the setting stands in
// the navigation: a page titled as the query comes before a setting of that title on an earlier page.
TEST_F(SettingsNavTest, APageRanksAboveASettingOfTheSameTitle) {
  auto nav = contract::parse(R"({"version": 1, "groups": [{"id": "g", "label": "Group"}],
      "pages": [{"id": "first", "group": "g", "label": "First", "icon": "x", "scope": "host", "description": "", "keywords": "", "clients": ["desktop"]},
                {"id": "hosts", "group": "g", "label": "Hosts", "icon": "x", "scope": "host", "description": "", "keywords": "", "clients": ["desktop"]}],
      "settings": [{"id": "first-hosts", "page": "first", "section": "", "label": "Hosts", "keywords": "", "clients": ["desktop"]}]})");
  ASSERT_TRUE(nav) << nav.error().message;
  EXPECT_EQ(ids(contract::search_pages(*nav, "hosts", contract::kDesktop)), (std::vector<std::string>{"page:hosts", "setting:first-hosts"}));
  // In the sidebar's own navigation: the optimisation page, found by a keyword alone, above a
  // setting of an earlier page found the same way.
  start();
  open_settings();
  auto memory = ids(search(read(), "memory"));
  ASSERT_EQ(memory.size(), 3u);
  EXPECT_EQ(memory[1], "page:optimization");
  EXPECT_EQ(memory[2], "setting:agent-limit");
}

TEST_F(SettingsNavTest, TheWorkspacesHitsNeedAWorkspace) {
  start();
  open_settings();
  auto in_workspace = ids(search(read(), "name"));
  EXPECT_NE(std::find(in_workspace.begin(), in_workspace.end(), "setting:workspace-name"), in_workspace.end());
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) { s.all_workspaces = true; });
  auto general = ids(search(read(), "name"));
  EXPECT_EQ(std::find(general.begin(), general.end(), "setting:workspace-name"), general.end());
  EXPECT_EQ(std::find(general.begin(), general.end(), "page:workspace"), general.end());

  // With a workspace, its hit opens that workspace's settings and has the row revealed.
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) { s.all_workspaces = false; });
  type("name");
  click("settings-found-setting:workspace-name");
  EXPECT_EQ(read().open_target, SidebarTarget(state::page::Settings{"w-demo"}));
  EXPECT_EQ(read().settings_row_highlight, "Name");
}

TEST_F(SettingsNavTest, HitsOpenTheirPagesAndRevealTheSetting) {
  start();
  open_settings();
  type("key short");
  EXPECT_TRUE(shown("settings-found-page:shortcuts"));
  type("");
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) { s.settings_query = "custom theme"; });
  click("settings-found-setting:custom-theme");
  EXPECT_EQ(read().open_target, SidebarTarget(state::page::AppSettings{AppSettingsSection::Appearance}));
  EXPECT_EQ(read().settings_row_highlight, "Theme");  // the setting's target
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) { s.settings_query = "zoom"; });
  click("settings-found-setting:interface-zoom");
  EXPECT_EQ(read().settings_row_highlight, "Interface zoom");  // no target: the label
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) { s.settings_query = "updates"; });
  click("settings-found-page:updates");
  EXPECT_EQ(read().open_target, SidebarTarget(state::page::AppSettings{AppSettingsSection::Updates}));
  EXPECT_EQ(read().settings_row_highlight, std::nullopt);  // a page reveals no row
}

TEST_F(SettingsNavTest, ArrowKeysChooseAResultAndEnterOpensIt) {
  start();
  open_settings();
  type("e");
  EXPECT_EQ(read().settings_query, "e");
  auto hits = search(read(), "e");
  ASSERT_GE(hits.size(), 3u);
  window->simulate_keystrokes("down down up down");
  t.run_until_parked();
  EXPECT_EQ(read().settings_highlight, 2u);
  window->simulate_keystrokes("enter");
  t.run_until_parked();
  auto want = section_of_key(*hits[2].page, std::string("w-demo"));
  ASSERT_TRUE(want);
  EXPECT_EQ(read().open_target, *want);
}

// Typing more keeps the hit the arrows chose; Enter opens the hit at that place among the new ones.
TEST_F(SettingsNavTest, TypingKeepsTheChosenHit) {
  start();
  open_settings();
  type("e");
  window->simulate_keystrokes("down");
  t.run_until_parked();
  ASSERT_EQ(read().settings_highlight, 1u);
  type(" ");
  EXPECT_EQ(read().settings_query, "e ");
  EXPECT_EQ(read().settings_highlight, 1u);
  auto hits = search(read(), "e ");
  ASSERT_GE(hits.size(), 2u);
  window->simulate_keystrokes("enter");
  t.run_until_parked();
  auto want = section_of_key(*hits[1].page, std::string("w-demo"));
  ASSERT_TRUE(want);
  EXPECT_EQ(read().open_target, *want);
}

// Escape empties the field and leaves the hit the arrows chose: only the app's reset of the
// search takes it back to the first. Searching again, Enter opens the hit at that place.
TEST_F(SettingsNavTest, EscapeEmptiesTheFieldAndKeepsTheChosenHit) {
  start();
  open_settings();
  type("e");
  window->simulate_keystrokes("down");
  t.run_until_parked();
  ASSERT_EQ(read().settings_highlight, 1u);
  window->simulate_keystrokes("escape");
  t.run_until_parked();
  EXPECT_EQ(read().settings_search->read(t.app()).text(), "");
  EXPECT_EQ(read().settings_highlight, 1u);
  type("e");
  auto hits = search(read(), "e");
  ASSERT_GE(hits.size(), 2u);
  window->simulate_keystrokes("enter");
  t.run_until_parked();
  auto want = section_of_key(*hits[1].page, std::string("w-demo"));
  ASSERT_TRUE(want);
  EXPECT_EQ(read().open_target, *want);
}

TEST_F(SettingsNavTest, ArrowsGoRoundAndEscapeEmptiesTheFieldThenLeaves) {
  start();
  open_settings();
  type("e");
  const std::size_t n = search(read(), "e").size();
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
  EXPECT_GT(field->size.width.value, box->size.width.value - 60);  // the field takes what the icon leaves
}

// At 50 % the search field is half its height and its placeholder half its size, so that it fits
// the row instead of being cut.
TEST_F(SettingsNavTest, TheSearchFieldFollowsTheZoom) {
  start();
  open_settings();
  auto measure = [&] {
    draw();
    float text = 0;
    auto field = window->bounds_of("settings-search-field");
    if (!field) return std::pair<float, float>{0.0f, 0.0f};
    for (const auto& sp : window->scene().monochrome_sprites())
      if (const auto* g = std::get_if<gui::RenderGlyphParams>(&sp.source)) {
        const float k = window->window().scale_factor();
        gui::Point<gui::Pixels> c{gui::px((sp.bounds.origin.x + sp.bounds.size.width / 2) / k),
                                  gui::px((sp.bounds.origin.y + sp.bounds.size.height / 2) / k)};
        if (field->contains(c)) text = std::max(text, g->font_size);
      }
    return std::pair<float, float>{text, field->size.height.value};
  };
  const auto at_100 = measure();
  app::apply_zoom(t.app(), 50);
  t.run_until_parked();
  const auto at_50 = measure();
  app::apply_zoom(t.app(), 100);
  ASSERT_GT(at_100.first, 0);
  EXPECT_NEAR(at_50.first, at_100.first * 0.5f, 0.01f);
  EXPECT_NEAR(at_50.second, at_100.second * 0.5f, 1.0f);
}

}  // namespace
