// The app settings page as the user meets it: its frame, its loading and failure rows, and what
// each control writes to the hub or to this computer.
#include <fstream>

#include "app_settings_fixture.h"
#include "../support/focus_ring.h"
#include "../support/ui_fixture.h"
#include "views/ui/common.h"

namespace views_app_settings_test {
namespace {

using S = state::AppSettingsSection;

TEST_F(PageTest, TheFrameNamesTheSectionWithItsTrail) {
  open(S::General);
  settle();
  EXPECT_TRUE(shown("crumb-0-Settings"));
  EXPECT_TRUE(shown("crumb-1-Basics"));
  EXPECT_FALSE(shown("crumb-2-Basics"));
  EXPECT_TRUE(shown("app-settings-scroll"));
  // This computer's hub: no host label, and the long suffix says "this host".
  EXPECT_TRUE(has(text(), "Where corvex keeps what it makes on this host"));
  EXPECT_TRUE(shown("scope-This computer"));

  show(S::Themes);
  EXPECT_TRUE(shown("crumb-0-Settings"));
  EXPECT_TRUE(shown("crumb-1-Appearance"));
  EXPECT_TRUE(shown("crumb-2-Themes"));
  EXPECT_TRUE(has(text(), "Every theme past System, Dark and Light"));
  click("crumb-1-Appearance");
  ASSERT_EQ(requests_out.size(), 1u);
  const auto* open_request = std::get_if<app::page_request::Open>(&requests_out[0]);
  ASSERT_TRUE(open_request);
  EXPECT_EQ(open_request->location, state::PageLocation(state::page::AppSettings{S::Appearance}));

  // Switching sections keeps the page and what it loaded: nothing is asked again.
  show(S::Providers);
  EXPECT_EQ(count("GET", "/api/preferences"), 1u);
  EXPECT_EQ(count("GET", "/api/providers"), 1u);
  EXPECT_EQ(state().provider_loads, 1u);
}

// An answer the page cannot read says so on its rows, in place of the JSON reader's message.
TEST_F(PageTest, UnreadableAnswersSaySoInPlainWords) {
  struct Case {
    const char* path;
    S section;
  };
  for (const Case& c : {Case{"/api/preferences", S::Agents}, Case{"/api/providers", S::Providers}, Case{"/api/writing", S::Writing}}) {
    SCOPED_TRACE(c.path);
    hub().reset();
    route(std::string(R"({"method": "GET", "path": ")") + c.path + R"(", "body": [1]})");
    open(c.section);
    settle();
    const std::string all = text();
    EXPECT_TRUE(has(all, "Not loaded")) << all;
    EXPECT_TRUE(has(all, "The server's answer could not be read.")) << all;
    EXPECT_FALSE(has(all, "line 1 column")) << all;
  }
}

TEST_F(PageTest, PreferenceRowsWaitForThePreferencesAndSayWhenTheyFailed) {
  route(R"({"method": "GET", "path": "/api/preferences", "delayMs": 400, "body": {"tabNaming": "agent"}})");
  open(S::General);
  EXPECT_TRUE(shown("storage-label")) << "a loading row while the preferences load";
  EXPECT_TRUE(shown("tab-names-label"));
  EXPECT_TRUE(shown("interface-mode-Dev")) << "rows of this computer do not wait";
  settle();
  hub().reset();

  route(R"({"method": "GET", "path": "/api/preferences", "status": 500, "body": {"error": "disk full"}})");
  open(S::Agents);
  settle();
  const std::string all = text();
  EXPECT_FALSE(shown("launcher-label"));
  EXPECT_TRUE(has(all, "Not loaded"));
  EXPECT_TRUE(has(all, "disk full"));
  show(S::General);
  EXPECT_TRUE(shown("interface-mode-Studio"));
  EXPECT_TRUE(shown("show-welcome"));
  EXPECT_FALSE(shown("storage-field"));
}

TEST_F(PageTest, OptionRowsWriteOneKeyAndSkipTheCurrentChoice) {
  open(S::General);
  settle();
  struct Case {
    S section;
    std::string chip;
    std::string body;  // empty: nothing is sent
  };
  const std::vector<Case> cases = {
      {S::General, "tab-naming-Name", ""},  // the current choice
      {S::General, "tab-naming-Both", R"({"tabNaming":"both"})"},
      {S::Agents, "agent-launcher-Through seats", R"({"agentLauncher":"seats"})"},
      {S::Corvex, "agent-corvex-first-Off", R"({"agentCorvexFirst":false})"},
      {S::Corvex, "agent-stop-jobs-On", ""},
      {S::Corvex, "agent-stop-jobs-Off", R"({"agentStopJobs":false})"},
      {S::Optimization, "agent-memory-On", R"({"agentMemory":true})"},
      {S::Optimization, "agent-rtk-Off", R"({"agentRtk":{"claude":false}})"},
      {S::Optimization, "agent-caveman-Ultracave", R"({"agentCaveman":"ultracave"})"},
      {S::Providers, "agent-default-codex", R"({"agentDefault":"codex"})"},
      {S::Providers, "agent-default-claude:work", R"({"agentDefault":"claude:work"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip);
    show(c.section);
    hub().control("DELETE", "/__fixture/requests");
    click(c.chip);
    std::vector<std::string> sent = patches();
    if (c.body.empty()) {
      EXPECT_TRUE(sent.empty());
    } else {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0], c.body);
    }
  }
  EXPECT_TRUE(notifications().empty());
  // The root hears of every write that went to the hub.
  EXPECT_EQ(seen_of<app::page_request::SettingsChanged>().size(), 9u);
}

// The default agent comes back as the host's whole record, which replaces the page's copy; the
// root hears of the change.
TEST_F(PageTest, TheDefaultAgentTakesTheHostsWholeAnswer) {
  route(R"({"method": "PATCH", "path": "/api/preferences", "body": {"tabNaming": "agent", "agentLauncher": "direct",
           "agentDefault": "codex", "customAgentDefault": true, "hostAgentDefault": "claude", "agentLimit": 3,
           "storageDir": "/srv/corvex"}})");
  open(S::Providers);
  settle();
  click("agent-default-codex");
  ASSERT_TRUE(state().prefs);
  EXPECT_EQ(state().prefs->agent_default, std::optional<std::string>("codex"));
  EXPECT_EQ(state().prefs->agent_limit, std::optional<std::uint32_t>(3));
  EXPECT_EQ(state().prefs->storage_dir, "/srv/corvex");
  EXPECT_TRUE(has(text(), "Chosen here. The host's own is claude"));
  EXPECT_EQ(seen_of<app::page_request::SettingsChanged>().size(), 1u);
}

