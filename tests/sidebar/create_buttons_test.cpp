// The sidebar's own buttons open their menus: the "+" buttons, the host switcher and the headers'
// right-click menus, each drawn where it opened, and a choice reaches the hub.
#include <gtest/gtest.h>

#include "kit/menu.h"
#include "view_support.h"
#include "../support/ui_fixture.h"
#include "../support/scene_text.h"

using namespace sidebar;
using namespace sidebar_view_test;

namespace {

constexpr const char* kTab = R"({"id": "t-new", "spaceId": "s-web", "number": 9, "name": null, "label": "9", "labelSource": "number",
    "naming": "agent", "panes": [{"id": "p-new", "number": 1, "name": null, "label": "1", "conversationId": null, "mode": null,
    "activity": null, "tool": null, "title": null, "file": null, "waiting": null}], "layout": {"kind": "pane", "paneId": "p-new"},
    "activity": null, "parentTabId": null, "preview": false, "createdBy": null})";

class Buttons : public SidebarViewTest {
 protected:
  // The open button menu's frame, as drawn.
  std::optional<gui::Bounds<gui::Pixels>> menu_bounds() {
    draw();
    auto menu = kit::open_menu_of("sidebar-button-menu", t.app());
    if (!menu) return std::nullopt;
    return window->bounds_of("popup-menu-" + std::to_string(menu->id()));
  }
  // Bodies of the hub's requests with this method and path.
  std::vector<std::string> sent(const std::string& method, const std::string& path) {
    std::vector<std::string> out;
    const json::Value log = hub().requests();
    for (const auto& e : log.as_array()) {
      if (e.find("method")->as_string() != method || e.find("path")->as_string() != path) continue;
      const json::Value* body = e.find("body");
      out.push_back(body && body->is_string() ? body->as_string() : "");
    }
    return out;
  }
  void escape() {
    window->simulate_keystrokes("escape");
    t.run_until_parked();
  }
};

TEST_F(Buttons, EachPlusOpensItsOwnListFourPixelsBelowItself) {
  start();
  struct Case {
    const char* button;
    std::vector<const char*> rows;
    std::vector<const char*> absent;
  };
  const Case cases[] = {
      {"create", {"New conversation", "New terminal", "New document", "New folder", "New space", "Choose folder…", "New group…"}, {}},
      {"create-in-spaces", {"New terminal", "New space", "Choose folder…", "New group…"}, {"New conversation", "New document"}},
      {"create-in-space.s-web", {"New conversation", "New terminal"}, {"New space", "New document"}},
      {"create-in-branch.s-web", {"New conversation", "New terminal"}, {"New space"}},
      {"create-in-conversation.c-login", {"New conversation", "New terminal"}, {"New space"}},  // a tab running an agent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    auto button = window->bounds_of(c.button);
    ASSERT_TRUE(button);
    click(c.button);
    for (const char* row : c.rows) EXPECT_TRUE(shown(std::string("menu-row-") + row)) << row;
    for (const char* row : c.absent) EXPECT_FALSE(shown(std::string("menu-row-") + row)) << row;
    // Each entry once: the header's list joins two lists that both offer a terminal.
    const std::string listed = scene_text(*window, "popup-menu-" + std::to_string(kit::open_menu_of("sidebar-button-menu", t.app())->id()));
    for (const char* row : c.rows) {
      const std::string word = no_spaces(row);
      std::size_t times = 0;
      for (auto at = listed.find(word); at != std::string::npos; at = listed.find(word, at + 1)) ++times;
      EXPECT_EQ(times, 1u) << row;
    }
    auto menu = menu_bounds();
    ASSERT_TRUE(menu);
    EXPECT_FLOAT_EQ(menu->origin.x.value, button->origin.x.value);
    EXPECT_FLOAT_EQ(menu->origin.y.value, button->origin.y.value + button->size.height.value + 4);
    escape();
    EXPECT_FALSE(menu_bounds());
  }
  // The clicks stayed on the buttons: the section is still open and no space was opened.
  EXPECT_EQ(read().folded.count("section.spaces"), 0u);
  EXPECT_EQ(read().folded.count("branch.s-web"), 0u);
  EXPECT_TRUE(events_of<OpenSpace>().empty());
  EXPECT_TRUE(shown("row.s-web"));
  // A plain shell tab carries no "+" of its own.
  EXPECT_FALSE(shown("create-in-tab.t-web-1"));
}

