// The stages with hub work: the machine check, the first workspace, agents at once and the
// phone's pairing offer, against the fixture hub and its failures.
#include "../support/scene_text.h"
#include "onboarding_fixture.h"
#include "views/file_view/imports_panel.h"
#include "views/app/zoom.h"
#include "views/onboarding/qr.h"

namespace {

using onboarding::Stage;
using namespace std::chrono_literals;

// ---- machine check

TEST_F(OnboardingTest, TheChecksRevealOneByOneThenSumUp) {
  start();
  // Settling is turned off because the test has to see the stage before any row is revealed, and
  // then steps through the reveal itself with the waits below.
  go_to(Stage::Machine, /*settle_in=*/false);
  // The hub said seats: its row is checked, three rows expected, all hidden at first.
  EXPECT_TRUE(shown("launcher-seats"));
  // A placeholder's number is its row's index, so check-skeleton-2 stands where check-2-row
  // appears later. The loop covers all three rows expected with the seats launcher.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(shown("check-skeleton-" + std::to_string(i))) << i;
  EXPECT_FALSE(shown("check-summary"));
  // Each wait of 380 ms brings out one more row. After two of them rows 0 and 1 are drawn and
  // placeholder 2 is still there; the third shows the last row and, with it, the summary.
  wait(380ms);
  wait(380ms);
  EXPECT_TRUE(shown("check-1-row"));
  EXPECT_TRUE(shown("check-skeleton-2"));
  EXPECT_FALSE(shown("check-summary"));  // two of three shown: still the placeholder
  wait(380ms);
  // The drawn text is compared with its spaces taken out, so the expected strings in these tests
  // are run together.
  EXPECT_EQ(no_spaces(scene_text(*window_, "check-summary")), "All3ready.Agentscanrunonthiscomputer.");
  EXPECT_NE(no_spaces(scene_text(*window_, "check-2-row")).find("2claudeaccountssignedin:dana@example.com,home"), std::string::npos);
  // A ready row's badge is in the done colour.
  auto b = window_->bounds_of("check-0-row");
  ASSERT_TRUE(b);
  // Sprites in the scene are placed in device pixels while bounds_of answers in logical ones, so
  // the sprite centres are divided by the scale factor before the two are compared.
  const float scale = window_->window().scale_factor();
  const gui::Rgba done = theme::palette().done.to_rgba();
  bool badge = false;
  // The badge is looked for by its effect: some glyph whose centre lies inside row 0 and whose
  // colour is exactly the palette's done colour. Icons or text in another colour do not count.
  for (const auto& sprite : window_->scene().monochrome_sprites()) {
    gui::Point<gui::Pixels> c{gui::px((sprite.bounds.origin.x + sprite.bounds.size.width / 2) / scale),
                              gui::px((sprite.bounds.origin.y + sprite.bounds.size.height / 2) / scale)};
    badge = badge || (std::holds_alternative<gui::RenderGlyphParams>(sprite.source) && b->contains(c) && sprite.color == done);
  }
  EXPECT_TRUE(badge);
}

TEST_F(OnboardingTest, ChoosingALauncherSavesItOnceAndAFailureShowsUnderTheCard) {
  start();
  go_to(Stage::Machine);
  wait(1200ms);
  click("launcher-seats");  // already in effect: nothing sent
  EXPECT_EQ(count("PATCH", "/api/preferences"), 0u);
  // The failing route is set only after the click that must send nothing, so the 500 can meet only
  // the real change of launcher.
  route(R"({"method": "PATCH", "path": "/api/preferences", "status": 500, "body": {"error": "disk full"}})");
  click("launcher-direct");
  // Comparing the whole list of bodies checks the count too: a second save would add an element
  // and fail here.
  EXPECT_EQ(bodies("PATCH", "/api/preferences"), std::vector<std::string>{R"({"agentLauncher":"direct"})"});
  EXPECT_EQ(view().launcher, onboarding::Launcher::Direct);  // kept although the save failed
  // The shown text is a fixed beginning followed by the error field of the hub's reply.
  EXPECT_EQ(view().launcher_error, std::optional<std::string>("Could not save the choice: disk full"));
  // Two rows now, the agent CLI's second; the reveal started over.
  EXPECT_EQ(view().reveal, 0u);
  // One row takes 380 ms, so 1200 ms is enough even for three (1140 ms). A third row, were there
  // one, would have appeared by now, which gives the two absence checks below their meaning.
  wait(1200ms);
  EXPECT_TRUE(shown("check-1-row"));
  EXPECT_FALSE(shown("check-2-row"));
  EXPECT_FALSE(shown("check-skeleton-2"));
}

TEST_F(OnboardingTest, ASetupAnswerThatCannotBeReadSaysSoInPlainWords) {
  // The body is valid JSON but an array where an object is expected, so the failure comes from
  // reading the answer and not from the hub's status.
  route(R"({"method": "GET", "path": "/api/setup", "body": [1]})");
  start();
  go_to(Stage::Machine);
  ASSERT_TRUE(shown("setup-error"));
  EXPECT_EQ(no_spaces(scene_text(*window_, "setup-error")), no_spaces("The server's answer could not be read."));
}

// Two kinds of failure are told apart here. A 404 on the setup route is taken as a server without
// that route and gets its own fixed text; a 502 keeps the error text the hub sent. The last part
// then checks the recovery.
TEST_F(OnboardingTest, AnOlderServerAndAHubThatComesBack) {
  route(R"({"method": "GET", "path": "/api/setup", "status": 404, "body": {"error": "no route"}})");
  start();
  go_to(Stage::Machine);
  EXPECT_EQ(std::get<onboarding::setup_state::Failed>(view().setup).text, "older server");
  EXPECT_NE(no_spaces(scene_text(*window_, "onboarding-stage")).find("olderthanthisapp"), std::string::npos);
  // Its note says to check again once the server is updated: the link is there to do so.
  EXPECT_FALSE(shown("launcher-direct"));
  EXPECT_FALSE(shown("check-summary"));
  click("check-again");
  // One request came from the start and one from the click. The route has no "times", so it
  // answers the second request with the same 404.
  EXPECT_EQ(count("GET", "/api/setup"), 2u);
  EXPECT_EQ(std::get<onboarding::setup_state::Failed>(view().setup).text, "older server");
  // Any other failure: the single not-answering row with its command, placeholders up to three.
  control("DELETE", "/__fixture/routes", std::nullopt);
  route(R"({"method": "GET", "path": "/api/setup", "status": 502, "body": {"error": "starting"}})");
  // The workspace list fails as well, so nothing can put the workspace back while the hub is meant
  // to be down. Check again must find it missing.
  route(R"({"method": "GET", "path": "/api/workspaces", "status": 502})");
  update([](onboarding::Onboarding& o, gui::Context<onboarding::Onboarding>& c) {
    // As after a first start without a hub: nothing of what the later stages show.
    o.workspace.reset();
    o.capacity.reset();
    o.agents_at_once.reset();
    o.folders.clear();
    o.load_setup(c);
  });
  wait(1200ms);
  EXPECT_EQ(std::get<onboarding::setup_state::Failed>(view().setup).text, "starting");
  EXPECT_TRUE(shown("fix-0"));
  EXPECT_TRUE(shown("check-skeleton-1"));
  EXPECT_TRUE(shown("check-skeleton-2"));
  EXPECT_FALSE(shown("launcher-direct"));
  // The summary counts the rows that exist, not those expected. Without a setup answer there is
  // the single server row, so it reads 0 of 1 even though placeholders 1 and 2 are still drawn.
  EXPECT_EQ(no_spaces(scene_text(*window_, "check-summary")), "0of1ready.Youcangoonandfixtherestlater.");
  // What the hub or the connection said is shown with it, not only the not-answering row.
  EXPECT_EQ(no_spaces(scene_text(*window_, "setup-error")), "starting");
  // The copy control copies the command itself.
  click("fix-0");
  // The expected command is worked out instead of written down, because the hint depends on where
  // the program runs: a source checkout gives the install script, an installed program the
  // systemctl command.
  EXPECT_EQ(t_.platform().clipboard, std::optional<std::string>(std::string(onboarding::install_command(onboarding::server_install_hint()))));
  // The hub answers: Check again loads the setup and what is missing.
  control("DELETE", "/__fixture/routes", std::nullopt);
  // The log is emptied so that the requests checked below can only come from this click and not
  // from the first load.
  clear_log();
  click("check-again");
  EXPECT_TRUE(std::holds_alternative<onboarding::setup_state::Ready>(view().setup));
  EXPECT_TRUE(requested("GET /api/workspaces"));
  EXPECT_TRUE(requested("GET /api/setup/imports"));
  EXPECT_TRUE(requested("GET /api/machine/capacity"));
  EXPECT_TRUE(requested("GET /api/setup/folders"));
  EXPECT_TRUE(view().workspace);
  EXPECT_TRUE(view().capacity && view().agents_at_once);
  EXPECT_FALSE(view().folders.empty());
}

// ---- first workspace

TEST_F(OnboardingTest, RenameAndAddAProjectThenTheSameAgainIsNoCall) {
  start();
  go_to(Stage::Workspace);
  // The name field already holds the workspace's own name and no path is given, so there is
  // nothing to send and the button reads Skip.
  EXPECT_EQ(no_spaces(scene_text(*window_, "onboarding-primary")), "SkipEnter");
  click("folder-1");
  EXPECT_EQ(view().path_input.read(t_.app()).text(), "/home/demo/code/atlas-web");
  EXPECT_EQ(no_spaces(scene_text(*window_, "onboarding-primary")), "AddprojectEnter");
  // The blanks around the name are there on purpose: the request and the stored workspace below
  // must both hold the trimmed "Client work".
  type_into(view().name_input, "  Client work ");
  click("onboarding-primary");
  EXPECT_EQ(bodies("PATCH", "/api/workspaces/w-demo"), std::vector<std::string>{R"({"name":"Client work"})"});
  EXPECT_EQ(bodies("POST", "/api/spaces"),
            std::vector<std::string>{R"({"path":"/home/demo/code/atlas-web","workspaceId":"w-demo","create":false})"});
  EXPECT_EQ(view().stage, Stage::Agents);
  // The space id is taken from the hub's reply to the POST. Keeping it together with the path is
  // what lets a return to this stage recognise the folder as already added.
  EXPECT_EQ(view().first_project, (onboarding::FirstProject{"/home/demo/code/atlas-web", "s-onboarded"}));
  EXPECT_EQ(view().workspace->name, "Client work");
  EXPECT_FALSE(view().primary_busy);
  // Back: the folder is the one added, the name is saved: nothing more to send.
  click("onboarding-back");
  // The button reads Continue and not Skip because the path field is still filled, even though
  // that path needs no second request.
  EXPECT_EQ(no_spaces(scene_text(*window_, "onboarding-primary")), "ContinueEnter");
  // Without this the PATCH and POST of the first pass would still be counted below.
  clear_log();
  click("onboarding-primary");
  EXPECT_EQ(view().stage, Stage::Agents);
  EXPECT_EQ(count("POST", "/api/spaces") + count("PATCH", "/api/workspaces/w-demo"), 0u);
}

// The workspaces answer fills the name field only while the user has not typed there: a late
// answer does not overwrite the name being typed, and Continue renames to it.
TEST_F(OnboardingTest, ALateWorkspacesAnswerKeepsTheNameTheUserTyped) {
  // The app is opened without the flow, which is launched by hand further down. The slow route has
  // to be in place before the flow asks for the workspaces.
  open();
  route(R"({"method": "GET", "path": "/api/workspaces", "delayMs": 300, "times": 1, "body": [{"appearance": {"color": "#3b82f6", "custom": null, "draw": {"type": "letter"}, "source": "default"}, "icon": null, "id": "w-demo", "name": "Demo workspace", "spaceCount": 5}]})");
  clear_log();
  with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) { app::launch_onboarding(me, w, c); });
  // This runs before anything settles, so the name is set while the workspaces answer is still 300
  // ms away.
  root().onboarding->update(t_.app(), [](onboarding::Onboarding& o, gui::Context<onboarding::Onboarding>& c) {
    o.set_stage(Stage::Workspace, c);
    o.name_input.update(c, [](kit::TextEditor& e, gui::Context<kit::TextEditor>& ec) { e.set_text("Acme", ec); });
  });
  settle();
  // Exactly one request means that the answer received is the delayed one. The check after it
  // shows that the answer did arrive and was used for the workspace, though not for the field.
  ASSERT_EQ(count("GET", "/api/workspaces"), 1u);
  ASSERT_TRUE(view().workspace);
  EXPECT_EQ(view().name_input.read(t_.app()).text(), "Acme");
  click("onboarding-primary");
  EXPECT_EQ(bodies("PATCH", "/api/workspaces/w-demo"), std::vector<std::string>{R"({"name":"Acme"})"});
}

