// The fixed parts around the scrolled content: the header's switchers and buttons, the notice
// line, the footer, and the row blocks' sizes at another zoom.
#include <gtest/gtest.h>

#include "remote/connection.h"
#include "state/notices/sounds.h"
#include "view_support.h"
#include "../support/scene_text.h"
#include "../support/ui_fixture.h"
#include "theme/palette.h"
#include "views/sidebar/actions.h"
#include "views/sidebar/lookups.h"
#include "views/sidebar/render_parts.h"

using namespace sidebar;
using namespace sidebar_view_test;

namespace {

using Chrome = SidebarViewTest;

TEST_F(Chrome, TheSearchButtonAsksForTheOverlayAndSwitchersFlipTheirMenus) {
  start();
  click("search");
  EXPECT_EQ(events_of<ToggleSearch>().size(), 1u);
  click("host-switcher");
  EXPECT_TRUE(read().host_menu_open);
  click("host-switcher");
  EXPECT_FALSE(read().host_menu_open);
  click("workspace-switcher");
  EXPECT_TRUE(read().workspace_menu_open);
  click("workspace-switcher");  // the press that closes the menu does not open it again
  EXPECT_FALSE(read().workspace_menu_open);
  t.advance_clock(std::chrono::milliseconds(500));  // a while after the menu closed
  click("workspace-switcher");
  EXPECT_TRUE(read().workspace_menu_open);
  EXPECT_TRUE(frame_cells(const_cast<Sidebar&>(read())).workspace_switcher.size.width > gui::px(0));  // painted bounds kept
}

// Escape leaves no press on its way to the switcher: a click on it right after opens the menu.
TEST_F(Chrome, AClickOnTheSwitcherRightAfterEscapeOpensItsMenu) {
  start();
  click("workspace-switcher");
  ASSERT_TRUE(read().workspace_menu_open);
  window->simulate_keystrokes("escape");
  t.run_until_parked();
  draw();
  ASSERT_FALSE(read().workspace_menu_open);
  t.advance_clock(std::chrono::milliseconds(100));
  click("workspace-switcher");
  EXPECT_TRUE(read().workspace_menu_open);
}

// In a 560 px window the workspace list still opens beside "Switch workspace", where it fits, and
// not over it: a click on the row that opened it does not choose "General".
TEST_F(Chrome, TheWorkspaceListOpensBesideItsRowInANarrowWindow) {
  start();
  t.platform().windows.back()->resize({gui::px(560), gui::px(700)});
  click("workspace-switcher");
  draw();
  window->simulate_hover("menu-row-Switch workspace");
  t.advance_clock(std::chrono::milliseconds(400));
  window->window().refresh();
  draw();
  draw();  // the list is placed again once its own width is known
  auto row = window->bounds_of("menu-row-Switch workspace");
  auto general = window->bounds_of("menu-row-General");
  ASSERT_TRUE(row && general);
  EXPECT_GE(general->origin.x, row->origin.x + row->size.width);
  EXPECT_LE(general->origin.x + general->size.width, gui::px(560));
  window->simulate_click("menu-row-Switch workspace");
  t.run_until_parked();
  EXPECT_FALSE(read().all_workspaces);
}

// A workspace without an icon of its own shows its letter tile in the switcher's menu, as in the
// header, not a space's glyph.
TEST_F(Chrome, TheWorkspaceMenuShowsWorkspacesAsTiles) {
  start();
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) {
    api::WorkspaceSummary plain;
    plain.id = "w-plain";
    plain.name = "Zeta";
    s.workspaces.push_back(plain);
  });
  click("workspace-switcher");
  draw();
  window->simulate_hover("menu-row-Switch workspace");  // the workspaces are its submenu
  t.advance_clock(std::chrono::milliseconds(400));
  window->window().refresh();
  draw();
  auto row = window->bounds_of("menu-row-Zeta");
  ASSERT_TRUE(row);
  for (const auto& svg : views_test::svgs(window->scene(), "icons/space.svg"))
    EXPECT_FALSE(row->contains({gui::px(svg.bounds.origin.x + 1), gui::px(svg.bounds.origin.y + 1)}));
  EXPECT_TRUE(scene_text(*window, "menu-row-Zeta").find('Z') != std::string::npos);
}

