// The update card: its state from the hub's update status, its texts, what each click does against
// the fixture hub, and where a restart of this program goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "view_support.h"
#include "views/sidebar/updates.h"

namespace {

using namespace sidebar::updates;
using sidebar_view_test::hub;
namespace fs = std::filesystem;

// A parse error marks the test as failed but does not stop it; the default status keeps value()
// from being called on an error.
api::UpdateStatus status_of(const std::string& json) {
  auto r = api::UpdateStatus::from_json(json);
  EXPECT_TRUE(r.ok()) << json;
  return r.ok() ? r.value() : api::UpdateStatus{};
}

// The rows pin which state wins when several apply. A disabled status gives no card even with a
// restart due, an update in progress comes before the restart, and a failed one falls through to
// it. A hub on another version asks for a reopen only when it is local.
TEST(UpdateNotice, StateFromTheStatus) {
  const std::string latest = R"("latest": {"version": "0.2.0", "url": "https://example.com/r/0.2.0"})";
  struct Case {
    const char* name;
    std::string json;
    bool local;
    std::optional<UpdateNotice> want;
  };
  // The flag of Updating is true for the phase "waiting" and false for "downloading"; the last
  // flag of Available follows selfUpdate.available and is false when selfUpdate is absent.
  const std::vector<Case> cases = {
      {"disabled", R"({"enabled": false, "restartRequired": true, "installed": "0.2.0"})", true, std::nullopt},
      {"waiting beats restart",
       R"({"enabled": true, "restartRequired": true, "installed": "0.2.0",
           "selfUpdate": {"available": true, "progress": {"version": "0.2.0", "phase": "waiting"}}})",
       false, Updating{"0.2.0", true}},
      {"downloading", R"({"enabled": true, "selfUpdate": {"available": true, "progress": {"version": "0.2.0", "phase": "downloading"}}})",
       false, Updating{"0.2.0", false}},
      {"failed falls through",
       R"({"enabled": true, "restartRequired": true, "installed": "0.2.0",
           "selfUpdate": {"available": true, "progress": {"version": "0.2.0", "phase": "failed"}}})",
       false, RestartHub{"0.2.0"}},
      {"local hub runs another version", R"({"enabled": true, "current": "0.1.6"})", true, ReopenApp{"0.1.6"}},
      {"remote hub runs another version", R"({"enabled": true, "current": "0.1.6"})", false, std::nullopt},
      {"local hub runs this version", R"({"enabled": true, "current": "0.1.5-beta"})", true, std::nullopt},
      {"empty current", R"({"enabled": true, "current": ""})", true, std::nullopt},
      {"available without latest", R"({"enabled": true, "updateAvailable": true})", false, std::nullopt},
      {"available, installable",
       R"({"enabled": true, "updateAvailable": true, )" + latest + R"(, "selfUpdate": {"available": true}})", false,
       Available{"0.2.0", "https://example.com/r/0.2.0", true}},
      {"available, download only", R"({"enabled": true, "updateAvailable": true, )" + latest + "}", false,
       Available{"0.2.0", "https://example.com/r/0.2.0", false}},
  };
  for (const auto& c : cases) EXPECT_EQ(notice(status_of(c.json), updates::kAppVersion, c.local), c.want) << c.name;
  // With no status at all there is no card, even for a local hub.
  EXPECT_EQ(notice(std::nullopt, updates::kAppVersion, true), std::nullopt);
}

