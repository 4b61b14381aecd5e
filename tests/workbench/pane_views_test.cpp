// The live views of panes from the shared pool, and the waiting badge of a pane's header.
#include <algorithm>
#include <chrono>
#include <thread>

#include "../support/scene_text.h"
#include "state/workbench/keys.h"
#include "term/terminal.h"
#include "view.h"
#include "views/chat/inbox_watch.h"
#include "views/chat/view.h"
#include "views/terminal/pool.h"
#include "views/workbench/badge.h"

using namespace wbv_test;
using namespace std::chrono_literals;

namespace {

class PaneViewsTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    b.live_pool = std::make_shared<views::TerminalPool>();
  }
  void TearDown() override {
    // The views go before the app: their sockets close while it still runs.
    b.wb.reset();
    b.root.reset();
    b.live_pool.reset();
    b.settle();
  }
  views::TerminalPool& pool() { return *b.live_pool; }
  const gui::Entity<views::TerminalView>* terminal(const std::string& key) {
    const views::PooledView* v = pool().get(key);
    return v ? v->terminal() : nullptr;
  }
  std::string bound_pane(const std::string& key) {
    const auto* t = terminal(key);
    if (!t) return "(none)";
    const views::PathContext* p = t->read(b.t.app()).path_context();
    return p ? p->pane_id : "(unbound)";
  }
  // Runs until the hub's terminal session of `key` ("panes/p1") has a socket attached.
  bool attached(const std::string& key) {
    for (int i = 0; i < 400; ++i) {
      b.t.run_until_parked();
      win().draw();
      auto list = json::parse(hub().control("GET", "/__fixture/terminals"));
      if (list && list->is_array())
        for (const auto& e : list->as_array()) {
          const auto* k = e.find("key");
          const auto* a = e.find("attached");
          if (k && k->is_string() && k->as_string() == key && a && a->get_u64().value_or(0) > 0) return true;
        }
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
};

}  // namespace

TEST_F(PaneViewsTest, PanesShowTheirTerminalOrChatAndTheFocusedOneTakesTheKeys) {
  open_split();  // p-web-review: chat of c-checkout; p-web-tests: a shell, focused
  b.t.run_until_parked();
  win().draw();

  const views::PooledView* chat = pool().get("chat:c-checkout");
  ASSERT_TRUE(chat);
  EXPECT_FALSE(chat->terminal()) << "a chat-mode conversation gets a chat view";
  ASSERT_TRUE(terminal("shell:p-web-tests"));
  EXPECT_EQ(bound_pane("shell:p-web-tests"), "p-web-tests");
  EXPECT_FALSE(terminal("shell:p-web-tests")->read(b.t.app()).clear_before_repaint)
      << "a shell does not repaint its screen: its output stays through a resync";
  EXPECT_TRUE(shown("pane-view-p-web-review"));
  EXPECT_TRUE(shown("pane-view-p-web-tests"));
  EXPECT_TRUE(attached("panes/p-web-tests"));

  EXPECT_FALSE(b.model().focus_pending());
  EXPECT_TRUE(terminal("shell:p-web-tests")->read(b.t.app()).focus_handle().is_focused(win().window()))
      << "the focused pane's terminal holds the keyboard";

  // Another render neither makes new views nor moves the focus again.
  const auto id = terminal("shell:p-web-tests")->id();
  win().window().focus(*b.model().focus_handle());
  win().window().refresh();
  win().draw();
  b.t.run_until_parked();
  EXPECT_EQ(terminal("shell:p-web-tests")->id(), id);
  EXPECT_FALSE(terminal("shell:p-web-tests")->read(b.t.app()).focus_handle().is_focused(win().window()));

  // A click into the terminal gives it the keys back; the page does not take them.
  win().simulate_click("pane-view-p-web-tests");
  win().draw();
  EXPECT_TRUE(terminal("shell:p-web-tests")->read(b.t.app()).focus_handle().is_focused(win().window()));
}

