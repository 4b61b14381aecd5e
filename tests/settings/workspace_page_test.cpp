// The workspace settings page over the fixture hub: the name, the discovery settings and the
// deletion, as the user changes them.
#include <gtest/gtest.h>

#include "../support/hub_page.h"
#include "../support/scene_text.h"
#include "assets/assets.h"
#include "gui/test_platform.h"
#include "json/json.h"
#include "kit/kit.h"
#include "kit/menu.h"
#include "kit/root.h"
#include "kit/text_editor.h"
#include "remote/connection.h"
#include "remote/host.h"
#include "theme/palette.h"
#include "views/settings/workspace_page.h"
#include "views/ui/common.h"

namespace {

using settings_page::SettingsPage;

corvex::test::HubProcess& hub() { return test_support::demo_hub(); }

// Whether the painted text holds `needle`, lines run together.
bool has(std::string hay, const std::string& needle) {
  std::erase(hay, '\n');
  return hay.find(no_spaces(needle)) != std::string::npos;
}

api::WorkspaceSummary workspace(std::string id, std::string name, std::uint32_t spaces = 2) {
  api::WorkspaceSummary w;
  w.id = std::move(id);
  w.name = std::move(name);
  w.space_count = spaces;
  return w;
}

class WorkspacePageTest : public test_support::HubPageTest {
 protected:
  std::optional<gui::Entity<SettingsPage>> page;
  std::vector<app::PageRequest>& events = seen;

  void TearDown() override {
    settle(4);
    HubPageTest::TearDown();
  }

  void open(std::vector<api::WorkspaceSummary> list = {workspace("w-demo", "Demo workspace"), workspace("w-two", "Two")}) {
    api::ApiClient client = test_support::demo_client();
    // Tall enough for the whole page.
    page = open_page<SettingsPage>([&](gui::Window&, gui::App& cx) { return SettingsPage::make(cx, client, "w-demo"); }, 1200, 2000);
    set(std::move(list));
  }
  void set(std::vector<api::WorkspaceSummary> list, bool loaded = true) {
    page->update(t.app(), [&](SettingsPage& p, gui::Context<SettingsPage>& c) { p.set_workspaces(list, loaded, c); });
    settle();
  }
  std::string text(const std::string& id = {}) { return scene_text(*w, id); }
  const SettingsPage& state() { return page->read(t.app()); }
  static std::vector<std::string> sent(const std::string& method, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& r : test_support::hub_requests())
      if (r.method == method && r.path.rfind(prefix, 0) == 0) out.push_back(r.body);
    return out;
  }
  std::string field_text(const gui::Entity<kit::TextEditor>& f) { return f.read(t.app()).text(); }
  // Whether the bordered box drawn at the element's bounds has that border colour.
  bool border_is(const std::string& id, gui::Hsla colour) {
    auto b = w->bounds_of(id);
    if (!b) return false;
    gui::Rgba c = colour.to_rgba();
    for (const auto& q : w->scene().quads())
      if (q.border_widths.top > 0 && std::abs(q.bounds.origin.x - b->origin.x.value) < 0.5f &&
          std::abs(q.bounds.origin.y - b->origin.y.value) < 0.5f && std::abs(q.bounds.size.width - b->size.width.value) < 0.5f)
        return std::abs(q.border_colors.top.r - c.r) < 0.01f && std::abs(q.border_colors.top.g - c.g) < 0.01f &&
               std::abs(q.border_colors.top.b - c.b) < 0.01f;
    return false;
  }
};

TEST_F(WorkspacePageTest, TheNameCommitsOnlyAChangedNonEmptyName) {
  hub().add_route(R"({"method": "PATCH", "path": "/api/workspaces/{id}", "delayMs": 300, "status": 204})");
  open();
  EXPECT_EQ(field_text(state().name_input), "Demo workspace");
  EXPECT_TRUE(has(text("workspace-spaces"), "2"));
  EXPECT_TRUE(shown("crumb-0-Demo workspace"));
  type_into("workspace-name", "  Demo workspace ");
  EXPECT_TRUE(sent("PATCH", "/api/workspaces/").empty());
  type_into("workspace-name", "");
  EXPECT_TRUE(has(text(), "Workspace names cannot be empty."));
  EXPECT_TRUE(sent("PATCH", "/api/workspaces/").empty());
  w->simulate_input("P");
  settle();
  EXPECT_FALSE(state().name_error);

  // Enter, then leaving the field while the rename runs: one request.
  type_into("workspace-name", " Platform ", "");
  page->update(t.app(), [](SettingsPage& p, gui::Context<SettingsPage>& c) {
    p.commit_name(c);
    EXPECT_TRUE(p.busy);
    p.commit_name(c);
  });
  settle();
  EXPECT_EQ(sent("PATCH", "/api/workspaces/"), (std::vector<std::string>{R"({"name":"Platform"})"}));
  ASSERT_FALSE(events.empty());
  EXPECT_TRUE(std::holds_alternative<app::page_request::RefreshSidebar>(events.back()));

  // The same name from the list leaves the typing alone; a new one replaces it.
  type_into("workspace-name", "Half typ", "");
  set({workspace("w-demo", "Demo workspace"), workspace("w-two", "Two")});
  EXPECT_EQ(field_text(state().name_input), "Half typ");
  set({workspace("w-demo", "Renamed"), workspace("w-two", "Two")});
  EXPECT_EQ(field_text(state().name_input), "Renamed");
}

