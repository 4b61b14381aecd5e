// The notice stack and its cards as the user meets them: the order of a sync, the countdown that
// pauses while the user attends to the pile, the on-screen limit, and the card's Allow, Deny,
// Send, close and click against the demo fixture hub.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "../remote/hub_process.h"
#include "../support/scene_text.h"
#include "gui/test_platform.h"
#include "json/json.h"
#include "kit/kit.h"
#include "remote/connection.h"
#include "state/shell_prefs.h"
#include "views/notices/stack.h"
#include "views/sidebar/state.h"
#include "views/ui/common.h"

namespace {

using namespace std::chrono_literals;
using notices::NoticeEntry;
using notices::NoticeStack;

// One hub process serves the tests of this binary, started at first use. It is held by a pointer
// that is never deleted, so no destructor runs for it at exit, and its state is cleared by the
// reset in SetUp.
corvex::test::HubProcess& hub() {
  static auto* process = new corvex::test::HubProcess({"--data", "demo"});
  return *process;
}

// Each call makes a connection of its own to the shared hub, so the sidebar and the stack do not
// share a client.
api::ApiClient client() {
  corvex::remote::Host h;
  h.id = hub().server_id();
  h.name = "Studio";
  h.urls = {hub().url()};
  h.token = hub().token();
  return api::ApiClient(corvex::remote::Connection::create(h));
}

// Fills in only what the notices read or a test changes later; the seat and the space are the same
// for each conversation.
api::ConversationSummary conversation(std::string id, api::ConversationMode mode, std::string title) {
  api::ConversationSummary c;
  c.id = std::move(id);
  c.seat = "claude";
  c.mode = mode;
  c.title = std::move(title);
  c.space_id = "s-shop";
  return c;
}

// The window's positioned root, as the application's is.
struct Host {
  gui::Entity<NoticeStack> stack;
  bool banner = false;  // a reconnecting banner's pill, 200 by 30 px, centred 12 px above the bottom
  gui::AnyElement render(gui::Window&, gui::Context<Host>&) {
    auto root = gui::div().relative_().size_full();
    // The pill's id must equal the keep_above hook set in SetUp, as that is how the stack is told
    // which element to stay clear of.
    if (banner)
      root.child(gui::div().absolute().left(gui::px(0)).right(gui::px(0)).bottom(gui::px(12)).flex().justify_center()
                     .child(gui::div().id("reconnecting-pill").w(gui::px(200)).h(gui::px(30))));
    return gui::AnyElement(std::move(root).child(gui::AnyView(stack)));
  }
};

// Builds the chain sidebar, stack, host, window around a test clock. Tests push notices with sync,
// move time with wait, and use settle_until for whatever depends on an answer from the hub. What
// the stack reports back through its hooks is collected in forgotten and opened.
class NoticeStackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(hub().started());
    // The process outlives a test, so routes and recorded requests from an earlier one must not
    // count here.
    hub().reset();
    kit::init(t.app());
    sidebar = t.app().new_entity<sidebar::Sidebar>([](gui::Context<sidebar::Sidebar>&) {
      return sidebar::Sidebar(client(), std::string("w1"), std::nullopt);
    });
    sidebar->update(t.app(), [](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>&) {
      // Tests reach these by index: 0 is c-chat, 1 is c-term and 3 is c-b. Add new conversations
      // at the end.
      s.conversations.push_back(conversation("c-chat", api::ConversationMode::Chat, "Fix the totals"));
      s.conversations.push_back(conversation("c-term", api::ConversationMode::Terminal, "Deploy"));
      // The empty title is deliberate input: the reply test expects the card to show "New
      // conversation" for it.
      s.conversations.push_back(conversation("c-done", api::ConversationMode::Chat, ""));
      s.conversations.back().summary = no_spaces("Totals are summed in cents now.");
      s.conversations.push_back(conversation("c-b", api::ConversationMode::Chat, "B"));
      s.conversations.push_back(conversation("c-c", api::ConversationMode::Chat, "C"));
    });
    notices::NoticeHooks hooks;
    // Keeps the stamp with the key, so a test can tell which push of a key was dismissed.
    hooks.forget = [this](const std::string& key, std::uint64_t stamp, gui::App&) { forgotten.emplace_back(key, stamp); };
    hooks.open = [this](const std::string& key, gui::App&) { opened.push_back(key); };
    // Reads the member at each call, so a test can still change the limit after SetUp.
    hooks.cards_on_screen = [this](gui::App&) { return limit; };
    hooks.animations_disabled = true;  // cards stand in place at once
    hooks.keep_above = "reconnecting-pill";
    stack = NoticeStack::make(t.app(), *sidebar, client(), hooks);
    host = t.app().new_entity<Host>([&](gui::Context<Host>&) { return Host{*stack}; });
    // The window's builder gets its own copy of the handle and does not depend on the optional
    // member.
    auto h = *host;
    window = std::make_unique<gui::TestWindow>(t.open_window([h](gui::Window&, gui::App&) { return gui::AnyView(h); }));
    // The countdown runs only in an active window, so tests start with an active one.
    set_active(true);
    window->draw();
  }
  // Lets go in the reverse order of creation: the window draws the host, the host holds the stack,
  // and the stack was made from the sidebar. The last run lets work that is still queued finish
  // while the app exists.
  void TearDown() override {
    window.reset();
    host.reset();
    stack.reset();
    sidebar.reset();
    t.run_until_parked();
  }

  // Calls the platform callback directly, as a change of the desktop's active window would. Index
  // 0 is the window SetUp opened.
  void set_active(bool on) { t.platform().windows[0]->callbacks.on_active_change(on); }
  void sync(std::vector<std::string> removed, std::vector<NoticeEntry> added) {
    stack->update(t.app(), [&](NoticeStack& s, gui::Context<NoticeStack>& cx) { s.sync(removed, added, cx); });
    settle();
  }
  // Queued work can change what is drawn, and a draw can queue more work, so the two alternate for
  // four rounds. The test clock does not move here.
  void settle() {
    for (int i = 0; i < 4; ++i) {
      t.run_until_parked();
      window->draw();
    }
  }
  // Lets time pass in ticker steps, drawing as the window would.
  void wait(gui::Duration d) {
    // Counts whole steps, so a duration that is no multiple of 100 ms is rounded up: 250 ms would
    // advance the clock by 300 ms.
    for (gui::Duration done{}; done < d; done += 100ms) {
      t.advance_clock(100ms);
      settle();
    }
  }
  // Front card first. A dismissed card stays in slots until it has left, so it is filtered out
  // here, while the stack's own keys() is used to check that it is really gone.
  std::vector<std::string> live_keys() {
    std::vector<std::string> out;
    for (const auto& s : stack->read(t.app()).slots)
      if (!s.leaving) out.push_back(s.key);
    return out;
  }
  // For results that come from the hub, a separate process: it sleeps in real time and leaves the
  // test clock alone, so no notice counts down meanwhile. After 300 rounds, at least 3 s, it gives
  // up and returns false.
  bool settle_until(const std::function<bool()>& done) {
    for (int i = 0; i < 300; ++i) {
      settle();
      if (done()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  // The requests the hub recorded for exactly this method and path, in the order of its log, so
  // sent[0] is the earliest.
  std::vector<json::Value> seen(const std::string& method, const std::string& path) {
    std::vector<json::Value> out;
    json::Value log = hub().requests();
    if (!log.is_array()) return out;
    for (const auto& e : log.as_array())
      if (e.find("method")->as_string() == method && e.find("path")->as_string() == path) out.push_back(e);
    return out;
  }
  // Spaces are stripped, so expected texts must go through no_spaces too or be written without
  // them.
  std::string text_in(const std::string& id) { return no_spaces(scene_text(*window, id)); }
  const std::map<std::string, float>& stack_heights() { return *stack->read(t.app()).heights; }

  // Declared first and so destroyed last: the handles and the window below belong to this app.
  gui::TestApp t;
  // Optional, because an entity can only be made once the app is set up, which happens in SetUp.
  std::optional<gui::Entity<sidebar::Sidebar>> sidebar;
  std::optional<gui::Entity<NoticeStack>> stack;
  std::optional<gui::Entity<Host>> host;
  std::unique_ptr<gui::TestWindow> window;
  std::vector<std::pair<std::string, std::uint64_t>> forgotten;
  std::vector<std::string> opened;
  std::size_t limit = 3;
};

TEST_F(NoticeStackTest, SyncDismissesFirstThenPushesSoTheFirstAddedIsInFront) {
  sync({}, {{"c-b", 1, false}});
  sync({"c-b"}, {{"c-chat", 2, false}, {"c-done", 2, false}, {"c-c", 2, false}});
  EXPECT_EQ(live_keys(), (std::vector<std::string>{"c-chat", "c-done", "c-c"}));
  ASSERT_EQ(forgotten.size(), 1u);
  // The stamp is the 1 that c-b was pushed with, not the 2 of the sync that removed it.
  EXPECT_EQ(forgotten[0], (std::pair<std::string, std::uint64_t>{"c-b", 1}));
  // A second dismissal of a leaving key tells the root nothing.
  stack->update(t.app(), [](NoticeStack& s, gui::Context<NoticeStack>& cx) { s.dismiss("c-b", cx); });
  settle();
  EXPECT_EQ(forgotten.size(), 1u);
  wait(300ms);
  EXPECT_EQ(stack->read(t.app()).keys(), (std::vector<std::string>{"c-chat", "c-done", "c-c"}));  // dropped after 200 ms
  EXPECT_TRUE(window->bounds_of("notice-slot-c-chat").has_value());
}

TEST_F(NoticeStackTest, FinishedNoticesCountDownOnlyWhileUnattendedAndActive) {
  // The third field marks a notice that needs the user: c-chat has it and must outlast c-done.
  sync({}, {{"c-done", 1, false}, {"c-chat", 1, true}});
  window->simulate_hover("notice-stack");
  wait(9s);
  EXPECT_EQ(live_keys().size(), 2u) << "held while pointed at";
  // The top left corner is far from the pile at the bottom right, so the hover ends and only the
  // inactive window holds the countdown.
  window->simulate_mouse_move({gui::px(5), gui::px(5)});
  set_active(false);
  wait(9s);
  EXPECT_EQ(live_keys().size(), 2u) << "paused while the window is not active";
  set_active(true);
  // None of the 18 s so far may have counted. The notice is still there after 7 s of running time
  // and gone after 8.5 s, so its life ends between the two.
  wait(7s);
  EXPECT_EQ(live_keys().size(), 2u);
  wait(1500ms);
  EXPECT_EQ(live_keys(), (std::vector<std::string>{"c-chat"})) << "needs-you notices stay";
  // A push of a key already shown restarts its countdown.
  sync({}, {{"c-done", 2, false}});
  wait(5s);
  sync({}, {{"c-done", 3, false}});
  wait(5s);
  // 10 s have passed since the push with stamp 2, more than a full life, but only 5 s since the
  // one with stamp 3.
  EXPECT_EQ(live_keys().size(), 2u);
}

TEST_F(NoticeStackTest, OnlyTheLimitShowsButHiddenCardsKeepCounting) {
  limit = 1;
  sync({}, {{"c-b", 1, false}, {"c-c", 1, false}});
  wait(1s);
  EXPECT_TRUE(window->bounds_of("notice-slot-c-b").has_value());
  EXPECT_FALSE(window->bounds_of("notice-slot-c-c").has_value());
  // 9 s in all, enough for both. Had c-c started to count only when c-b made room, it would still
  // be live.
  wait(8s);
  EXPECT_TRUE(live_keys().empty());
  // Leaves time for the cards to go, after which the slots are empty and the pile itself is no
  // longer drawn.
  wait(500ms);
  EXPECT_TRUE(stack->read(t.app()).slots.empty());
  EXPECT_FALSE(window->bounds_of("notice-stack").has_value());
}

TEST_F(NoticeStackTest, ChatPermissionIsAnsweredByItsRequestIdAndTheCardLeaves) {
  // The chat holds one pending permission. The card fetches it from the hub, so the tool, the
  // command and the request id below come from this body and not from the pushed entry.
  hub().add_route(R"({"path":"/api/conversations/c-chat/chat","body":{"messages":[{"id":"m1","conversationId":"c-chat",)"
                  R"("seq":1,"role":"assistant","done":false,"createdAt":1,"turn":1,"parts":[{"kind":"permission","id":"perm-9",)"
                  R"("tool":"Bash","summary":"rm -rf build","status":"pending","input":{"command":"rm -rf build\n  --verbose"}}]}]}})");
  hub().add_route(R"({"method":"POST","path":"/api/conversations/c-chat/chat/answers","body":{}})");
  sync({}, {{"c-chat", 4, true}});
  // The fetch runs in real time, hence settle_until and not wait.
  ASSERT_TRUE(settle_until([&] { return stack->read(t.app()).slots[0].card->read(t.app()).pending.has_value(); }));
  EXPECT_EQ(text_in("notice-label"), no_spaces("Needs you"));
  EXPECT_EQ(text_in("notice-command"), no_spaces("rm -rf build --verbose"));
  EXPECT_FALSE(window->bounds_of("notice-allow").has_value()) << "shown only while engaged";
  window->simulate_hover("notice-card");
  settle();
  // No settling between the two clicks: the second must arrive while the first answer is still on
  // its way.
  window->simulate_click("notice-allow");
  window->simulate_click("notice-allow");  // busy: the second click does nothing
  ASSERT_TRUE(settle_until([&] { return live_keys().empty(); }));
  auto sent = seen("POST", "/api/conversations/c-chat/chat/answers");
  ASSERT_EQ(sent.size(), 1u);
  auto body = json::parse(sent[0].find("body")->as_string());
  // The id of the permission part, which ties the answer to that one request.
  EXPECT_EQ(body->find("requestId")->as_string(), "perm-9");
  EXPECT_EQ(body->find("behavior")->as_string(), "allow");
  // The stamp of the pushed entry comes back when an answered card leaves, just as with a plain
  // dismissal.
  EXPECT_EQ(forgotten.back().second, 4u);
}

TEST_F(NoticeStackTest, TerminalAgentGetsKeysAndAFailureStaysOnTheCard) {
  // A terminal agent has no chat to read a request from; its attention kind is what makes the card
  // offer Allow and Deny.
  sidebar->update(t.app(), [](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& cx) {
    s.conversations[1].attention = api::AttentionKind::Permission;
    cx.notify();
  });
  // The newest override wins: the first answer fails, the next one goes through.
  hub().add_route(R"({"method":"POST","path":"/api/tabs/c-term/input","body":{}})");
  // With times set to 1 this route answers once and is then used up, which uncovers the successful
  // one added before it.
  hub().add_route(R"({"method":"POST","path":"/api/tabs/c-term/input","status":500,"body":{"error":"tab is gone"},"times":1})");
  sync({}, {{"c-term", 1, true}});
  window->simulate_hover("notice-card");
  settle();
  ASSERT_TRUE(window->bounds_of("notice-deny").has_value());
  window->simulate_click("notice-deny");
  ASSERT_TRUE(settle_until([&] { return window->bounds_of("notice-error").has_value(); }));
  EXPECT_NE(text_in("notice-error").find(no_spaces("tab is gone")), std::string::npos);
  // A failed answer must not dismiss the card, or the user could not try again.
  EXPECT_EQ(live_keys().size(), 1u);
  window->simulate_click("notice-allow");
  ASSERT_TRUE(settle_until([&] { return live_keys().empty(); }));
  auto sent = seen("POST", "/api/tabs/c-term/input");
  ASSERT_EQ(sent.size(), 2u);
  // Deny is sent as the escape key and Allow as the key "1", typed into the agent's terminal. The
  // failed Deny is in the log as well, hence two requests.
  EXPECT_EQ(json::parse(sent[0].find("body")->as_string())->find("key")->as_string(), "escape");
  EXPECT_EQ(json::parse(sent[1].find("body")->as_string())->find("key")->as_string(), "1");
}

TEST_F(NoticeStackTest, ReplySendsTheTextUntrimmedAndBlankDoesNothing) {
  // A reply goes to the tab's input route, although c-done is a chat conversation.
  hub().add_route(R"({"method":"POST","path":"/api/tabs/c-done/input","body":{}})");
  sync({}, {{"c-done", 1, false}});
  EXPECT_EQ(text_in("notice-title"), no_spaces("New conversation"));
  EXPECT_EQ(text_in("notice-body"), no_spaces("Totals are summed in cents now."));
  window->simulate_hover("notice-card");
  settle();
  // Opens the reply field with the focus in it, so the input and keystrokes that follow go there.
  window->simulate_click("notice-reply");
  window->simulate_input("   ");
  window->simulate_keystrokes("enter");
  settle();
  // Enter on blank text sends nothing and also leaves the three spaces in the field, which the
  // next input is added to.
  EXPECT_TRUE(seen("POST", "/api/tabs/c-done/input").empty());
  window->simulate_input(" ship it");
  window->simulate_keystrokes("enter");
  ASSERT_TRUE(settle_until([&] { return live_keys().empty(); }));
  auto sent = seen("POST", "/api/tabs/c-done/input");
  ASSERT_EQ(sent.size(), 1u);
  auto body = json::parse(sent[0].find("body")->as_string());
  // Three spaces from before and one in front of "ship it" make the four that must arrive.
  EXPECT_EQ(body->find("text")->as_string(), "    ship it");
  // Asks for the text to be submitted, not just typed into the input.
  EXPECT_TRUE(body->find("submit")->as_bool());
}

TEST_F(NoticeStackTest, ClickOpensTheAgentButADragDoesNot) {
  sync({}, {{"c-b", 1, false}, {"c-c", 1, false}});
  // Both cards have an element with this id. The drag below removes c-b, so the bounds found here
  // are those of the front card.
  auto b = window->bounds_of("notice-title");
  ASSERT_TRUE(b);
  gui::Point<gui::Pixels> at{b->origin.x + gui::px(4), b->origin.y + gui::px(4)};
  // A 40 px sideways drag thrown fast is a swipe: the card leaves and nothing opens.
  window->simulate_mouse_down(at);
  window->simulate_mouse_move({at.x + gui::px(40), at.y}, gui::MouseButton::Left);
  window->simulate_mouse_up({at.x + gui::px(40), at.y});
  settle();
  EXPECT_EQ(live_keys(), (std::vector<std::string>{"c-c"}));
  EXPECT_TRUE(opened.empty());
  // Lets c-b leave completely, so that the same id now finds the title of c-c.
  wait(1s);
  b = window->bounds_of("notice-title");
  ASSERT_TRUE(b);
  at = {b->origin.x + gui::px(4), b->origin.y + gui::px(4)};
  window->simulate_mouse_down(at);
  // 3 px is too little for a drag, so the press still counts as a click.
  window->simulate_mouse_move({at.x + gui::px(3), at.y}, gui::MouseButton::Left);
  window->simulate_mouse_up({at.x + gui::px(3), at.y});
  settle();
  EXPECT_EQ(opened, (std::vector<std::string>{"c-c"}));
  // Opening the agent also dismisses its card.
  EXPECT_TRUE(live_keys().empty());
}

}  // namespace

namespace {

TEST_F(NoticeStackTest, DeckPeeksFourteenPixelsAndFansOutWhilePointedAt) {
  sync({}, {{"c-b", 1, false}, {"c-c", 1, false}});
  // Lets both cards come to rest before their places are measured.
  wait(500ms);
  auto stack = window->bounds_of("notice-stack");
  auto front = window->bounds_of("notice-slot-c-b");
  auto back = window->bounds_of("notice-slot-c-c");
  ASSERT_TRUE(stack && front && back);
  auto bottom = [](const gui::Bounds<gui::Pixels>& b) { return b.origin.y.value + b.size.height.value; };
  auto right = [](const gui::Bounds<gui::Pixels>& b) { return b.origin.x.value + b.size.width.value; };
  // The test window is 1280 by 800 px, and the pile keeps 16 px from its right and bottom edges.
  EXPECT_FLOAT_EQ(right(*stack), 1280 - 16);
  EXPECT_FLOAT_EQ(bottom(*stack), 800 - 16);
  EXPECT_FLOAT_EQ(front->size.width.value, 360);
  EXPECT_NEAR(bottom(*front), bottom(*stack), 0.5);
  // 360 * 0.95 = 342.
  EXPECT_NEAR(back->size.width.value, 342, 0.5);  // 5 % smaller
  // The card behind has the front card's height, scaled about its middle, 14 px above it.
  float h = front->size.height.value;
  EXPECT_NEAR(back->size.height.value, h * 0.95f, 0.5);
  // Shrinking about the middle lowers the top edge by half of the lost height. With h = 100 the
  // top would be 14 px higher, then 2.5 px lower: 11.5 px above the front card's top.
  EXPECT_NEAR(back->origin.y.value, front->origin.y.value - 14 + 0.05f * h / 2, 0.5);

  window->simulate_hover("notice-stack");
  wait(500ms);
  front = window->bounds_of("notice-slot-c-b");
  back = window->bounds_of("notice-slot-c-c");
  ASSERT_TRUE(front && back);
  // Fanned out, the card behind is back at full size.
  EXPECT_FLOAT_EQ(back->size.width.value, 360);
  EXPECT_NEAR(bottom(*back), front->origin.y.value - 14, 0.5);  // a column with 14 px between
}

// While the desktop asks for no motion a new card stands in its place at once, opaque.
TEST_F(NoticeStackTest, ReducedMotionPutsANewCardInPlaceAtOnce) {
  // Set before the card is pushed, as the push is what would start its movement.
  t.app().set_reduced_motion(true);
  notices::NoticeHooks hooks;  // tweens as the application's stack has them
  hooks.cards_on_screen = [this](gui::App&) { return limit; };
  auto moving = NoticeStack::make(t.app(), *sidebar, client(), hooks);
  // Swaps the drawn stack. The fixture's own stack lives on but is no longer part of the window.
  host->update(t.app(), [&](Host& h, gui::Context<Host>& c) {
    h.stack = moving;
    c.notify();
  });
  moving.update(t.app(), [](NoticeStack& s, gui::Context<NoticeStack>& cx) { s.push({"c-b", 1, false}, cx); });
  settle();  // no time passes
  auto pile = window->bounds_of("notice-stack");
  auto front = window->bounds_of("notice-slot-c-b");
  ASSERT_TRUE(pile && front);
  // A card still on its way in would not share the pile's bottom edge yet.
  EXPECT_NEAR(front->origin.y.value + front->size.height.value, pile->origin.y.value + pile->size.height.value, 0.5);
}

// At 150 % the pile's margins, width and peek, and the gap of the fanned column, grow by half.
// The reconnecting banner along the bottom: where it reaches into the cards' column (a large
// zoom, a narrow window) the pile stands 8 px above it, and back in its corner once it goes;
// where it does not, the pile stays in the corner.
TEST_F(NoticeStackTest, ThePileStandsClearOfTheReconnectingBanner) {
  sync({}, {{"c-b", 1, false}});
  // Notifies even when the value does not change, so it also serves to redraw the host after the
  // zoom has changed.
  auto banner = [&](bool on) {
    host->update(t.app(), [&](Host& h, gui::Context<Host>& cx) {
      h.banner = on;
      cx.notify();
    });
    settle();
  };
  auto bottom = [&] {
    auto b = window->bounds_of("notice-stack");
    EXPECT_TRUE(b);
    return b ? b->origin.y.value + b->size.height.value : 0.f;
  };
  banner(true);
  // The pill spans x from 540 to 740, and the pile begins at 1280 - 16 - 360 = 904, so they do not
  // meet.
  EXPECT_FLOAT_EQ(bottom(), 800 - 16);  // 1280 px at 100 %: the pill lies left of the pile
  struct Zoom {
    // The zoom is global state. The destructor puts it back to 100 even when an ASSERT leaves the
    // test early, so later tests measure at the usual size.
    Zoom() { state::zoom::set(150); }
    ~Zoom() { state::zoom::set(100); }
  } zoom;
  banner(true);  // drawn again at the new zoom
  const auto pill = window->bounds_of("reconnecting-pill");
  ASSERT_TRUE(pill);
  // The 8 px gap grows with the zoom: 8 * 1.5 = 12. The pile now begins at 1280 - 24 - 540 = 716,
  // which is left of the pill's right edge.
  EXPECT_FLOAT_EQ(bottom(), pill->origin.y.value - 12);
  banner(false);
  EXPECT_FLOAT_EQ(bottom(), 800 - 24);
}

TEST_F(NoticeStackTest, ThePileFollowsTheInterfaceZoom) {
  struct Zoom {
    Zoom() { state::zoom::set(150); }
    ~Zoom() { state::zoom::set(100); }
  } zoom;
  // Pushed after the zoom is set, so the cards are laid out at 150 % from the start.
  sync({}, {{"c-b", 1, false}, {"c-c", 1, false}});
  wait(500ms);
  auto stack = window->bounds_of("notice-stack");
  auto front = window->bounds_of("notice-slot-c-b");
  auto back = window->bounds_of("notice-slot-c-c");
  ASSERT_TRUE(stack && front && back);
  auto bottom = [](const gui::Bounds<gui::Pixels>& b) { return b.origin.y.value + b.size.height.value; };
  auto right = [](const gui::Bounds<gui::Pixels>& b) { return b.origin.x.value + b.size.width.value; };
  EXPECT_FLOAT_EQ(right(*stack), 1280 - 24);
  EXPECT_FLOAT_EQ(bottom(*stack), 800 - 24);
  EXPECT_NEAR(front->size.width.value, 540, 0.5);
  // 360 * 1.5 = 540 for the front card, and 5 % less is 513 for the one behind.
  EXPECT_NEAR(back->size.width.value, 513, 0.5);
  float h = front->size.height.value;
  // The peek is 14 * 1.5 = 21 px; the shift from shrinking follows from h, which is already
  // zoomed.
  EXPECT_NEAR(back->origin.y.value, front->origin.y.value - 21 + 0.05f * h / 2, 0.5);
  // The stored height is the card's at 100 %: the same card is half as tall again.
  const float at_100 = stack_heights().at("c-b");
  // At 100 % the slot is 2 px taller than the stored height, and both parts are zoomed: a stored
  // 100 gives 153. Storing zoomed heights would apply the factor twice.
  EXPECT_NEAR(h, (at_100 + 2) * 1.5f, 0.5);

  window->simulate_hover("notice-stack");
  wait(500ms);
  front = window->bounds_of("notice-slot-c-b");
  back = window->bounds_of("notice-slot-c-c");
  ASSERT_TRUE(front && back);
  EXPECT_NEAR(back->size.width.value, 540, 0.5);
  EXPECT_NEAR(bottom(*back), front->origin.y.value - 21, 0.5);
}

}  // namespace

namespace {

TEST_F(NoticeStackTest, AChatThatAsksAQuestionShowsItAndOpensOnAClick) {
  // The pending part is a question this time, which the card cannot answer with Allow or Deny.
  hub().add_route(R"({"path":"/api/conversations/c-chat/chat","body":{"messages":[{"id":"m1","conversationId":"c-chat",)"
                  R"("seq":1,"role":"assistant","done":false,"createdAt":1,"turn":1,"parts":[{"kind":"question","id":"q-1",)"
                  R"("status":"pending","questions":[{"question":"Which base?","header":"","options":[],"multiSelect":false}]}]}]}})");
  sync({}, {{"c-chat", 1, true}});
  ASSERT_TRUE(settle_until([&] { return stack->read(t.app()).slots[0].card->read(t.app()).pending.has_value(); }));
  EXPECT_EQ(text_in("notice-body"), "Whichbase?");
  window->simulate_hover("notice-card");
  settle();
  // An engaged card with a question offers only this element, without permission buttons or a
  // reply field, and a click on it leads to the agent.
  EXPECT_TRUE(window->bounds_of("notice-what").has_value());
  EXPECT_FALSE(window->bounds_of("notice-allow").has_value());
  EXPECT_FALSE(window->bounds_of("notice-reply").has_value());
  window->simulate_click("notice-what");
  settle();
  EXPECT_EQ(opened, (std::vector<std::string>{"c-chat"}));
}

}  // namespace

namespace {

api::SpaceSummary listed_space(std::string id, std::string name, api::SpaceKind kind, std::optional<std::string> branch = {}) {
  api::SpaceSummary s;
  s.id = std::move(id);
  s.name = std::move(name);
  s.kind = kind;
  // Built from the member, because the parameter has been moved from by now.
  s.path = "/work/" + s.id;
  // Without a branch the space has no git data at all, the case in which the card shows no branch
  // chip.
  if (branch) {
    s.git.emplace();
    s.git->branch = std::move(branch);
  }
  return s;
}

TEST_F(NoticeStackTest, LocationLineChipsNameWorkspaceSpaceAndBranch) {
  api::SpaceListing listing;
  auto repo = listed_space("s-repo", "shop", api::SpaceKind::Folder, "main");
  // The worktree must be added before the repository is moved into the listing; afterwards repo no
  // longer holds the space.
  repo.children.push_back(listed_space("s-wt", "fix", api::SpaceKind::Worktree, "fix-totals"));
  listing.ungrouped.push_back(std::move(repo));
  listing.ungrouped.push_back(listed_space("s-brain", "Notes", api::SpaceKind::Brain));
  sidebar->update(t.app(), [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>&) {
    api::WorkspaceSummary w;
    w.id = "w1";
    w.name = "Acme";
    s.workspaces = {w};
    // With all workspaces shown the spaces are looked up per workspace; the second half of the
    // test uses the sidebar's single listing instead.
    s.workspace_listings = {{"w1", listing}};
    s.all_workspaces = true;
    // Index 0 is c-chat and 3 is c-b. No notify is needed, as the sync below draws the cards for
    // the first time.
    s.conversations[0].space_id = "s-wt";
    s.conversations[3].space_id = "s-brain";
  });
  sync({}, {{"c-chat", 1, false}, {"c-b", 1, false}});
  window->simulate_hover("notice-stack");
  wait(500ms);

  // Every workspace shown: the workspace's chip first; a worktree is named by its repository.
  auto has = [](const std::string& text, const std::string& part) { return text.find(no_spaces(part)) != std::string::npos; };
  EXPECT_TRUE(has(text_in("workspace-w1"), "Acme"));
  EXPECT_EQ(text_in("space-notice-c-chat"), "shop");
  EXPECT_EQ(text_in("branch-notice-c-chat"), "fix-totals");
  EXPECT_TRUE(has(text_in("notice-c-chat-place"), "Acme \u203a shop \u203a fix-totals"));
  // A space of the Brain kind is shown as "Documents", not by its own name "Notes".
  EXPECT_EQ(text_in("space-notice-c-b"), "Documents");
  EXPECT_FALSE(window->bounds_of("branch-notice-c-b").has_value());
  auto branch = window->bounds_of("branch-notice-c-chat");
  ASSERT_TRUE(branch);
  // An upper bound only: a chip may be narrower, as a long branch name must not take over the
  // line.
  EXPECT_LE(branch->size.width.value, 140);

  // The current workspace is not named; a space no workspace holds has no location line.
  sidebar->update(t.app(), [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& cx) {
    s.all_workspaces = false;
    s.listing = listing;
    s.workspace_listings.clear();
    // This id is in no listing, so there is nothing to name the place by.
    s.conversations[3].space_id = "s-gone";
    cx.notify();
  });
  settle();
  EXPECT_FALSE(window->bounds_of("workspace-w1").has_value());
  // Only the workspace goes; the repository and the branch stay in the same order.
  EXPECT_EQ(text_in("notice-c-chat-place"), no_spaces("shop \u203a fix-totals"));
  EXPECT_FALSE(window->bounds_of("notice-c-b-place").has_value());
}

}  // namespace

namespace {

// How many glyphs inside the element are painted in the colour.
int glyphs_in_color(gui::TestWindow& w, const std::string& id, gui::Rgba color) {
  // Draws first, so the bounds and the scene belong to the same frame.
  w.draw();
  auto area = w.bounds_of(id);
  // A missing element gives -1, which fails both a check for more than 0 and one for exactly 0.
  if (!area) return -1;
  float scale = w.window().scale_factor();
  int n = 0;
  for (const auto& s : w.scene().monochrome_sprites()) {
    // Icons are monochrome sprites too; only glyphs count.
    if (!std::get_if<gui::RenderGlyphParams>(&s.source)) continue;
    // Sprites are placed in device pixels and elements in logical ones. At a scale of 2, a sprite
    // at 100 that is 20 wide has its middle at 110 / 2 = 55.
    gui::Point<gui::Pixels> mid{gui::px((s.bounds.origin.x + s.bounds.size.width / 2) / scale),
                                gui::px((s.bounds.origin.y + s.bounds.size.height / 2) / scale)};
    if (!area->contains(mid)) continue;
    // Each colour channel may differ by just under 0.01 to allow for rounding; the alpha is not
    // compared.
    if (std::abs(s.color.r - color.r) < 0.01f && std::abs(s.color.g - color.g) < 0.01f && std::abs(s.color.b - color.b) < 0.01f) ++n;
  }
  return n;
}

TEST_F(NoticeStackTest, OnlyTheCardUnderThePointerLightsUp) {
  sync({}, {{"c-b", 1, false}, {"c-c", 1, false}});
  // Fans the pile out first, so that the cards stand clear of each other and the pointer can be
  // over just one.
  window->simulate_hover("notice-stack");
  wait(500ms);
  auto front = window->bounds_of("notice-slot-c-b");
  ASSERT_TRUE(front);
  window->simulate_mouse_move({front->origin.x + gui::px(40), front->origin.y + gui::px(20)});
  settle();
  const gui::Rgba accent = ui::pal().accent.to_rgba();
  EXPECT_GT(glyphs_in_color(*window, "notice-slot-c-b", accent), 0);
  EXPECT_EQ(glyphs_in_color(*window, "notice-slot-c-c", accent), 0);
}

}  // namespace

namespace {

// Engaging the card adds its controls: the one-line texts above them keep their height.
TEST_F(NoticeStackTest, AnEngagedCardKeepsItsCommandAndQuestion) {
  // This request has a reason as well as a command, so two one-line texts have to keep their place
  // above the buttons.
  hub().add_route(R"({"path":"/api/conversations/c-chat/chat","body":{"messages":[{"id":"m1","conversationId":"c-chat",)"
                  R"("seq":1,"role":"assistant","done":false,"createdAt":1,"turn":1,"parts":[{"kind":"permission","id":"perm-2",)"
                  R"("tool":"Bash","summary":"rm -rf dist","status":"pending","input":{"command":"rm -rf dist && npm run build"},)"
                  R"("reason":"Deletes the old bundles"}]}]}})");
  sync({}, {{"c-chat", 4, true}});
  ASSERT_TRUE(settle_until([&] { return stack->read(t.app()).slots[0].card->read(t.app()).pending.has_value(); }));
  window->simulate_hover("notice-card");
  settle();
  // Proves that the card is engaged; the texts below are checked in that state.
  ASSERT_TRUE(window->bounds_of("notice-allow").has_value());
  EXPECT_EQ(text_in("notice-command"), no_spaces("rm -rf dist && npm run build"));
  EXPECT_EQ(text_in("notice-reason"), no_spaces("Deletes the old bundles"));
}

}  // namespace

namespace {

// Growing an engaged card raises its header: a pointer that came in over the close button must
// find it still there when it clicks, not land on the card and open the agent.
TEST_F(NoticeStackTest, TheCloseButtonStaysUnderAPointerThatCameInOverIt) {
  hub().add_route(R"({"path":"/api/conversations/c-chat/chat","body":{"messages":[{"id":"m1","conversationId":"c-chat",)"
                  R"("seq":1,"role":"assistant","done":false,"createdAt":1,"turn":1,"parts":[{"kind":"permission","id":"perm-9",)"
                  R"("tool":"Bash","summary":"ls","status":"pending","reason":"It wants to look around.","input":{"command":"ls"}}]}]}})");
  sync({}, {{"c-chat", 1, true}});
  ASSERT_TRUE(settle_until([&] { return stack->read(t.app()).slots[0].card->read(t.app()).pending.has_value(); }));
  auto close = window->bounds_of("notice-dismiss");
  ASSERT_TRUE(close);
  // The resting place of the button, kept because the same point is used again after the card has
  // grown and folded back.
  gui::Point<gui::Pixels> at = close->center();
  window->simulate_mouse_move(at);
  settle();
  EXPECT_EQ(window->bounds_of("notice-dismiss"), close);
  // Coming in over the close button does not engage the card, so nothing grows and the button does
  // not move.
  EXPECT_FALSE(window->bounds_of("notice-allow").has_value());

  // On to the rest of the card: it engages; up to its raised close button: it stays engaged.
  auto title = window->bounds_of("notice-command");
  ASSERT_TRUE(title);
  window->simulate_mouse_move(title->center());
  settle();
  ASSERT_TRUE(window->bounds_of("notice-allow").has_value());
  auto raised = window->bounds_of("notice-dismiss");
  ASSERT_TRUE(raised);
  // The y axis runs downwards, so a smaller y means that the button has moved up with the header.
  EXPECT_LT(raised->origin.y, close->origin.y);
  window->simulate_mouse_move(raised->center());
  settle();
  // Once engaged, the card must not fold back when the pointer reaches the button, or the button
  // would drop away from under it.
  EXPECT_EQ(window->bounds_of("notice-dismiss"), raised);
  EXPECT_TRUE(window->bounds_of("notice-allow").has_value());

  // Out and in again over the close button: the card folds back, and the click closes it.
  window->simulate_mouse_move({gui::px(5), gui::px(5)});
  settle();
  // Compares the whole bounds with the first measurement: the card is exactly as it was at rest.
  EXPECT_EQ(window->bounds_of("notice-dismiss"), close);
  window->simulate_mouse_move(at);
  settle();
  window->simulate_mouse_down(at);
  window->simulate_mouse_up(at);
  settle();
  EXPECT_TRUE(live_keys().empty());
  // The click was taken by the button alone and did not go through to the card beneath it.
  EXPECT_TRUE(opened.empty());
}

}  // namespace
