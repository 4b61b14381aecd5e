// The application commands over a recording host: registry ids, the id gate, zoom steps, app tab
// cycling and closing, and the reopen order of app tabs and workbench tabs.
#include <gtest/gtest.h>

#include "state/app/commands.h"

namespace {

using namespace app_commands;

// Records what commands ask of the application. Actions append to calls, so one comparison covers
// both what ran and in which order; opened pages and zoom notices have their own lists. Zoom, tabs
// and closed history are live state that the commands read and change, so a test sets them, runs a
// command, then checks the state and the lists.
struct FakeHost : CommandHost {
  api::AppMode app_mode = api::AppMode::Dev;
  std::vector<std::string> calls;
  std::vector<state::PageLocation> opened;
  std::vector<api::SpaceSummary> spaces;
  std::uint32_t zoom_now = 100;
  std::vector<std::string> notices;
  state::AppTabs tabs;
  state::app_tabs::ClosedHistory history;

  api::AppMode mode() const override { return app_mode; }
  void open_target(const state::PageLocation& t) override { opened.push_back(t); }
  // An id missing from spaces gives nullopt, which the tests use for a space that is gone.
  std::optional<api::SpaceSummary> find_space(const std::string& id) const override {
    for (const auto& s : spaces)
      if (s.id == id) return s;
    return std::nullopt;
  }
  void new_studio_conversation() override { calls.push_back("studio conversation"); }
  // Writes "-" when no space is given, so a conversation without a space still shows up in the
  // log.
  void new_conversation(std::optional<api::SpaceSummary> s) override {
    calls.push_back("conversation " + (s ? s->id : std::string("-")));
  }
  void create_space() override { calls.push_back("space"); }
  void space_from_folder() override { calls.push_back("from folder"); }
  void create_terminal() override { calls.push_back("terminal"); }
  void new_group() override { calls.push_back("group"); }
  void open_space(const api::SpaceSummary& s, const std::string& c) override { calls.push_back("open " + s.id + " " + c); }
  void new_document() override { calls.push_back("document"); }
  void open_new_issue_dialog() override { calls.push_back("issue dialog"); }
  std::uint32_t zoom() const override { return zoom_now; }
  // Stores the percentage as well as the notice. An empty notices list therefore proves that the
  // command did not apply any zoom.
  void apply_zoom(std::uint32_t p, const std::string& notice) override {
    zoom_now = p;
    notices.push_back(notice);
  }
  state::AppTabs& app_tabs() override { return tabs; }
  void save_session() override { calls.push_back("save"); }
  // Logs the id that is active at the time of the call, so "show a" also proves that the command
  // changed the active tab before asking for it to be shown.
  void show_active_app_tab() override { calls.push_back("show " + tabs.active); }
  void close_active_app_tab() override { calls.push_back("close " + tabs.active); }
  state::app_tabs::ClosedHistory& closed_history() override { return history; }
  void reopen_on_hub() override { calls.push_back("hub reopen"); }
  void open_search(bool new_tab) override { calls.push_back(new_tab ? "new-tab search" : "search"); }
  void record_current_page(const state::SavedPage&) override { calls.push_back("record"); }

  // The assertion returns from this helper only: an unknown id fails the test without
  // dereferencing an empty optional, but the calling test carries on.
  void run(std::string_view id) {
    auto cmd = from_registry_id(id);
    ASSERT_TRUE(cmd) << id;
    run_command(*cmd, *this);
  }
};

state::AppTab tab(std::string id) {
  state::AppTab t;
  t.id = std::move(id);
  return t;
}

}  // namespace

TEST(AppCommands, RegistryIdsAndTheGate) {
  EXPECT_EQ(from_registry_id("view.zoom-out"), std::optional<AppCommand>(command::Zoom{ZoomDirection::Out}));
  EXPECT_EQ(from_registry_id("nav.home"), std::optional<AppCommand>(command::OpenHome{}));
  // Ids match whole and case-sensitively, so a missing letter or a trailing space is enough to
  // miss. The palette id has no AppCommand either; the gate below answers it with TogglePalette.
  for (std::string_view id : {"nav.hom", "nav.home ", "NAV.HOME", "", "app.palette"}) EXPECT_FALSE(from_registry_id(id)) << id;

  using api::AppMode;
  struct Case {
    const char* id;
    bool known, search, onboarding;
    AppMode mode;
    IdRoute want;
  };
  // The two terminal.new rows set search and onboarding one at a time, so each is shown to block
  // on its own. space.new appears in both modes with the other inputs equal, so mode alone turns
  // Run into Ignored.
  const Case cases[] = {
      {"app.palette", true, true, true, AppMode::Studio, IdRoute::TogglePalette},  // even over onboarding
      {"terminal.new", true, true, false, AppMode::Dev, IdRoute::Ignored},
      {"terminal.new", true, false, true, AppMode::Dev, IdRoute::Ignored},
      {"space.new", true, false, false, AppMode::Studio, IdRoute::Ignored},
      {"issue.new", true, false, false, AppMode::Studio, IdRoute::Run},
      {"no.such", false, false, false, AppMode::Dev, IdRoute::Ignored},
      {"space.new", true, false, false, AppMode::Dev, IdRoute::Run},
  };
  for (const auto& c : cases)
    EXPECT_EQ(route_command_id(c.id, c.known, c.search, c.onboarding, c.mode), c.want) << c.id;

  FakeHost host;
  EXPECT_EQ(run_command_id("nav.home", true, false, false, host), IdOutcome::Ran);
  EXPECT_EQ(run_command_id("nav.home", true, true, false, host), IdOutcome::Ignored);
  // This id passes the gate but is not run here. Other lets the caller tell that apart from
  // Ignored, where nothing should happen.
  EXPECT_EQ(run_command_id("terminal.split-right", true, false, false, host), IdOutcome::Other);
  EXPECT_EQ(run_command_id("app.palette", true, false, true, host), IdOutcome::TogglePalette);
  // Only the first of the four calls may open a page; the one made during a search must not reach
  // the host.
  EXPECT_EQ(host.opened.size(), 1u);
}