TEST_F(PageTest, TheLoadedTabNamingReachesEveryTabRow) {
  route(R"({"method": "GET", "path": "/api/preferences", "body": {"tabNaming": "number"}})");
  open(S::General);
  settle();
  EXPECT_EQ(tab_rows::naming_mode(), api::TabNaming::Number);
  tab_rows::set_naming_mode(api::TabNaming::Agent);
}

// A default agent chosen from the keyboard keeps the focus ring, and Tab goes on from it.
TEST_F(PageTest, TheChosenDefaultAgentKeepsTheKeyboardFocus) {
  route(R"({"method": "PATCH", "path": "/api/preferences", "body": {"tabNaming": "agent", "agentDefault": "codex",
           "customAgentDefault": true, "hostAgentDefault": "claude"}})");
  open(S::Providers);
  settle();
  auto ringed = [&](std::string_view id) { return test_support::focus_ringed(*w, ui::pal().accent, id); };
  ASSERT_TRUE(shown("agent-default-codex"));
  while (!ringed("agent-default-codex")) {
    ASSERT_TRUE(w->window().focus_next());
    w->draw();
  }
  w->simulate_keystrokes("enter");
  settle();
  ASSERT_EQ(patches(), (std::vector<std::string>{R"({"agentDefault":"codex"})"}));
  EXPECT_TRUE(ringed("agent-default-codex"));
  // Tab, as the window's binding moves the focus.
  ASSERT_TRUE(w->window().focus_next());
  w->draw();
  EXPECT_TRUE(ringed("agent-default-codex:personal"));
}

TEST_F(PageTest, TheHubsAnswerTakesOverTheChoice) {
  route(R"({"method": "PATCH", "path": "/api/preferences", "body": {"tabNaming": "both"}})");
  open(S::General);
  settle();
  click("tab-naming-Number");
  EXPECT_EQ(state().prefs->tab_naming, "both");
  EXPECT_EQ(tab_rows::naming_mode(), api::TabNaming::Both);
  EXPECT_TRUE(has(text("tab-sample-3"), "3"));
  EXPECT_TRUE(has(text("tab-sample-1"), "1Fix login redirect"));
  tab_rows::set_naming_mode(api::TabNaming::Agent);
}

// A refused choice is reported once and the row goes back to what the hub still holds.
TEST_F(PageTest, ARefusedChoiceIsReportedAndUndone) {
  route(R"({"method": "PATCH", "path": "/api/preferences", "status": 409, "body": {"error": "seats is not installed"}})");
  open(S::Agents);
  settle();
  click("agent-launcher-Through seats");
  EXPECT_EQ(notifications(), (std::vector<std::string>{"seats is not installed"}));
  EXPECT_EQ(seen_of<app::page_request::SettingsChanged>().size(), 1u);  // refused, but written
  EXPECT_EQ(state().prefs->agent_launcher, "direct");
  EXPECT_TRUE(has(text(), "As the agent's own command"));
}

TEST_F(PageTest, TheStorageFolderCommitsOnlyAChangedFolder) {
  route(R"({"method": "PATCH", "path": "/api/preferences", "body": {"tabNaming": "agent",
           "storageDir": "/srv/corvex", "defaultStorageDir": "/home/demo/.local/share/corvex", "customStorageDir": true}})");
  open(S::General);
  settle();
  EXPECT_FALSE(shown("storage-default")) << "no custom folder, nothing to go back to";
  // The default folder counts as no folder: only spaces change nothing.
  type_into("storage-field", "   ");
  EXPECT_TRUE(patches().empty());
  type_into("storage-field", "  /srv/corvex ");
  EXPECT_EQ(patches(), (std::vector<std::string>{R"({"storageDir":"/srv/corvex"})"}));
  EXPECT_TRUE(shown("storage-default"));
  EXPECT_EQ(text("storage-field"), no_spaces("/srv/corvex"));
  // The saved folder again, with spaces around it: nothing.
  type_into("storage-field", " /srv/corvex");
  EXPECT_EQ(patches().size(), 1u);
  type_into("storage-field", "");
  ASSERT_EQ(patches().size(), 2u);
  EXPECT_EQ(patches()[1], R"({"storageDir":null})");
}

TEST_F(PageTest, TheStorageFieldStaysInsideANarrowCard) {
  api::ApiClient client = test_support::demo_client();
  page = open_page<AppSettingsPage>(
      [&](gui::Window& win, gui::App& cx) { return AppSettingsPage::make(cx, S::General, client, win.id()); }, 300, 1600);
  settle();
  auto field = w->bounds_of("storage-field");
  ASSERT_TRUE(field);
  EXPECT_GE(field->origin.x.value, 0.0f);
  EXPECT_LE(field->origin.x.value + field->size.width.value, 300.0f);
}

// In a settings page as narrow as a 560 px window leaves it, an alert's sound menu, its buttons
// and its volume stay inside the page: the buttons go under the menu and the slider gives way.
TEST_F(PageTest, TheSoundControlsStayInsideANarrowCard) {
  api::ApiClient client = test_support::demo_client();
  page = open_page<AppSettingsPage>(
      [&](gui::Window& win, gui::App& cx) { return AppSettingsPage::make(cx, S::Notifications, client, win.id()); }, 290, 2400);
  settle();
  for (const char* id : {"finished-sound", "finished-preview", "finished-volume", "finished-volume-level", "needs-you-on",
                         "needs-you-sound", "needs-you-preview", "needs-you-volume-level"}) {
    auto b = w->bounds_of(id);
    ASSERT_TRUE(b) << id;
    EXPECT_GE(b->origin.x.value, 0.0f) << id;
    EXPECT_LE(b->origin.x.value + b->size.width.value, 290.0f) << id;
  }
}

