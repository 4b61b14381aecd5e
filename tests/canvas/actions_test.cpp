// The card menu's hub actions against the fixture hub: what the hub received, what the user is
// asked and told, and what the owner hears.
#include <chrono>
#include <thread>

#include "../remote/hub_process.h"
#include "../support/scene_text.h"
#include "views_fixture.h"
#include "remote/connection.h"
#include "remote/host.h"

namespace {

using namespace canvas_view_test;

// Starts the hub at the first call and hands the same process to each later one. The pointer is
// never deleted, so no destructor runs at exit. Its log and routes are shared by the tests in this
// binary, which is why ActionBench resets it.
corvex::test::HubProcess& hub() {
  static auto* process = new corvex::test::HubProcess({"--data", "demo"});
  return *process;
}

// Describes the running hub as a host by its own id, address and token, so calling this starts the
// hub if need be. Each call creates a new connection.
api::ApiClient client() {
  corvex::remote::Host h;
  h.id = hub().server_id();
  h.name = "Studio";
  h.urls = {hub().url()};
  h.token = hub().token();
  return api::ApiClient(corvex::remote::Connection::create(h));
}

// "METHOD path" of the hub's log, without the connection's probe and the fixture's own calls.
std::vector<std::string> sent() {
  std::vector<std::string> out;
  json::Value log = hub().requests();
  // A log that isn't an array gives an empty list, the same result as a hub that received nothing.
  if (!log.is_array()) return out;
  for (const json::Value& e : log.as_array()) {
    const std::string path = e.find("path")->as_string();
    // The probe is matched by its whole path, the fixture's calls by their prefix. Each log entry
    // must carry "path" and "method", since the results of find are dereferenced unchecked.
    if (path == "/api/server" || path.starts_with("/__fixture")) continue;
    out.push_back(e.find("method")->as_string() + " " + path);
  }
  return out;
}

// The id ties this to a card: the tests pass the same one as the third argument of agent().
api::ConversationSummary conversation(std::string id, api::AgentActivity activity) {
  api::ConversationSummary c;
  c.id = std::move(id);
  c.seat = "claude";
  c.activity = activity;
  c.terminal_open = true;
  return c;
}

// The base is built first, and its client() argument starts the hub; only then does the body reset
// it. Make the bench before adding routes, as each test here does, so that the reset comes first.
struct ActionBench : Bench {
  ActionBench() : Bench(client()) {
    hub().reset();
  }
  void settle() {
    for (int i = 0; i < 3; ++i) redraw();
  }
  // Right-clicks the centre of the card, then picks an entry by its id without the prefix:
  // "canvas-menu-restart" clicks "menu-item-canvas-menu-restart". The redraw between them draws
  // the menu, without which the entry has no place to click.
  void choose(std::string_view card, std::string_view entry) {
    auto at = w->center_of(card);
    w->simulate_mouse_down(at, gui::MouseButton::Right);
    w->simulate_mouse_up(at, gui::MouseButton::Right);
    redraw();
    w->simulate_click(std::string("menu-item-") + std::string(entry));
    settle();
  }
  // Counts over the life of the bench. Clearing the hub's log doesn't lower it, so a second action
  // in the same test expects 2.
  std::size_t changed() const {
    return std::count_if(events.begin(), events.end(), [](const auto& e) { return std::holds_alternative<canvas::event::Changed>(e); });
  }
  // One idle agent's card in expert mode, its live terminal ("canvas-preview-tab:l") shown.
  void show_live_preview() {
    show({space({agent("l", CardState::Idle, "c-live")})}, {conversation("c-live", api::AgentActivity::Idle)});
    act([](AgentCanvas& c, gui::Window&, gui::Context<AgentCanvas>& cx) {
      c.set_expert(true, cx);
      return 0;
    });
    settle();
  }
};

}  // namespace

TEST(CanvasActions, RestartAsksOnlyWhileTheAgentIsBusy) {
  ActionBench b;
  // The {id} pattern covers both conversations, so a restart sent too early for the waiting card
  // would be answered and show up in sent().
  hub().add_route(R"({"method": "POST", "path": "/api/conversations/{id}/restart", "status": 204})");
  b.show({space({agent("i", CardState::Idle, "c-idle"), agent("w", CardState::Blocked, "c-wait")})},
         {conversation("c-idle", api::AgentActivity::Idle), conversation("c-wait", api::AgentActivity::Blocked)});
  b.choose("canvas-card-tab:i", "canvas-menu-restart");
  EXPECT_EQ(sent(), (std::vector<std::string>{"POST /api/conversations/c-idle/restart"}));
  EXPECT_EQ(b.changed(), 1u);

  // Drops the first restart from the log, so that the empty list below speaks for the second card
  // alone. This call itself is filtered out by sent().
  hub().control("DELETE", "/__fixture/requests");
  b.choose("canvas-card-tab:w", "canvas-menu-restart");
  EXPECT_TRUE(sent().empty());  // asked first
  // The scene's text comes without spaces, so the expected words are run together.
  const std::string text = scene_text(*b.w);
  EXPECT_NE(text.find("Restarttheagent?"), std::string::npos);
  EXPECT_NE(text.find("iswaitingforyou"), std::string::npos);
}