TEST_F(PaneViewsTest, AShellKeepsItsOutputThroughACanvasRoundTripWhileAnAgentsScreenIsRepainted) {
  b.open_web("t-web-1");
  win().draw();
  ASSERT_TRUE(attached("panes/p-web-shell"));
  hub().control("POST", "/__fixture/terminals/output", R"({"key":"panes/p-web-shell","data":"kept-output\r\n"})");
  auto screen = [&] {
    std::string s;
    const auto& t = terminal("shell:p-web-shell")->read(b.t.app()).emulator();
    for (std::size_t r = 0; r < t.screen_lines(); ++r)
      for (const auto& c : t.viewport_row(r).cells()) term::append_utf8(s, c.ch ? c.ch : U' ');
    return s;
  };
  auto wait_for = [&](auto done) {
    for (int i = 0; i < 400 && !done(); ++i) {
      b.t.run_until_parked();
      win().draw();
      std::this_thread::sleep_for(5ms);
    }
    return done();
  };
  ASSERT_TRUE(wait_for([&] { return screen().find("kept-output") != std::string::npos; })) << screen();
  // The user looks at the canvas and comes back: every pane's size is synchronised again.
  win().simulate_click("view-canvas");
  win().draw();
  win().simulate_click("view-tabs");
  win().draw();
  b.t.advance_clock(400ms);
  for (int i = 0; i < 20; ++i) {
    b.t.run_until_parked();
    win().draw();
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_NE(screen().find("kept-output"), std::string::npos) << "the shell's output is gone:\n" << screen();

  // An agent's terminal still starts its repaint on an empty screen.
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) { me.select_tab("t-web-2", std::nullopt, cx); });
  win().draw();
  ASSERT_TRUE(terminal("agent:c-login"));
  EXPECT_TRUE(terminal("agent:c-login")->read(b.t.app()).clear_before_repaint);
}

// The pool keeps a pane's terminal across pages: a path in it opens beside its pane in the
// workbench made on the way back, not in the one that is gone.
TEST_F(PaneViewsTest, APathOpensInTheWorkbenchMadeOnTheWayBack) {
  b.open_web("t-web-1");
  win().draw();
  ASSERT_TRUE(terminal("shell:p-web-shell"));
  const gui::Entity<views::TerminalView> kept = *terminal("shell:p-web-shell");
  const auto gone = b.wb->downgrade();
  b.subs.clear();
  b.wb.reset();
  b.root.reset();
  b.t.app().close_window(win().id());  // the page goes, and with it the workbench
  b.w.reset();
  b.settle();
  ASSERT_FALSE(gone.upgrade());
  b.open_web("t-web-1");
  win().draw();
  ASSERT_EQ(terminal("shell:p-web-shell")->id(), kept.id());
  hub().control("DELETE", "/__fixture/requests");
  const views::PathContext* context = kept.read(b.t.app()).path_context();
  ASSERT_TRUE(context && context->open_path);
  auto open = context->open_path;
  b.t.app().update([&](gui::App& a) { open("src/a.txt", std::nullopt, false, win().window(), a); });
  const auto writes = sent();
  EXPECT_TRUE(std::any_of(writes.begin(), writes.end(), [](const std::string& s) { return s.rfind("POST /api/tabs/t-web-1/panes", 0) == 0; }))
      << ::testing::PrintToString(writes);
}

TEST_F(PaneViewsTest, APaneIsDraggedByItsMarginsButNotFromInsideItsView) {
  open_split();
  b.t.run_until_parked();
  win().draw();
  const auto review = bounds("pane.p-web-review");
  const auto view = bounds("pane-view-p-web-tests");
  // A drag inside the terminal selects text there; no pane moves.
  win().simulate_drag_to(at(view, 0.3f, 0.5f), at(view, 0.6f, 0.5f), /*release=*/false);
  EXPECT_FALSE(win().window().has_active_drag());
  win().simulate_mouse_up(at(view, 0.6f, 0.5f));
  // From the margin beside the view the pane itself is carried.
  const auto body = bounds("pane-body-p-web-tests");
  const gui::Point<gui::Pixels> margin{body.origin.x + gui::px(3), body.origin.y + body.size.height * 0.5f};
  win().simulate_drag_to(margin, at(review, 0.5f, 0.95f), /*release=*/false);
  win().draw();
  ASSERT_TRUE(win().window().has_active_drag());
  EXPECT_TRUE(shown("tab-ghost"));
  win().simulate_mouse_up(at(review, 0.5f, 0.95f));
  EXPECT_EQ(sent(), std::vector<std::string>{
                        "POST /api/tabs/t-web-3/panes/p-web-tests/move {\"targetPaneId\":\"p-web-review\",\"side\":\"bottom\"}"});
}

