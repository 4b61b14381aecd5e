// The updates section as the user meets it: what a status shows, the check, the release notes
// and the install the hub carries out.
#include "app_settings_fixture.h"
#include "views/settings/rows.h"

namespace views_app_settings_test {
namespace {

using S = state::AppSettingsSection;

// A status route: `body` is the UpdateStatus JSON.
std::string updates_route(const std::string& body, const std::string& method = "GET", const std::string& path = "/api/updates") {
  // The body is spliced in as raw JSON, not as a quoted string, so it has to be a complete JSON
  // value or the whole route is malformed.
  return R"({"method": ")" + method + R"(", "path": ")" + path + R"(", "body": )" + body + "}";
}

// The three entries cover the cases of the notes list: one with a summary and notes, one with
// notes only, and one with an empty address and no notes. The first has the same version as
// latest, which the card needs before it shows that entry's summary.
const std::string kThreeChanges = R"({
  "enabled": true, "current": "0.1.5", "installed": "0.1.5", "restartRequired": false, "updateAvailable": true,
  "checkedAt": 1766000000000,
  "latest": {"version": "0.3.0", "url": "https://example.com/0.3.0", "publishedAt": "2026-03-05T10:00:00Z", "prerelease": false},
  "selfUpdate": {"available": true},
  "changes": [
    {"version": "0.3.0", "url": "https://example.com/0.3.0", "changelog": "Third notes", "summary": {"headline": "Quicker start", "sections": ["Fewer requests"]}},
    {"version": "0.2.0", "url": "https://example.com/0.2.0", "changelog": "Second notes"},
    {"version": "0.1.6", "url": ""}
  ]})";

class UpdatesTest : public PageTest {
 protected:
  // The body of the last request to `path`.
  static std::string body_of(const std::string& path) {
    std::string body;
    // The log is kept in a named variable so that it outlives the loop. A range-for over
    // as_array() of a temporary would not keep that temporary alive before C++23.
    json::Value log = hub().requests();
    // The loop runs on after a match, so a later request overwrites an earlier one, and a path
    // never requested gives an empty string. The method is not compared, so this suits paths that
    // are asked with a single method. A matching entry must have a body, as the result of find is
    // dereferenced.
    for (const json::Value& e : log.as_array())
      if (e.find("path")->as_string() == path) body = e.find("body")->as_string();
    return body;
  }
};

TEST_F(UpdatesTest, AnOlderHubSaysItCannotTell) {
  route(R"({"method": "GET", "path": "/api/updates", "status": 404, "body": {"error": "no such route"}})");
  open(S::Updates);
  settle();
  EXPECT_TRUE(has(text("updates-section"), "Version"));
  EXPECT_TRUE(has(text("updates-section"), "This host cannot say whether a newer version exists (an older server)"));
  // With no route to answer, there is nothing a check could ask, so the button is not offered.
  EXPECT_FALSE(shown("check-updates"));
}

// Only a host without the route is an older one: while the status is on its way the section
// waits, and a status that failed or did not read says so.
TEST_F(UpdatesTest, AStatusOnItsWayOrFailedIsNoOlderServer) {
  struct Case {
    const char* route;
    const char* shown;
  } cases[] = {
      {R"({"method": "GET", "path": "/api/updates", "status": 500, "body": {"error": "gh is not signed in"}})", "gh is not signed in"},
      {R"({"method": "GET", "path": "/api/updates", "body": {"enabled": null}})", "The server's answer could not be read."},
  };
  for (const Case& c : cases) {
    // Each case needs a clean hub, or the route of the case before could answer in place of its
    // own.
    hub().reset();
    route(c.route);
    open(S::Updates);
    settle();
    EXPECT_TRUE(has(text("updates-section"), "Not loaded")) << c.route;
    EXPECT_TRUE(has(text("updates-section"), c.shown)) << c.route;
    EXPECT_FALSE(has(text("updates-section"), "an older server")) << c.route;
  }
  hub().reset();
  // The delay keeps the answer away while the first expectation runs. That one has to come before
  // settle, which waits the answer out; afterwards the section shows the version.
  route(R"({"method": "GET", "path": "/api/updates", "delayMs": 400, "body": {"enabled": true, "current": "0.1.5"}})");
  open(S::Updates);
  EXPECT_FALSE(has(text("updates-section"), "an older server"));
  settle();
  EXPECT_TRUE(has(text("updates-section"), "corvex 0.1.5"));
}