// The agents-at-once card in a page as narrow as a 560 px window leaves it: the number box and
// its button go under the text rather than squeezing it to a few letters a line.
TEST_F(PageTest, TheAgentLimitCardStaysReadableInANarrowPage) {
  api::ApiClient client = test_support::demo_client();
  page = open_page<AppSettingsPage>(
      [&](gui::Window& win, gui::App& cx) { return AppSettingsPage::make(cx, S::Agents, client, win.id()); }, 290, 2400);
  settle_until([&] { return state().capacity.has_value() && state().prefs.has_value(); });
  settle();
  // A number of the user's own brings its note and the "Use recommended" button.
  type_into("limit-field", "9", "");
  const std::string card = text("limit-row");
  EXPECT_TRUE(has(card, "Agents at once")) << card;
  EXPECT_TRUE(has(card, "How many agents,")) << card;
  EXPECT_TRUE(has(card, "Use recommended")) << card;
  EXPECT_TRUE(has(card, "Recommended")) << card;
  auto note = w->bounds_of("limit-note");
  ASSERT_TRUE(note);
  EXPECT_GE(note->size.width.value, 150.0f) << "the note has room for a few words a line";
  auto row = w->bounds_of("limit-row");
  auto field = w->bounds_of("limit-field");
  ASSERT_TRUE(row && field);
  EXPECT_LE(field->origin.x.value + field->size.width.value, row->origin.x.value + row->size.width.value);
}

// The status rows of ai-memory and rtk in a page as narrow as a 560 px window leaves it: their
// state and "Check again" go under the text instead of squeezing it to a letter a line.
TEST_F(PageTest, ToolStatusRowsStayReadableInANarrowPage) {
  api::ApiClient client = test_support::demo_client();
  page = open_page<AppSettingsPage>(
      [&](gui::Window& win, gui::App& cx) { return AppSettingsPage::make(cx, S::Optimization, client, win.id()); }, 290, 2400);
  settle_until([&] { return state().optimizations.has_value(); });
  settle();
  const struct {
    const char* id;
    const char* title;
    const char* words;  // the start of its description
  } rows[] = {{"memory-status", "ai-memory", "Found at"}, {"rtk-status", "rtk", "rtk at"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    const std::string row = text(r.id);
    EXPECT_TRUE(has(row, r.title)) << row;
    EXPECT_TRUE(has(row, r.words)) << row;
    EXPECT_TRUE(has(row, "Check again")) << row;
  }
}

// The writing page's key and model fields give way in as narrow a page, as the storage field does.
TEST_F(PageTest, TheWritingFieldsStayInsideANarrowCard) {
  api::ApiClient client = test_support::demo_client();
  page = open_page<AppSettingsPage>(
      [&](gui::Window& win, gui::App& cx) { return AppSettingsPage::make(cx, S::Writing, client, win.id()); }, 270, 2400);
  settle();
  auto page_box = w->bounds_of("writing-settings");
  ASSERT_TRUE(page_box);
  for (const char* id : {"key-anthropic", "remove-key-anthropic", "writing-field-anthropicModel", "writing-field-monthlyCapUsd"}) {
    auto b = w->bounds_of(id);
    ASSERT_TRUE(b) << id;
    EXPECT_GE(b->origin.x.value, page_box->origin.x.value) << id;
    EXPECT_LE(b->origin.x.value + b->size.width.value, page_box->origin.x.value + page_box->size.width.value) << id;
  }
}

TEST_F(PageTest, AFailedStorageWriteKeepsTheTextAndShowsWhy) {
  route(R"({"method": "PATCH", "path": "/api/preferences", "status": 400, "body": {"error": "not a folder"}})");
  open(S::General);
  settle();
  type_into("storage-field", "/nowhere");
  EXPECT_TRUE(has(text(), "not a folder"));
  EXPECT_FALSE(state().saving);
  EXPECT_EQ(text("storage-field"), no_spaces("/nowhere"));
  // Typing clears the message.
  w->simulate_input("x");
  settle();
  EXPECT_FALSE(state().prefs_error);
}

TEST_F(PageTest, TheAgentLimitIsCheckedAgainstTheHost) {
  route(R"({"method": "GET", "path": "/api/machine/capacity", "body": {"cores": 8, "totalMemory": 17179869184,
      "availableMemory": 10039917363, "suggestedLimit": 6, "limitedBy": "memory", "warningAbove": 7, "dangerAbove": 10,
      "maxLimit": 32, "tightMemory": false}})");
  open(S::Agents);
  settle();
  ASSERT_TRUE(shown("limit-field"));
  EXPECT_TRUE(has(text("limit-field"), "6"));
  EXPECT_TRUE(has(text("limit-fact-0"), "Cores 8"));
  EXPECT_TRUE(has(text("limit-fact-1"), "Memory 16 GB"));
  EXPECT_TRUE(has(text("limit-fact-2"), "Free now 9.4 GB"));
  EXPECT_TRUE(has(text("limit-row"), "using the recommended 6"));
  EXPECT_TRUE(shown("limit-explanation"));
  // The typed number equal to the suggestion leaves nothing to recommend; the saved one alone does not.
  EXPECT_FALSE(shown("limit-recommended"));
  type_into("limit-field", "40");
  EXPECT_TRUE(patches().empty());
  EXPECT_TRUE(has(text(), "A whole number from 1 to 32."));
  type_into("limit-field", "12", "");
  EXPECT_FALSE(state().limit_error) << "typing clears the error";
  EXPECT_TRUE(has(text("limit-note"), "Far above the 6 this host can run"));
  EXPECT_TRUE(shown("limit-recommended"));
  // The hub saves the number it was sent.
  route(R"({"method": "PATCH", "path": "/api/preferences", "times": 1, "body": {"tabNaming": "agent", "agentLimit": 12,
      "defaultAgentLimit": 6, "customAgentLimit": true}})");
  w->simulate_keystrokes("enter");
  settle();
  EXPECT_EQ(patches(), (std::vector<std::string>{R"({"agentLimit":12})"}));
  EXPECT_EQ(text("limit-field"), "12");
  hub().control("DELETE", "/__fixture/requests");
  click("limit-recommended");
  EXPECT_EQ(patches(), (std::vector<std::string>{R"({"agentLimit":6})"}));
  // The button's answer fills the field though it has the focus: leaving it sends nothing more.
  EXPECT_EQ(text("limit-field"), "6");
  w->simulate_keystrokes("tab");
  settle();
  EXPECT_EQ(patches().size(), 1u);
}