// A middle press in a chat (a paste, a habit) is the chat's: closing there would stop its agent and
// archive the conversation, at once while the agent is idle. The header still closes the pane.
TEST_F(PaneViewsTest, AMiddlePressInsideAChatLeavesThePaneWhileTheHeaderStillClosesIt) {
  open_split();  // p-web-review: the chat of c-checkout, whose agent waits for the user
  b.t.run_until_parked();
  win().draw();
  ASSERT_TRUE(pool().get("chat:c-checkout"));
  const auto chat = at(bounds("pane-view-p-web-review"), 0.5f, 0.4f);
  win().simulate_mouse_down(chat, gui::MouseButton::Middle);
  win().simulate_mouse_up(chat, gui::MouseButton::Middle);
  b.settle();
  EXPECT_TRUE(b.asked.empty()) << b.asked.front().title;
  EXPECT_TRUE(sent().empty());

  const auto header = at(bounds("pane-header-p-web-review"), 0.3f, 0.5f);
  win().simulate_mouse_down(header, gui::MouseButton::Middle);
  win().simulate_mouse_up(header, gui::MouseButton::Middle);
  b.settle();
  ASSERT_EQ(b.asked.size(), 1u);
  EXPECT_EQ(b.asked[0].title, "Close pane Review checkout flow?");
}

TEST_F(PaneViewsTest, OneConversationInTwoTabsSharesItsTerminalWhichFollowsThePaneThatDrawsIt) {
  // Tab t-a shows c-login; tab t-b shows it too, beside a file pane that also names a conversation.
  const std::string listing =
      "[" + tab_json("t-a", 1, pane_json("a", ",\"conversationId\":\"c-login\",\"mode\":\"terminal\""), leaf_json("a")) + "," +
      tab_json("t-b", 2,
               pane_json("b", ",\"conversationId\":\"c-login\",\"mode\":\"terminal\"") + "," +
                   pane_json("f", ",\"conversationId\":\"c-checkout\",\"file\":{\"path\":\"/home/dev/web/a.ts\",\"name\":\"a.ts\"}"),
               split_json("s", "right", 0.5, leaf_json("b"), leaf_json("f"))) +
      "]";
  Bench::route("GET", "/api/spaces/s-web/tabs", "\"body\":" + listing, 100);
  b.open_web("t-a", "a");
  win().draw();
  ASSERT_TRUE(terminal("agent:c-login"));
  const auto id = terminal("agent:c-login")->id();
  EXPECT_EQ(bound_pane("agent:c-login"), "a");

  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>& c) { me.select_tab("t-b", std::string("b"), c); });
  win().draw();
  ASSERT_TRUE(terminal("agent:c-login"));
  EXPECT_EQ(terminal("agent:c-login")->id(), id) << "the same view, with its stream";
  EXPECT_EQ(bound_pane("agent:c-login"), "b");
  EXPECT_TRUE(shown("pane-view-f")) << "the file pane shows its file, not its conversation";
  EXPECT_FALSE(pool().get("agent:c-checkout"));
  EXPECT_FALSE(pool().get("chat:c-checkout"));
  EXPECT_TRUE(attached("conversations/c-login"));
}