TEST_F(WorkspacePageTest, AFailedRenameShowsTheHubsWords) {
  hub().add_route(R"({"method": "PATCH", "path": "/api/workspaces/{id}", "status": 409, "body": {"error": "That name is taken."}})");
  open();
  EXPECT_TRUE(border_is("workspace-name", ui::pal().line));
  type_into("workspace-name", "Two");
  EXPECT_TRUE(has(text(), "That name is taken."));
  EXPECT_EQ(field_text(state().name_input), "Two");
  EXPECT_TRUE(border_is("workspace-name", ui::pal().danger));
}

TEST_F(WorkspacePageTest, TheIconOpensItsMenuOverThePageAndAClickThereClosesIt) {
  open();
  EXPECT_FALSE(has(text(), "Change icon"));
  auto name_before = w->bounds_of("workspace-name");
  click("workspace-icon");
  EXPECT_TRUE(has(text(), "Change icon"));
  // The menu lies over the page: the rows under the icon keep their place.
  auto name_open = w->bounds_of("workspace-name");
  ASSERT_TRUE(name_before && name_open);
  EXPECT_FLOAT_EQ(name_open->origin.y.value, name_before->origin.y.value);
  // Under the button, its right edge 200 px from the menu's left one: not over the icon.
  auto icon = w->bounds_of("workspace-icon");
  ASSERT_TRUE(icon && state().icon_menu);
  auto at = kit::open_menu_position(state().icon_menu->id(), t.app());
  ASSERT_TRUE(at);
  EXPECT_FLOAT_EQ(at->y.value, icon->origin.y.value + icon->size.height.value + 4);
  EXPECT_FLOAT_EQ(at->x.value, icon->origin.x.value + icon->size.width.value - 200);
  click("workspace-icon");
  EXPECT_FALSE(has(text(), "Change icon"));
}

TEST_F(WorkspacePageTest, ANarrowPageKeepsItsRowsInsideTheirCards) {
  // The page column of a 560 px window with the settings list open: its rows are 218 px wide.
  api::ApiClient client = test_support::demo_client();
  page = open_page<SettingsPage>([&](gui::Window&, gui::App& cx) { return SettingsPage::make(cx, client, "w-demo"); }, 300, 2000);
  set({workspace("w-demo", "Demo workspace"), workspace("w-two", "Two")});
  auto icon = w->bounds_of("workspace-icon");  // the row's end: the icon fits beside its text
  ASSERT_TRUE(icon);
  const float row_end = icon->origin.x.value + icon->size.width.value, row_start = row_end - 218;
  for (const char* id : {"workspace-name", "discovery-folders", "discovery-mode-Every repository", "discovery-depth-4"}) {
    SCOPED_TRACE(id);
    auto b = w->bounds_of(id);
    ASSERT_TRUE(b);
    EXPECT_GE(b->origin.x.value, row_start - 0.5f);
    EXPECT_LE(b->origin.x.value + b->size.width.value, row_end + 0.5f);
  }
  // A field too wide to stand beside its title goes under it, at the row's start; a chip keeps its
  // label on one line.
  EXPECT_NEAR(w->bounds_of("workspace-name")->origin.x.value, row_start, 0.5f);
  EXPECT_NEAR(w->bounds_of("discovery-mode-Every repository")->size.height.value, 26, 0.5f);
}

TEST_F(WorkspacePageTest, BeforeAndAfterTheWorkspaceIsListed) {
  open({});
  set({}, false);
  EXPECT_TRUE(shown("workspace-missing"));
  EXPECT_FALSE(has(text("workspace-missing"), "no longer"));
  set({workspace("w-two", "Two")});
  EXPECT_TRUE(has(text("workspace-missing"), "This workspace no longer exists."));
  EXPECT_FALSE(shown("workspace-name"));
}