TEST(CanvasActions, AFailedArchiveShowsTheHubsTextAndStillReports) {
  ActionBench b;
  // The refusal carries its reason in "error", the text the notice must contain.
  hub().add_route(R"({"method": "DELETE", "path": "/api/conversations/c-x", "status": 409, "body": {"error": "the agent is still running"}})");
  b.show({space({agent("x", CardState::Idle, "c-x")})}, {conversation("c-x", api::AgentActivity::Idle)});
  b.choose("canvas-card-tab:x", "canvas-menu-archive");
  EXPECT_EQ(sent(), (std::vector<std::string>{"DELETE /api/conversations/c-x"}));
  ASSERT_EQ(b.notices().size(), 1u);
  EXPECT_NE(b.notices()[0].find("the agent is still running"), std::string::npos) << b.notices()[0];
  EXPECT_EQ(b.changed(), 1u);
  EXPECT_TRUE(b.shown("canvas-card-tab:x"));  // the card stays
}

TEST(CanvasActions, CloseTabAsksFirstOnlyWhileAnAgentInItWorks) {
  ActionBench b;
  hub().add_route(R"({"method": "DELETE", "path": "/api/tabs/{id}", "body": {}})");
  // The id doubles as the label, so tab "w" is asked about as "Close tab w?". The activity sits on
  // the tab's one pane, "p-w".
  auto tab_of = [](const char* id, api::AgentActivity activity) {
    api::TabSummary tab;
    tab.id = id;
    tab.space_id = "s-web";
    tab.label = id;
    api::PaneSummary pane;
    pane.id = std::string("p-") + id;
    pane.activity = activity;
    tab.panes = {pane};
    return tab;
  };
  b.act([&](AgentCanvas& c, gui::Window&, gui::Context<AgentCanvas>& cx) {
    canvas::CanvasSource source;
    source.space_id = "s-web";
    // The tabs and the cards are handed over separately and meet by id: tab "i" belongs to the
    // card "tab:i".
    c.sync_tabs(source, {tab_of("i", api::AgentActivity::Idle), tab_of("w", api::AgentActivity::Working)}, {}, {}, cx);
    c.set_items({space({agent("i", CardState::Terminal), agent("w", CardState::Working)})}, {}, {}, cx);
    return 0;
  });
  b.choose("canvas-card-tab:i", "tab-menu-close");
  EXPECT_EQ(sent(), (std::vector<std::string>{"DELETE /api/tabs/i"}));
  EXPECT_EQ(b.changed(), 1u);

  hub().control("DELETE", "/__fixture/requests");
  b.choose("canvas-card-tab:w", "tab-menu-close");
  EXPECT_TRUE(sent().empty());  // asked first
  EXPECT_NE(scene_text(*b.w).find("Closetabw?"), std::string::npos);
  // The request goes out only with this press; until then the log stayed empty.
  b.w->simulate_click("confirm-ok");
  b.settle();
  EXPECT_EQ(sent(), (std::vector<std::string>{"DELETE /api/tabs/w"}));
  EXPECT_EQ(b.changed(), 2u);
}