TEST_F(PageTest, LeavingTheSectionCommitsTheFieldBeingTypedIn) {
  open(S::Agents);
  settle();
  type_into("limit-field", "9", "");
  EXPECT_TRUE(patches().empty());
  show(S::Providers);
  EXPECT_EQ(patches(), (std::vector<std::string>{R"({"agentLimit":9})"}));
  hub().control("DELETE", "/__fixture/requests");
  show(S::General);
  type_into("storage-field", "/srv/agents", "");
  show(S::Agents);
  EXPECT_EQ(patches(), (std::vector<std::string>{R"({"storageDir":"/srv/agents"})"}));
}

// After a commit the field shows what the hub saved, not the form it was typed in, so leaving it
// sends nothing more; a field the user typed on in the meantime keeps their text.
TEST_F(PageTest, ACommittedFieldShowsWhatTheHubSaved) {
  struct Case {
    S section;
    std::string field, typed, answer, shown;
  };
  const std::vector<Case> cases = {
      {S::General, "storage-field", "/srv/agents/", R"("storageDir": "/srv/agents", "customStorageDir": true)", "/srv/agents"},
      {S::Agents, "limit-field", "+04", R"("agentLimit": 4, "customAgentLimit": true)", "4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    hub().reset();
    route(R"({"method": "PATCH", "path": "/api/preferences", "body": {"tabNaming": "agent", "agentLimit": 6,
             "defaultAgentLimit": 6, "storageDir": "/home/demo/.local/share/corvex", )" + c.answer + "}}");
    open(c.section);
    settle();
    type_into(c.field, c.typed);
    EXPECT_EQ(text(c.field), c.shown);
    w->simulate_click_at({gui::px(4), gui::px(4)});  // away from the field
    settle();
    EXPECT_EQ(patches().size(), 1u) << "leaving the field sends the saved value no second time";
  }

  // Typing on while the write is under way: the answer leaves the new text alone.
  hub().reset();
  route(R"({"method": "PATCH", "path": "/api/preferences", "delayMs": 300, "body": {"tabNaming": "agent", "agentLimit": 7,
           "defaultAgentLimit": 6}})");
  open(S::Agents);
  settle();
  type_into("limit-field", "7");
  w->simulate_input("1");
  settle_until([&] { return !state().saving; });
  settle();
  EXPECT_EQ(text("limit-field"), "71");
}

// The main area's page in a frame that can show another one instead, as the root does.
struct Frame {
  std::optional<gui::AnyView> shown;
  gui::AnyElement render(gui::Window&, gui::Context<Frame>&) {
    auto body = gui::div().size_full();
    if (shown) body.child(*shown);
    return body;
  }
};

// The page inside a frame that lets go of it, as the app does when the user leaves the page.
class LeavingTest : public PageTest {
 protected:
  void open_framed(S section) {
    api::ApiClient client = test_support::demo_client();
    open_window(
        [&](gui::Window& win, gui::App& cx) {
          page = AppSettingsPage::make(cx, section, client, win.id());
          frame = cx.new_entity<Frame>([&](gui::Context<Frame>&) { return Frame{gui::AnyView(*page)}; });
          root = kit::Root::make(cx, gui::AnyView(*frame));
          return gui::AnyView(*root);
        },
        1200, 2400);
    settle();
  }
  void leave() {
    frame->update(t.app(), [](Frame& f, gui::Context<Frame>& fc) {
      f.shown.reset();
      fc.notify();
    });
    page.reset();
    settle();
  }
  void close() {
    w.reset();
    root.reset();
    frame.reset();
    settle();
  }
  std::optional<gui::Entity<Frame>> frame;
};

// Leaving the page for another one is leaving the field: what it still holds is written, and a
// write that fails is told in the window, since no field is left to show it under.
TEST_F(LeavingTest, LeavingThePageWritesWhatItsFieldStillHolds) {
  struct Case {
    S section;
    std::string field, typed, body;
    std::optional<std::string> refusal;  // the hub refuses the write with this status 500 answer
  };
  const std::vector<Case> cases = {
      {S::Agents, "limit-field", "9", R"({"agentLimit":9})", std::nullopt},
      {S::General, "storage-field", " /srv/left ", R"({"storageDir":"/srv/left"})", std::nullopt},
      {S::Agents, "limit-field", "40", "", std::nullopt},  // out of range: nothing to write
      {S::General, "storage-field", "/srv/full", R"({"storageDir":"/srv/full"})", "disk full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field + " " + c.typed);
    hub().reset();
    if (c.refusal)
      route(R"({"method": "PATCH", "path": "/api/preferences", "status": 500, "body": {"error": ")" + *c.refusal + R"("}})");
    open_framed(c.section);
    type_into(c.field, c.typed, "");
    EXPECT_TRUE(patches().empty()) << "typing alone writes nothing";
    leave();
    if (c.body.empty()) EXPECT_TRUE(patches().empty());
    else EXPECT_EQ(patches(), (std::vector<std::string>{c.body}));
    if (c.refusal) EXPECT_EQ(notifications(), (std::vector<std::string>{"Storage folder not saved: the server did not answer."}));
    else EXPECT_TRUE(notifications().empty());
    close();
  }
}

// The hub refused what the field holds and the page says so under it: leaving the page then is no
// new attempt, or the refused value could be saved after all, behind the user's back.
TEST_F(LeavingTest, LeavingThePageDoesNotSendARefusedValueAgain) {
  struct Case {
    S section;
    std::string field, typed, body, refusal;
  };
  const std::vector<Case> cases = {
      {S::General, "storage-field", "/nope", R"({"storageDir":"/nope"})", "/nope is not writable"},
      {S::Agents, "limit-field", "9", R"({"agentLimit":9})", "the host is busy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    hub().reset();
    route(R"({"method": "PATCH", "path": "/api/preferences", "times": 1, "status": 400, "body": {"error": ")" + c.refusal +
          R"("}})");
    open_framed(c.section);
    type_into(c.field, c.typed);
    settle_until([&] { return !state().saving; });
    ASSERT_TRUE(has(text(), c.refusal));
    leave();
    EXPECT_EQ(patches(), (std::vector<std::string>{c.body})) << "the refused value goes no second time";
    EXPECT_TRUE(notifications().empty());
    close();
  }
}