TEST_F(UpdatesTest, ReleaseNotesFoldAndKeepTheirStateAcrossAStatus) {
  route(updates_route(kThreeChanges));
  route(updates_route(kThreeChanges, "POST", "/api/updates/check"));
  open(S::Updates);
  settle();
  // This is a copy of the text as it was before the clicks. Expectations after a click have to
  // call text again to see the new drawing.
  const std::string section = text("updates-section");
  EXPECT_TRUE(has(section, "corvex 0.1.5"));
  EXPECT_TRUE(has(section, "Installed package \u00b7 0.3.0 is available"));
  EXPECT_TRUE(has(section, "corvex 0.3.0 is available"));
  EXPECT_TRUE(has(section, "Quicker start")) << "the first change's summary for the version offered";
  EXPECT_TRUE(shown("open-release"));
  EXPECT_TRUE(has(text("update-now"), "Update now"));
  EXPECT_FALSE(shown("release-changes")) << "folded, the notes are not drawn at all";

  // Unfolding the list shows the starting state of the entries: the first one open, the others
  // closed.
  click("see-all-changes");
  EXPECT_TRUE(has(text("see-all-changes"), "Hide the changes"));
  EXPECT_TRUE(shown("change-notes-0.3.0"));
  EXPECT_FALSE(shown("change-notes-0.2.0"));
  EXPECT_FALSE(shown("change-page-0.1.6")) << "no link without an address";
  // Each click flips one entry, so the two end up opposite to how they started. That makes a reset
  // to the defaults visible after the check further down.
  click("change-0.3.0");
  click("change-0.2.0");
  EXPECT_FALSE(shown("change-notes-0.3.0"));
  EXPECT_TRUE(shown("change-notes-0.2.0"));
  // The link sits in the entry's header, where a click would also fold the entry. Two things are
  // checked: the address reaches the platform, and the notes stay open.
  click("change-page-0.2.0");
  EXPECT_EQ(t.platform().opened_urls, (std::vector<std::string>{"https://example.com/0.2.0"}));
  EXPECT_TRUE(shown("change-notes-0.2.0")) << "the link does not reach the header";

  // A check brings a new status with the same versions: the entries stay as the user left them.
  click("check-updates");
  EXPECT_EQ(count("POST", "/api/updates/check"), 1u);
  EXPECT_EQ(body_of("/api/updates/check"), "{}");
  // 0.3.0 closed and 0.2.0 open is the reverse of the defaults, so this passes only if the toggles
  // outlived the new status.
  EXPECT_FALSE(shown("change-notes-0.3.0"));
  EXPECT_TRUE(shown("change-notes-0.2.0"));
  EXPECT_FALSE(state().checking_updates);
}

TEST_F(UpdatesTest, ACheckInFlightIsNotSentTwiceAndAFailedOneKeepsTheStatus) {
  route(updates_route(kThreeChanges));
  // The delay leaves a window in which the check is still running, and the 502 then ends it as a
  // failure.
  route(R"({"method": "POST", "path": "/api/updates/check", "status": 502, "delayMs": 300, "body": {"error": "gh missing"}})");
  open(S::Updates);
  settle();
  // Two clicks before the answer: one request, and the button says so meanwhile.
  now([](AppSettingsPage& p, gui::Context<AppSettingsPage>& c) { p.check_updates(c); });
  EXPECT_TRUE(has(text("check-updates"), "Checking\u2026"));
  // Calling the method directly goes round the button, so what is tested is that check_updates
  // itself refuses a second run, not just that the button is inert.
  now([](AppSettingsPage& p, gui::Context<AppSettingsPage>& c) { p.check_updates(c); });
  settle();
  EXPECT_EQ(count("POST", "/api/updates/check"), 1u);
  // The label has to come back after a failure too, or the user could not start another check.
  EXPECT_TRUE(has(text("check-updates"), "Check for updates"));
  EXPECT_TRUE(has(text("updates-section"), "corvex 0.3.0 is available")) << "the old status stays";
  EXPECT_TRUE(notifications().empty());
}