// A click on a "+" whose menu is open closes the menu and does not open it again; so does the click
// right after a choice in it, once. A later click opens it.
TEST_F(Buttons, APlusClickThatClosedItsMenuDoesNotReopenIt) {
  start();
  click("create-in-spaces");
  ASSERT_TRUE(menu_bounds());
  click("create-in-spaces");
  EXPECT_FALSE(menu_bounds());
  EXPECT_FALSE(read().open_menu);
  t.advance_clock(std::chrono::milliseconds(600));
  click("create-in-spaces");
  ASSERT_TRUE(menu_bounds());

  window->simulate_click_at(window->center_of("menu-row-New terminal"));
  t.run_until_parked();
  EXPECT_FALSE(menu_bounds());
  click("create-in-spaces");
  EXPECT_FALSE(menu_bounds());
  click("create-in-spaces");
  EXPECT_TRUE(menu_bounds());
  escape();
}

TEST_F(Buttons, ARowsPlusStartsATerminalInItsSpaceAndANewMenuReplacesTheOpenOne) {
  hub().add_route(std::string(R"({"method": "POST", "path": "/api/spaces/{id}/tabs", "status": 200, "body": )") + kTab + "}");
  start();
  click("create-in-space.s-web");
  EXPECT_TRUE(shown("menu-row-New conversation"));
  // The section's list replaces the row's (its menu then covers the rows below).
  click("create-in-spaces");
  EXPECT_FALSE(shown("menu-row-New conversation"));
  EXPECT_TRUE(shown("menu-row-New group…"));
  escape();
  click("create-in-space.s-web");
  ASSERT_TRUE(shown("menu-row-New conversation"));

  hub().control("DELETE", "/__fixture/requests");
  click("menu-row-New terminal");
  auto bodies = sent("POST", "/api/spaces/s-web/tabs");
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(json::parse(bodies[0]).value(), json::parse(R"({"kind": "shell"})").value());
  EXPECT_FALSE(menu_bounds());
}

TEST_F(Buttons, AWorkspaceHeadersPlusCreatesInThatWorkspace) {
  hub().add_route(std::string(R"({"method": "POST", "path": "/api/draft-spaces", "times": 1, "status": 200, "body": {"id": "s-draft", "tab": )") +
                  kTab + "}}");
  start();
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>& c) { s.show_all_workspaces(c); });
  ASSERT_TRUE(shown("create-section.workspace.w-demo"));
  auto button = window->bounds_of("create-section.workspace.w-demo");
  click("create-section.workspace.w-demo");
  EXPECT_TRUE(shown("menu-row-Choose folder…"));
  auto menu = menu_bounds();
  ASSERT_TRUE(menu && button);
  EXPECT_FLOAT_EQ(menu->origin.y.value, button->origin.y.value + button->size.height.value + 4);
  // The header stays open under its "+".
  EXPECT_EQ(read().folded.count("section.workspace.w-demo"), 0u);

  hub().control("DELETE", "/__fixture/requests");
  click("menu-row-New space");
  auto bodies = sent("POST", "/api/draft-spaces");
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(json::parse(bodies[0]).value(), json::parse(R"({"workspaceId": "w-demo", "folder": null})").value());
}

// The General view opened from a workspace without a brain: a new conversation goes to the brain
// of a workspace that has one, from the header's "+" and from the Documents view's.
TEST_F(Buttons, ANewConversationInTheGeneralViewFindsABrain) {
  hub().add_route(std::string(R"({"method": "POST", "path": "/api/spaces/{id}/tabs", "status": 200, "body": )") + kTab + "}");
  start(std::string("general"));
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) {
    s.workspace_id = "w-empty";
    s.listing = api::SpaceListing{};
    s.workspace_listings.insert(s.workspace_listings.begin(), WorkspaceListing{"w-empty", api::SpaceListing{}});
  });
  ASSERT_TRUE(read().all_workspaces);
  for (const char* button : {"create", "brain-create"}) {
    if (std::string_view(button) == "brain-create") with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) { s.brain_open = true; });
    hub().control("DELETE", "/__fixture/requests");
    click(button);
    ASSERT_TRUE(shown("menu-row-New conversation")) << button;
    click("menu-row-New conversation");
    auto bodies = sent("POST", "/api/spaces/s-notes/tabs");
    ASSERT_EQ(bodies.size(), 1u) << button;
    EXPECT_EQ(json::parse(bodies[0]).value().find("kind")->as_string(), "agent") << button;
    EXPECT_TRUE(notices().empty()) << button;
  }
}