TEST(CanvasActions, AShellAgentsCardRestartsItsPanesAgent) {
  ActionBench b;
  hub().add_route(R"({"method": "POST", "path": "/api/tabs/{tab}/panes/{pane}/restart-agent", "status": 204})");
  // The ids must agree across the tab, its pane, the found agent and the card. The card has no
  // conversation, so the restart is addressed by tab and pane: "s" and "p-s" give
  // /api/tabs/s/panes/p-s/restart-agent.
  api::TabSummary tab;
  tab.id = "s";
  tab.space_id = "s-web";
  tab.label = "shell";
  api::PaneSummary pane;
  pane.id = "p-s";
  tab.panes = {pane};
  api::ShellAgent found;
  found.space_id = "s-web";
  found.tab_id = "s";
  found.pane_id = "p-s";
  found.activity = api::AgentActivity::Idle;
  b.act([&](AgentCanvas& c, gui::Window&, gui::Context<AgentCanvas>& cx) {
    canvas::CanvasSource source;
    source.space_id = "s-web";
    c.sync_tabs(source, {tab}, {}, {found}, cx);
    c.set_items({space({agent("s", CardState::Idle)})}, {}, {found}, cx);
    return 0;
  });
  // The steps of choose() are written out here because the menu has to be read while it is open,
  // before an entry is clicked.
  auto at = b.w->center_of("canvas-card-tab:s");
  b.w->simulate_mouse_down(at, gui::MouseButton::Right);
  b.w->simulate_mouse_up(at, gui::MouseButton::Right);
  b.redraw();
  ASSERT_TRUE(b.state().open_menu());
  std::vector<std::string> tail;
  // The "# " mark tells a heading from an entry with the same label.
  for (const kit::MenuItem& i : b.state().open_menu()->read(b.t.app()).items())
    tail.push_back(i.kind == kit::MenuItem::Kind::Heading ? "# " + std::string(i.label.str()) : std::string(i.label.str()));
  // Stops the test before end() - 3 could reach in front of the first element.
  ASSERT_GE(tail.size(), 3u);
  // Only the last three are compared, so entries above them may change freely.
  EXPECT_EQ(std::vector<std::string>(tail.end() - 3, tail.end()), (std::vector<std::string>{"# Agent", "Open tab", "Restart agent"}));
  // Idle: no question first.
  b.w->simulate_click("menu-item-canvas-menu-restart");
  b.settle();
  EXPECT_EQ(sent(), (std::vector<std::string>{"POST /api/tabs/s/panes/p-s/restart-agent"}));
  EXPECT_EQ(b.changed(), 1u);
}

TEST(CanvasActions, SplitOpensTheNewPane) {
  ActionBench b;
  // The reply lists the old pane and the new one, so an Open event that named "p-a" would fail
  // below.
  hub().add_route(R"({"method": "POST", "path": "/api/tabs/a/panes", "body": {"id": "a", "spaceId": "s-web", "number": 1, "label": "shell",
    "panes": [{"id": "p-a", "number": 1, "label": "shell"}, {"id": "p-new", "number": 2, "label": "shell"}],
    "layout": {"kind": "pane", "paneId": "p-a"}}})");
  api::TabSummary tab;
  tab.id = "a";
  tab.space_id = "s-web";
  tab.label = "shell";
  api::PaneSummary pane;
  pane.id = "p-a";
  pane.label = "shell";
  tab.panes = {pane};
  b.act([&](AgentCanvas& c, gui::Window& w, gui::Context<AgentCanvas>& cx) {
    c.split_pane(tab, pane, false, w, cx);
    return 0;
  });
  b.settle();
  EXPECT_EQ(sent(), (std::vector<std::string>{"POST /api/tabs/a/panes"}));
  // Must hold before the events are indexed. Their order counts too: Changed comes first, then
  // Open.
  ASSERT_EQ(b.events.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<canvas::event::Changed>(b.events[0]));
  EXPECT_EQ(std::get<canvas::event::Open>(b.events[1]), (canvas::event::Open{"s-web", "a", "p-new", std::nullopt}));
}

TEST(CanvasActions, PressingAFinishedAgentMarksItSeen) {
  ActionBench b;
  hub().add_route(R"({"method": "POST", "path": "/api/conversations/{id}/seen", "status": 204})");
  // Both cards have 2 of 2 steps done and differ in state, so it is the Working state that keeps
  // the press on "b" from sending anything.
  CanvasCard done = agent("d", CardState::Idle, "c-done");
  done.steps_done = 2;
  done.steps_total = 2;
  CanvasCard busy = agent("b", CardState::Working, "c-busy");
  busy.steps_done = 2;
  busy.steps_total = 2;
  b.show({space({done, busy})});
  b.w->simulate_click("canvas-card-tab:b");
  b.w->simulate_click("canvas-card-tab:d");
  b.settle();
  EXPECT_EQ(sent(), (std::vector<std::string>{"POST /api/conversations/c-done/seen"}));
  // No new items were set since the press, so the canvas marked its own card.
  EXPECT_TRUE(canvas::find_card(b.state().items(), "tab:d")->seen);
  b.w->simulate_click("canvas-card-tab:d");  // already seen: nothing more is sent
  b.settle();
  EXPECT_EQ(sent().size(), 1u);
}