TEST_F(OnboardingTest, AFailedRenameAddsNoProjectAndAnEditClearsTheError) {
  start();
  go_to(Stage::Workspace);
  // Only the first rename fails. The name and the path are both changed below, so one press has
  // two requests to make, and the rename goes first: when it is refused, the project must not be
  // added.
  route(R"({"method": "PATCH", "path": "/api/workspaces/w-demo", "status": 409, "body": {"error": "That name is taken."}, "times": 1})");
  type_into(view().name_input, "Work");
  type_into(view().path_input, "/srv/site");
  EXPECT_TRUE(window_->bounds_of("onboarding-path"));
  click("onboarding-primary");
  EXPECT_EQ(view().stage, Stage::Workspace);
  EXPECT_EQ(count("POST", "/api/spaces"), 0u);
  // The note is brought into view, below the imports and the folders.
  auto note = window_->bounds_of("workspace-error");
  auto area = window_->bounds_of("onboarding-stage");
  ASSERT_TRUE(note && area);
  // The note's lower edge may not pass the stage area's lower edge, nor its top the area's top. A
  // note that is merely laid out somewhere below the visible part fails here.
  EXPECT_LE(note->origin.y.value + note->size.height.value, area->origin.y.value + area->size.height.value);
  EXPECT_GE(note->origin.y.value, area->origin.y.value);
  EXPECT_EQ(view().workspace_error, std::optional<std::string>("That name is taken."));
  EXPECT_EQ(no_spaces(scene_text(*window_, "workspace-error")), "Thatnameistaken.");
  EXPECT_EQ(view().path_input.read(t_.app()).text(), "/srv/site");  // what was typed stays
  type_into(view().name_input, "Work 2");
  EXPECT_FALSE(shown("workspace-error"));
}

