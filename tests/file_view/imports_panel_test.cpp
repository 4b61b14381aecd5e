/*
 * Drives the imports panel in a test window against a hub with demo data, from loading the project
 * list to sending an import and showing its outcome. Tests compare three things: the text and rows
 * on screen, the POST bodies in the hub's log, and the ImportsFinished events gathered in
 * finished. A canned route has to be added before the request it should answer, so some tests add
 * one before open and others after the first load has settled.
 */
#include <gtest/gtest.h>

#include "../remote/hub_process.h"
#include "../support/scene_text.h"
#include "assets/assets.h"
#include "gui/test_platform.h"
#include "json/json.h"
#include "kit/kit.h"
#include "kit/root.h"
#include "remote/connection.h"
#include "remote/host.h"
#include "theme/palette.h"
#include "views/file_view/imports_panel.h"

namespace {

using imports::ImportsPanel;

// Started on first use and shared by the tests of this program, which is why SetUp resets it. It
// is never deleted, so it stays until the program exits.
corvex::test::HubProcess& hub() {
  static auto* process = new corvex::test::HubProcess({"--data", "demo"});
  return *process;
}

// Only the needle goes through no_spaces, so the text searched must already be in that form, as
// scene_text's results are here. Case counts: "Imported" does not match a row that says "Not
// imported".
bool has(const std::string& hay, const std::string& needle) { return hay.find(no_spaces(needle)) != std::string::npos; }

class ImportsPanelTest : public ::testing::Test {
 protected:
  gui::TestApp t;
  std::optional<gui::Entity<ImportsPanel>> panel;
  std::optional<gui::Entity<kit::Root>> root;
  std::optional<gui::TestWindow> w;
  std::vector<imports::ImportsFinished> finished;
  gui::Subscription sub;

  void SetUp() override {
    ASSERT_TRUE(hub().started());
    hub().reset();
    kit::init(t.app(), std::make_shared<assets::EmbeddedAssets>());
    theme::set_palette(theme::build_palette(theme::dark_defaults(), theme::PaletteKind::Dark, 0, std::nullopt));
    theme::sync_kit(t.app());
  }
  // Asks for the status but does not settle, so a test can still see the placeholders; call settle
  // before looking for rows. With in_settings false the panel uses the onboarding wording.
  void open(bool in_settings = true) {
    corvex::remote::Host h;
    h.id = hub().server_id();
    h.name = "Studio";
    h.urls = {hub().url()};
    h.token = hub().token();
    panel = ImportsPanel::make(t.app(), api::ApiClient(corvex::remote::Connection::create(h)), std::nullopt, in_settings);
    sub = t.app().subscribe_entity<imports::ImportsFinished>(panel->id(), [this](gui::App&, const imports::ImportsFinished& e) {
      finished.push_back(e);
    });
    root = kit::Root::make(t.app(), gui::AnyView(*panel));
    auto r = *root;
    w.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }));
    w->draw();
    panel->update(t.app(), [](ImportsPanel& p, gui::Context<ImportsPanel>& c) { p.refresh_status(c); });
    w->draw();
  }
  void settle() {
    // Repeats because a draw can start work whose answer then needs another draw. The window must
    // exist, so open comes first.
    for (int i = 0; i < 4; ++i) {
      t.run_until_parked();
      w->draw();
    }
  }
  bool shown(const std::string& id) {
    w->draw();
    return w->bounds_of(id).has_value();
  }
  void click(const std::string& id) {
    w->draw();
    w->simulate_click(id);
    settle();
  }
  std::string text(const std::string& id = {}) { return scene_text(*w, id); }
  // The bodies of the import requests so far, oldest first. They are compared as raw text, so the
  // order of the JSON keys matters.
  static std::vector<std::string> posts() {
    std::vector<std::string> out;
    json::Value log = hub().requests();
    for (const json::Value& e : log.as_array())
      if (e.find("method")->as_string() == "POST" && e.find("path")->as_string() == "/api/setup/imports")
        out.push_back(e.find("body")->as_string());
    return out;
  }
  const imports::ImportsState& state() { return panel->read(t.app()).state(); }
};