// The pull-request tab speaks of merge requests when every request of the feed is on a forge
// that calls them so, and says what needs the user.
TEST_F(Chrome, ThePullRequestTabIsWordedByTheFeedsForges) {
  start();
  auto tooltip_of = [&](const std::string& id) {
    draw();
    window->simulate_mouse_move({gui::px(900), gui::px(900)});
    t.advance_clock(std::chrono::seconds(1));
    window->simulate_hover(id);
    t.advance_clock(std::chrono::seconds(1));
    window->window().refresh();
    draw();
    return scene_text(*window, "tooltip");
  };
  // The scene holds the letters' glyphs only (no spaces, and the separator dot is another run).
  auto words = [](std::string text) {
    std::erase(text, ' ');
    for (auto at = text.find("\u00b7"); at != std::string::npos; at = text.find("\u00b7")) text.erase(at, 2);
    return text;
  };
  for (auto [forge, label] : {std::pair{api::Forge::GitLab, "Merge requests"}, std::pair{api::Forge::GitHub, "Pull requests"}}) {
    with_sidebar([forge](Sidebar& s, gui::Context<Sidebar>&) {
      api::PullRequestGroup group;
      group.space_id = "s-web";
      group.forge = forge;
      s.pull_requests.set_loaded({group});
    });
    EXPECT_EQ(tooltip_of("tab-" + std::string(label)), words(std::string(label) + " · Nothing needs you"));
  }
}