TEST_F(OnboardingTest, AnyPathButASuggestedOneLightsThePathField) {
  start();
  go_to(Stage::Workspace);
  // Finds the field's frame among the drawn quads: one with a top border whose left edge and width
  // match the field within half a pixel. The lambda looks again on each call, so every expectation
  // sees the current drawing, and a missing frame gives an empty value that equals no colour.
  auto border = [&]() -> std::optional<gui::Rgba> {
    reach("onboarding-path");
    auto b = window_->bounds_of("onboarding-path");
    for (const auto& q : window_->scene().quads())
      if (b && q.border_widths.top > 0 && std::abs(q.bounds.origin.x - b->origin.x.value) < 0.5f &&
          std::abs(q.bounds.size.width - b->size.width.value) < 0.5f)
        return q.border_colors.top;
    return std::nullopt;
  };
  const auto& pal = theme::palette();
  EXPECT_EQ(border(), std::optional<gui::Rgba>(pal.line.to_rgba()));
  // The path is not among the suggested folders, so no row can show it as chosen and the field
  // itself takes the accent colour.
  type_into(view().path_input, "/srv/site");
  EXPECT_EQ(border(), std::optional<gui::Rgba>(pal.accent.to_rgba()));
  click("folder-0");  // a suggestion: its row is checked instead
  EXPECT_EQ(view().path_input.read(t_.app()).text(), "/home/demo/code/ledger");
  EXPECT_EQ(border(), std::optional<gui::Rgba>(pal.line.to_rgba()));
}