TEST_F(UpdatesTest, InstallFollowsTheHubUntilItRunsTheVersion) {
  route(updates_route(kThreeChanges));
  // The hub's answer to the install: still running 0.1.5, with the download half done. 524288 of
  // 1048576 bytes is what the page later shows as "0.5 MB of 1.0 MB".
  const std::string downloading = R"({"enabled": true, "current": "0.1.5", "installed": "0.1.5", "updateAvailable": true,
    "latest": {"version": "0.3.0", "url": "https://example.com/0.3.0"}, "changes": [],
    "selfUpdate": {"available": true, "progress": {"version": "0.3.0", "phase": "downloading", "received": 524288, "total": 1048576}}})";
  route(updates_route(downloading, "POST", "/api/updates/install"));
  open(S::Updates);
  settle();
  // The page has its first status by now. The reset clears the request log, so the GET counts
  // below hold polls only, and it makes room for a status that already reports 0.3.0. The install
  // route goes with it and has to be set again before the click.
  hub().reset();
  route(R"({"method": "GET", "path": "/api/updates", "body": {"enabled": true, "current": "0.3.0", "installed": "0.3.0",
    "checkedAt": 1, "latest": {"version": "0.3.0", "url": "u"}, "changes": []}})");
  route(updates_route(downloading, "POST", "/api/updates/install"));
  click("update-now");
  ASSERT_EQ(count("POST", "/api/updates/install"), 1u);
  // The request names the version the card offered, so the hub is told exactly which release to
  // install.
  EXPECT_EQ(body_of("/api/updates/install"), R"({"version":"0.3.0"})");
  EXPECT_TRUE(has(text("update-progress"), "Downloading 0.5 MB of 1.0 MB"));
  EXPECT_TRUE(has(text("update-now"), "Updating\u2026"));
  click("update-now");
  EXPECT_EQ(count("POST", "/api/updates/install"), 1u) << "inert while the install runs";

  // The poll waits on the test clock, so nothing is asked until the clock is moved. One second
  // brings exactly one GET, and its answer says current is 0.3.0, the version being installed.
  t.advance_clock(std::chrono::seconds(1));
  settle();
  EXPECT_EQ(count("GET", "/api/updates"), 1u);
  EXPECT_TRUE(has(text("updates-section"), "corvex 0.3.0"));
  EXPECT_TRUE(has(text("updates-section"), "You're on the latest version"));
  // Two more seconds would be time for further polls, so an unchanged count shows that the polling
  // has ended.
  t.advance_clock(std::chrono::seconds(2));
  settle();
  EXPECT_EQ(count("GET", "/api/updates"), 1u) << "the hub runs the version: no more polling";
}

TEST_F(UpdatesTest, ARetryTakesOverFromTheInstallBeforeIt) {
  const std::string failed = R"({"enabled": true, "current": "0.1.5", "installed": "0.1.5", "changes": [],
    "selfUpdate": {"available": true, "progress": {"version": "0.3.0", "phase": "failed", "message": "boom"}}})";
  // Answers both retries. The phase is installing, but the message brings the button back, now
  // with the password label, which is what lets the second click land.
  const std::string installing = R"({"enabled": true, "current": "0.1.5", "installed": "0.1.5", "changes": [],
    "selfUpdate": {"available": true, "progress": {"version": "0.3.0", "phase": "installing", "message": "the prompt was closed"}}})";
  route(updates_route(failed));
  route(updates_route(installing, "POST", "/api/updates/install"));
  open(S::Updates);
  settle();
  click("retry-update");
  click("retry-update");  // "Ask for the password again" now
  EXPECT_EQ(count("POST", "/api/updates/install"), 2u);
  // Clears the log after two installs were started, so that the polls can be counted from zero. If
  // each install kept its own poll, the next second would bring two GETs.
  hub().reset();
  route(R"({"method": "GET", "path": "/api/updates", "body": {"enabled": true, "current": "0.3.0", "installed": "0.3.0", "changes": []}})");
  t.advance_clock(std::chrono::seconds(1));
  settle();
  EXPECT_EQ(count("GET", "/api/updates"), 1u) << "one install follows the hub, not two";
  EXPECT_TRUE(has(text("updates-section"), "corvex 0.3.0"));
}