TEST(AppCommands, Zoom) {
  struct Case {
    std::uint32_t from;
    ZoomDirection d;
    std::uint32_t want;
  };
  // Steps are 10 and results stay within 50 to 150: 145 goes in to 150, not 155. From 40 a step in
  // gives 60, not 50, so a start below the range counts as 50 before the step is added.
  const Case cases[] = {
      {100, ZoomDirection::In, 110},  {145, ZoomDirection::In, 150},  {150, ZoomDirection::In, 150},
      {100, ZoomDirection::Out, 90},  {55, ZoomDirection::Out, 50},   {50, ZoomDirection::Out, 50},
      {130, ZoomDirection::Reset, 100}, {40, ZoomDirection::In, 60},
  };
  for (const auto& c : cases) EXPECT_EQ(zoom_target(c.from, c.d), c.want) << c.from;

  FakeHost host;
  host.run("view.zoom-reset");  // already 100: nothing
  // At the upper limit the target equals the current zoom, so this step must not apply or announce
  // anything either.
  host.zoom_now = 150;
  host.run("view.zoom-in");
  EXPECT_TRUE(host.notices.empty());
  host.zoom_now = 130;
  host.run("view.zoom-reset");
  EXPECT_EQ(host.notices, std::vector<std::string>{"Zoom 100%"});
  EXPECT_EQ(host.zoom_now, 100u);
}

TEST(AppCommands, PagesAndFlows) {
  FakeHost host;
  api::SpaceSummary s1;
  s1.id = "s1";
  host.spaces = {s1};
  host.run("nav.issues");
  host.run("help.shortcuts");
  run_command(command::OpenDocument{"d1"}, host);
  EXPECT_EQ(host.opened, (std::vector<state::PageLocation>{state::page::Issues{"active"},
                                                           state::page::AppSettings{state::AppSettingsSection::Shortcuts},
                                                           state::page::Document{"d1"}}));
  run_command(command::NewConversation{std::string("s1")}, host);
  // An unknown space does not stop a new conversation: it starts without one and logs
  // "conversation -". Opening a conversation's space, further down, does nothing in the same
  // situation.
  run_command(command::NewConversation{std::string("gone")}, host);
  api::ConversationSummary c;
  c.id = "c1";
  c.space_id = "s1";
  run_command(command::OpenConversationSpace{c}, host);
  c.space_id = "gone";
  run_command(command::OpenConversationSpace{c}, host);  // not shown: nothing
  host.run("issue.new");
  host.run("app-tab.new");
  // The mode is read from the host when the command runs, so the same command set now leads to a
  // studio conversation.
  host.app_mode = api::AppMode::Studio;
  host.run("conversation.new");
  EXPECT_EQ(host.calls, (std::vector<std::string>{"conversation s1", "conversation -", "open s1 c1", "issue dialog",
                                                  "new-tab search", "studio conversation"}));
}

TEST(AppCommands, AppTabsCycleAndClose) {
  FakeHost host;
  host.tabs.tabs = {tab("a")};
  host.tabs.active = "a";
  host.run("app-tab.next");
  host.run("app-tab.close");
  EXPECT_TRUE(host.calls.empty());  // one tab: neither cycles nor closes

  // With three tabs, next wraps from c to a and previous wraps back from a to c. Each move saves
  // before it shows. Closing only asks the host, whose fake version leaves the tabs alone.
  host.tabs.tabs = {tab("a"), tab("b"), tab("c")};
  host.tabs.active = "c";
  host.run("app-tab.next");
  EXPECT_EQ(host.tabs.active, "a");
  host.run("app-tab.previous");
  EXPECT_EQ(host.tabs.active, "c");
  host.run("app-tab.close");
  EXPECT_EQ(host.calls, (std::vector<std::string>{"save", "show a", "save", "show c", "close c"}));
}

TEST(AppCommands, ReopenClosedFollowsTheCloseOrder) {
  FakeHost host;
  host.tabs.tabs = {tab("a")};
  host.tabs.active = "a";
  host.tabs.closed = {{tab("x"), 1}};
  host.history.mark_app_tabs_closed();  // an app tab closed, then a workbench tab
  // Recorded after the mark, so it is the newest. The first reopen goes to the hub for it, the
  // second reaches the mark and brings back x.
  host.history.record(state::closed::Terminal{"zsh", "/tmp"});
  host.run("tab.reopen-closed");
  host.run("tab.reopen-closed");
  EXPECT_EQ(host.calls, (std::vector<std::string>{"hub reopen", "save", "show x"}));

  // With no marks: closed workbench entries first, else the app tabs; an app-tab mark with no
  // closed app tab left goes on to the hub.
  host.calls.clear();
  host.tabs.closed = {{tab("y"), 0}};
  // A fresh history drops whatever the first half left, so y can only come back through the
  // fallback to closed app tabs.
  host.history = state::app_tabs::ClosedHistory();
  host.run("tab.reopen-closed");
  // The previous run already took y out of the closed tabs, so this mark has no tab behind it.
  host.history.mark_app_tabs_closed();
  host.run("tab.reopen-closed");
  EXPECT_EQ(host.calls, (std::vector<std::string>{"save", "show y", "hub reopen"}));
}