TEST(FileViewKeys, OnePerFilePaneInPaneOrderWithTheScheme) {
  auto t = tab(tab_json("t", 1,
                        pane_json("a", ",\"file\":{\"path\":\"/w/a.md\",\"name\":\"a.md\"}") + "," + pane_json("s") + "," +
                            pane_json("b", ",\"file\":{\"path\":\"/w/b.ts\",\"name\":\"b.ts\"},\"conversationId\":\"c\""),
                        split_json("x", "right", 0.5, leaf_json("a"), split_json("y", "down", 0.5, leaf_json("s"), leaf_json("b")))));
  using V = std::vector<std::string>;
  EXPECT_EQ(workbench_keys::file_view_keys(&t, true), (V{"a:/w/a.md:dark", "b:/w/b.ts:dark"}));
  EXPECT_EQ(workbench_keys::file_view_keys(&t, false), (V{"a:/w/a.md:light", "b:/w/b.ts:light"}));
  EXPECT_TRUE(workbench_keys::file_view_keys(nullptr, true).empty());
}

TEST_F(PaneViewsTest, AFilePaneIsReadOnlyWhileAConversationWritesItsFile) {
  const std::string listing =
      "[" + tab_json("t-f", 1, pane_json("f", ",\"file\":{\"path\":\"/home/dev/web/a.ts\",\"name\":\"a.ts\"}"), leaf_json("f")) + "]";
  Bench::route("GET", "/api/spaces/s-web/tabs", "\"body\":" + listing, 100);
  b.open_web("t-f", "f");
  win().draw();
  ASSERT_TRUE(shown("pane-view-f"));
  EXPECT_FALSE(shown("file-writing-strip"));
  auto writing = [&](std::vector<std::string> paths) {
    api::ConversationSummary other, writer;
    other.id = "c-other";
    other.space_id = "s-web";
    other.title = "Elsewhere";
    other.writing = {"/home/dev/web/b.ts"};
    writer.id = "c-writer";
    writer.space_id = "s-web";
    writer.title = "Fix the totals";
    writer.seat = "claude:work";
    writer.writing = std::move(paths);
    b.act([&](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) { me.apply_space_data(std::nullopt, {other, writer}, {}, {}, cx); });
    win().draw();
  };
  writing({"/home/dev/web/a.ts"});
  ASSERT_TRUE(shown("file-writing-strip"));
  EXPECT_NE(scene_text(win(), "file-writing-strip").find(no_spaces("Fix the totals is editing this file")), std::string::npos);
  // Its turn over, the conversation no longer writes the file: the pane is editable again.
  writing({});
  EXPECT_FALSE(shown("file-writing-strip"));
}