// Another program on the host changed the limit and the folder; the whole record that answers the
// default agent brings them in. The fields show them, and leaving the page writes neither back.
TEST_F(LeavingTest, AWholeAnswerRefillsTheFieldsSoLeavingKeepsOthersChanges) {
  route(R"({"method": "PATCH", "path": "/api/preferences", "body": {"tabNaming": "agent", "agentDefault": "codex",
           "customAgentDefault": true, "hostAgentDefault": "claude", "agentLimit": 3, "defaultAgentLimit": 6,
           "customAgentLimit": true, "storageDir": "/srv/other", "customStorageDir": true}})");
  open_framed(S::Agents);
  EXPECT_EQ(text("limit-field"), "6");
  show(S::Providers);
  click("agent-default-codex");
  show(S::Agents);
  EXPECT_EQ(text("limit-field"), "3");
  show(S::General);
  EXPECT_EQ(text("storage-field"), "/srv/other");
  leave();
  EXPECT_EQ(patches(), (std::vector<std::string>{R"({"agentDefault":"codex"})"}));
  close();
}

TEST_F(PageTest, OneLimitOrFolderWriteAtATime) {
  route(R"({"method": "PATCH", "path": "/api/preferences", "delayMs": 300, "body": {"tabNaming": "agent", "agentLimit": 3}})");
  open(S::General);
  settle();
  now([](AppSettingsPage& p, gui::Context<AppSettingsPage>& c) { p.set_agent_limit(3, c); });
  EXPECT_TRUE(state().saving);
  now([](AppSettingsPage& p, gui::Context<AppSettingsPage>& c) {
    p.storage_input.update(c, [](kit::TextEditor& e, gui::Context<kit::TextEditor>& ec) { e.set_text("/srv/x", ec); });
    p.commit_storage_dir(c);
    p.set_agent_limit(4, c);
  });
  settle();
  EXPECT_FALSE(state().saving);
  EXPECT_EQ(patches(), (std::vector<std::string>{R"({"agentLimit":3})"}));
}

TEST_F(PageTest, OlderHostsSayWhatTheyLack) {
  route(R"({"method": "GET", "path": "/api/preferences", "body": {"tabNaming": "agent", "agentMemory": true}})");
  open(S::Optimization);
  settle();
  const std::string all = text();
  EXPECT_TRUE(shown("agent-memory-On"));
  EXPECT_TRUE(has(all, "This host has no optimization settings yet (an older server)"));
  EXPECT_FALSE(shown("agent-rtk-On"));
  EXPECT_TRUE(shown("memory-status"));
  show(S::General);
  EXPECT_TRUE(has(text(), "This host does not say where it keeps its files (an older server)"));
  show(S::Agents);
  EXPECT_TRUE(has(text(), "This host starts agents its own way (an older server)"));
  show(S::Corvex);
  EXPECT_TRUE(has(text(), "This host does not tell its agents about corvex yet (an older server)"));
  EXPECT_FALSE(shown("agent-stop-jobs-On"));
}

// Preferences that do not read (a hub answer without its tab naming) say so in words, not in the
// JSON reader's, on load and after a choice; the choice goes back to what was shown.
TEST_F(PageTest, PreferencesThatDoNotReadSaySoInWords) {
  route(R"({"method": "PATCH", "path": "/api/preferences", "body": {"storageDir": "/x", "future": {"a": 1}}})");
  open(S::Agents);
  settle();
  click("agent-launcher-Through seats");
  EXPECT_EQ(notifications(), (std::vector<std::string>{"The server's answer could not be read."}));
  EXPECT_EQ(state().prefs->agent_launcher, "direct");

  hub().reset();
  route(R"({"method": "GET", "path": "/api/preferences", "body": {"storageDir": "/x"}})");
  open(S::Agents);
  settle();
  EXPECT_TRUE(has(text(), "Not loaded"));
  EXPECT_TRUE(has(text(), "The server's answer could not be read."));
  EXPECT_FALSE(has(text(), "missing field"));
}

TEST_F(PageTest, CheckAgainReloadsTheStatusOnce) {
  open(S::Optimization);
  settle();
  EXPECT_TRUE(has(text("rtk-status"), "1,284 commands rewritten"));
  hub().control("DELETE", "/__fixture/requests");
  route(R"({"method": "GET", "path": "/api/agent-optimizations", "delayMs": 300, "status": 500, "body": {}})");
  route(R"({"method": "GET", "path": "/api/agent-memory", "status": 500, "body": {}})");
  // What a click on a "Check again" runs, seen while the check is under way.
  now([](AppSettingsPage& p, gui::Context<AppSettingsPage>& c) { p.recheck_optimizations(c); });
  EXPECT_TRUE(has(text("rtk-check"), "Checking"));
  EXPECT_TRUE(has(text("memory-check"), "Checking"));
  now([](AppSettingsPage& p, gui::Context<AppSettingsPage>& c) { p.recheck_optimizations(c); });  // ignored while a check runs
  settle();
  EXPECT_EQ(count("GET", "/api/agent-optimizations"), 1u);
  // The status of the first check stays when a later one fails.
  EXPECT_TRUE(has(text("memory-status"), "Installed, not running"));
  EXPECT_TRUE(has(text("rtk-check"), "Check again"));
  hub().control("DELETE", "/__fixture/requests");
  click("memory-check");
  EXPECT_EQ(count("GET", "/api/agent-optimizations"), 1u);
}

// A host that answers the whole status is not asked again for its memory part: a slow or
// different memory answer would hold back every tool's row and override what the host said.
TEST_F(PageTest, TheWholeStatusIsShownWithoutAskingForMemoryAgain) {
  route(R"({"method": "GET", "path": "/api/agent-memory", "delayMs": 2000,
            "body": {"state": "ready", "serverUrl": "http://127.0.0.1:9999", "commands": []}})");
  open(S::Optimization);
  settle();
  EXPECT_TRUE(has(text("memory-status"), "Installed, not running"));
  EXPECT_TRUE(has(text("rtk-status"), "1,284 commands rewritten"));
  EXPECT_EQ(count("GET", "/api/agent-memory"), 0u);

  // An older host without the whole status still reports its memory.
  hub().reset();
  route(R"({"method": "GET", "path": "/api/agent-optimizations", "status": 404, "body": {}})");
  open(S::Optimization);
  settle();
  EXPECT_TRUE(has(text("memory-status"), "Installed, not running"));
  EXPECT_EQ(count("GET", "/api/agent-memory"), 1u);
}