// The flags choose the wording: Available offers to install or only to open the release page, and
// Updating either asks for the user or just reports progress.
TEST(UpdateNotice, TitlesAndDetails) {
  struct Case {
    UpdateNotice n;
    const char* title;
    const char* detail;
  };
  const std::vector<Case> cases = {
      {Available{"0.2.0", "u", true}, "Update to 0.2.0",
       "Download, check and install 0.2.0, then restart into it (terminals and agents keep running)"},
      {Available{"0.2.0", "u", false}, "corvex 0.2.0 is available", "Open the release page to download it"},
      {Updating{"0.2.0", true}, "Updating to 0.2.0: needs you",
       "Copy the command to run in a terminal; the update goes on once it has run"},
      {Updating{"0.2.0", false}, "Updating to 0.2.0\xE2\x80\xA6", "Follow it in Settings \xE2\x80\xBA Updates"},
      {RestartHub{"0.2.0"}, "Restart to update",
       "0.2.0 is installed: restart the server to run it (terminals and agents keep running)"},
      {ReopenApp{"0.1.6"}, "Restart the app", "The server runs 0.1.6: reopen the app to update it too"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(banner_title(c.n), c.title);
    EXPECT_EQ(banner_detail(c.n), c.detail);
  }
}

// Lays out two version directories beside current.txt, but puts a program file only into
// app-1.3.0. The process id in the root's name keeps parallel runs apart, and the first remove_all
// clears what an earlier run with the same id left behind.
TEST(UpdateRestart, ProgramToRestartInto) {
  fs::path root = fs::temp_directory_path() / ("corvex-restart-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "app-1.2.0");
  fs::create_directories(root / "app-1.3.0");
  fs::create_directories(root / "plain");
  std::ofstream(root / "app-1.3.0" / "corvex-desktop") << "#!";
  const fs::path running = root / "app-1.2.0" / "corvex-desktop";
  // The temporary stream closes at the end of its statement, so the text is on disk before
  // resolve_current_program reads it. Truncating drops the text of the check before.
  auto with_current = [&](const std::string& text) {
    std::ofstream(root / "current.txt", std::ios::trunc) << text;
    return updates::resolve_current_program(running);
  };
  // The trailing newline is not taken as part of the directory name.
  EXPECT_EQ(with_current("app-1.3.0\n"), root / "app-1.3.0" / "corvex-desktop");
  // A prefix without a version, a character outside the version set, or a directory that does not
  // exist each leave the running program as the answer.
  EXPECT_EQ(with_current("app-"), running);
  EXPECT_EQ(with_current("app-1.3.0;rm"), running);
  EXPECT_EQ(with_current("app-../app-1.3.0"), running);  // "/" is not a version character
  EXPECT_EQ(with_current("app-9.9.9"), running);
  // Without current.txt there is nothing to switch to, so both the versioned and the plain program
  // resolve to themselves.
  fs::remove(root / "current.txt");
  EXPECT_EQ(updates::resolve_current_program(running), running);
  EXPECT_EQ(updates::resolve_current_program(root / "plain" / "corvex-desktop"), root / "plain" / "corvex-desktop");
  fs::remove_all(root);

  // Linux adds " (deleted)" to the path of a running executable whose file was removed, as an
  // update may do. The suffix has to go, or exec would look for a file of that name.
  auto cmd = updates::restart_script(4242, "/opt/x/app-1.3.0/corvex-desktop (deleted)");
  EXPECT_EQ(cmd.program, "sh");
  // Stops the test here if the count is off, since the checks below index up to args[4].
  ASSERT_EQ(cmd.args.size(), 5u);
  EXPECT_EQ(cmd.args[0], "-c");
  EXPECT_EQ(cmd.args[1].size(), 61u);
  // kill -0 sends no signal and only tests whether the process exists, so the loop polls every 0.2
  // s until the old program has ended, and exec then replaces the shell with the new one.
  EXPECT_EQ(cmd.args[1], "while kill -0 \"$1\" 2>/dev/null; do sleep 0.2; done; exec \"$2\"");
  // The first argument after an sh -c script becomes $0, so this name fills that place and the
  // process id and program arrive as $1 and $2.
  EXPECT_EQ(cmd.args[2], "corvex-relaunch");
  EXPECT_EQ(cmd.args[3], "4242");
  EXPECT_EQ(cmd.args[4], "/opt/x/app-1.3.0/corvex-desktop");  // the program is an argument, not script text
  EXPECT_TRUE(updates::is_version_text("1.2.0-beta+7"));
  EXPECT_FALSE(updates::is_version_text("1.2 0"));
}

// Drives the card's click handler against canned hub answers, then checks the request log, the
// sidebar's state and the toasts.
class UpdateCardTest : public sidebar_view_test::SidebarViewTest {
 protected:
  // Calls on_update_clicked directly, so a test can try any notice whether or not the card shows
  // it. Running until parked lets the request and its answer finish before the caller checks
  // anything.
  void click_card(const UpdateNotice& n) {
    auto s = *sidebar;
    t.app().update_window(window->window().id(), [&](gui::Window& w, gui::App& a) {
      s.update(a, [&](sidebar::Sidebar& me, gui::Context<sidebar::Sidebar>& c) { on_update_clicked(n, me, w, c); });
    });
    t.run_until_parked();
  }
  // Both texts have to match in full, so a target with a query string would not be counted for its
  // bare path.
  int requests_to(const std::string& method, const std::string& path) {
    int n = 0;
    json::Value log = hub().requests();
    for (const json::Value& e : log.as_array())
      if (e.find("method")->as_string() == method && e.find("target")->as_string() == path) ++n;
    return n;
  }
  // Tests read back() as the newest toast, so the order of the notifications is kept.
  std::vector<std::string> toasts() {
    std::vector<std::string> out;
    for (const auto& n : root->read(t.app()).notifications()) out.push_back(std::string(n.view()));
    return out;
  }
};

// The canned status still asks for a restart but is served only twice. After that the hub gives
// its own answer, which no longer asks, and this ends the following.
TEST_F(UpdateCardTest, RestartHubOnceThenFollowUntilTheHubNoLongerAsks) {
  hub().add_route(R"({"method":"POST","path":"/api/server/restart","status":204})");
  hub().add_route(R"({"method":"GET","path":"/api/updates","body":{"enabled":true,"restartRequired":true,"installed":"0.2.0"},"times":2})");
  start();
  click_card(RestartHub{"0.2.0"});
  EXPECT_TRUE(read().update_restarting);
  click_card(RestartHub{"0.2.0"});  // already restarting: nothing more
  EXPECT_EQ(requests_to("POST", "/api/server/restart"), 1);
  // The clock is moved by hand, one second a round. The bound of three makes a follow-up that
  // never ends fail the next check instead of hanging the test.
  for (int i = 0; i < 3 && read().update_restarting; ++i) {
    t.advance_clock(std::chrono::seconds(1));
    t.run_until_parked();
  }
  EXPECT_FALSE(read().update_restarting);
  ASSERT_TRUE(read().update_status);
  EXPECT_FALSE(read().update_status->restart_required);
}

// The hub's error text has to reach the toast, and the flag has to fall again, since a click while
// it is set does nothing.
TEST_F(UpdateCardTest, ARefusedRestartSaysWhyAndClearsTheFlag) {
  hub().add_route(R"({"method":"POST","path":"/api/server/restart","status":500,"body":{"error":"cannot restart now"}})");
  start();
  click_card(RestartHub{"0.2.0"});
  EXPECT_FALSE(read().update_restarting);
  auto shown = toasts();
  ASSERT_FALSE(shown.empty());
  // Only a part is compared, so the toast may put its own words around the hub's.
  EXPECT_NE(shown.back().find("cannot restart now"), std::string::npos) << shown.back();
}

// The two routes report different versions, 0.1.5 from the install and 0.2.0 from the status, so
// `current` tells which answer the sidebar holds at each step.
TEST_F(UpdateCardTest, InstallPostsTheVersionAndFollowsUntilTheHubRunsIt) {
  hub().add_route(R"({"method":"POST","path":"/api/updates/install","body":{"enabled":true,"current":"0.1.5",
      "selfUpdate":{"available":true,"progress":{"version":"0.2.0","phase":"downloading"}}}})");
  hub().add_route(R"({"method":"GET","path":"/api/updates","body":{"enabled":true,"current":"0.2.0"}})");
  start();
  click_card(Available{"0.2.0", "https://example.com", true});
  json::Value log = hub().requests();
  bool posted = false;
  for (const json::Value& e : log.as_array())
    if (e.find("target")->as_string() == "/api/updates/install") {
      const json::Value* body = e.find("body");
      // The body is logged as text and searched for this exact piece: the order of its keys does
      // not matter, but a space after the colon would break the match.
      posted = body && body->as_string().find("\"version\":\"0.2.0\"") != std::string::npos;
    }
  EXPECT_TRUE(posted);
  ASSERT_TRUE(read().update_status);
  EXPECT_EQ(read().update_status->current, "0.1.5");  // the install's answer, before the first poll
  // One second is enough for the first poll, whose answer replaces the one from the install.
  t.advance_clock(std::chrono::seconds(1));
  t.run_until_parked();
  EXPECT_EQ(read().update_status->current, "0.2.0");
}