// The two fields write in 13 px text, 240 and 200 px wide, grown with the interface zoom.
TEST_F(OnboardingTest, TheWorkspaceFieldsTextAndWidthFollowTheZoom) {
  start();
  go_to(Stage::Workspace);
  // Gives the path field text of its own to measure. The name field already holds the workspace's
  // name.
  type_into(view().path_input, "/srv/site");
  // Returns the font size of the first glyph whose centre lies inside the given element, or
  // nothing when the element or such a glyph is missing. Glyph positions are brought back to
  // logical pixels with the scale stored in the glyph itself.
  auto glyph = [&](const std::string& id) -> std::optional<float> {
    reach(id);
    auto b = window_->bounds_of(id);
    if (!b) return std::nullopt;
    for (const auto& s : window_->scene().monochrome_sprites()) {
      const auto* g = std::get_if<gui::RenderGlyphParams>(&s.source);
      if (!g) continue;
      gui::Point<gui::Pixels> c{gui::px((s.bounds.origin.x + s.bounds.size.width / 2) / g->scale_factor),
                                gui::px((s.bounds.origin.y + s.bounds.size.height / 2) / g->scale_factor)};
      if (b->contains(c)) return g->font_size;
    }
    return std::nullopt;
  };
  // At 100 the expected values are 13, 240 and 200 px; at 150 they are 19.5, 360 and 300 px.
  // Testing both shows that text and width grow by the same factor.
  for (std::uint32_t percent : {100u, 150u}) {
    SCOPED_TRACE(percent);
    app::apply_zoom(t_.app(), percent);
    settle();
    window_->draw();
    const float z = static_cast<float>(percent) / 100;
    EXPECT_EQ(glyph("onboarding-name"), std::optional<float>(13 * z));
    EXPECT_EQ(glyph("onboarding-path"), std::optional<float>(13 * z));
    EXPECT_FLOAT_EQ(window_->bounds_of("onboarding-name")->size.width.value, 240 * z);
    EXPECT_FLOAT_EQ(window_->bounds_of("onboarding-path")->size.width.value, 200 * z);
  }
  app::apply_zoom(t_.app(), 100);
}

TEST_F(OnboardingTest, AProjectWithoutAKnownWorkspaceAndAFolderRowThatToggles) {
  // An empty list is a good answer that still leaves no workspace known, a different case from a
  // failed request.
  route(R"({"method": "GET", "path": "/api/workspaces", "body": []})");
  start();
  go_to(Stage::Workspace);
  EXPECT_FALSE(view().workspace);
  // With no workspace there is no name to compare the field with, so the button does not offer
  // Skip even though the path is empty.
  EXPECT_EQ(no_spaces(scene_text(*window_, "onboarding-primary")), "ContinueEnter");
  click("folder-0");
  click("folder-0");  // the chosen folder unchosen again
  EXPECT_EQ(view().path_input.read(t_.app()).text(), "");
  type_into(view().path_input, "  /home/demo/code/ledger ");
  click("folder-0");  // the same folder with blanks around it: still the same, emptied
  EXPECT_EQ(view().path_input.read(t_.app()).text(), "");
  type_into(view().path_input, "/srv/api");
  click("onboarding-primary");
  // The project can be added without a workspace: the id is sent as null instead of being left out
  // or holding back the request.
  EXPECT_EQ(bodies("POST", "/api/spaces"), std::vector<std::string>{R"({"path":"/srv/api","workspaceId":null,"create":false})"});
  EXPECT_EQ(count_prefix("PATCH /api/workspaces"), 0u);
  EXPECT_EQ(view().first_project->space_id, "s-onboarded");
}

// ---- agents at once