// A tool the host lacks shows its dot faint, the hint and the commands to run, which "Copy" puts on
// the clipboard one a line; a hint without commands shows no block. Caveman mode names where its
// instructions come from.
TEST_F(PageTest, ToolChecksOfferTheirCommandsAndCavemanNamesItsSource) {
  route(R"({"method": "GET", "path": "/api/agent-optimizations", "body": {
    "memory": {"state": "not-running", "binary": "/usr/bin/ai-memory", "serverUrl": "http://127.0.0.1:8765", "commands": []},
    "rtk": {"commands": ["cargo install rtk", "rtk init"]},
    "caveman": {"source": {"project": "caveman", "version": "1.2.0", "license": "MIT", "url": "https://example.com/caveman"},
                "levels": []}}})");
  open(S::Optimization);
  settle();
  EXPECT_TRUE(has(text("rtk-status"), "Install it in a terminal, then check again."));
  EXPECT_TRUE(has(text("rtk-commands"), "cargo install rtk"));
  click("rtk-copy");
  EXPECT_EQ(t.platform().clipboard, "cargo install rtk\nrtk init");
  EXPECT_FALSE(shown("memory-commands"));  // a hint, but nothing to run
  EXPECT_FALSE(has(text("memory-status"), "Set it up in a terminal"));
  EXPECT_TRUE(has(text(), "Bundled with corvex"));
  EXPECT_TRUE(has(text(), "The instructions of caveman 1.2.0 (MIT), appended to each agent's instructions at launch."));
  click("caveman-upstream");
  EXPECT_EQ(t.platform().opened_urls, (std::vector<std::string>{"https://example.com/caveman"}));
}

// A host that names no source for caveman mode (every text empty, as the record allows) gets no
// sentence with holes, and only a web address is offered as the upstream link.
TEST_F(PageTest, CavemanWithoutASourceOrAWebAddress) {
  route(R"({"method": "GET", "path": "/api/agent-optimizations", "times": 1, "body": {
    "memory": {"state": "ready", "serverUrl": "http://127.0.0.1:8765"}, "rtk": {}, "caveman": {}}})");
  open(S::Optimization);
  settle();
  EXPECT_TRUE(has(text(), "Bundled with corvex"));
  EXPECT_TRUE(has(text(), "Appended to each agent's instructions at launch. Nothing to install."));
  EXPECT_FALSE(has(text(), "The instructions of"));
  EXPECT_FALSE(shown("caveman-upstream"));

  route(R"({"method": "GET", "path": "/api/agent-optimizations", "body": {
    "memory": {"state": "ready", "serverUrl": "http://127.0.0.1:8765"}, "rtk": {},
    "caveman": {"source": {"project": "caveman", "version": "1", "license": "MIT", "url": "file:///etc/passwd"}}}})");
  open(S::Optimization);
  settle();
  EXPECT_TRUE(has(text(), "The instructions of caveman 1 (MIT), appended to each agent's instructions at launch."));
  EXPECT_FALSE(shown("caveman-upstream"));
  EXPECT_TRUE(t.platform().opened_urls.empty());
}

// Tab reaches every action of the tool checks, and Enter on one does what a click does.
TEST_F(PageTest, TheToolChecksActionsAreReachedFromTheKeyboard) {
  route(R"({"method": "GET", "path": "/api/agent-optimizations", "body": {
    "memory": {"state": "ready", "serverUrl": "http://127.0.0.1:8765", "commands": []},
    "rtk": {"commands": ["cargo install rtk", "rtk init"]},
    "caveman": {"source": {"project": "caveman", "version": "1.2.0", "license": "MIT", "url": "https://example.com/caveman"},
                "levels": []}}})");
  open(S::Optimization);
  settle();
  auto ringed = [&](std::string_view id) { return test_support::focus_ringed(*w, ui::pal().accent, id); };
  const std::vector<std::string> actions = {"memory-check", "rtk-check", "rtk-copy", "caveman-upstream"};
  std::vector<std::string> reached;
  for (int i = 0; i < 40 && reached.size() < actions.size(); ++i) {
    ASSERT_TRUE(w->window().focus_next());
    w->draw();
    for (const std::string& id : actions)
      if (ringed(id) && std::find(reached.begin(), reached.end(), id) == reached.end()) reached.push_back(id);
  }
  EXPECT_EQ(reached, actions);

  auto focus = [&](std::string_view id) {
    for (int i = 0; i < 40 && !ringed(id); ++i) {
      w->window().focus_next();
      w->draw();
    }
    return ringed(id);
  };
  ASSERT_TRUE(focus("rtk-copy"));
  w->simulate_keystrokes("enter");
  settle();
  EXPECT_EQ(t.platform().clipboard, "cargo install rtk\nrtk init");
  ASSERT_TRUE(focus("memory-check"));
  hub().control("DELETE", "/__fixture/requests");
  w->simulate_keystrokes("enter");
  settle();
  EXPECT_EQ(count("GET", "/api/agent-optimizations"), 1u);
}

TEST_F(PageTest, LocalChoicesGoToThisComputersFiles) {
  open(S::Providers);
  settle();
  click("agent-ask-On");
  EXPECT_TRUE(state::agent_ask::load(state::agent_ask::file_path()));
  EXPECT_TRUE(patches().empty());
  show(S::General);
  click("interface-mode-Studio");
  EXPECT_EQ(state::app_mode::current(), api::AppMode::Studio);
  EXPECT_EQ(state::app_mode::load(state::app_mode::file_path()), api::AppMode::Studio);
  state::app_mode::set_current(api::AppMode::Dev);
  click("show-welcome");
  ASSERT_FALSE(requests_out.empty());
  EXPECT_TRUE(std::holds_alternative<app::page_request::ShowOnboarding>(requests_out.back()));
}

// A second program on the same app id switches "Ask which agent" on: the open page shows it, and
// its Off then switches it off again.
TEST_F(PageTest, AskWhichAgentFollowsASecondProgram) {
  open(S::Providers);
  settle();
  ASSERT_TRUE(shown("agent-ask-On"));
  state::agent_ask::save(true, state::agent_ask::file_path());
  t.advance_clock(AppSettingsPage::kAskLook);
  settle(4);
  EXPECT_TRUE(page->read(t.app()).ask_agent);
  click("agent-ask-Off");
  EXPECT_FALSE(state::agent_ask::load(state::agent_ask::file_path()));
  // Its own pick is not undone by a look that finds the file as it was before the write.
  t.advance_clock(AppSettingsPage::kAskLook);
  settle(4);
  EXPECT_FALSE(page->read(t.app()).ask_agent);
}