TEST_F(UpdateCardTest, WaitingCommandIsCopiedAndDownloadOnlyOpensTheReleasePage) {
  start();
  // The notice carries only a version and a flag, so the command to copy has to be in
  // update_status before the click.
  with_sidebar([](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>&) {
    s.update_status = api::UpdateStatus::from_json(R"({"enabled":true,"selfUpdate":{"available":true,
        "progress":{"version":"0.2.0","phase":"waiting","command":"sudo corvex-update 0.2.0"}}})").value();
  });
  click_card(Updating{"0.2.0", true});
  EXPECT_EQ(t.platform().read_from_clipboard(), std::optional<std::string>("sudo corvex-update 0.2.0"));
  auto shown = toasts();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), "Copied. Run it in a terminal on the host; the update goes on once it has run:\n\nsudo corvex-update 0.2.0");

  click_card(Available{"0.2.0", "https://example.com/r/0.2.0", false});
  ASSERT_FALSE(t.platform().opened_urls.empty());
  EXPECT_EQ(t.platform().opened_urls.back(), "https://example.com/r/0.2.0");
  // Neither click may start an install: one copies a command, the other opens a page.
  EXPECT_EQ(requests_to("POST", "/api/updates/install"), 0);
}

}  // namespace

namespace {

// Clicks the drawn element, where the tests above call the handler themselves, so this also covers
// the link between the card and its handler.
TEST_F(UpdateCardTest, TheFooterShowsTheCardAndItsClickActs) {
  hub().add_route(R"({"method":"POST","path":"/api/server/restart","status":500,"body":{"error":"busy"}})");
  start();
  EXPECT_TRUE(shown("update-notice"));  // the demo hub offers a release to download
  // Replacing the status turns the card into the restart one; the single POST below proves that
  // the click acted on the new state.
  with_sidebar([](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>&) {
    s.update_status = api::UpdateStatus::from_json(R"({"enabled":true,"restartRequired":true,"installed":"0.2.0"})").value();
  });
  ASSERT_TRUE(shown("update-notice"));
  click("update-notice");
  EXPECT_EQ(requests_to("POST", "/api/server/restart"), 1);
  auto shown_toasts = toasts();
  ASSERT_FALSE(shown_toasts.empty());
  EXPECT_NE(shown_toasts.back().find("busy"), std::string::npos);
}

}  // namespace

