// The providers section: when the list loads, what each provider row offers, and the sign-in the
// hub starts in a new terminal.
#include "app_settings_fixture.h"
#include "state/changes.h"
#include "views/settings/providers_section.h"

namespace views_app_settings_test {
namespace {

using S = state::AppSettingsSection;

// Feeds the providers section six made-up providers and checks what it draws, asks the hub for and
// hands on to the app. A null path means not installed, and a signIn word the client doesn't know,
// such as amp's maybe, reads as unknown. Routes are set before the section is shown, because
// showing it sends the requests. The later tests follow the list over several visits and a sign-in
// from the click to the terminal page it opens.
const char* kProviders = R"({"method": "GET", "path": "/api/providers", "body": [
  {"tool": "gemini", "name": "Gemini CLI", "path": null, "signIn": "signed-out", "modelInput": "list", "models": [], "efforts": [],
   "install": "npm i -g gemini", "docs": "https://example.com/gemini"},
  {"tool": "qwen", "name": "Qwen Code", "path": null, "signIn": "unknown", "modelInput": "none", "models": [], "efforts": [],
   "docs": "https://example.com/qwen"},
  {"tool": "claude", "name": "Claude Code", "path": "/bin/claude", "signIn": "signed-in", "account": "dev@example.com",
   "hooks": true, "resume": true, "seats": true, "modelInput": "free", "models": [], "efforts": ["low", "xhigh"],
   "login": "claude login", "docs": "https://example.com/claude"},
  {"tool": "codex", "name": "Codex", "path": "/bin/codex", "signIn": "signed-out", "seats": true, "modelInput": "none",
   "models": [], "efforts": [], "login": "codex login", "docs": "https://example.com/codex"},
  {"tool": "amp", "name": "Amp", "path": "/bin/amp", "signIn": "maybe", "modelInput": "none", "models": [], "efforts": [],
   "login": "amp login", "docs": "https://example.com/amp"},
  {"tool": "opencode", "name": "OpenCode", "path": "/bin/opencode", "version": "1.2", "signIn": "unknown", "modelInput": "list",
   "models": [{"id": "a", "label": "Alpha"}, {"id": "b", "label": "Beta"}], "efforts": [], "login": "oc auth", "docs": "https://example.com/oc"}
]})";

class ProvidersTest : public PageTest {
 protected:
  // The launcher preference of the demo host, "direct" unless given.
  void launcher(const std::string& value) {
    // The value is put into the JSON as it is, so it has to be a plain word without quotes.
    route(R"({"method": "GET", "path": "/api/preferences", "body": {"tabNaming": "agent", "agentLauncher": ")" + value + R"("}})");
  }
};