TEST_F(PageTest, TheZoomRowOffersWhatTheZoomAllows) {
  struct Case {
    std::uint32_t zoom;
    bool reset;
  };
  for (const Case& c : {Case{50, true}, Case{100, false}, Case{110, true}, Case{150, true}}) {
    SCOPED_TRACE(c.zoom);
    state::zoom::set(c.zoom);
    open(S::Appearance);
    settle();
    EXPECT_TRUE(has(text("zoom-value"), std::to_string(c.zoom) + "%"));
    EXPECT_TRUE(shown("zoom-out"));
    EXPECT_TRUE(shown("zoom-in"));
    EXPECT_EQ(shown("zoom-reset"), c.reset);
  }
  state::zoom::set(100);
}

// Another start of the program with the same app id chose Light meanwhile: clicking Dark, still
// marked here, puts Dark back into the shared file.
TEST_F(PageTest, TheMarkedThemeIsPickedAgainOnceAnotherProcessChoseOtherwise) {
  open(S::Appearance);
  settle();
  click("theme-card-dark");
  const auto path = theme::file_path(state::app_id());
  ASSERT_EQ(theme::load(path).mode.kind, theme::ThemeMode::Kind::Dark);
  theme::ThemeSetting theirs = theme::load(path);
  theirs.mode = {theme::ThemeMode::Kind::Light, 0};
  std::ofstream(path, std::ios::trunc) << theme::serialise(theirs);
  ASSERT_EQ(theme::load(path).mode.kind, theme::ThemeMode::Kind::Light);
  click("theme-card-dark");
  for (int i = 0; i < 100 && theme::load(path).mode.kind != theme::ThemeMode::Kind::Dark; ++i) settle();
  EXPECT_EQ(theme::load(path).mode.kind, theme::ThemeMode::Kind::Dark);
  EXPECT_EQ(state().theme.mode.kind, theme::ThemeMode::Kind::Dark);
}

// From the keyboard: Tab reaches the theme cards and the link to every theme, as it reaches the
// zoom buttons, and Enter picks the card or opens the themes.
// A custom theme made in a second program on the same app id reaches this one through the file:
// its window takes the colours and the page shows the custom card with them.
TEST_F(PageTest, ACustomThemeMadeInASecondProgramIsTakenHere) {
  const auto path = theme::file_path(state::app_id());
  theme::init(t.app(), path);
  theme::follow_file(t.app(), path);
  open(S::Themes);
  settle();
  ASSERT_FALSE(shown("theme-reset"));

  theme::ThemeSetting other = theme::started_custom(theme::ThemeSetting{}, theme::ThemeBase::Light);
  other.custom.colors[std::string(theme::kColorSlots[0].key)] = "#123456";
  std::filesystem::create_directories(path.parent_path());
  write_text(path, theme::serialise(other));
  t.advance_clock(std::chrono::duration_cast<gui::Duration>(theme::kFileLook));
  settle(4);

  ASSERT_TRUE(theme::stored_setting());
  EXPECT_EQ(theme::stored_setting()->setting, other);
  EXPECT_EQ(theme::palette().app, theme::palette_for(other, false).app) << "the window takes the palette";
  EXPECT_EQ(state().theme, other);
  EXPECT_TRUE(shown("theme-reset")) << "the custom card shows";
  EXPECT_TRUE(shown("theme-token-0"));
  theme::apply(theme::ThemeSetting{}, true, t.app());
}

TEST_F(PageTest, TabReachesTheThemeCardsAndEnterPicksOne) {
  open(S::Appearance);
  settle();
  auto ringed = [&](std::string_view id) { return test_support::focus_ringed(*w, ui::pal().accent, id); };
  ASSERT_TRUE(shown("theme-card-dark"));
  std::vector<std::string> reached;
  for (int i = 0; i < 40 && !ringed("zoom-in"); ++i) {
    ASSERT_TRUE(w->window().focus_next());
    w->draw();
    for (const char* id : {"theme-card-system", "theme-card-dark", "theme-card-light", "appearance-all-themes"})
      if (ringed(id) && (reached.empty() || reached.back() != id)) reached.push_back(id);
  }
  EXPECT_EQ(reached, (std::vector<std::string>{"theme-card-system", "theme-card-dark", "theme-card-light", "appearance-all-themes"}));
  for (int i = 0; i < 40 && !ringed("theme-card-dark"); ++i) {
    ASSERT_TRUE(w->window().focus_next());
    w->draw();
  }
  ASSERT_TRUE(ringed("theme-card-dark"));
  w->simulate_keystrokes("enter");
  settle();
  const auto path = theme::file_path(state::app_id());
  for (int i = 0; i < 100 && theme::load(path).mode.kind != theme::ThemeMode::Kind::Dark; ++i) settle();
  EXPECT_EQ(theme::load(path).mode.kind, theme::ThemeMode::Kind::Dark);
}

TEST_F(PageTest, ThemesApplyAtOnceAndTheGalleryIsSearched) {
  open(S::Appearance);
  settle();
  EXPECT_TRUE(shown("theme-card-system"));
  EXPECT_TRUE(has(text("theme-card-light-label"), "Light"));
  click("theme-card-light");
  EXPECT_EQ(theme::load(theme::file_path(state::app_id())).mode.kind, theme::ThemeMode::Kind::Light);
  EXPECT_EQ(theme::palette().app, theme::palette_for(state().theme, false).app) << "the window takes the palette";
  click("appearance-all-themes");
  ASSERT_FALSE(requests_out.empty());
  const auto* open_request = std::get_if<app::page_request::Open>(&requests_out.back());
  ASSERT_TRUE(open_request);
  EXPECT_EQ(open_request->location, state::PageLocation(state::page::AppSettings{S::Themes}));
  // Like every page link, it offers its page in a new tab.
  w->simulate_click("appearance-all-themes", gui::MouseButton::Right);
  settle();
  EXPECT_TRUE(shown("menu-row-Open in new tab"));
  w->simulate_keystrokes("escape");
  settle();

  show(S::Themes);
  const theme::GalleryTheme& first = theme::gallery().themes[0];
  ASSERT_TRUE(shown("theme-card-" + first.id));
  EXPECT_TRUE(has(text("theme-card-" + first.id + "-label"), first.label));
  click("theme-card-" + first.id);
  EXPECT_EQ(theme::load(theme::file_path(state::app_id())).mode, (theme::ThemeMode{theme::ThemeMode::Kind::Named, 0}));
  show(S::Appearance);
  EXPECT_TRUE(has(text("appearance-theme-name"), first.label));
  show(S::Themes);
  ASSERT_TRUE(shown("theme-search"));
  state().theme_search.update(t.app(), [](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) { e.set_text(" zzz ", c); });
  settle();
  EXPECT_TRUE(has(text("theme-gallery-none"), "No theme matches zzz"));
  // Lower-cased by the full Unicode mapping: a capital beyond ASCII matches too.
  state().theme_search.update(t.app(), [](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) { e.set_text("FRAPP\u00c9", c); });
  settle();
  EXPECT_TRUE(shown("theme-card-catppuccin-frappe"));
  state().theme_search.update(t.app(), [](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) { e.set_text(" zzz ", c); });
  settle();
  // The search text stays while the page lives.
  show(S::General);
  show(S::Themes);
  EXPECT_TRUE(shown("theme-gallery-none"));
  theme::set_palette(theme::build_palette(theme::dark_defaults(), theme::PaletteKind::Dark, 0, std::nullopt));
}