TEST_F(ImportsPanelTest, LoadsTheProjectsAndImportsTheTickedOnes) {
  open();
  EXPECT_TRUE(shown("imports-skeleton-0")) << "placeholders while the status loads";
  settle();
  ASSERT_TRUE(shown("import-0"));
  EXPECT_TRUE(shown("import-2"));
  EXPECT_FALSE(shown("import-3")) << "a project that is a space already has no row";
  const std::string all = text();
  EXPECT_TRUE(has(all, "Import from herdr / paseo"));
  EXPECT_TRUE(has(all, "Already in use on this computer · 1 is a space already"));
  EXPECT_TRUE(has(text("import-1"), "worktree · herdr · /home/demo/worktrees/billing/invoices · 1 tab"));
  EXPECT_TRUE(shown("import-sessions")) << "a project with tabs offers the options";
  EXPECT_TRUE(has(text("imports-run"), "Import 3 projects"));
  EXPECT_TRUE(has(text("imports-last"), "Last import on")) << "a date for an import long ago";

  // Rows start ticked, so this click unticks the third and the button goes from 3 projects to 2.
  click("import-2");
  EXPECT_TRUE(has(text("imports-run"), "Import 2 projects"));
  click("imports-run");
  auto sent = posts();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], R"({"paths":["/home/demo/src/billing","/home/demo/worktrees/billing/invoices"],"workspaceId":null,)"
                     R"("openSessions":true,"resumeAgents":true})");
  EXPECT_TRUE(has(text("import-0"), "Imported · 3 tabs opened · 2 agents resumed. Quit herdr before resuming."));
  EXPECT_TRUE(has(text("import-0"), "Imported"));
  EXPECT_TRUE(has(text("import-2"), "herdr, paseo · /home/demo/src/site")) << "the unticked row is untouched";
  EXPECT_TRUE(has(text(), "2 imported"));
  ASSERT_EQ(finished.size(), 1u);
  // The event names one project, as path and space id: here the first of the two imported.
  EXPECT_EQ(finished[0].first, (std::optional<std::pair<std::string, std::string>>{{"/home/demo/src/billing", "s-billing"}}));
  EXPECT_TRUE(has(text("imports-last"), "Last import")) << "the answer is the last import now";

  click("import-0");
  EXPECT_EQ(state().rows[0].chosen, true) << "an imported row cannot be unticked";
  // Nothing is left to import: the dimmed button offers no click under the pointer.
  EXPECT_TRUE(has(text("imports-run"), "Import 0 projects"));
  // The cursor is set by what lies under the pointer, so the pointer has to be moved there and the
  // window settled before the check.
  w->simulate_mouse_move(w->center_of("imports-run"), std::nullopt);
  settle();
  EXPECT_NE(t.platform().cursor, gui::CursorStyle::PointingHand);
}

TEST_F(ImportsPanelTest, ResumingIsOfferedOnlyWithOpenSessions) {
  open();
  settle();
  click("import-sessions");
  EXPECT_FALSE(state().open_sessions);
  click("import-resume");
  // The stored choice stays true while the row is disabled, yet the request below sends false:
  // resuming is sent as true only when sessions are opened as well.
  EXPECT_TRUE(state().resume_agents) << "the disabled row ignores clicks";
  click("imports-run");
  auto sent = posts();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find(R"("openSessions":false,"resumeAgents":false)"), std::string::npos) << sent[0];
}

// A status load that was on its way when the import started must not put the importing rows back
// to waiting: the import's answer would then find no row to apply to, and the user could send the
// same projects again.
TEST_F(ImportsPanelTest, AStatusAnswerDuringAnImportLeavesTheImportingRows) {
  open();
  settle();
  ASSERT_TRUE(shown("import-2"));
  // Added after the first load has settled, so that its single use goes to the second GET. It
  // answers after 200 ms, inside the 700 ms the import takes, and lists one project still to be
  // added: applied as it stands, it would replace the three importing rows.
  hub().add_route(R"({"method":"GET","path":"/api/setup/imports","delayMs":200,"times":1,"body":{"sources":[],"tools":[{"tool":"herdr","projects":1}],
      "projects":[{"sources":["herdr"],"name":"billing","path":"/home/demo/src/billing","kind":"repo","added":false,"tabs":0,"agents":0}]}})");
  hub().add_route(R"({"method":"POST","path":"/api/setup/imports","delayMs":700,"times":1,"body":{"at":1,"imported":3,"failed":0,"tabs":0,"agents":0,
      "projects":[{"path":"/home/demo/src/billing","name":"billing","status":"imported","spaceId":"s-billing","tabs":0,"agents":0,"notes":[]},
                  {"path":"/home/demo/worktrees/billing/invoices","name":"billing: invoices","status":"imported","spaceId":"s-inv","tabs":0,"agents":0,"notes":[]},
                  {"path":"/home/demo/src/site","name":"site","status":"imported","spaceId":"s-site","tabs":0,"agents":0,"notes":[]}]}})");
  // The host looks again, and the user presses the button before that answer is in.
  const auto at = w->center_of("imports-run");
  w->simulate_mouse_move(at);
  panel->update(t.app(), [](ImportsPanel& p, gui::Context<ImportsPanel>& c) { p.refresh_status(c); });
  // Press and release go straight to the window with no settle after the refresh, so the status
  // request is still open when the import starts.
  w->window().dispatch_input(gui::MouseDownEvent{gui::MouseButton::Left, at, {}, 1, false});
  w->window().dispatch_input(gui::MouseUpEvent{gui::MouseButton::Left, at, {}, 1});
  settle();
  EXPECT_EQ(posts().size(), 1u);
  for (const char* row : {"import-0", "import-1", "import-2"}) EXPECT_TRUE(has(text(row), "Imported")) << row;
  EXPECT_TRUE(has(text(), "3 imported"));
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].first, (std::optional<std::pair<std::string, std::string>>{{"/home/demo/src/billing", "s-billing"}}));
  // Passes if the button is gone or has another label; "Import 1 project" would mean the late
  // status answer had been applied.
  EXPECT_FALSE(shown("imports-run") && has(text("imports-run"), "Import 1 project")) << "nothing is offered to import twice";
}