namespace {

class ReleasePageTest : public sidebar_view_test::SidebarViewTest {};

// A card that cannot install opens the release page, but only a web address.
TEST_F(ReleasePageTest, OnlyAWebAddressIsOpened) {
  start();
  // Hides the fixture's own click(), which takes an element id; this one takes the address that
  // the notice carries.
  auto click = [&](const std::string& url) {
    auto s = *sidebar;
    t.app().update_window(window->window().id(), [&](gui::Window& w, gui::App& a) {
      s.update(a, [&](sidebar::Sidebar& me, gui::Context<sidebar::Sidebar>& c) { on_update_clicked(Available{"0.2.0", url, false}, me, w, c); });
    });
    t.run_until_parked();
  };
  click("file:///etc/passwd");
  click("javascript:alert(1)");
  // Checked before the https click, so the list can be empty only if both earlier addresses were
  // turned down.
  EXPECT_TRUE(t.platform().opened_urls.empty());
  click("https://example.com/r/0.2.0");
  // The whole list is compared, so a late opening of one of the first two would show up here as
  // well.
  EXPECT_EQ(t.platform().opened_urls, std::vector<std::string>{"https://example.com/r/0.2.0"});
}

}  // namespace

namespace {

// A refused install says the hub's words; a failed one ends the following at once.
TEST_F(UpdateCardTest, InstallRefusedOrFailedStopsFollowing) {
  // Served once only, so the second install click further down gets the accepting route instead of
  // this refusal.
  hub().add_route(R"({"method":"POST","path":"/api/updates/install","status":409,"body":{"error":"an update runs already"},"times":1})");
  start();
  // Kept as a copy to show that a refusal leaves the stored status as it was.
  const auto before = read().update_status;
  click_card(Available{"0.2.0", "https://example.com", true});
  auto said = toasts();
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.back(), "an update runs already");
  EXPECT_EQ(read().update_status, before);

  hub().add_route(R"({"method":"POST","path":"/api/updates/install","body":{"enabled":true,"current":"0.1.5",
      "selfUpdate":{"available":true,"progress":{"version":"0.2.0","phase":"downloading"}}}})");
  // The first poll after the accepted install already reports the failure, which should end the
  // following.
  hub().add_route(R"({"method":"GET","path":"/api/updates","body":{"enabled":true,"current":"0.1.5",
      "selfUpdate":{"available":true,"progress":{"version":"0.2.0","phase":"failed"}}}})");
  click_card(Available{"0.2.0", "https://example.com", true});
  t.advance_clock(std::chrono::seconds(1));
  t.run_until_parked();
  // Each optional is checked before the next line reads through all of them.
  ASSERT_TRUE(read().update_status && read().update_status->self_update && read().update_status->self_update->progress);
  EXPECT_EQ(read().update_status->self_update->progress->phase, "failed");
  // The count is taken once the failure is known. Three more seconds would bring further GETs if
  // the sidebar still followed the update, so an equal count shows that it stopped.
  const int polled = requests_to("GET", "/api/updates");
  for (int i = 0; i < 3; ++i) {
    t.advance_clock(std::chrono::seconds(1));
    t.run_until_parked();
  }
  EXPECT_EQ(requests_to("GET", "/api/updates"), polled);
}

}  // namespace