TEST_F(OnboardingTest, TheStepperClampsAndTheNumberIsSavedOnlyWhenNotTheSuggestion) {
  start();
  go_to(Stage::Agents);
  EXPECT_EQ(no_spaces(scene_text(*window_, "memory-value")), "16.0GB");
  EXPECT_EQ(no_spaces(scene_text(*window_, "cores-value")), "8");
  EXPECT_NE(no_spaces(scene_text(*window_, "capacity-note")).find("Recommendedforthishost:6,setbyitsmemory"), std::string::npos);
  // The stepper starts at the suggested 6, so four steps up give 10, which is far enough above it
  // to change the note.
  for (int i = 0; i < 4; ++i) click("limit-up");
  EXPECT_EQ(view().agents_at_once, std::optional<std::uint32_t>(10));
  EXPECT_NE(no_spaces(scene_text(*window_, "capacity-note")).find("Farabovethe6"), std::string::npos);
  click("onboarding-primary");
  EXPECT_EQ(view().stage, Stage::Theme);
  EXPECT_EQ(bodies("PATCH", "/api/preferences"), std::vector<std::string>{R"({"agentLimit":10})"});
  go_to(Stage::Agents);
  // From 10, nine clicks reach 1 and the other eleven must change nothing.
  for (int i = 0; i < 20; ++i) click("limit-down");
  EXPECT_EQ(view().agents_at_once, std::optional<std::uint32_t>(1));
  // At an end the button that would pass it is drawn disabled (faded), the other not.
  auto faded = [&](const char* id) {
    auto b = window_->bounds_of(id);
    for (const auto& q : window_->scene().quads())
      if (b && std::abs(q.bounds.origin.x - b->origin.x.value) < 0.5f && std::abs(q.bounds.size.width - b->size.width.value) < 0.5f)
        return q.opacity < 0.6f;
    return false;
  };
  EXPECT_TRUE(faded("limit-down"));
  EXPECT_FALSE(faded("limit-up"));
  // Steps down by a direct call, past the disabled button, to show that the limit is kept by the
  // method too and not only by the button.
  update([](onboarding::Onboarding& o, gui::Context<onboarding::Onboarding>& c) { o.step_agent_limit(-1, 16, c); });
  EXPECT_EQ(view().agents_at_once, std::optional<std::uint32_t>(1));
  // Five steps up from 1 lead back to the suggested 6. The save then carries null and not 6, so
  // the 10 saved earlier does not stay behind as the user's own number.
  for (int i = 0; i < 5; ++i) click("limit-up");
  clear_log();
  click("onboarding-primary");
  EXPECT_EQ(bodies("PATCH", "/api/preferences"), std::vector<std::string>{R"({"agentLimit":null})"});
}

TEST_F(OnboardingTest, ALimitTheUserNeverSetLeavesTheStepperAtTheSuggestion) {
  // The preferences hold a 3, but customAgentLimit is false. The flag decides, so the 3 is ignored
  // and the stepper shows the capacity's suggestion of 6.
  route(R"({"method": "GET", "path": "/api/preferences", "body": {"tabNaming": "agent", "customAgentLimit": false, "agentLimit": 3}})");
  start();
  go_to(Stage::Agents);
  EXPECT_EQ(no_spaces(scene_text(*window_, "limit-value")), "6");
}

TEST_F(OnboardingTest, ACustomLimitStartsTheStepperAndAFailedSaveIsSaidAtTheEnd) {
  // The same 3 as in the test before, now with the flag set: here it wins over the suggestion.
  route(R"({"method": "GET", "path": "/api/preferences", "body": {"tabNaming": "agent", "customAgentLimit": true, "agentLimit": 3}})");
  start();
  EXPECT_EQ(view().agents_at_once, std::optional<std::uint32_t>(3));
  route(R"({"method": "PATCH", "path": "/api/preferences", "status": 500, "times": 1})");
  go_to(Stage::Agents);
  click("onboarding-primary");
  // A limit that cannot be saved does not hold the user back, unlike a failed rename on the
  // workspace stage. The error is kept in limit_error and is told on the last stage.
  EXPECT_EQ(view().stage, Stage::Theme);
  ASSERT_TRUE(view().limit_error);
  go_to(Stage::Done);
  EXPECT_NE(no_spaces(scene_text(*window_, "onboarding-stage")).find("Notsaved:theserverdidnotanswer."), std::string::npos);
}

TEST_F(OnboardingTest, WithoutTheCapacityTheSkeletonShowsAndNothingIsSaved) {
  // Without the capacity there is no suggestion, so there is no number to step or to save.
  // Continue must still lead on, and the last stage leaves out its limit row.
  route(R"({"method": "GET", "path": "/api/machine/capacity", "status": 500})");
  route(R"({"method": "GET", "path": "/api/preferences", "body": {"tabNaming": "agent", "customAgentLimit": false, "agentLimit": 6}})");
  start();
  EXPECT_TRUE(requested("GET /api/preferences"));  // asked although the capacity failed
  go_to(Stage::Agents);
  EXPECT_TRUE(shown("capacity-skeleton"));
  EXPECT_TRUE(shown("advice-skeleton-1"));
  click("onboarding-primary");
  EXPECT_EQ(view().stage, Stage::Theme);
  EXPECT_EQ(count("PATCH", "/api/preferences"), 0u);
  go_to(Stage::Done);
  EXPECT_FALSE(shown("ready-limit"));
}