// A failed run marks its rows Failed (a badge in place of the check box) and keeps them ticked, so
// the next run sends them again.
TEST_F(ImportsPanelTest, AFailedRunIsShownAndSentAgain) {
  open();
  settle();
  click("import-2");
  // Fails one request only, so the second run below gets the hub's own answer.
  hub().add_route(R"({"method":"POST","path":"/api/setup/imports","status":500,"times":1,"body":{"error":"tmux went away"}})");
  click("imports-run");
  for (const char* row : {"import-0", "import-1"}) {
    EXPECT_TRUE(has(text(row), "Not imported: ")) << text(row);
    EXPECT_TRUE(has(text(row), "Failed")) << "the badge";
  }
  EXPECT_FALSE(has(text("import-2"), "Failed")) << "the unticked row was not sent";
  EXPECT_TRUE(has(text(), "0 imported, 2 failed"));
  ASSERT_EQ(finished.size(), 1u);
  // The event is sent for a failed run too, but without a project, as none was imported.
  EXPECT_FALSE(finished[0].first);
  // Failed rows still count as ticked, and the third row is still unticked, which leaves 2.
  EXPECT_TRUE(has(text("imports-run"), "Import 2 projects"));
  click("imports-run");
  auto sent = posts();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1], sent[0]) << "the failed rows go again";
  EXPECT_TRUE(has(text("import-0"), "Imported"));
  EXPECT_FALSE(has(text("import-0"), "Failed"));
}

TEST_F(ImportsPanelTest, FailedLoadsSayWhyAndTryAgain) {
  // Has to be in place before open, which sends the first status request. It is used once, so the
  // retry below reaches the demo data.
  hub().add_route(R"({"method":"GET","path":"/api/setup/imports","status":404,"times":1,"body":{"error":"no route"}})");
  open(false);
  settle();
  EXPECT_TRUE(has(text(), "Not loaded"));
  EXPECT_TRUE(has(text(), "This host's server is older than this app and cannot import. Update corvex there."));
  EXPECT_TRUE(has(text(), "Projects you already have in other tools")) << "onboarding's wording";
  click("imports-retry");
  EXPECT_TRUE(shown("import-0"));

  // Carries no times limit, unlike the 404 above, and lists neither tools nor projects, which
  // brings up the empty state.
  hub().add_route(R"({"method":"GET","path":"/api/setup/imports","body":{"sources":[],"tools":[],"projects":[]}})");
  click("import-0");  // untick, then look again through a fresh load
  panel->update(t.app(), [](ImportsPanel& p, gui::Context<ImportsPanel>& c) { p.refresh_status(c); });
  settle();
  EXPECT_TRUE(has(text(), "Nothing to import"));
  EXPECT_TRUE(has(text(), "herdr and paseo list no project that is not a space already"));
  EXPECT_TRUE(shown("imports-look-again"));
}

// Without a project that had tabs open there is nothing to reopen, so the options card is left out;
// the options keep their values and go with the import all the same.
TEST_F(ImportsPanelTest, NoProjectWithTabsLeavesTheOptionsOut) {
  // The only project has 0 tabs, which is what hides the options. The route is added before open
  // so that the first load already gets it.
  hub().add_route(R"({"method":"GET","path":"/api/setup/imports","body":{"sources":[],"tools":[{"tool":"paseo","projects":1}],)"
                  R"("projects":[{"sources":["paseo"],"name":"site","path":"/home/demo/src/site","kind":"repo","added":false,)"
                  R"("tabs":0,"agents":0}]}})");
  open();
  settle();
  ASSERT_TRUE(shown("import-0"));
  EXPECT_FALSE(shown("import-sessions"));
  EXPECT_FALSE(shown("import-resume"));
  click("imports-run");
  auto sent = posts();
  ASSERT_EQ(sent.size(), 1u);
  // Both options are sent as true, the values they start with, although the user never saw them.
  EXPECT_NE(sent[0].find(R"("openSessions":true,"resumeAgents":true)"), std::string::npos) << sent[0];
}


}  // namespace