TEST_F(ViewTest, AWaitingBadgeCountsTheHeldPromptsAndOpensTheirMenu) {
  open_split();
  api::InboxEntry entry = held_prompts("pane", "p-web-tests", 2);
  // Whether anything of an element is painted (a hidden control keeps its room, invisible).
  auto painted = [&](const std::string& id) {
    const auto r = bounds(id);
    const float s = win().window().scale_factor();
    for (const auto& m : win().scene().monochrome_sprites())
      if (m.opacity > 0.01f && m.color.a > 0.01f && m.bounds.origin.x < (r.origin.x.value + r.size.width.value) * s &&
          m.bounds.origin.x + m.bounds.size.width > r.origin.x.value * s && m.bounds.origin.y < (r.origin.y.value + r.size.height.value) * s &&
          m.bounds.origin.y + m.bounds.size.height > r.origin.y.value * s)
        return true;
    return false;
  };
  win().simulate_mouse_move({gui::px(5), gui::px(5)});
  set_inbox({entry});
  ASSERT_TRUE(shown("inbox-badge-p-web-tests"));
  EXPECT_FALSE(shown("inbox-badge-p-web-review"));
  EXPECT_FALSE(painted("close-pane-p-web-tests")) << "beside the badge the buttons wait for the hover";
  const auto resting = bounds("inbox-badge-p-web-tests");
  EXPECT_EQ(views::workbench::waiting_tooltip(1), "1 message waiting");
  EXPECT_EQ(views::workbench::waiting_tooltip(2), "2 messages waiting");

  // The pointer comes into the pane first: the buttons appear beside the badge.
  win().simulate_hover("pane-body-p-web-tests");
  win().draw();
  EXPECT_TRUE(painted("close-pane-p-web-tests"));
  EXPECT_EQ(bounds("inbox-badge-p-web-tests"), resting) << "the badge stays where the pointer goes for it";
  win().simulate_hover("inbox-badge-p-web-tests");
  b.t.advance_clock(std::chrono::seconds(2));
  win().draw();
  EXPECT_TRUE(shown("tooltip"));
  win().simulate_click("inbox-badge-p-web-tests");
  win().draw();
  EXPECT_TRUE(b.model().popup_open());
  EXPECT_TRUE(shown("menu-row-Deliver now"));
  EXPECT_TRUE(shown("menu-row-Discard all"));
  const auto badge = bounds("inbox-badge-p-web-tests");
  const auto menu = bounds("menu-row-Deliver now");
  EXPECT_GE(menu.origin.y.value, badge.origin.y.value + badge.size.height.value) << "the menu opens below the badge";
  // The pointer rests on the badge: its hint would cover the menu it opened.
  win().simulate_hover("inbox-badge-p-web-tests");
  b.t.advance_clock(std::chrono::seconds(2));
  win().draw();
  EXPECT_FALSE(shown("tooltip"));

  set_inbox({});
  EXPECT_FALSE(shown("inbox-badge-p-web-tests"));

  // A one-pane tab shows its badge in the corner, hovered or not.
  entry.id = "p-web-shell";
  entry.pane_id = "p-web-shell";
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>& c) { me.select_tab("t-web-1", std::nullopt, c); });
  win().simulate_mouse_move({gui::px(5), gui::px(5)});
  set_inbox({entry});
  EXPECT_TRUE(shown("inbox-badge-p-web-shell"));
  EXPECT_FALSE(painted("close-pane-p-web-shell"));
}

// The hub names a recipient's pane by its paneId, whatever the recipient's own id and kind, and
// may leave its conversation out: the badge goes on the pane named, an agent's or a shell's.
TEST_F(ViewTest, AWaitingBadgeFindsTheEntryThatNamesItsPane) {
  open_split();  // p-web-tests, a shell; p-web-review, the agent of c-checkout
  auto by_pane = [](const std::string& id, const std::string& pane, int count) {
    api::InboxEntry e = held_prompts("agent", id, count);
    e.conversation_id.reset();
    e.pane_id = pane;
    return e;
  };
  set_inbox({by_pane("inbox-review", "p-web-review", 2), by_pane("inbox-tests", "p-web-tests", 1)});
  EXPECT_TRUE(shown("inbox-badge-p-web-review"));
  EXPECT_TRUE(shown("inbox-badge-p-web-tests"));
  EXPECT_EQ(scene_text(win(), "inbox-badge-p-web-review"), "2waiting");
}

// The badge of an agent's pane that is not focused: the press does not focus the pane, whose
// details panel would come in and move the badge before the release.
TEST_F(ViewTest, AWaitingBadgeOfAnUnfocusedAgentPaneOpensItsMenuAtTheFirstClick) {
  // The details panel shows the focused pane's agent, as the application's context panel does.
  b.context_panel.shows_agent = [this](gui::App&) { return b.wb && b.model().focused_pane() == "p-web-review"; };
  b.context_panel.element = [](gui::Window&, gui::App&) { return gui::AnyElement(gui::div().id("context-view").size_full()); };
  open_split();  // p-web-tests, a shell, is focused; p-web-review holds an agent's chat
  set_inbox({held_prompts("conversation", "c-checkout")});
  ASSERT_TRUE(shown("inbox-badge-p-web-review"));
  ASSERT_FALSE(shown("details-panel"));
  win().simulate_hover("inbox-badge-p-web-review");
  win().draw();
  const auto at = win().center_of("inbox-badge-p-web-review");
  win().simulate_mouse_down(at);
  win().draw();
  win().simulate_mouse_up(at);
  win().draw();
  EXPECT_TRUE(shown("menu-row-Deliver now"));
}