// ---- theme

TEST_F(OnboardingTest, AThemeCardAppliesAndSavesTheTheme) {
  start();
  go_to(Stage::Theme);
  click("theme-card-light");
  EXPECT_EQ(view().theme_choice.mode.kind, theme::ThemeMode::Kind::Light);
  EXPECT_FALSE(theme::palette().is_dark);
  // Reading the file back shows that the choice was written to disk and not only applied to the
  // running palette.
  EXPECT_EQ(theme::load(view().theme_path).mode.kind, theme::ThemeMode::Kind::Light);
  go_to(Stage::Done);
  EXPECT_EQ(no_spaces(scene_text(*window_, "ready-theme")), "Light");
  click("onboarding-back");
  click("theme-card-dark");
}

// ---- the phone

TEST_F(OnboardingTest, TheOfferIsShownKeptOnReentryAndRevokedOnceAtTheEnd) {
  start();
  go_to(Stage::Phone);
  ASSERT_TRUE(std::holds_alternative<onboarding::offer_state::Ready>(view().offer));
  EXPECT_TRUE(shown("qr-code"));
  // The dash of the code is missing from the text because it is drawn as a bar. It is the
  // character at index 5 of FX7H2-B9K4M, hence otp-bar-5.
  EXPECT_EQ(no_spaces(scene_text(*window_, "otp-code")), "FX7H2B9K4M");
  EXPECT_TRUE(shown("otp-bar-5"));
  const auto& qr = std::get<onboarding::offer_state::Ready>(view().offer).qr;
  // 21 modules a side is the smallest standard QR code. The module list holds one entry for each
  // cell of the square.
  EXPECT_GE(qr.width, 21u);
  EXPECT_EQ(qr.modules.size(), std::size_t(qr.width) * qr.width);
  // Leaving the stage and coming back must keep the offer already made: the count of POST requests
  // stays at one.
  click("onboarding-back");
  click("onboarding-primary");
  EXPECT_EQ(count("POST", "/api/pairing-offers"), 1u);
  go_to(Stage::Done);
  click("next-agent");
  // The first count is for this code and the second for any code. Both being one means that this
  // offer was withdrawn once and no other was.
  EXPECT_EQ(count_prefix("DELETE /api/pairing-offers/FX7H2-B9K4M"), 1u);
  EXPECT_EQ(count_prefix("DELETE /api/pairing-offers"), 1u);
}

// Whatever the theme, the code sits on a white rounded square, and its modules fill the 168 px
// canvas at the interface zoom.
TEST_F(OnboardingTest, OnADarkThemeTheCodeSitsOnWhiteAndGrowsWithTheZoom) {
  start();
  go_to(Stage::Theme);
  click("theme-card-dark");
  // Without a dark palette in effect, a white box would prove nothing, as it could simply be the
  // theme's own background.
  ASSERT_TRUE(theme::palette().is_dark);
  go_to(Stage::Phone);
  ASSERT_TRUE(shown("qr-code"));
  const float scale = window_->window().scale_factor();
  for (std::uint32_t percent : {100u, 150u}) {
    SCOPED_TRACE(percent);
    app::apply_zoom(t_.app(), percent);
    settle();
    window_->draw();
    const float z = static_cast<float>(percent) / 100;
    const auto box = window_->bounds_of("qr-box");
    const auto code = window_->bounds_of("qr-code");
    ASSERT_TRUE(box && code);
    bool white = false;
    // These gather the leftmost and rightmost edges of the black squares inside the code. A QR
    // code has finder patterns in both upper corners, so its dark modules reach both sides and the
    // span equals the full width.
    float left = 1e9f, right = -1e9f;
    for (const auto& q : window_->scene().quads()) {
      const float x = q.bounds.origin.x / scale, w = q.bounds.size.width / scale, y = q.bounds.origin.y / scale;
      if (std::abs(x - box->origin.x.value) < 0.5f && std::abs(y - box->origin.y.value) < 0.5f &&
          std::abs(w - box->size.width.value) < 0.5f)
        white = white || q.background.solid == gui::Rgba{1, 1, 1, 1};
      if (q.background.solid == gui::Rgba{0, 0, 0, 1} && code->contains(gui::Point<gui::Pixels>{gui::px(x + w / 2), gui::px(y)})) {
        left = std::min(left, x);
        right = std::max(right, x + w);
      }
    }
    EXPECT_TRUE(white);
    EXPECT_NEAR(left, code->origin.x.value, 1.0f);
    // The expected span is 168 px at 100 and 252 px at 150. The tolerance of one pixel leaves room
    // for the squares being drawn slightly larger than their modules so that they overlap.
    EXPECT_NEAR(right - left, 168 * z, 1.0f);
  }
  app::apply_zoom(t_.app(), 100);
}