// An expert card's live terminal is a preview: ctrl-wheel over it zooms the canvas, as anywhere
// else on the canvas; a plain wheel stays with the terminal. It lives while its card is in view.
TEST(CanvasPreview, CtrlWheelOverAPreviewZoomsTheCanvas) {
  ActionBench b;
  b.show_live_preview();
  ASSERT_TRUE(b.shown("canvas-preview-tab:l"));
  EXPECT_EQ(b.state().preview_count(), 1u);
  auto wheel = [&](bool control) {
    // Looked up anew each time, as a zoom can move the preview.
    const auto at = b.w->center_of("canvas-preview-tab:l");
    b.w->simulate_mouse_move(at);
    gui::Modifiers m;
    m.control = control;
    b.w->window().dispatch_input(gui::ScrollWheelEvent{at, gui::ScrollDelta::of_lines(0, 1), m, gui::TouchPhase::Moved});
    b.redraw();
  };
  const float before = b.state().zoom();
  const canvas::Pt pan = b.state().pan();
  wheel(false);
  EXPECT_EQ(b.state().zoom(), before);
  EXPECT_EQ(b.state().pan(), pan);
  wheel(true);
  EXPECT_GT(b.state().zoom(), before);
  // Panned out of view the preview goes; back in view its card makes it again.
  auto pan_by = [&](float dx) {
    b.act([dx](AgentCanvas& c, gui::Window&, gui::Context<AgentCanvas>& cx) {
      c.set_view({c.pan().x + dx, c.pan().y}, c.zoom());
      cx.notify();
      return 0;
    });
  };
  // Far more than the window's width; the same distance back restores the view in which the
  // preview was shown.
  pan_by(-20000);
  EXPECT_FALSE(b.shown("canvas-preview-tab:l"));
  EXPECT_EQ(b.state().preview_count(), 0u);
  pan_by(20000);
  EXPECT_TRUE(b.shown("canvas-preview-tab:l"));
  EXPECT_EQ(b.state().preview_count(), 1u);
}

// The middle button pans the canvas wherever it is pressed: over a live preview too, where the
// terminal would otherwise paste the selection into the agent.
TEST(CanvasPreview, MiddleDragOverAPreviewPansTheCanvasAndTypesNothing) {
  ActionBench b;
  b.show_live_preview();
  ASSERT_TRUE(b.shown("canvas-preview-tab:l"));
  // What the agent's terminal has received, and whether the preview is attached to it.
  bool attached = false;
  // Returns the inputs and, as a side effect, updates attached. If the hub doesn't list the
  // terminal, attached keeps its last value.
  auto inputs = [&] {
    std::vector<std::string> out;
    auto terminals = json::parse(hub().control("GET", "/__fixture/terminals"));
    if (terminals && terminals->is_array())
      for (const json::Value& t : terminals->as_array())
        if (t.find("key")->as_string() == "conversations/c-live") {
          attached = t.find("attached")->as_number().as_double() > 0;
          for (const json::Value& input : t.find("inputs")->as_array()) out.push_back(input.as_string());
        }
    return out;
  };
  // Sleeps in rounds of 10 ms with a settle after each, so wait(300) makes 30 rounds; below 10 ms
  // it does nothing.
  auto wait = [&](int ms) {
    for (int i = 0; i < ms / 10; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      b.settle();
    }
  };
  // The comma calls inputs() for its side effect, then tests attached: up to 100 tries, 20 ms
  // apart. Without an attached terminal, the missing paste at the end would prove nothing.
  for (int i = 0; i < 100 && (inputs(), !attached); ++i) wait(20);
  ASSERT_TRUE(attached) << "the preview never attached";
  // The primary selection is what a middle click pastes; this text is searched for in the inputs
  // below.
  b.t.platform().primary = "rm -rf build\n";
  const auto at = b.w->center_of("canvas-preview-tab:l");
  const auto to = gui::Point<gui::Pixels>{at.x + gui::px(40), at.y + gui::px(30)};
  const canvas::Pt pan = b.state().pan();
  b.w->simulate_mouse_move(at);
  b.w->simulate_mouse_down(at, gui::MouseButton::Middle);
  b.w->simulate_mouse_move(to, gui::MouseButton::Middle);
  b.w->simulate_mouse_up(to, gui::MouseButton::Middle);
  // Leaves a paste time to reach the hub before its absence is checked.
  wait(300);
  // The pan follows the pointer one to one: from (0, 0) it would end at (40, 30).
  EXPECT_EQ(b.state().pan(), (canvas::Pt{pan.x + 40, pan.y + 30}));
  for (const std::string& input : inputs()) EXPECT_EQ(input.find("rm -rf"), std::string::npos) << input;
}