TEST_F(UpdatesTest, ProgressCardsByPhase) {
  // Current and installed differ here, as they do when the new files are in place but the old
  // version is still running. The restart flag is set separately so that a case can combine it
  // with a phase that must not show the restart row.
  auto with_progress = [](const std::string& progress, bool restart = false) {
    return std::string(R"({"enabled": true, "current": "0.1.5", "installed": "0.3.0", "restartRequired": )") +
           (restart ? "true" : "false") + R"(, "changes": [], "selfUpdate": {"available": true, "progress": )" + progress + "}}";
  };
  // The near misses matter most. A command shows its box while waiting but not while installing,
  // and a set restart flag shows no row once the install has failed. The cases with a message are
  // the same ones that have a retry label, so retry also says whether the message is expected in
  // the card.
  struct Case {
    std::string progress;
    bool restart;
    std::string title;
    std::optional<std::string> retry;  // the retry button's label
    bool code_box, restart_row, error_line;
  } cases[] = {
      {R"({"version": "0.3.0", "phase": "waiting", "command": "sudo corvex-update"})", false, "Waiting for the command below",
       std::nullopt, true, false, false},
      {R"({"version": "0.3.0", "phase": "waiting"})", false, "Waiting for the command below", std::nullopt, false, false, false},
      {R"({"version": "0.3.0", "phase": "installing", "command": "x", "message": "the password prompt was closed"})", false,
       "Installing", "Ask for the password again", false, false, false},
      {R"({"version": "0.3.0", "phase": "failed", "message": "the password prompt was closed"})", true,
       "Updating to 0.3.0 failed", "Try again", false, false, true},
      {R"({"version": "0.3.0", "phase": "restarting"})", true, "Restarting into 0.3.0", std::nullopt, false, true, false},
  };
  // The first load does not matter here: every case below writes its own status straight into the
  // page.
  open(S::Updates);
  settle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progress);
    // The status goes through the real parser, so the JSON key names are tested along with the
    // drawing.
    auto status = api::UpdateStatus::from_json(with_progress(c.progress, c.restart));
    ASSERT_TRUE(status) << status.error().message;
    // Inside the lambda, c is the page's context and hides the loop's c, which is why the parsed
    // status is prepared outside. The assignment replaces the whole status, so nothing of the
    // previous case is left, and notify asks for the redraw that the expectations read.
    now([&](AppSettingsPage& p, gui::Context<AppSettingsPage>& c) {
      p.updates = *status;
      c.notify();
    });
    EXPECT_TRUE(has(text("update-progress"), c.title));
    EXPECT_EQ(shown("retry-update"), c.retry.has_value());
    if (c.retry) {
      EXPECT_TRUE(has(text("retry-update"), *c.retry));
    }
    EXPECT_EQ(shown("update-command"), c.code_box);
    EXPECT_EQ(shown("update-restart"), c.restart_row);
    EXPECT_EQ(shown("update-error"), c.error_line);
    if (c.error_line) {
      EXPECT_TRUE(has(text("update-error"), "prompt was closed"));
    }
    // The message shows as the description of a running install and under a failed one.
    EXPECT_EQ(has(text("update-progress"), "prompt was closed"), c.retry.has_value());
  }
  // The retry installs the progress's version again.
  const std::string failed = with_progress(R"({"version": "0.3.0", "phase": "failed", "message": "boom"})");
  now([&](AppSettingsPage& p, gui::Context<AppSettingsPage>& c) {
    p.updates = *api::UpdateStatus::from_json(failed);
    c.notify();
  });
  // The hub answers with the failed status again; what counts here is that the click sends an
  // install at all.
  route(updates_route(failed, "POST", "/api/updates/install"));
  click("retry-update");
  EXPECT_EQ(count("POST", "/api/updates/install"), 1u);
}