TEST_F(PageTest, TheGuidanceMarkStandsBesideItsTitle) {
  open(S::Corvex);
  settle();
  auto mark = w->bounds_of("corvex-first-guidance");
  auto choice = w->bounds_of("agent-corvex-first-Off");
  ASSERT_TRUE(mark && choice);
  // Beside the title, left of the row's control, not past it at the row's end.
  EXPECT_LT(mark->origin.x + mark->size.width, choice->origin.x);
}

// A choice shows at once, before the hub has answered it; the answer then takes over.
TEST_F(PageTest, AChoiceShowsBeforeTheHubAnswers) {
  route(R"({"method": "PATCH", "path": "/api/preferences", "body": {"tabNaming": "agent", "agentMemory": false}})");
  open(S::Optimization);
  settle();
  // What a click on "On" runs, seen before the answer is in.
  now([](AppSettingsPage& p, gui::Context<AppSettingsPage>& c) { p.set_agent_memory(true, c); });
  EXPECT_EQ(state().prefs->agent_memory, std::optional<bool>(true));
  EXPECT_TRUE(views_test::has_fill_in(w->scene(), *w->bounds_of("agent-memory-On"), ui::pal().control_active));
  EXPECT_TRUE(settle_until([&] { return state().prefs->agent_memory == std::optional<bool>(false); }));
}

// Tool rows when the host could not be asked, and an rtk the host lacks: no switch for it.
TEST_F(PageTest, ToolRowsSayWhenTheCheckFailedAndAMissingRtkHasNoSwitch) {
  route(R"({"method": "GET", "path": "/api/agent-optimizations", "status": 500, "body": {}})");
  route(R"({"method": "GET", "path": "/api/agent-memory", "status": 500, "body": {}})");
  open(S::Optimization);
  settle();
  EXPECT_TRUE(has(text(), "This host could not check for ai-memory"));
  EXPECT_TRUE(has(text(), "This host could not check for rtk"));
  EXPECT_TRUE(shown("agent-rtk-On")) << "the switch stays while nothing is known";
  hub().reset();

  route(R"({"method": "GET", "path": "/api/agent-optimizations", "body": {
    "memory": {"state": "ready", "serverUrl": "http://127.0.0.1:8765", "commands": []},
    "rtk": {"commands": []},
    "caveman": {"source": {"project": "caveman", "version": "1.2.0", "license": "MIT", "url": "https://example.com/caveman"},
                "levels": []}}})");
  open(S::Optimization);
  settle();
  EXPECT_FALSE(shown("agent-rtk-On"));
  EXPECT_FALSE(shown("agent-rtk-Off"));
  EXPECT_TRUE(has(text("rtk-status"), "No rtk command on this host"));
}

// A host that cannot measure itself gives no recommendation; "Use default" clears the chosen
// limit, and a refused write says why under the field and keeps what was typed.
TEST_F(PageTest, AnUnmeasuredHostOffersTheDefaultAndARefusedLimitSaysWhy) {
  route(R"({"method": "GET", "path": "/api/machine/capacity", "status": 404, "body": {"error": "no route"}})");
  route(R"({"method": "GET", "path": "/api/preferences", "body": {"tabNaming": "agent", "agentLimit": 5, "defaultAgentLimit": 4,
      "customAgentLimit": true}})");
  route(R"({"method": "PATCH", "path": "/api/preferences", "status": 500, "body": {"error": "disk full"}})");
  open(S::Agents);
  settle();
  EXPECT_TRUE(has(text("limit-note"), "This host could not measure itself"));
  EXPECT_FALSE(shown("limit-recommended"));
  EXPECT_FALSE(shown("limit-explanation"));
  click("limit-default");
  EXPECT_EQ(patches(), (std::vector<std::string>{R"({"agentLimit":null})"}));
  EXPECT_TRUE(has(text("limit-row"), "disk full"));
  EXPECT_FALSE(shown("limit-default")) << "the reason takes the button's place";
  type_into("limit-field", "7");
  ASSERT_EQ(patches().size(), 2u);
  EXPECT_EQ(patches()[1], R"({"agentLimit":7})");
  EXPECT_TRUE(has(text("limit-row"), "disk full"));
  EXPECT_EQ(text("limit-field"), "7");
}

// A card's miniature draws its sample tabs with the status squares of its own palette: the
// selected one in the working colour, the other in the idle one.
TEST_F(PageTest, AThemeCardsSampleTabsTakeItsStatusColours) {
  open(S::Appearance);
  settle();
  auto card = w->bounds_of("theme-card-light");
  ASSERT_TRUE(card);
  theme::ThemeSetting light = state().theme;
  light.mode = {theme::ThemeMode::Kind::Light, 0};
  const theme::ThemePalette p = theme::palette_for(light, false);
  auto squares_in = [&](gui::Hsla colour) {
    std::size_t n = 0;
    for (const auto& q : w->scene().quads())
      if (std::abs(q.bounds.size.width - 7) < 0.01f && q.bounds.origin.x >= card->origin.x.value &&
          q.bounds.origin.x < card->origin.x.value + card->size.width.value && q.border_widths.top > 0 &&
          views_test::same_color(q.border_colors.top, colour))
        ++n;
    return n;
  };
  EXPECT_EQ(squares_in(p.in_progress), 1u);
  EXPECT_EQ(squares_in(p.status_backlog_glyph), 1u);
}

}  // namespace
}  // namespace views_app_settings_test