TEST_F(ProvidersTest, EachRowOffersWhatItsStateAllows) {
  route(kProviders);
  launcher("direct");
  open(S::Providers);
  settle();
  const std::string unknown = "Unknown (the CLI can't tell)";
  struct Case {
    std::string tool, state;
    // Empty for a tool that isn't installed, which shows no chip at all, not even an unknown one.
    std::optional<std::string> sign;   // the sign-in chip
    std::vector<std::string> buttons;  // the row's buttons that show
  } cases[] = {
      {"gemini", "Not installed", std::nullopt, {"provider-copy-gemini", "provider-docs-gemini"}},
      {"qwen", "Not installed", std::nullopt, {"provider-docs-qwen"}},
      {"claude", "Installed", "Signed in \u00b7 dev@example.com", {}},
      {"codex", "Installed", "Signed out", {"provider-sign-in-codex"}},
      {"amp", "Installed", unknown, {"provider-sign-in-amp"}},
      {"opencode", "Installed", unknown, {"provider-sign-in-opencode", "provider-docs-opencode"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    EXPECT_TRUE(has(text("provider-state-" + c.tool), c.state));
    EXPECT_EQ(shown("provider-sign-state-" + c.tool), c.sign.has_value());
    if (c.sign) {
      EXPECT_TRUE(has(text("provider-sign-state-" + c.tool), *c.sign));
    }
    // Goes through all three kinds, so a button missing from the case's list must be hidden.
    // Claude lists none: it is installed and signed in, and its docs link alone doesn't bring up a
    // button.
    for (const std::string kind : {"copy", "sign-in", "docs"}) {
      const std::string id = "provider-" + kind + "-" + c.tool;
      EXPECT_EQ(shown(id), std::find(c.buttons.begin(), c.buttons.end(), id) != c.buttons.end()) << id;
    }
  }
  click("provider-copy-gemini");
  EXPECT_EQ(t.platform().clipboard, "npm i -g gemini");
  click("provider-docs-qwen");
  // Compares the whole list, so the copy click before it must not have opened a page either.
  EXPECT_EQ(t.platform().opened_urls, (std::vector<std::string>{"https://example.com/qwen"}));
  EXPECT_FALSE(state().expanded_provider) << "a button does not fold the row open";
}

// In a page as narrow as a 560 px window leaves it, a row's buttons go under its name and chips
// rather than past the card's edge, and the chips keep their words.
TEST_F(ProvidersTest, ANarrowPageKeepsEachRowsButtonsInside) {
  route(kProviders);
  launcher("direct");
  // The page is opened by hand here to give it a width of 290 px; open() takes no size.
  api::ApiClient client = test_support::demo_client();
  page = open_page<AppSettingsPage>(
      [&](gui::Window& win, gui::App& cx) { return AppSettingsPage::make(cx, S::Providers, client, win.id()); }, 290, 2400);
  settle();
  const struct {
    const char* tool;
    std::vector<std::string> buttons;
  } rows[] = {
      {"gemini", {"provider-copy-gemini", "provider-docs-gemini"}},
      {"codex", {"provider-sign-in-codex"}},
      {"opencode", {"provider-sign-in-opencode", "provider-docs-opencode"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.tool);
    auto row = w->bounds_of("provider-row-" + std::string(r.tool));
    ASSERT_TRUE(row);
    for (const std::string& id : r.buttons) {
      auto b = w->bounds_of(id);
      ASSERT_TRUE(b) << id;
      // Both edges are checked in window coordinates, so a button may neither start left of its
      // row nor run past its right side.
      EXPECT_GE(b->origin.x.value, row->origin.x.value) << id;
      EXPECT_LE(b->origin.x.value + b->size.width.value, row->origin.x.value + row->size.width.value) << id;
    }
  }
  EXPECT_TRUE(has(text("provider-state-gemini"), "Not installed"));
  EXPECT_TRUE(has(text("provider-sign-state-codex"), "Signed out"));
}

TEST_F(ProvidersTest, SeatsLaunchingHidesSignInForToolsSeatsSignIn) {
  route(kProviders);
  launcher("seats");
  open(S::Providers);
  settle();
  // Codex and amp are both installed, not signed in and have a login command. They differ in
  // seats, which codex has, so with this launcher its button goes and amp's stays.
  EXPECT_FALSE(shown("provider-sign-in-codex")) << "seats signs codex in";
  EXPECT_TRUE(shown("provider-sign-in-amp"));
}

TEST_F(ProvidersTest, DetailsFoldOpenOneRowAtATime) {
  route(kProviders);
  open(S::Providers);
  settle();
  click("provider-gemini");
  std::string details = text("provider-gemini-details");
  // Gemini has neither path nor version: the version line says why, and the binary shows a dash.
  EXPECT_TRUE(has(details, "Version Not installed"));
  EXPECT_TRUE(has(details, "Binary \u2014"));
  EXPECT_TRUE(has(details, "Install npm i -g gemini"));
  // An empty efforts list leaves the line out instead of showing it blank.
  EXPECT_FALSE(has(details, "Effort"));
  click("provider-claude");
  // Opening claude closes gemini, since the state holds a single expanded provider.
  EXPECT_FALSE(shown("provider-gemini-details"));
  details = text("provider-claude-details");
  // Claude is installed but its entry has no version, which reads differently from a tool that
  // isn't there.
  EXPECT_TRUE(has(details, "Version It did not say"));
  EXPECT_TRUE(has(details, "corvex gets \u2713 Status through hooks"));
  EXPECT_TRUE(has(details, "Models Any model the CLI takes, typed in the composer"));
  // The efforts are shown by label: low becomes Low and xhigh becomes Extra high.
  EXPECT_TRUE(has(details, "Effort Low, Extra high"));
  EXPECT_TRUE(has(details, "Sign in claude login"));
  click("provider-claude");
  EXPECT_FALSE(shown("provider-claude-details"));

  // The text helpers are called directly from here on, with nothing drawn, to reach cases the six
  // providers don't cover.
  api::ProviderStatus listed;
  listed.model_input = "list";
  EXPECT_EQ(app_settings::provider_models_text(listed), "") << "a list without models";
  listed.models = {{"a", "Alpha"}, {"b", "Beta"}};
  EXPECT_EQ(app_settings::provider_models_text(listed), "Alpha, Beta");
  listed.hooks = true;
  // The three abilities keep their places, and a missing one is crossed out rather than dropped.
  // Just hooks is set here.
  EXPECT_EQ(app_settings::provider_gets_line(listed), "\u2713 Status through hooks   \u2717 Resume   \u2717 Accounts through seats");
}

TEST_F(ProvidersTest, TheListLoadsOnEachVisitAndKeepsWhatItHadOnAFailure) {
  // No list is routed, so the demo hub's own answer is used until the failures below.
  open(S::Providers);
  settle();
  EXPECT_EQ(count("GET", "/api/providers"), 1u);
  EXPECT_EQ(count("GET", "/api/agent-options"), 1u);
  show(S::Providers);
  EXPECT_EQ(count("GET", "/api/providers"), 1u) << "the same section again asks nothing";
  ASSERT_TRUE(state().providers);
  // Kept to compare with after the failed load, when the rows are hidden but the state must still
  // hold the list.
  const std::size_t listed = state().providers->size();

  // Away and back: a failing hub shows "Not loaded" and keeps the list for when it answers again;
  // options that fail are silent.
  route(R"({"method": "GET", "path": "/api/providers", "status": 500, "body": {"error": "providers broke"}})");
  route(R"({"method": "GET", "path": "/api/agent-options", "status": 500, "body": {"error": "options broke"}})");
  // The detour is needed because showing the section already open asks nothing.
  show(S::General);
  show(S::Providers);
  EXPECT_EQ(count("GET", "/api/providers"), 2u);
  EXPECT_TRUE(has(text(), "Not loaded"));
  EXPECT_TRUE(has(text(), "providers broke"));
  EXPECT_FALSE(shown("provider-claude"));
  ASSERT_TRUE(state().providers);
  EXPECT_EQ(state().providers->size(), listed);
  // Options are not kept through a failure as the list is, and the failure gives no notice.
  EXPECT_FALSE(state().agent_options);
  EXPECT_TRUE(notifications().empty());

  // The hub answers again: the card comes back in place of the error.
  hub().reset();
  show(S::General);
  show(S::Providers);
  settle();
  EXPECT_FALSE(has(text(), "Not loaded"));
  EXPECT_TRUE(shown("provider-claude"));
  EXPECT_TRUE(state().agent_options);
}

TEST_F(ProvidersTest, SignInOpensTheHubsTerminal) {
  route(kProviders);
  route(R"({"method": "POST", "path": "/api/providers/codex/sign-in", "body": {"id": "ft-login", "folder": "/home/demo", "title": "codex login"}})");
  open(S::Providers);
  settle();
  // The counter may already have moved, so the test takes its value before the click and looks for
  // a rise of one.
  const std::uint64_t before = changes::counter(changes::ChangeTopic::Terminals);
  click("provider-sign-in-codex");
  EXPECT_EQ(count("POST", "/api/providers/codex/sign-in"), 1u);
  EXPECT_EQ(changes::counter(changes::ChangeTopic::Terminals), before + 1);
  // The page doesn't open the terminal itself but sends one request to the app. The assert guards
  // the index on the next line.
  ASSERT_EQ(requests_out.size(), 1u);
  const auto* open_request = std::get_if<app::page_request::Open>(&requests_out[0]);
  ASSERT_TRUE(open_request);
  // The location carries the id from the hub's answer, ft-login, so the terminal opened is the one
  // running the login.
  EXPECT_EQ(open_request->location, state::PageLocation(state::page::FreeTerminal{"ft-login"}));
  EXPECT_FALSE(state().expanded_provider);
  EXPECT_EQ(count("GET", "/api/providers"), 1u) << "a sign-in does not reload the list";
}

TEST_F(ProvidersTest, AFailedSignInIsOneNotice) {
  route(kProviders);
  // 204 is a success without a body, but with no terminal id there is nothing to open, so it
  // counts as a failure.
  route(R"({"method": "POST", "path": "/api/providers/amp/sign-in", "status": 204})");
  open(S::Providers);
  settle();
  click("provider-sign-in-amp");
  // Comparing the whole list shows that there is one notice and that it names the request.
  EXPECT_EQ(notifications(), (std::vector<std::string>{"POST /api/providers/amp/sign-in answered nothing"}));
  EXPECT_TRUE(requests_out.empty());
}

}  // namespace
}  // namespace views_app_settings_test