TEST_F(Buttons, TheDocumentsPlusKeepsTheViewOpenAndCreatesADocument) {
  start();
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) { s.brain_open = true; });
  click("brain-create");
  EXPECT_TRUE(read().brain_open);
  for (const char* row : {"New conversation", "New terminal", "New document", "New folder"})
    EXPECT_TRUE(shown(std::string("menu-row-") + row)) << row;
  EXPECT_FALSE(shown("menu-row-New space"));

  hub().add_route(R"({"method": "POST", "path": "/api/documents", "times": 1, "status": 200, "body": {"id": "d-new",
    "workspaceId": "w-demo", "parentId": null, "kind": "document", "title": "Untitled", "links": [], "position": 9,
    "createdAt": 1, "updatedAt": 1, "content": ""}})");
  hub().control("DELETE", "/__fixture/requests");
  click("menu-row-New document");
  auto bodies = sent("POST", "/api/documents");
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(json::parse(bodies[0]).value().find("workspaceId")->as_string(), "w-demo");
  // The new document opens at once and its workspace's documents come back from the hub.
  EXPECT_EQ(read().open_target, SidebarTarget(state::page::Document{"d-new"}));
  EXPECT_EQ(sent("GET", "/api/documents").size(), 1u);

  // A refusal reads the hub's own words, no more.
  hub().add_route(R"({"method": "POST", "path": "/api/documents", "times": 1, "status": 409, "body": {"error": "the vault is read-only"}})");
  t.advance_clock(std::chrono::milliseconds(500));  // a while after the menu closed
  click("brain-create");
  click("menu-row-New document");
  auto n = notices();
  ASSERT_FALSE(n.empty());
  EXPECT_EQ(n.back(), "the vault is read-only");
}

TEST_F(Buttons, TheHostSwitcherOpensAndClosesItsMenu) {
  start();
  click("host-switcher");
  EXPECT_TRUE(read().host_menu_open);
  EXPECT_TRUE(shown("menu-row-Add host…"));
  auto button = window->bounds_of("host-switcher");
  auto menu = menu_bounds();
  ASSERT_TRUE(menu && button);
  // Each host, listed between "Settings" and "Add host…", shows the host glyph the switcher shows,
  // not a space's.
  const auto settings = *window->bounds_of("menu-row-Settings"), add = *window->bounds_of("menu-row-Add host…");
  const gui::Bounds<gui::Pixels> hosts{{menu->origin.x, settings.origin.y + settings.size.height},
                                       {menu->size.width, add.origin.y - settings.origin.y - settings.size.height}};
  auto drawn_in_hosts = [&](const char* path) {
    std::size_t n = 0;
    for (const auto& s : views_test::svgs(window->scene(), path))
      if (hosts.contains({gui::px(s.bounds.origin.x + s.bounds.size.width / 2), gui::px(s.bounds.origin.y + s.bounds.size.height / 2)})) ++n;
    return n;
  };
  EXPECT_GE(drawn_in_hosts("icons/host.svg"), 1u);
  EXPECT_EQ(drawn_in_hosts("icons/space.svg"), 0u);
  EXPECT_FLOAT_EQ(menu->origin.x.value, button->origin.x.value);
  EXPECT_GT(menu->origin.y.value, button->origin.y.value + button->size.height.value);
  click("host-switcher");
  EXPECT_FALSE(read().host_menu_open);
  EXPECT_FALSE(menu_bounds());
}

TEST_F(Buttons, HeadersOpenTheirRightClickMenus) {
  start();
  struct Case {
    const char* host;
    const char* row;
    bool all_workspaces;
    bool documents;
  };
  const Case cases[] = {
      {"context-menu-section-row-spaces", "menu-row-New group…", false, false},
      {"context-menu-row-section.workspace.w-demo", "menu-row-Change icon…", true, false},
      {"context-menu-brain-back", "menu-row-New folder", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    with_sidebar([&](Sidebar& s, gui::Context<Sidebar>& cx) {
      if (c.all_workspaces && !s.all_workspaces) s.show_all_workspaces(cx);
      s.brain_open = c.documents;
    });
    draw();
    ASSERT_TRUE(window->bounds_of(c.host));
    window->simulate_click(c.host, gui::MouseButton::Right);
    t.run_until_parked();
    EXPECT_TRUE(shown(c.row));
    escape();
  }
}

}  // namespace