TEST_F(OnboardingTest, InTheNarrowestWindowTheCodeWrapsByGroupInsideItsCard) {
  start();
  window_->window().platform_window().resize({gui::px(560), gui::px(800)});
  go_to(Stage::Phone);
  // The card's id contains the entrance counter, so it is put together only after the stage has
  // been entered.
  const auto card = window_->bounds_of("devices-" + std::to_string(view().entrance));
  ASSERT_TRUE(card);
  const float right = card->origin.x.value + card->size.width.value;
  const std::string code = "FX7H2-B9K4M";
  // Every character has an element of its own, numbered by its place in the code: cells 0 to 4,
  // the bar at 5, cells 6 to 10. None may reach past the card's right edge.
  for (std::size_t i = 0; i < code.size(); ++i) {
    const std::string id = code[i] == '-' ? "otp-bar-" + std::to_string(i) : "otp-cell-" + std::to_string(i);
    auto b = window_->bounds_of(id);
    ASSERT_TRUE(b) << id;
    EXPECT_LE(b->origin.x.value + b->size.width.value, right) << id;
  }
  // The second group starts a line of its own, under the first.
  EXPECT_GT(window_->bounds_of("otp-cell-6")->origin.y.value, window_->bounds_of("otp-cell-0")->origin.y.value);
  // The first and last cells of the second group share a line, so the code breaks between the
  // groups and not inside one.
  EXPECT_EQ(window_->bounds_of("otp-cell-6")->origin.y.value, window_->bounds_of("otp-cell-10")->origin.y.value);
}

TEST_F(OnboardingTest, AFailedOfferShowsItsTextAndIsAskedAgain) {
  route(R"({"method": "POST", "path": "/api/pairing-offers", "status": 403, "body": {"error": "Pairing is off on this host."}, "times": 1})");
  start();
  go_to(Stage::Phone);
  EXPECT_EQ(no_spaces(scene_text(*window_, "qr-failed")), "Pairingisoffonthishost.");
  EXPECT_TRUE(shown("otp-skeleton"));
  // Back and forward again enters the stage anew. A failed offer is not kept as a ready one is, so
  // a second POST goes out, and with the failing route used up it succeeds.
  click("onboarding-back");
  click("onboarding-primary");
  EXPECT_TRUE(shown("qr-code"));
  EXPECT_EQ(count("POST", "/api/pairing-offers"), 2u);
}