TEST_F(Chrome, TheNoticeLineSpeaksOfARemoteHostOnly) {
  start();
  auto conn = read().client.connection();
  struct Case {
    const char* name;
    bool revoked;
    bool listing;
    bool error;
    bool revoked_notice;
  };
  const Case cases[] = {
      {"loaded", false, true, true, false},
      {"no listing and an error", false, false, true, false},
      {"revoked, whether or not loaded", true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    conn->set_revoked(c.revoked);
    with_sidebar([&](Sidebar& s, gui::Context<Sidebar>&) {
      if (!c.listing) s.listing.reset();
      if (c.error) s.list_error = "Server unreachable (timed out).";
    });
    EXPECT_EQ(shown("host-revoked"), c.revoked_notice);
    bool notice = false;
    with_sidebar([&](Sidebar& s, gui::Context<Sidebar>& cx) { notice = render_notice(s, cx).has_value(); });
    EXPECT_EQ(notice, c.revoked || (!c.listing && c.error));
    // The error line names the host, then what went wrong.
    const std::string line = views_test::without_spaces(shown_host(read()).name + ": Server unreachable (timed out).");
    EXPECT_EQ(views_test::without_spaces(views_test::all_text(window->scene())).find(line) != std::string::npos,
              !c.revoked && !c.listing && c.error);
  }
  // The revoked notice opens the pairing dialog.
  ASSERT_EQ(root->read(t.app()).dialog_count(), 0u);
  click("host-revoked");
  EXPECT_EQ(root->read(t.app()).dialog_count(), 1u);
  EXPECT_TRUE(shown("prompt-submit"));
  conn->set_revoked(false);
}

TEST_F(Chrome, TheHeavyQueueSitsInTheFooterWhileItHoldsCommands) {
  start();
  auto cmd = [](const char* id, const char* state) {
    api::HeavyCommand c;
    c.id = id;
    c.state = state;
    return c;
  };
  struct Case {
    const char* name;
    std::optional<api::HeavyQueue> queue;
    bool indicator, waiting;
  };
  const Case cases[] = {
      {"no queue", std::nullopt, false, false},
      {"empty queue", api::HeavyQueue{2, {}}, false, false},
      {"two running, three waiting", api::HeavyQueue{2, {cmd("a", "running"), cmd("b", "running"), cmd("c", "queued"), cmd("d", "queued"), cmd("e", "queued")}}, true, true},
      {"only running", api::HeavyQueue{2, {cmd("a", "running")}}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    with_sidebar([&](Sidebar& s, gui::Context<Sidebar>&) { s.heavy = c.queue; });
    EXPECT_EQ(shown("heavy-queue"), c.indicator);
    EXPECT_EQ(shown("heavy-waiting"), c.waiting);
  }
  EXPECT_TRUE(shown("app-settings"));
}

TEST_F(Chrome, RowsScaleWithTheZoom) {
  start();
  draw();
  auto at100 = window->bounds_of("home");
  ASSERT_TRUE(at100);
  EXPECT_EQ(at100->size.height, gui::px(28));
  EXPECT_GT(at100->size.width, gui::px(250));  // rows of the list stretch across the column
  theme::set_zoom_percent(150);
  with_sidebar([](Sidebar&, gui::Context<Sidebar>&) {});
  draw();
  auto at150 = window->bounds_of("home");
  theme::set_zoom_percent(100);
  ASSERT_TRUE(at150);
  EXPECT_EQ(at150->size.height, gui::px(42));
}

// The workspace menu's label stands whole beside its key hint and chevron, at every zoom.
TEST_F(Chrome, TheWorkspaceMenuShowsSwitchWorkspaceWhole) {
  start();
  for (int zoom : {100, 150}) {
    SCOPED_TRACE(zoom);
    theme::set_zoom_percent(zoom);
    with_sidebar([](Sidebar&, gui::Context<Sidebar>&) {});
    click("workspace-switcher");
    ASSERT_TRUE(shown("menu-row-Switch workspace"));
    EXPECT_EQ(scene_text(*window, "menu-row-Switch workspace"), "SwitchworkspaceOthenW");
    click("workspace-switcher");
  }
  theme::set_zoom_percent(100);
}

}  // namespace

namespace {

TEST(AgentsSummary, NamesEachStateThatHasAgents) {
  EXPECT_EQ(agents_summary_text(1, 2, 0), "1 needs you · 2 working");
  EXPECT_EQ(agents_summary_text(2, 0, 3), "2 need you · 3 idle");
  EXPECT_EQ(agents_summary_text(0, 0, 0), "");
}

TEST(TerminalLabel, TheFolderNameWithItsTool) {
  struct Case {
    const char* folder;
    std::optional<std::string> tool;
    const char* label;
  };
  const Case cases[] = {{"/home/demo/web/", std::nullopt, "web"}, {"/home/demo/web", std::string("claude"), "web · claude"},
                        {"/", std::nullopt, "/"}, {"scratch", std::nullopt, "scratch"}};
  for (const Case& c : cases) EXPECT_EQ(terminal_label(api::FreeTerminal{"t", c.folder, c.tool, "", std::nullopt}), c.label);
}

}  // namespace

namespace {

TEST_F(Chrome, TheMuteButtonFlipsWhatItShowsAndKeepsIt) {
  start();
  bool before = sounds_muted(t.app());
  click("mute-sounds");
  t.run_until_parked();
  EXPECT_EQ(sounds_muted(t.app()), !before);
  EXPECT_EQ(sounds::load(sounds::file_path()).muted, !before);
  click("mute-sounds");
  t.run_until_parked();
  EXPECT_EQ(sounds::load(sounds::file_path()).muted, before);
}

}  // namespace

namespace {

// A host whose key is not the one paired with refuses the handshake: the notice line says so,
// also on the loads after, which the health gate refuses at once.
TEST_F(Chrome, TheNoticeLineSaysAHostRefusedTheHandshake) {
  hub().control("POST", "/__fixture/relay", R"({"wrongKey":true})");
  corvex::remote::Host h;
  h.id = hub().server_id();
  h.name = "Studio";
  h.public_key = hub().public_key();
  h.relay_url = hub().relay_url();
  h.token = hub().token();
  sidebar = sidebar::Sidebar::make(t.app(), api::ApiClient(corvex::remote::Connection::create(h)), std::string("w-demo"),
                                   std::nullopt);
  const std::string line = views_test::without_spaces(
      "Studio: Server unreachable (Studio is unreachable (relay: the host refused the handshake: this is not the paired host "
      "(or its key changed))).");
  draw();
  EXPECT_NE(views_test::without_spaces(views_test::all_text(window->scene())).find(line), std::string::npos)
      << read().list_error.value_or("");
  for (int again = 0; again < 2; ++again) {
    with_sidebar([](Sidebar& s, gui::Context<Sidebar>& cx) { refresh_after_change(s, cx); });
    draw();
  }
  EXPECT_NE(views_test::without_spaces(views_test::all_text(window->scene())).find(line), std::string::npos)
      << read().list_error.value_or("");
}

}  // namespace

namespace {

// A hub that answered with spaces this program cannot read is not unreachable.
TEST_F(Chrome, SpacesTheProgramCannotReadAreNotCalledAnUnreachableServer) {
  hub().add_route(R"({"path": "/api/spaces", "query": {"workspace": "w-demo"},
                      "body": {"groups": [], "ungrouped": [{"id": "s1", "kind": "cellar"}], "order": []}})");
  start();
  draw();
  const std::string text = views_test::without_spaces(views_test::all_text(window->scene()));
  EXPECT_NE(text.find(views_test::without_spaces("The server's answer could not be read")), std::string::npos) << text;
  EXPECT_EQ(text.find("Serverunreachable"), std::string::npos) << text;
  EXPECT_EQ(text.find("unknownvariant"), std::string::npos) << text;
}

// The same for the workspace list on a first start: its failure is the reason, not "No workspace.".
TEST_F(Chrome, AWorkspaceListTheProgramCannotReadIsTheReasonNoSpacesShow) {
  hub().add_route(R"({"path": "/api/workspaces", "body": [{"id": "w-demo", "name": "Demo", "spaceCount": -1}]})");
  start(std::nullopt);
  draw();
  const std::string first = views_test::without_spaces(views_test::all_text(window->scene()));
  EXPECT_NE(first.find(views_test::without_spaces("The server's answer could not be read")), std::string::npos) << first;
  EXPECT_EQ(first.find("Noworkspace"), std::string::npos) << first;
  EXPECT_EQ(first.find("invalidvalue"), std::string::npos) << first;
}

}  // namespace