TEST_F(UpdatesTest, CopyTheWaitingCommand) {
  route(updates_route(R"({"enabled": true, "current": "0.1.5", "installed": "0.1.5", "changes": [],
    "selfUpdate": {"available": true, "progress": {"version": "0.3.0", "phase": "waiting", "command": "sudo corvex-update 0.3.0"}}})"));
  open(S::Updates);
  settle();
  click("copy-update-command");
  // The clipboard gets the command exactly as the hub sent it, ready to paste into a terminal.
  EXPECT_EQ(t.platform().clipboard, "sudo corvex-update 0.3.0");
}

TEST_F(UpdatesTest, ASourceCheckoutIsUpdatedWithGit) {
  route(updates_route(R"({"enabled": true, "installMode": "checkout", "current": "0.1.5", "installed": "0.1.5",
    "updateAvailable": false, "latest": {"version": "0.1.5", "url": "u"}, "changes": []})"));
  open(S::Updates);
  settle();
  // The status has enabled set to true, so it is the checkout mode that takes the button away and
  // puts the git instructions there.
  EXPECT_FALSE(shown("check-updates"));
  EXPECT_TRUE(has(text("updates-section"), "Source checkout"));
  EXPECT_TRUE(has(text("update-git"), "Update with git"));
  EXPECT_TRUE(has(text("update-git-pull"), "git pull"));
  EXPECT_TRUE(has(text("release-card"), "You're on the latest version"));
  EXPECT_FALSE(shown("see-all-changes"));
}

TEST_F(UpdatesTest, TheSettingsSearchRevealsTheVersionRow) {
  // Set before the page opens, as the search does, so that the first drawing already finds the row
  // to light.
  settings::highlight_row(std::string("Version"), t.app().now());
  open(S::Updates);
  settle();
  std::optional<settings::Highlight> h = settings::row_highlight("Version", true, t.app().now());
  // The highlight lives outside the page. It is cleared before the assertions because a failed
  // ASSERT leaves the test at once, and the highlight would then still be set for the tests that
  // follow.
  settings::highlight_row(std::nullopt, t.app().now());
  ASSERT_TRUE(h);
  auto row = w->bounds_of("update-version");
  ASSERT_TRUE(row);
  // The probe covers the lit container, and the page scrolls to it from there.
  EXPECT_FLOAT_EQ(h->cell->size.height.value, row->size.height.value);
  EXPECT_FLOAT_EQ(h->cell->origin.y.value, row->origin.y.value);
}

// As narrow as a 760 px window at 150 % leaves the page, the release card's two buttons stay
// inside the card: the second goes under the first rather than pushing it past the card's edge.
TEST_F(UpdatesTest, TheReleaseButtonsStayInsideANarrowCard) {
  route(updates_route(kThreeChanges));
  api::ApiClient client = test_support::demo_client();
  // The page is opened here with its own size, 260 wide, because the width is the point of the
  // test. The height of 1600 leaves room for the second button to move down.
  page = open_page<AppSettingsPage>(
      [&](gui::Window& win, gui::App& cx) { return AppSettingsPage::make(cx, S::Updates, client, win.id()); }, 260, 1600);
  settle();
  auto card = w->bounds_of("release-card");
  ASSERT_TRUE(card);
  for (const char* id : {"open-release", "update-now"}) {
    SCOPED_TRACE(id);
    auto b = w->bounds_of(id);
    ASSERT_TRUE(b);
    // Both sides are checked. The right edge is origin plus width, so a button that starts inside
    // the card but runs past it fails on the next line.
    EXPECT_GE(b->origin.x.value, card->origin.x.value);
    EXPECT_LE(b->origin.x.value + b->size.width.value, card->origin.x.value + card->size.width.value);
  }
}

}  // namespace
}  // namespace views_app_settings_test