TEST_F(OnboardingTest, AnOfferReplacedOrPastItsTimeIsWithdrawn) {
  // Only the first request gets this slow answer. The second falls through to the fixture's own
  // FX7H2-B9K4M, so the two offers can be told apart by their codes.
  route(R"({"method": "POST", "path": "/api/pairing-offers", "delayMs": 300, "body": {"code": "AAAAA-BBBBB", "link": "corvex://pair?v=1&code=AAAAABBBBB", "urls": []}, "times": 1})");
  start();
  // Phone, away and back before the first (slow) answer: two requests run.
  auto set = [&](Stage s) {
    root().onboarding->update(t_.app(), [s](onboarding::Onboarding& o, gui::Context<onboarding::Onboarding>& c) { o.set_stage(s, c); });
  };
  set(Stage::Phone);
  set(Stage::Theme);
  set(Stage::Phone);
  settle();
  ASSERT_EQ(count("POST", "/api/pairing-offers"), 2u);
  ASSERT_TRUE(std::holds_alternative<onboarding::offer_state::Ready>(view().offer));
  // The answer that came last shows; the one it replaced is withdrawn on the hub.
  std::string shown_code = std::get<onboarding::offer_state::Ready>(view().offer).offer.code;
  // The test does not fix which answer comes last. It reads the code on show and takes the other
  // of the two as the one that must have been withdrawn.
  std::string other = shown_code == "AAAAA-BBBBB" ? "FX7H2-B9K4M" : "AAAAA-BBBBB";
  EXPECT_EQ(count_prefix("DELETE /api/pairing-offers/" + other), 1u);
  EXPECT_EQ(count_prefix("DELETE /api/pairing-offers/" + shown_code), 0u);
  // Ten minutes on, the next visit withdraws the old offer and asks for a fresh one.
  go_to(Stage::Theme);
  // Eleven minutes is just past the offer's ten. The offer is still held at this point, so it is
  // the next visit that has to notice its age.
  t_.advance_clock(std::chrono::minutes(11));
  go_to(Stage::Phone);
  EXPECT_EQ(count_prefix("DELETE /api/pairing-offers/" + shown_code), 1u);
  // Two requests came from the quick changes of stage and the third is the fresh offer.
  EXPECT_EQ(count("POST", "/api/pairing-offers"), 3u);
}

// An offer the hub makes after onboarding was closed is one nobody sees: it is withdrawn at once
// rather than left open for ten minutes.
TEST_F(OnboardingTest, AnOfferAnsweredAfterTheEndIsWithdrawn) {
  route(R"({"method": "POST", "path": "/api/pairing-offers", "delayMs": 300, "body": {"code": "LATE1-OFFER", "link": "corvex://pair?v=1&code=LATE1OFFER", "urls": []}, "times": 1})");
  start();
  // The phone stage, then "Skip setup" before the hub answers.
  root().onboarding->update(t_.app(), [](onboarding::Onboarding& o, gui::Context<onboarding::Onboarding>& c) {
    // Both calls sit in one update, so the flow is finished while the request for the offer is
    // still waiting for its answer.
    o.set_stage(Stage::Phone, c);
    o.finish({onboarding::OnboardingEvent::Kind::Close, std::nullopt}, c);
  });
  settle();
  // The root has already let go of the flow, yet the code that arrives late still has to reach a
  // DELETE.
  ASSERT_FALSE(root().onboarding);
  ASSERT_EQ(count("POST", "/api/pairing-offers"), 1u);
  EXPECT_EQ(count_prefix("DELETE /api/pairing-offers/LATE1-OFFER"), 1u);
}

}  // namespace

namespace {

using onboarding::Stage;

TEST_F(OnboardingTest, BrowseFillsThePathAndAddsNothingYet) {
  start();
  go_to(Stage::Workspace);
  click("onboarding-choose");
  ASSERT_EQ(t_.platform().path_prompts.size(), 1u);
  EXPECT_TRUE(t_.platform().path_prompts[0].directories);
  EXPECT_FALSE(t_.platform().path_prompts[0].multiple);
  EXPECT_EQ(t_.platform().path_prompts[0].prompt, "Add space");
  // Two folders are returned although the prompt allows one: only the first may end up in the
  // field.
  ASSERT_TRUE(t_.platform().answer_path_prompt(std::vector<std::filesystem::path>{"/srv/picked", "/srv/other"}));
  settle();
  EXPECT_EQ(view().path_input.read(t_.app()).text(), "/srv/picked");
  EXPECT_EQ(count("POST", "/api/spaces"), 0u);
  // Cancelling changes nothing.
  click("onboarding-choose");
  // An empty list is how the prompt reports that the user cancelled.
  ASSERT_TRUE(t_.platform().answer_path_prompt(std::vector<std::filesystem::path>{}));
  settle();
  EXPECT_EQ(view().path_input.read(t_.app()).text(), "/srv/picked");
}

TEST_F(OnboardingTest, AnImportGivesTheFirstProjectOnlyWhenThereIsNone) {
  // The panel is created even though its load fails. With nothing to import, the project header
  // below does not offer picking a project as an alternative.
  route(R"({"method": "GET", "path": "/api/setup/imports", "status": 500})");
  start();
  ASSERT_TRUE(view().imports);
  go_to(Stage::Workspace);
  reach("project-header");
  EXPECT_EQ(no_spaces(scene_text(*window_, "project-header")), "FirstprojectOptional");  // nothing to import shown
  go_to(Stage::Agents);
  // Sends the panel's finished event directly with a folder and its space id, so the flow's
  // reaction is tested without running an import.
  auto finished = [&](std::string path, std::string space) {
    view().imports->update(t_.app(), [&](imports::ImportsPanel&, gui::Context<imports::ImportsPanel>& c) {
      c.emit(imports::ImportsFinished{std::make_pair(path, space)});
    });
    settle();
  };
  finished("/home/demo/src/billing", "s-billing");
  EXPECT_EQ(view().first_project, (onboarding::FirstProject{"/home/demo/src/billing", "s-billing"}));
  // A first project is already set, so a later import must not replace it.
  finished("/home/demo/src/site", "s-site");
  EXPECT_EQ(view().first_project->space_id, "s-billing");
  // The panel's load failed: entering the stage asks again.
  control("DELETE", "/__fixture/routes", std::nullopt);
  clear_log();
  go_to(Stage::Workspace);
  EXPECT_EQ(count("GET", "/api/setup/imports"), 1u);
  reach("project-header");
  EXPECT_EQ(no_spaces(scene_text(*window_, "project-header")), "OrpickaprojectOptional");
}

}  // namespace

namespace {

using onboarding::Stage;

TEST_F(OnboardingTest, OneSaveAtATimeAndItsSuccessMovesOnFromWhereverTheUserWent) {
  route(R"({"method": "POST", "path": "/api/spaces", "delayMs": 300, "body": {"id": "s-slow"}})");
  start();
  go_to(Stage::Workspace);
  type_into(view().path_input, "/srv/slow");
  // The button, Enter while the save runs, then Back, all before the hub answers.
  auto now = [&](void (onboarding::Onboarding::*f)(gui::Context<onboarding::Onboarding>&)) {
    root().onboarding->update(t_.app(), [f](onboarding::Onboarding& o, gui::Context<onboarding::Onboarding>& c) { (o.*f)(c); });
  };
  now(&onboarding::Onboarding::continue_stage);
  EXPECT_TRUE(view().primary_busy);
  now(&onboarding::Onboarding::continue_stage);  // busy: nothing
  now(&onboarding::Onboarding::back);
  // Going back stays possible during a save and does not cancel it.
  EXPECT_EQ(view().stage, Stage::Machine);
  settle();
  EXPECT_EQ(count("POST", "/api/spaces"), 1u);
  // The answer moves the flow to the stage after Workspace, not to the one after where the user
  // now is: from Machine it goes straight to Agents.
  EXPECT_EQ(view().stage, Stage::Agents);
  EXPECT_EQ(view().first_project->space_id, "s-slow");
}

}  // namespace