TEST_F(WorkspacePageTest, DiscoverySettingsWriteOneKeyThenRescan) {
  open();
  ASSERT_TRUE(shown("discovery-folders"));
  EXPECT_EQ(field_text(state().folders_input), "~/src");
  EXPECT_TRUE(has(text("discovery-notes"), "3 repositories found."));
  click("discovery-depth-2");  // the current depth
  EXPECT_TRUE(sent("PUT", "/api/discovery").empty());
  click("discovery-depth-3");
  click("discovery-mode-Every repository");
  EXPECT_EQ(sent("PUT", "/api/discovery"), (std::vector<std::string>{R"({"depth":3})", R"({"mode":"all"})"}));
  bool rescanned = false;
  json::Value log = hub().requests();
  for (const json::Value& e : log.as_array())
    rescanned |= e.find("target")->as_string() == "/api/discovery?workspace=w-demo&fresh=1";
  EXPECT_TRUE(rescanned);

  // Blank lines change nothing; a new order does.
  type_into("discovery-folders", "~/src\n\n  ", "");
  click("workspace-name");  // the folders field loses focus
  EXPECT_EQ(sent("PUT", "/api/discovery").size(), 2u);
  type_into("discovery-folders", "~/work\n~/src", "");
  click("workspace-name");
  ASSERT_EQ(sent("PUT", "/api/discovery").size(), 3u);
  EXPECT_EQ(sent("PUT", "/api/discovery")[2], R"({"roots":["~/work","~/src"]})");
  // The rescan brings the folders held before (the fixture keeps them): what was typed stays.
  EXPECT_EQ(field_text(state().folders_input), "~/work\n~/src");
}

TEST_F(WorkspacePageTest, DiscoveryNotesAndFailures) {
  hub().add_route(R"({"method": "GET", "path": "/api/discovery", "body": {"config": {"roots": ["~/big"], "depth": 1, "mode": "curated", "hidden": []},
    "roots": [{"path": "/home/demo/big", "status": "ok", "truncated": true, "repositories": 40},
              {"path": "/nope", "status": "missing", "detail": "/nope does not exist.", "truncated": false, "repositories": 0}],
    "repositories": []}})");
  hub().add_route(R"({"method": "PUT", "path": "/api/discovery", "status": 500, "body": {"error": "cannot save"}})");
  open();
  EXPECT_TRUE(has(text("discovery-notes"), "0 repositories found."));
  EXPECT_TRUE(has(text("discovery-notes"), "/home/demo/big: the list may be incomplete."));
  EXPECT_TRUE(has(text("discovery-notes"), "/nope does not exist."));
  click("discovery-depth-4");
  EXPECT_TRUE(has(text(), "cannot save"));
  EXPECT_EQ(state().discovery->config.depth, 1u) << "the held listing stays";
  EXPECT_TRUE(shown("discovery-depth-1"));
}

TEST_F(WorkspacePageTest, DeletingNeedsTheExactNameAndAnotherWorkspace) {
  hub().add_route(R"({"method": "DELETE", "path": "/api/workspaces/{id}", "status": 204})");
  open({workspace("w-demo", "Demo workspace")});
  EXPECT_FALSE(shown("delete-workspace"));
  EXPECT_TRUE(has(text(), "The only workspace can't be deleted; create another one first"));

  set({workspace("w-demo", "Demo workspace"), workspace("w-two", "Two"), workspace("w-three", "Three")});
  click("delete-workspace");
  ASSERT_TRUE(shown("prompt-input"));
  w->simulate_input("demo workspace");
  w->simulate_keystrokes("enter");
  settle();
  EXPECT_TRUE(has(text(), "Type the workspace name exactly to confirm."));
  EXPECT_TRUE(sent("DELETE", "/api/workspaces/").empty());
  // The list changes while the dialog is open; the switch goes where it pointed when it opened.
  set({workspace("w-demo", "Demo workspace"), workspace("w-three", "Three")});
  w->simulate_keystrokes("ctrl-a");
  w->simulate_input("Demo workspace ");
  w->simulate_keystrokes("enter");
  settle();
  EXPECT_EQ(sent("DELETE", "/api/workspaces/").size(), 1u);
  ASSERT_FALSE(events.empty());
  const auto* sw = std::get_if<app::page_request::SwitchWorkspace>(&events.back());
  ASSERT_TRUE(sw);
  EXPECT_EQ(sw->workspace, "w-two");
}

}  // namespace
