// The chat view against the demo fixture hub: loading, live events, answers sent once, sends
// that fail and are retried, and the stream's resume after a reconnect.
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../remote/hub_process.h"
#include "../support/scene_text.h"
#include "../support/ui_fixture.h"
#include "gui/test_platform.h"
#include "json/json.h"
#include "kit/kit.h"
#include "kit/root.h"
#include "remote/connection.h"
#include "state/changes.h"
#include "state/shell_prefs.h"
#include "views/chat/inbox_dialog.h"
#include "views/chat/inbox_watch.h"
#include "views/chat/view.h"
#include "views/chat/studio_conversation.h"
#include "views/ui/common.h"

namespace {

using namespace std::chrono_literals;
using corvex::test::HubProcess;

// One demo hub serves this file's tests, and SetUp resets it before each. The pointer is not
// deleted, so no destructor runs for it at exit.
HubProcess& hub() {
  static HubProcess* process = new HubProcess({"--data", "demo"});
  return *process;
}

// Id, address and token come from the running process, which is why SetUp asserts that it started
// before a test builds a client.
api::ApiClient client() {
  corvex::remote::Host h;
  h.id = hub().server_id();
  h.name = "Studio";
  h.urls = {hub().url()};
  h.token = hub().token();
  return api::ApiClient(corvex::remote::Connection::create(h));
}

// The same path names the stream in the fixture's open counts, in pushes and in the request log,
// so a test can follow one stream through all three.
std::string events_path(const std::string& conversation) { return "/api/conversations/" + conversation + "/chat/events"; }

// parts is raw JSON placed between the brackets, so callers escape their own text. The
// conversation id and the turn are fixed. seq is what the resume point of the stream is worked out
// from, and done set to false makes a reply that is still being written.
std::string message_json(const std::string& id, std::uint64_t seq, const std::string& role, const std::string& parts,
                         bool done = true) {
  return R"({"id":")" + id + R"(","conversationId":"c-live","seq":)" + std::to_string(seq) + R"(,"role":")" + role +
         R"(","parts":[)" + parts + R"(],"createdAt":1764999460000,"turn":1,"done":)" + (done ? "true" : "false") + "}";
}

// Still pending, so its card has buttons; the request's id gives them their element ids,
// allow-perm-1 and deny-perm-1.
const std::string kPermission =
    R"({"kind":"permission","id":"perm-1","tool":"Bash","summary":"npm install","status":"pending"})";

// Tests address what they opened by index: open() adds to views and windows together, so views[i]
// is shown in windows[i]. The Studio tests add a window without a view; there window() and drawn()
// work, but read() has nothing to return.
class ChatViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(hub().started());
    hub().reset();
    // The ledger is shared by the whole process. An answer for perm-1 left over from one test
    // would keep the next test's click from sending anything.
    chat::AnswerLedger::shared().clear();
    kit::init(t.app());
  }
  void TearDown() override {
    // The handles go first and the queue is run afterwards, so that work started by their release
    // ends while the app still exists.
    views.clear();
    windows.clear();
    t.run_until_parked();
  }

  // Returns before the history has come; callers wait with settle() on loading or on the stream
  // count. The handle is the same one that read() uses for this index.
  gui::Entity<chat::ChatView> open(const std::string& conversation, gui::WindowOptions options = {}) {
    auto view = chat::ChatView::make(t.app(), client(), conversation, std::string("coder"));
    views.push_back(view);
    auto root = kit::Root::make(t.app(), gui::AnyView(view));
    windows.push_back(std::make_unique<gui::TestWindow>(
        t.open_window([root](gui::Window&, gui::App&) { return gui::AnyView(root); }, std::move(options))));
    return view;
  }
  gui::TestWindow& window(std::size_t i = 0) { return *windows.at(i); }
  const chat::ChatView& read(std::size_t i = 0) { return views.at(i).read(t.app()); }

  // Runs the app until `done` holds (the stream delivers on its own thread).
  bool settle(const std::function<bool()>& done) {
    // Up to 400 rounds with 10 ms of real sleep, so at least four seconds pass before it gives up.
    // The app's test clock is not moved: a condition that depends on an app timer has to call
    // advance_clock itself. done runs once a round, so it must bear being repeated.
    for (int i = 0; i < 400; ++i) {
      t.run_until_parked();
      if (done()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  // Asks the hub, not the view, how many streams are open on a path. An answer that does not parse
  // or has no entry for the path counts as 0. Tests wait on this before push(), or the event could
  // be sent with nobody listening.
  int open_streams(const std::string& path) {
    auto v = json::parse(hub().control("GET", "/__fixture/events"));
    if (!v) return 0;
    const auto* open = v->find("open");
    const auto* n = open ? open->find(path) : nullptr;
    return n && n->get_u64() ? static_cast<int>(*n->get_u64()) : 0;
  }
  // data is raw JSON and goes into the request unescaped. The view applies the event some time
  // later, so a test settles on events_applied or on the message itself before it checks anything.
  void push(const std::string& conversation, const std::string& data) {
    hub().control("POST", "/__fixture/events",
                  R"({"path":")" + events_path(conversation) + R"(","data":)" + data + "}");
  }
  // Requests of the log with this method and path; each with its body and query.
  std::vector<json::Value> seen(const std::string& method, const std::string& path) {
    std::vector<json::Value> out;
    json::Value log = hub().requests();
    if (!log.is_array()) return out;
    // Entries keep the order of the log, which lets tests take [1] as the second request. Method
    // and path are read without a check, so each entry has to carry both.
    for (const auto& e : log.as_array()) {
      if (e.find("method")->as_string() == method && e.find("path")->as_string() == path) out.push_back(e);
    }
    return out;
  }
  bool drawn(const std::string& id, std::size_t w = 0) {
    // Draws first, so the answer is about the state as it is now and not about an earlier frame. A
    // list row scrolled out of view is not drawn and counts as absent.
    window(w).draw();
    return window(w).bounds_of(id).has_value();
  }

  // Declared before the views and windows, so it is destroyed after them.
  gui::TestApp t;
  std::vector<gui::Entity<chat::ChatView>> views;
  std::vector<std::unique_ptr<gui::TestWindow>> windows;
};

TEST_F(ChatViewTest, LoadsTheHistoryAndShowsItsMessages) {
  open("c-checkout");
  ASSERT_TRUE(settle([&] { return !read().loading; }));
  EXPECT_FALSE(read().error);
  EXPECT_EQ(read().order, (std::vector<std::string>{"m1", "m2"}));
  EXPECT_TRUE(drawn("chat-message-m1"));
  EXPECT_TRUE(drawn("chat-message-m2"));
  EXPECT_FALSE(drawn("chat-loading"));
  ASSERT_TRUE(read().history);
  // The messages have been taken out of the history into messages and order; what stays here is
  // the chat's other state, such as the permission mode below.
  EXPECT_TRUE(read().history->messages.empty());
  EXPECT_EQ(read().history->permission_mode, std::optional<std::string>("default"));
}

TEST_F(ChatViewTest, FailedHistoryShowsTheErrorAndLiveMessagesStillArrive) {
  // Replaces the answer for this one path. The event stream has a path of its own and keeps
  // working, which is what the second half of the test needs.
  hub().add_route(R"({"path":"/api/conversations/c-live/chat","status":500,"body":{"error":"hub is down"}})");
  open("c-live");
  // Both conditions matter: the failed load has to be in, so that its error can be cleared later,
  // and the stream has to be open, or the push is lost.
  ASSERT_TRUE(settle([&] { return !read().loading && open_streams(events_path("c-live")) == 1; }));
  ASSERT_TRUE(read().error);
  EXPECT_TRUE(drawn("chat-error"));
  push("c-live", R"({"type":"message","message":)" + message_json("m1", 1, "user", R"({"kind":"text","text":"hi"})") + "}");
  ASSERT_TRUE(settle([&] { return read().messages.count("m1") == 1; }));
  EXPECT_FALSE(read().error);  // a user message clears it
  EXPECT_TRUE(drawn("chat-message-m1"));
}

// A history the hub sends but the chat cannot read (here a message of an unknown role) is named as
// such, not by the reader's message.
TEST_F(ChatViewTest, AnUnreadableHistorySaysSoInPlainWords) {
  hub().add_route(R"({"path":"/api/conversations/c-live/chat","body":{"messages":[)" +
                  message_json("m1", 1, "tool", R"({"kind":"text","text":"hi"})") + "]}}");
  open("c-live");
  ASSERT_TRUE(settle([&] { return !read().loading; }));
  ASSERT_TRUE(drawn("chat-error"));
  EXPECT_EQ(scene_text(window(), "chat-error"), no_spaces("Could not load the chat: the server's answer could not be read."));
}

// The hub's ids need not follow the conversation: the chat shows its messages by turn, and by id
// only within a turn, both from the history and as they arrive live.
TEST_F(ChatViewTest, MessagesShowByTurnWhateverTheirIds) {
  // Takes the turn as an argument, unlike message_json, because the turn is what decides the order
  // here.
  auto msg = [](const std::string& id, std::uint64_t seq, int turn, const std::string& role, const std::string& text, bool done) {
    return R"({"id":")" + id + R"(","conversationId":"c-live","seq":)" + std::to_string(seq) + R"(,"role":")" + role +
           R"(","parts":[{"kind":"text","text":")" + text + R"("}],"createdAt":1764999460000,"turn":)" + std::to_string(turn) +
           R"(,"done":)" + (done ? "true" : "false") + "}";
  };
  // The ids are chosen to mislead: sorted by id alone, c1 would come before p1 and p2, though it
  // belongs to the second turn.
  hub().add_route(R"({"path":"/api/conversations/c-live/chat","body":{"messages":[)" + msg("p1", 1, 1, "user", "first", true) + "," +
                  msg("p2", 2, 1, "assistant", "first answer", true) + "," + msg("c1", 3, 2, "user", "second", true) +
                  R"(],"seq":3,"pending":[],"running":true,"permissionMode":null,"modes":[]}})");
  open("c-live");
  ASSERT_TRUE(settle([&] { return !read().loading && open_streams(events_path("c-live")) == 1; }));
  EXPECT_EQ(read().order, (std::vector<std::string>{"p1", "p2", "c1"}));
  push("c-live", R"({"type":"message","message":)" + msg("c2", 4, 2, "assistant", "second answer", false) + "}");
  ASSERT_TRUE(settle([&] { return read().messages.count("c2") == 1; }));
  // c1 and c2 share turn 2, so between them the id decides.
  EXPECT_EQ(read().order, (std::vector<std::string>{"p1", "p2", "c1", "c2"}));
  // The reply still being written is the last one shown: the agent is answering.
  EXPECT_EQ(read().current_activity(), chat::ChatActivity::Streaming);
  window().draw();
  // order is the view's own list; the top edges show that the drawn rows follow it as well.
  std::vector<float> tops;
  for (const char* id : {"chat-message-p1", "chat-message-p2", "chat-message-c1", "chat-message-c2"}) {
    auto b = window().bounds_of(id);
    ASSERT_TRUE(b) << id;
    tops.push_back(b->origin.y.value);
  }
  EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end())) << tops[0] << " " << tops[1] << " " << tops[2] << " " << tops[3];
}

TEST_F(ChatViewTest, LiveDeltasGrowTheMessageAndReconnectResumesBeforeIt) {
  open("c-live");
  ASSERT_TRUE(settle([&] { return !read().loading && open_streams(events_path("c-live")) == 1; }));
  push("c-live", R"({"type":"message","message":)" + message_json("m1", 1, "user", R"({"kind":"text","text":"go"})") + "}");
  // With seq 7 the resume point checked below cannot be mistaken for a count of messages.
  push("c-live", R"({"type":"message","message":)" +
                     message_json("m2", 7, "assistant", R"({"kind":"text","text":"Work"})", false) + "}");
  // Part 0 exists and grows to "Working". Part 1 is one past the end and becomes a new part. Part
  // 5 would leave a gap and is dropped, as is the piece for a message the view does not have.
  push("c-live", R"({"type":"delta","messageId":"m2","part":0,"text":"ing"})");
  push("c-live", R"({"type":"delta","messageId":"m2","part":1,"text":"next"})");
  push("c-live", R"({"type":"delta","messageId":"m2","part":5,"text":"lost"})");
  push("c-live", R"({"type":"delta","messageId":"nope","part":0,"text":"lost"})");
  // Two messages and four deltas: dropped pieces count as applied too, so this waits for the last
  // push and not just for the last one with a visible effect.
  ASSERT_TRUE(settle([&] { return read().events_applied == 6; }));
  const auto& parts = read().messages.at("m2").parts;
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(std::get<api::ChatTextPart>(parts[0]).text, "Working");
  EXPECT_EQ(std::get<api::ChatTextPart>(parts[1]).text, "next");
  EXPECT_EQ(read().current_activity(), chat::ChatActivity::Streaming);

  // The hub ends the stream: the view comes back after its back-off, from just before m2.
  hub().control("POST", "/__fixture/events/close", R"({"path":")" + events_path("c-live") + R"("})");
  // The clock moves inside the condition because the back-off starts only once the view has
  // noticed the end of the stream. A single advance before that would pass unused. Two seconds
  // exceed the first wait, which is one second at most.
  ASSERT_TRUE(settle([&] {
    t.advance_clock(2s);
    return seen("GET", events_path("c-live")).size() == 2;
  }));
  auto second = seen("GET", events_path("c-live"))[1];
  // m2 is still open with seq 7, so the view asks for what follows 6. That takes in m2 itself,
  // whose text may have grown while no stream was open.
  EXPECT_EQ(second.find("query")->find("after")->as_string(), "6");
}

// The history can answer after the stream has already grown a message: the older copy in that
// answer does not replace what the stream brought, and the next pieces go on from it.
TEST_F(ChatViewTest, ALateHistoryKeepsWhatTheStreamBroughtMeanwhile) {
  // The delay makes the order certain: the stream opens and brings its two events while this
  // answer, with the shorter text "Read" for m2, is still held back.
  hub().add_route(R"({"path":"/api/conversations/c-live/chat","delayMs":1500,"body":{"messages":[)" +
                  message_json("m1", 1, "user", R"({"kind":"text","text":"go"})") + "," +
                  message_json("m2", 2, "assistant", R"({"kind":"text","text":"Read"})", false) +
                  R"(],"seq":2,"pending":[],"running":true,"permissionMode":null,"modes":[]}})");
  open("c-live");
  // The stream's events come while the history is still on its way (the app runs meanwhile).
  std::atomic<bool> pushed_early = false;
  // A thread of its own, since the settle() below keeps this one busy until the history is in. It
  // talks to the hub alone and does not touch the app.
  std::thread pusher([&] {
    // Waits up to about a second for the stream, so that the events are not sent before anyone
    // listens.
    for (int i = 0; i < 100 && open_streams(events_path("c-live")) != 1; ++i) std::this_thread::sleep_for(10ms);
    push("c-live", R"({"type":"message","message":)" +
                       message_json("m2", 2, "assistant", R"({"kind":"text","text":"Reading the totals"})", false) + "}");
    push("c-live", R"({"type":"delta","messageId":"m2","part":0,"text":" module."})");
    pushed_early = true;
  });
  ASSERT_TRUE(settle([&] { return !read().loading; }));
  pusher.join();
  // Read after the join, so the flag tells for certain that both pushes were made.
  ASSERT_TRUE(pushed_early);
  ASSERT_TRUE(settle([&] { return read().events_applied == 2; }));
  // A piece that comes after the history. Had the older copy replaced m2, the text would now be
  // "Read Found it." instead of the full sentence.
  push("c-live", R"({"type":"delta","messageId":"m2","part":0,"text":" Found it."})");
  ASSERT_TRUE(settle([&] { return read().events_applied == 3; }));
  EXPECT_EQ(read().order, (std::vector<std::string>{"m1", "m2"}));
  EXPECT_EQ(std::get<api::ChatTextPart>(read().messages.at("m2").parts.at(0)).text, "Reading the totals module. Found it.");
  EXPECT_NE(no_spaces(scene_text(window(), "chat-message-m2")).find(no_spaces("Reading the totals module. Found it.")),
            std::string::npos);
}

// Streams that end without an event wait longer each time before the next connection (half to
// all of 1, 2, 4, 8 s); one event brings the wait back to the first.
TEST_F(ChatViewTest, TheLiveBackOffGrowsWhileStreamsEndEmptyAndOneEventResetsIt) {
  open("c-live");
  ASSERT_TRUE(settle([&] { return !read().loading && open_streams(events_path("c-live")) == 1; }));
  // connections is the number of stream requests the log must hold after this wait, the first
  // connection included. The caller passes n + 2: for n = 0, stream one is closed and the second
  // is awaited.
  auto end_stream_and_wait = [&](std::size_t connections) -> std::chrono::nanoseconds {
    hub().control("POST", "/__fixture/events/close", R"({"path":")" + events_path("c-live") + R"("})");
    EXPECT_TRUE(settle([&] { return read().live_backoff.has_value(); }));
    // The wait may lie anywhere in its range, so it is read from the view; the clock is then moved
    // to just before and just after it.
    const auto wait = read().live_backoff.value_or(std::chrono::nanoseconds(0));
    // Not before the wait is over; then at once.
    t.advance_clock(std::chrono::duration_cast<gui::Duration>(wait) - 10ms);
    t.run_until_parked();
    // Real time, so that a request sent too early would have reached the hub's log before it is
    // counted.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(seen("GET", events_path("c-live")).size(), connections - 1);
    t.advance_clock(20ms);
    EXPECT_TRUE(settle([&] {
      return seen("GET", events_path("c-live")).size() == connections && open_streams(events_path("c-live")) == 1;
    }));
    return wait;
  };
  for (std::size_t n = 0; n < 4; ++n) {
    const auto wait = end_stream_and_wait(n + 2);
    // The bounds double each round: 500 to 1000 ms for n = 0, then 1000 to 2000, 2000 to 4000 and
    // 4000 to 8000.
    EXPECT_GE(wait, std::chrono::milliseconds(500 << n)) << n;
    EXPECT_LT(wait, std::chrono::milliseconds(1000 << n)) << n;
  }
  push("c-live", R"({"type":"message","message":)" + message_json("m1", 1, "user", R"({"kind":"text","text":"hi"})") + "}");
  ASSERT_TRUE(settle([&] { return read().events_applied == 1; }));
  // The sixth connection: the first, four from the loop and this one. The wait before it was at
  // least 4000 ms, so a result under 1000 shows that the event reset it.
  const auto wait = end_stream_and_wait(6);
  EXPECT_LT(wait, std::chrono::milliseconds(1000));
}

TEST_F(ChatViewTest, PermissionAnswerIsSentOnceAcrossClicksAndWindows) {
  open("c-live");
  open("c-live");
  // Two views of one conversation hold a stream each, so both receive the card.
  ASSERT_TRUE(settle([&] { return open_streams(events_path("c-live")) == 2; }));
  push("c-live", R"({"type":"message","message":)" + message_json("m1", 1, "assistant", kPermission, false) + "}");
  ASSERT_TRUE(settle([&] { return read(0).messages.count("m1") && read(1).messages.count("m1"); }));
  ASSERT_TRUE(drawn("allow-perm-1", 0));
  ASSERT_TRUE(drawn("allow-perm-1", 1));
  // The hub holds the answer a while, so the second click lands while it is in flight.
  hub().add_route(R"({"method":"POST","path":"/api/conversations/c-live/chat/answers","delayMs":200,"body":{}})");
  // The first click claims the request in the shared ledger. The second in the same window and the
  // one in the other window both find it taken, although the latter chose another answer.
  window(0).simulate_click("allow-perm-1");
  window(0).simulate_click("allow-perm-1");
  window(1).simulate_click("deny-perm-1");
  ASSERT_TRUE(settle([&] {
    return chat::AnswerLedger::shared().state("c-live", "perm-1") == chat::AnswerLedger::State::Delivered;
  }));
  // Delivered: another click (before the hub's new status arrives) sends nothing either.
  window(1).simulate_click("allow-perm-1");
  t.run_until_parked();
  auto answers = seen("POST", "/api/conversations/c-live/chat/answers");
  // One request in all, and below it is checked that it carries the first click's choice.
  ASSERT_EQ(answers.size(), 1u);
  auto body = json::parse(answers[0].find("body")->as_string());
  EXPECT_EQ(body->find("requestId")->as_string(), "perm-1");
  EXPECT_EQ(body->find("behavior")->as_string(), "allow");

  // Once the hub marks it answered, the card shows the status and no buttons.
  std::string done = R"({"kind":"permission","id":"perm-1","tool":"Bash","summary":"npm install","status":"allowed"})";
  // The same message id with a new status: this copy takes the place of the earlier one, and the
  // card changes with it.
  push("c-live", R"({"type":"message","message":)" + message_json("m1", 1, "assistant", done, false) + "}");
  ASSERT_TRUE(settle([&] { return !drawn("allow-perm-1", 0); }));
}

TEST_F(ChatViewTest, FailedAnswerSaysSoAndCanBeSentAgain) {
  open("c-live");
  ASSERT_TRUE(settle([&] { return open_streams(events_path("c-live")) == 1; }));
  push("c-live", R"({"type":"message","message":)" + message_json("m1", 1, "assistant", kPermission, false) + "}");
  ASSERT_TRUE(settle([&] { return drawn("allow-perm-1"); }));
  // Fails one answer only; with times at 1 the second answer no longer meets this route.
  hub().add_route(
      R"({"method":"POST","path":"/api/conversations/c-live/chat/answers","status":500,"body":{"error":"agent gone"},"times":1})");
  window().simulate_click("allow-perm-1");
  ASSERT_TRUE(settle([&] { return drawn("chat-answer-error-perm-1"); }));
  EXPECT_EQ(read().failures_shown.size(), 1u);
  // No state at all, neither in flight nor delivered: the failure gave the claim back. Otherwise
  // the next click would be refused.
  EXPECT_FALSE(chat::AnswerLedger::shared().state("c-live", "perm-1"));

  window().simulate_click("deny-perm-1");
  ASSERT_TRUE(settle([&] { return seen("POST", "/api/conversations/c-live/chat/answers").size() == 2; }));
  t.run_until_parked();
  // The error under the card belongs to the failed attempt and goes once a new one succeeds.
  EXPECT_FALSE(drawn("chat-answer-error-perm-1"));
  auto body = json::parse(seen("POST", "/api/conversations/c-live/chat/answers")[1].find("body")->as_string());
  // The second answer may differ from the first, since the hub never accepted one.
  EXPECT_EQ(body->find("behavior")->as_string(), "deny");
}

TEST_F(ChatViewTest, QuestionAnswersCarryTheChosenOptionsOnce) {
  open("c-live");
  ASSERT_TRUE(settle([&] { return open_streams(events_path("c-live")) == 1; }));
  std::string question =
      R"({"kind":"question","id":"q-1","status":"pending","questions":[{"question":"Which database?","header":"DB",)"
      R"("options":[{"label":"Postgres","description":""},{"label":"SQLite","description":""}]}]})";
  push("c-live", R"({"type":"message","message":)" + message_json("m1", 1, "assistant", question, false) + "}");
  // An option's element id is put together from the request id, the question's text and the
  // option's label.
  ASSERT_TRUE(settle([&] { return drawn("option-q-1-Which database?-SQLite"); }));
  window().simulate_click("option-q-1-Which database?-Postgres");
  window().simulate_click("option-q-1-Which database?-SQLite");  // a single choice: the second replaces the first
  window().simulate_click("option-q-1-Which database?-SQLite");  // and a second click on it keeps it chosen
  // A click with count 2 and then another one: repeated clicks must still lead to a single
  // request.
  window().simulate_click("answer-q-1", gui::MouseButton::Left, 2);
  window().simulate_click("answer-q-1");
  ASSERT_TRUE(settle([&] { return chat::AnswerLedger::shared().state("c-live", "q-1").has_value() &&
                                  *chat::AnswerLedger::shared().state("c-live", "q-1") == chat::AnswerLedger::State::Delivered; }));
  auto answers = seen("POST", "/api/conversations/c-live/chat/answers");
  ASSERT_EQ(answers.size(), 1u);
  auto body = json::parse(answers[0].find("body")->as_string());
  EXPECT_EQ(body->find("requestId")->as_string(), "q-1");
  // Answers are keyed by the question's text, and the value is the label of the option chosen
  // last.
  EXPECT_EQ(body->find("answers")->find("Which database?")->as_string(), "SQLite");
}

TEST_F(ChatViewTest, FailedSendShowsRetryWhichSendsTheSameText) {
  open("c-live");
  ASSERT_TRUE(settle([&] { return !read().loading; }));
  // The first send fails; the retry no longer meets this route.
  hub().add_route(
      R"({"method":"POST","path":"/api/conversations/c-live/chat/messages","status":500,"body":{"error":"no agent"},"times":1})");
  // Calls send() directly, so the composer plays no part in the turn's state here.
  views[0].update(t.app(), [](chat::ChatView& v, gui::Context<chat::ChatView>& cx) { v.send("Fix the tests", {}, cx); });
  // Counts as working from the moment of sending, before the hub has said anything.
  EXPECT_TRUE(read().is_working());
  ASSERT_TRUE(settle([&] { return read().turn.failure.has_value(); }));
  EXPECT_FALSE(read().turn.awaiting_reply);
  ASSERT_TRUE(drawn("chat-retry"));
  window().simulate_click("chat-retry");
  // The banner goes with the click and does not wait for the hub to accept the second send.
  EXPECT_FALSE(read().turn.failure);
  ASSERT_TRUE(settle([&] { return seen("POST", "/api/conversations/c-live/chat/messages").size() == 2; }));
  t.run_until_parked();
  // Checked again after queued work has run, so that a late result would show.
  EXPECT_FALSE(read().turn.failure);
  auto body = json::parse(seen("POST", "/api/conversations/c-live/chat/messages")[1].find("body")->as_string());
  EXPECT_EQ(body->find("text")->as_string(), "Fix the tests");
}

// The demo chat's last reply is still open, so the view counts as working: Retry still sends.
TEST_F(ChatViewTest, RetrySendsAgainWhileTheLastReplyIsStillOpen) {
  open("c-checkout");
  ASSERT_TRUE(settle([&] { return !read().loading; }));
  // States the condition the test depends on: this chat is working before anything is sent.
  ASSERT_TRUE(read().is_working());
  hub().add_route(
      R"({"method":"POST","path":"/api/conversations/c-checkout/chat/messages","status":500,"body":{"error":"no agent"},"times":1})");
  views[0].update(t.app(), [](chat::ChatView& v, gui::Context<chat::ChatView>& cx) { v.send("Sum in cents", {}, cx); });
  ASSERT_TRUE(settle([&] { return read().turn.failure.has_value(); }));
  ASSERT_TRUE(drawn("chat-retry"));
  window().simulate_click("chat-retry");
  EXPECT_FALSE(read().turn.failure);
  ASSERT_TRUE(settle([&] { return seen("POST", "/api/conversations/c-checkout/chat/messages").size() == 2; }));
  auto body = json::parse(seen("POST", "/api/conversations/c-checkout/chat/messages")[1].find("body")->as_string());
  EXPECT_EQ(body->find("text")->as_string(), "Sum in cents");
}

TEST_F(ChatViewTest, StoppingEndsTheWaitAtOnceAndALateFailureShowsNothing) {
  open("c-live");
  ASSERT_TRUE(settle([&] { return !read().loading; }));
  // The delay keeps the failure on its way while the interrupt is made.
  hub().add_route(
      R"({"method":"POST","path":"/api/conversations/c-live/chat/messages","status":500,"delayMs":150,"body":{"error":"x"}})");
  // Both calls in one update, so no answer can be handled between them.
  views[0].update(t.app(), [](chat::ChatView& v, gui::Context<chat::ChatView>& cx) {
    v.send("hello", {}, cx);
    v.interrupt(cx);
  });
  // Idle at once: stopping does not wait for the hub to confirm the interrupt.
  EXPECT_FALSE(read().is_working());
  ASSERT_TRUE(settle([&] { return seen("POST", "/api/conversations/c-live/chat/interrupt").size() == 1 &&
                                  seen("POST", "/api/conversations/c-live/chat/messages").size() == 1; }));
  t.run_until_parked();
  EXPECT_FALSE(read().turn.failure);
}

TEST_F(ChatViewTest, ReleasingTheViewEndsTheStreamWithoutReconnecting) {
  open("c-live");
  ASSERT_TRUE(settle([&] { return open_streams(events_path("c-live")) == 1; }));
  // These two outlive the view: the weak handle tells whether the entity is gone, the flag whether
  // its stream was told to stop.
  auto weak = views[0].downgrade();
  auto closed = read().closed_flag();
  // The window shows a root that holds the view, so the windows have to close and the fixture's
  // own handles have to go. With either left, the weak handle would still upgrade.
  for (auto& w : windows) t.app().close_window(w->id());
  views.clear();
  windows.clear();
  t.app().update([](gui::App&) {});  // dropped entities go when an update ends
  t.run_until_parked();
  ASSERT_FALSE(weak.upgrade());
  ASSERT_TRUE(closed->load());
  // The hub notices a closed stream when it next writes to it.
  ASSERT_TRUE(settle([&] {
    // In server-sent events a line that starts with a colon is a comment: it puts bytes on the
    // wire without being an event. It is written again on each round until the hub sees that
    // nobody reads.
    hub().control("POST", "/__fixture/events", R"({"path":")" + events_path("c-live") + R"(","raw":": ping\n\n"})");
    return open_streams(events_path("c-live")) == 0;
  }));
  // Far beyond the first back-off, so a reconnect left on a timer would have fired by now and
  // would show as a second request.
  t.advance_clock(60s);
  t.run_until_parked();
  EXPECT_EQ(seen("GET", events_path("c-live")).size(), 1u);
}

}  // namespace

namespace {

// The working row and the failure banner come right after the last message, as the list's last
// row, not pinned to the bottom of a tall pane far below it.
TEST_F(ChatViewTest, ThinkingAndTheFailureFollowTheLastMessage) {
  open("c-live");
  ASSERT_TRUE(settle([&] { return !read().loading && open_streams(events_path("c-live")) == 1; }));
  push("c-live", R"({"type":"message","message":)" + message_json("m1", 1, "user", R"({"kind":"text","text":"hi"})") + "}");
  ASSERT_TRUE(settle([&] { return read().messages.size() == 1; }));
  window().simulate_click("chat-input");
  window().simulate_input("Fix the rounding");
  window().simulate_keystrokes("enter");
  // True when the row starts 0 to 40 px below m1 and more than 200 px of the list remain free
  // beneath it. A row pinned to the bottom of the pane would fail on both counts. Anything not
  // drawn also gives false.
  auto below_message = [&](const std::string& id) {
    window().draw();
    auto message = window().bounds_of("chat-message-m1");
    auto row = window().bounds_of(id);
    auto list = window().bounds_of("chat-list");
    if (!message || !row || !list) return false;
    float gap = row->origin.y.value - (message->origin.y.value + message->size.height.value);
    float room = list->origin.y.value + list->size.height.value - (row->origin.y.value + row->size.height.value);
    return gap >= 0 && gap <= 40 && room > 200;
  };
  EXPECT_TRUE(below_message("chat-thinking"));
  // Ends the first turn, so that the next message can be sent and can fail.
  window().simulate_keystrokes("escape");
  hub().add_route(R"({"path":"/api/conversations/c-live/chat/messages","method":"POST","status":500,"body":{"error":"hub is down"}})");
  window().simulate_input("Then run the tests");
  window().simulate_keystrokes("enter");
  ASSERT_TRUE(settle([&] { return read().turn.failure.has_value(); }));
  EXPECT_TRUE(below_message("chat-failure"));
  EXPECT_TRUE(drawn("chat-retry"));
}

TEST_F(ChatViewTest, ComposerSendsTheTrimmedTextOnEnterAndEscapeStops) {
  open("c-live");
  ASSERT_TRUE(settle([&] { return !read().loading; }));
  ASSERT_TRUE(drawn("chat-send"));
  window().simulate_click("chat-input");
  window().simulate_keystrokes("enter");  // nothing to send
  window().simulate_input("   ");
  window().simulate_keystrokes("enter");
  t.run_until_parked();
  // Neither an empty input nor one of blanks starts a turn.
  EXPECT_FALSE(read().turn.awaiting_reply);

  window().simulate_input("  Fix the rounding  ");
  // Adds a line break to the text; plain enter would send it.
  window().simulate_keystrokes("shift-enter");
  window().simulate_input("then run the tests");
  window().simulate_keystrokes("enter");
  EXPECT_TRUE(read().turn.awaiting_reply);
  // The composer is emptied at the time of sending, before the hub has answered.
  EXPECT_EQ(read().composer->read(t.app()).text(), "");
  ASSERT_TRUE(drawn("chat-stop"));
  // While the agent works, the stop button stands in for the send button.
  EXPECT_FALSE(drawn("chat-send"));
  EXPECT_TRUE(drawn("chat-thinking"));  // waiting for the reply's first part
  ASSERT_TRUE(settle([&] { return seen("POST", "/api/conversations/c-live/chat/messages").size() == 1; }));
  auto body = json::parse(seen("POST", "/api/conversations/c-live/chat/messages")[0].find("body")->as_string());
  // Trimming is at the two ends of the whole text: the blanks before "Fix" are gone, but the two
  // before the line break stay.
  EXPECT_EQ(body->find("text")->as_string(), "Fix the rounding  \nthen run the tests");

  window().simulate_keystrokes("escape");
  EXPECT_FALSE(read().is_working());
  EXPECT_FALSE(drawn("chat-thinking"));
  ASSERT_TRUE(settle([&] { return seen("POST", "/api/conversations/c-live/chat/interrupt").size() == 1; }));
}

}  // namespace

namespace {

// Escape stops a working agent only: an open menu takes the key first, an idle chat ignores it.
TEST_F(ChatViewTest, EscapeClosesAnOpenMenuFirstAndDoesNothingWhileIdle) {
  // c-live is idle, and c-rate comes from the demo data with a reply still open, so the two
  // windows give both sides of the rule.
  open("c-live");
  open("c-rate");
  ASSERT_TRUE(settle([&] { return !read(0).loading && !read(1).loading && read(1).history; }));
  window(0).simulate_click("chat-input");
  window(0).simulate_keystrokes("escape");
  t.run_until_parked();
  EXPECT_TRUE(seen("POST", "/api/conversations/c-live/chat/interrupt").empty());

  ASSERT_TRUE(read(1).is_working());
  window(1).simulate_click("chat-input");
  ASSERT_TRUE(drawn("chat-mode", 1));
  window(1).simulate_click("chat-mode");
  window(1).draw();
  ASSERT_TRUE(drawn("menu-row-Ask first", 1));
  // The menu takes this key. The chat behind it must not see it, which the empty request log and
  // the stop button below show.
  window(1).simulate_keystrokes("escape");
  t.run_until_parked();
  EXPECT_FALSE(drawn("menu-row-Ask first", 1));
  EXPECT_TRUE(seen("POST", "/api/conversations/c-rate/chat/interrupt").empty());
  EXPECT_TRUE(drawn("chat-stop", 1));
  // With the menu gone, the same key now reaches the chat and stops the agent.
  window(1).simulate_keystrokes("escape");
  ASSERT_TRUE(settle([&] { return seen("POST", "/api/conversations/c-rate/chat/interrupt").size() == 1; }));
}

TEST_F(ChatViewTest, DemoConversationWithToolCallsWaitsOnAPermissionAndAQuestion) {
  open("c-rate");
  ASSERT_TRUE(settle([&] { return !read().loading; }));
  // The message after << is evaluated only when the check fails, and then there is an error to
  // dereference.
  ASSERT_FALSE(read().error) << *read().error;
  EXPECT_EQ(read().messages.size(), 46u);
  // Requests are looked up by their own id across the messages, not by the id of the message that
  // holds them. The question member tells a question from a permission.
  EXPECT_TRUE(chat::pending_request(read().messages, "perm-docker"));
  auto question = chat::pending_request(read().messages, "q-storage");
  ASSERT_TRUE(question);
  EXPECT_TRUE(question->question);
  EXPECT_EQ(read().current_activity(), chat::ChatActivity::Streaming);
  // A fresh view follows the newest message; the virtual list draws the rows in view only.
  EXPECT_TRUE(drawn("chat-message-r0046"));
  EXPECT_FALSE(drawn("chat-message-r0001"));
}

}  // namespace

namespace {

TEST_F(ChatViewTest, StudioPageOpensATerminalConversationAsAChat) {
  std::vector<std::string> forgotten;
  views::StudioHooks hooks;
  // Records the keys the page asks to drop. The lambda refers to a local, so the list has to
  // outlive the page's use of the hooks.
  hooks.forget_view = [&](const std::string& key, gui::App&) { forgotten.push_back(key); };
  auto page = views::StudioConversationPage::make(t.app(), client(), std::string("c-login"), hooks);
  windows.push_back(std::make_unique<gui::TestWindow>(t.open_window([page](gui::Window&, gui::App&) { return gui::AnyView(page); })));
  EXPECT_FALSE(drawn("studio-notice"));  // the summary has not come yet
  api::ConversationSummary summary;
  summary.id = "c-login";
  summary.title = "Fix the login redirect";
  summary.mode = api::ConversationMode::Terminal;
  page.update(t.app(), [&](views::StudioConversationPage& p, auto& cx) { p.set_summary(summary, cx); });
  ASSERT_TRUE(drawn("open-as-chat"));

  // Refuses once. The page then shows the error and lets go of no view, as the conversation has
  // not changed.
  hub().add_route(R"({"method":"POST","path":"/api/conversations/c-login/mode","status":409,"body":{"error":"agent busy"},"times":1})");
  window().simulate_click("open-as-chat");
  ASSERT_TRUE(settle([&] { return drawn("studio-error"); }));
  EXPECT_TRUE(forgotten.empty());

  hub().add_route(R"({"method":"POST","path":"/api/conversations/c-login/mode","status":204})");
  // The counter is process-wide and may have been raised by earlier tests, so only the difference
  // is checked.
  auto before = changes::counter(changes::ChangeTopic::Conversations);
  window().simulate_click("open-as-chat");
  ASSERT_TRUE(settle([&] { return !forgotten.empty(); }));
  // Both keys held for the conversation are dropped, the chat's and the terminal agent's, in this
  // order.
  EXPECT_EQ(forgotten, (std::vector<std::string>{"chat:c-login", "agent:c-login"}));
  EXPECT_EQ(changes::counter(changes::ChangeTopic::Conversations), before + 1);
  // The error of the refused attempt goes when the next one succeeds.
  EXPECT_FALSE(drawn("studio-error"));
  auto posts = seen("POST", "/api/conversations/c-login/mode");
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(json::parse(posts[1].find("body")->as_string())->find("mode")->as_string(), "chat");

  // Once the hub reports chat mode, the page shows the chat.
  summary.mode = api::ConversationMode::Chat;
  // The accepted request alone does not switch the page: the chat appears once a summary with the
  // new mode arrives.
  page.update(t.app(), [&](views::StudioConversationPage& p, auto& cx) { p.set_summary(summary, cx); });
  EXPECT_TRUE(drawn("chat-view"));
}

TEST_F(ChatViewTest, AnEmptyStudioChatShowsItsAgentsLogo) {
  // With no messages the chat shows its empty state, which is where the logo stands; the context
  // route below tells which agent runs.
  hub().add_route(R"({"method":"GET","path":"/api/conversations/c-ledger/chat","body":{"messages":[],"seq":0,"pending":[],"running":false,"permissionMode":null,"modes":[]}})");
  hub().add_route(R"({"path":"/api/conversations/c-ledger/context","body":{"conversationId":"c-ledger","tool":"claude","seat":"claude:work","limits":{}}})");
  auto page = views::StudioConversationPage::make(t.app(), client(), std::string("c-ledger"), {});
  windows.push_back(std::make_unique<gui::TestWindow>(t.open_window([page](gui::Window&, gui::App&) { return gui::AnyView(page); })));
  api::ConversationSummary summary;
  summary.id = "c-ledger";
  summary.title = "Clean release build";
  summary.mode = api::ConversationMode::Chat;
  page.update(t.app(), [&](views::StudioConversationPage& p, auto& cx) { p.set_summary(summary, cx); });
  // The agent options come through a request of their own. Waiting for it first keeps apart two
  // failures: options that were not asked for, and a logo that was not drawn.
  ASSERT_TRUE(settle([&] { return drawn("chat-empty") && seen("GET", "/api/agent-options").size() == 1; }));
  EXPECT_TRUE(settle([&] { return drawn("chat-empty-logo"); }));
}

// A chat turned into a terminal agent and back is a new chat on the hub: the page builds a fresh
// chat view, which loads that chat, instead of showing the one it held before.
TEST_F(ChatViewTest, StudioPageShowsAFreshChatAfterTheModeChangedTwice) {
  auto page = views::StudioConversationPage::make(t.app(), client(), std::string("c-checkout"), {});
  windows.push_back(std::make_unique<gui::TestWindow>(t.open_window([page](gui::Window&, gui::App&) { return gui::AnyView(page); })));
  api::ConversationSummary summary;
  summary.id = "c-checkout";
  summary.mode = api::ConversationMode::Chat;
  // Changes the mode the way the page learns of it in use, through a new summary for the same
  // conversation.
  auto hand_over = [&](api::ConversationMode mode) {
    summary.mode = mode;
    page.update(t.app(), [&](views::StudioConversationPage& p, auto& cx) { p.set_summary(summary, cx); });
  };
  const std::string history = "/api/conversations/c-checkout/chat";
  hand_over(api::ConversationMode::Chat);
  // One history request so far: the first chat view has loaded and shows its message.
  ASSERT_TRUE(settle([&] { return drawn("chat-message-m1") && seen("GET", history).size() == 1; }));
  hand_over(api::ConversationMode::Terminal);
  ASSERT_TRUE(drawn("open-as-chat"));
  hand_over(api::ConversationMode::Chat);
  // A second history request shows that a new view was built; chat-view being drawn would not tell
  // a fresh view from the old one.
  EXPECT_TRUE(settle([&] { return seen("GET", history).size() == 2; }));
  EXPECT_TRUE(drawn("chat-view"));
}

TEST_F(ChatViewTest, StudioPageWithoutAConversationAsksToPickOne) {
  // No conversation is a state of its own: the notice shows at once, whereas a conversation whose
  // summary has not come yet shows none.
  auto page = views::StudioConversationPage::make(t.app(), client(), std::nullopt);
  windows.push_back(std::make_unique<gui::TestWindow>(t.open_window([page](gui::Window&, gui::App&) { return gui::AnyView(page); })));
  EXPECT_TRUE(drawn("studio-notice"));
  EXPECT_FALSE(drawn("open-as-chat"));
  // The notice carries a round 36 px badge with the chat icon above its title.
  auto badge = window().bounds_of("studio-notice-badge");
  auto title = window().bounds_of("studio-notice-title");
  ASSERT_TRUE(badge && title);
  EXPECT_FLOAT_EQ(badge->size.width.value, 36.0f);
  EXPECT_FLOAT_EQ(badge->size.height.value, 36.0f);
  EXPECT_LT(badge->origin.y.value, title->origin.y.value);
}

}  // namespace

namespace {

TEST_F(ChatViewTest, AttachedFilesUploadAndGoWithTheNextMessage) {
  // The process id keeps this folder apart from that of another run at the same time.
  auto dir = std::filesystem::temp_directory_path() / ("corvex-chat-attach-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "notes.txt") << "rounding notes";
  std::ofstream(dir / "shot.png") << "png bytes";
  // The fixture puts the last part of the request's path into its answer, so notes.txt comes back
  // as /uploads/notes.txt.
  hub().add_route(R"({"method":"PUT","path":"/api/attachments/{name}","body":{"path":"/uploads/{name}"}})");
  open("c-live");
  ASSERT_TRUE(settle([&] { return !read().loading; }));

  window().simulate_click("chat-attach");
  // The test platform records the prompt instead of opening a dialog; answer_path_prompt then
  // stands in for the user's choice.
  ASSERT_EQ(t.platform().path_prompts.size(), 1u);
  EXPECT_TRUE(t.platform().path_prompts[0].multiple);
  t.platform().answer_path_prompt(std::vector<std::filesystem::path>{dir / "notes.txt", dir / "shot.png"});
  ASSERT_TRUE(settle([&] { return read().attachments.size() == 2; }));
  EXPECT_TRUE(drawn("attachment-1"));
  EXPECT_EQ(read().attachments[0].path, "/uploads/notes.txt");

  // A file that cannot be read stops the upload, says so and attaches nothing of that batch.
  window().simulate_click("chat-attach");
  t.platform().answer_path_prompt(std::vector<std::filesystem::path>{dir / "notes.txt", dir / "missing.txt"});
  ASSERT_TRUE(settle([&] { return read().failures_shown.size() == 1; }));
  // rfind from position 0 finds the prefix there or nowhere, so this asks whether the text starts
  // with the file's name. The rest depends on the system's wording.
  EXPECT_EQ(read().failures_shown[0].rfind("missing.txt: ", 0), 0u);
  // Still the two from before: notes.txt could be read, but it came in the same batch as the
  // missing file.
  EXPECT_EQ(read().attachments.size(), 2u);

  // Takes out notes.txt; shot.png moves up to index 0 and is the one sent.
  window().simulate_click("attachment-remove-0");
  ASSERT_EQ(read().attachments.size(), 1u);
  window().simulate_click("chat-send");  // attachments alone may be sent
  ASSERT_TRUE(settle([&] { return seen("POST", "/api/conversations/c-live/chat/messages").size() == 1; }));
  auto body = json::parse(seen("POST", "/api/conversations/c-live/chat/messages")[0].find("body")->as_string());
  const auto& files = body->find("attachments")->as_array();
  ASSERT_EQ(files.size(), 1u);
  // The file's bytes are not a picture, so the kind has to come from its name.
  EXPECT_EQ(files[0].find("kind")->as_string(), "image");
  EXPECT_EQ(files[0].find("name")->as_string(), "shot.png");
  // Sending empties the list, so the files do not go along a second time.
  EXPECT_TRUE(read().attachments.empty());
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

TEST_F(ChatViewTest, InboxWatcherLoadsTheQueueAndReloadsAfterAWrite) {
  hub().add_route(R"({"path":"/api/inbox","body":[{"id":"e1","kind":"conversation","tabId":"t-web-1",)"
                  R"("conversationId":"c-login","name":"Login fixer","draft":false,"delivery":"at-stop","tool":"coder",)"
                  R"("messages":[{"id":"m1","text":"Please also check **logout**.","createdAt":1765000000000,)"
                  R"("from":{"paneId":"t-web-1","name":"Reviewer"}}]}]})");
  int redraws = 0;
  // Counts the times the inbox state is reported as changed. The subscription and the watcher are
  // held for the length of the test.
  auto sub = t.app().observe_global<inbox::InboxState>([&](gui::App&) { ++redraws; });
  auto watcher = inbox::watch(t.app(), client());
  ASSERT_TRUE(settle([&] { return inbox::state(t.app()).store.entries().size() == 1; }));
  EXPECT_GE(redraws, 1);
  const int after_load = redraws;
  auto entry = inbox::state(t.app()).store.entry_for(std::string("c-login"), "");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->messages[0].from.name, std::optional<std::string>("Reviewer"));
  auto target = inbox::state(t.app()).store.tab_target("t-web-1");
  // The queued entry names a tab but no space, so the space checked below has to come from other
  // data the watcher loaded.
  ASSERT_TRUE(target);
  EXPECT_EQ(target->tab.space_id, "s-web");

  hub().add_route(R"({"method":"POST","path":"/api/inbox/e1/deliver","status":204})");
  // The write goes out apart from the watcher, which then asks for the queue a second time.
  inbox::spawn_call(t.app(), inbox::DeliverNow{"e1"});
  ASSERT_TRUE(settle([&] { return seen("GET", "/api/inbox").size() == 2; }));
  EXPECT_EQ(seen("POST", "/api/inbox/e1/deliver").size(), 1u);
  // Lets the second answer be applied before the redraws are counted.
  t.run_until_parked();
  EXPECT_EQ(redraws, after_load);  // the same queue again: nothing to redraw
}

TEST_F(ChatViewTest, InboxMessageDialogNamesBothSidesAndActsOnTheQueue) {
  hub().add_route(R"({"path":"/api/inbox","body":[{"id":"e1","kind":"conversation","tabId":"t-web-1",)"
                  R"("conversationId":"c-login","name":"Login fixer","draft":true,"delivery":"needs-you","tool":"coder",)"
                  R"("messages":[{"id":"m1","text":"First","createdAt":1765000000000,"from":{"name":"Lead"}},)"
                  R"({"id":"m2","text":"Please also check **logout**.","createdAt":1765000001000,)"
                  R"("from":{"paneId":"t-web-1","name":"Reviewer"}}]},)"
                  R"({"id":"e2","kind":"conversation","conversationId":"c-refunds","name":"Refunds","draft":false,"delivery":"at-stop",)"
                  R"("messages":[{"id":"m3","text":"Alone","createdAt":1765000002000,"from":{"name":"Lead"}}]}]})");
  std::vector<inbox::InboxGoTo> revealed;
  inbox::install_reveal([&](const inbox::InboxGoTo& to, gui::Window&, gui::App&) { revealed.push_back(to); });
  auto watcher = inbox::watch(t.app(), client());
  ASSERT_TRUE(settle([&] { return inbox::state(t.app()).store.entries().size() == 2; }));
  const auto& store = inbox::state(t.app()).store;
  // Only the first present id is looked up; without a tab the given name or "an agent" stands.
  EXPECT_EQ(inbox::participant_name(store, {std::string(""), std::string("nowhere"), std::string("t-web-1")}, std::nullopt,
                                    std::string("coder")),
            (inbox::InboxParticipant{"an agent", std::nullopt, false, std::string("coder")}));
  // Ids that match nothing leave nowhere to go, so there is no target.
  EXPECT_FALSE(inbox::participant_target(store, {std::nullopt, std::string("nowhere")}));

  open("c-live");
  // Opens the dialog for one message of e1: 0 is m1, and 1 is m2, the later of the two. The entry
  // is looked up anew and copied on each call.
  auto show = [&](std::size_t ix) {
    auto e = *store.entry_by_id("e1");
    t.app().update_window(window().id(), [&](gui::Window& w, gui::App& a) { inbox::open_message(w, a, e, e.messages[ix]); });
    window().draw();
  };
  show(1);
  // m2 is the second of two. Just the start of the text is compared, because the age that follows
  // depends on the current time.
  EXPECT_EQ(no_spaces(scene_text(window(), "waiting-time")).rfind("2of2inthequeue", 0), 0u) << scene_text(window(), "waiting-time");
  // This reason belongs to the entry's delivery value, "needs-you".
  EXPECT_EQ(no_spaces(scene_text(window(), "waiting-reason")), no_spaces("Needs you: no account has room"));
  EXPECT_NE(scene_text(window(), "waiting-message-m2").find("logout"), std::string::npos);
  // A click on the sender goes to its tab through the reveal hook and closes the dialog, as the
  // missing close button shows.
  window().simulate_click("waiting-agent-sender");
  window().draw();
  ASSERT_EQ(revealed.size(), 1u);
  EXPECT_EQ(revealed[0].space_id, "s-web");
  EXPECT_EQ(revealed[0].tab_id, "t-web-1");
  EXPECT_FALSE(drawn("waiting-close"));

  // A message alone in its queue has no place to tell: its time of day stands beside its age.
  {
    auto e = *store.entry_by_id("e2");
    t.app().update_window(window().id(), [&](gui::Window& w, gui::App& a) { inbox::open_message(w, a, e, e.messages[0]); });
    window().draw();
    EXPECT_FALSE(drawn("waiting-position"));
    const std::string time = no_spaces(scene_text(window(), "waiting-time"));
    EXPECT_EQ(time.find("inthequeue"), std::string::npos) << time;
    EXPECT_NE(time.find(no_spaces(inbox::clock_time(1765000002000))), std::string::npos) << time;
    window().simulate_click("waiting-close");
    window().draw();
  }

  show(0);
  window().simulate_click("waiting-discard");
  // Discarding deletes the one message shown and not the whole entry.
  ASSERT_TRUE(settle([&] { return seen("DELETE", "/api/inbox/e1/messages/m1").size() == 1; }));
  EXPECT_FALSE(drawn("waiting-discard"));
  ASSERT_TRUE(settle([&] { return seen("GET", "/api/inbox").size() == 2; }));  // the write wakes the watcher
  // The installed hook refers to revealed, a local of this test, so it is taken out before that
  // goes away.
  inbox::install_reveal({});
}

}  // namespace

namespace {

TEST_F(ChatViewTest, ScrollingUpStopsFollowingAndLatestBringsItBack) {
  open("c-rate");
  // The hub keeps no event sent before the stream is open: wait for it.
  ASSERT_TRUE(settle([&] { return !read().loading && open_streams(events_path("c-rate")) == 1; }));
  // The last row of the last message: a long message is several rows, and the bottom shows its last.
  auto last_row = [&] {
    auto segs = read().segments.find("r0046");
    // A message of one row has the plain id; with several rows the last one carries its index, for
    // example "-2" when there are three. Worked out on each call, since the number may change as
    // text streams in.
    const std::size_t n = segs == read().segments.end() ? 0 : segs->second.size();
    return "chat-message-r0046" + (n > 1 ? "-" + std::to_string(n - 1) : std::string());
  };
  ASSERT_TRUE(drawn(last_row()));
  EXPECT_FALSE(drawn("chat-latest"));
  // A positive number of lines scrolls towards the older messages.
  window().simulate_scroll("chat-list", gui::ScrollDelta::of_lines(0, 40));
  t.run_until_parked();
  window().draw();
  // Moving away from the end is what turns following off; no button is involved.
  EXPECT_FALSE(read().follow);
  ASSERT_TRUE(drawn("chat-latest"));
  EXPECT_FALSE(drawn(last_row()));
  // New text streams in: the list stays where the user is.
  push("c-rate", R"({"type":"delta","messageId":"r0046","part":0,"text":" more"})");
  // Waits until the text has been applied, or the next check would pass simply because nothing had
  // happened yet.
  ASSERT_TRUE(settle([&] { return read().events_applied > 0; }));
  EXPECT_FALSE(drawn(last_row()));
  const std::size_t folds = read().expanded.size();
  window().simulate_click("chat-latest");
  window().draw();
  // The click is the button's alone: the row beneath it keeps its fold as it was.
  EXPECT_EQ(read().expanded.size(), folds);
  EXPECT_TRUE(drawn(last_row()));
  EXPECT_FALSE(drawn("chat-latest"));
  // Scrolling back down to the bottom follows again.
  window().simulate_scroll("chat-list", gui::ScrollDelta::of_lines(0, 5));
  // Further down than the 5 lines up, so the list is sure to reach its end.
  window().simulate_scroll("chat-list", gui::ScrollDelta::of_lines(0, -50));
  window().draw();
  window().draw();
  EXPECT_TRUE(read().follow);
}

TEST_F(ChatViewTest, ToolCallsAndThinkingAreFoldedUntilOpened) {
  open("c-rate");
  ASSERT_TRUE(settle([&] { return !read().loading; }));
  views[0].update(t.app(), [](chat::ChatView& v, gui::Context<chat::ChatView>& c) {
    // r0002 is near the start, and rows out of view are not drawn. Following is turned off with
    // it, or the list could go back to the newest message.
    v.rows->scroll_to_item(0);
    v.follow = false;
    c.notify();
  });
  // A fold's id is the message id and the index of the part: this is the second part of r0002.
  ASSERT_TRUE(drawn("fold-r0002:1"));
  // Folded, the call shows its state, "failed", while the word "failing" from its output stays
  // hidden until it is opened.
  EXPECT_NE(scene_text(window(), "fold-r0002:1").find("failed"), std::string::npos);
  EXPECT_EQ(scene_text(window(), "chat-message-r0002").find("failing"), std::string::npos);
  window().simulate_click("fold-r0002:1");
  window().draw();
  EXPECT_TRUE(read().expanded.count("r0002:1"));
  std::string shown = scene_text(window(), "chat-message-r0002");
  EXPECT_NE(shown.find("\"file_path\""), std::string::npos) << shown;  // no command: the input as JSON
  EXPECT_NE(shown.find("failing"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Step1"), std::string::npos) << "the thinking block stays folded";
  window().simulate_click("fold-r0002:1");
  window().draw();
  // A second click folds the call again and hides its output.
  EXPECT_EQ(scene_text(window(), "chat-message-r0002").find("failing"), std::string::npos);
}

TEST_F(ChatViewTest, PermissionModeMenuPatchesTheChosenMode) {
  open("c-rate");
  ASSERT_TRUE(settle([&] { return !read().loading; }));
  ASSERT_TRUE(drawn("chat-mode"));
  EXPECT_EQ(scene_text(window(), "chat-mode-label"), "Askfirst");
  window().simulate_click("chat-mode");
  window().draw();
  ASSERT_TRUE(drawn("menu-row-Accept edits"));
  window().simulate_click("menu-row-Accept edits");
  window().draw();
  // The label shows the new mode before the test has seen the request reach the hub.
  EXPECT_EQ(scene_text(window(), "chat-mode-label"), "Acceptedits");
  ASSERT_TRUE(settle([&] { return seen("PATCH", "/api/conversations/c-rate/chat").size() == 1; }));
  auto body = json::parse(seen("PATCH", "/api/conversations/c-rate/chat")[0].find("body")->as_string());
  // The menu shows words for people; the hub gets the mode's id.
  EXPECT_EQ(body->find("permissionMode")->as_string(), "accept-edits");
}

// A chat squeezed into a narrow pane keeps its mode button one line high.
TEST_F(ChatViewTest, TheModeButtonKeepsItsLabelOnOneLineInANarrowChat) {
  open("c-rate");
  gui::WindowOptions narrow;
  narrow.bounds = gui::Bounds<gui::Pixels>{{gui::px(0), gui::px(0)}, {gui::px(120), gui::px(600)}};
  // The same chat twice, once at the default size and once 120 px wide, so the first gives the
  // height to compare with.
  open("c-rate", narrow);
  ASSERT_TRUE(settle([&] { return !read(0).loading && !read(1).loading; }));
  ASSERT_TRUE(drawn("chat-mode-label", 0));
  ASSERT_TRUE(drawn("chat-mode-label", 1));
  const auto wide = *window(0).bounds_of("chat-mode-label");
  const auto squeezed = *window(1).bounds_of("chat-mode-label");
  // A label broken over two lines would be taller than the one in the wide window.
  EXPECT_EQ(squeezed.size.height.value, wide.size.height.value);
  EXPECT_LE(window(1).bounds_of("chat-mode")->size.height.value, 28.0f);
}

TEST_F(ChatViewTest, LongRepliesGrowByPiecesThatKeepTheirRows) {
  open("c-live");
  ASSERT_TRUE(settle([&] { return open_streams(events_path("c-live")) == 1; }));
  // Three paragraphs of 1500 characters are long enough to be cut at a blank line, giving the two
  // rows awaited below.
  std::string para(1500, 'a');
  std::string text = para + "\n\n" + para + "\n\n" + para + "\n\n";
  push("c-live", R"({"type":"message","message":)" +
                     message_json("m1", 1, "assistant", R"({"kind":"text","text":")" + [&] {
                       // A JSON string may not hold raw line breaks, so each becomes a backslash
                       // and an n.
                       std::string esc;
                       for (char c : text) esc += c == '\n' ? std::string("\\n") : std::string(1, c);
                       return esc;
                     }() + R"("})", false) + "}");
  ASSERT_TRUE(settle([&] { return read().row_refs.size() == 2; }));
  auto before = read().segments.at("m1");
  push("c-live", R"({"type":"delta","messageId":"m1","part":0,"text":"tail"})");
  ASSERT_TRUE(settle([&] { return read().events_applied >= 2; }));
  auto after = read().segments.at("m1");
  ASSERT_EQ(after.size(), before.size());
  // New text at the end changes the last piece alone; the first keeps its bounds, and so its row.
  EXPECT_EQ(after[0], before[0]);
  // The text has 3 x 1502 = 4506 characters, and "tail" brings the end to 4510.
  EXPECT_EQ(after.back().end, text.size() + 4);
  EXPECT_TRUE(drawn("chat-message-m1-1"));
}

}  // namespace

namespace {

// A field left out stands for the agent's default, the same as in a pick made from the menus.
chat::AgentPick pick_of(std::string tool, std::optional<std::string> seat = {}, std::optional<std::string> model = {},
                        std::optional<std::string> effort = {}) {
  chat::AgentPick p;
  p.tool = std::move(tool);
  p.seat = std::move(seat);
  p.model = std::move(model);
  p.effort = std::move(effort);
  return p;
}

TEST_F(ChatViewTest, PickingAnotherAgentAppliesAtOnceInAFreshChatAndAsksOnceItHasMessages) {
  // An empty message list is what makes the chat fresh, so that a pick applies without a question.
  hub().add_route(R"({"path":"/api/conversations/c-live/chat","body":{"messages":[],"seq":0,"pending":[],"running":false,"modes":[]}})");
  hub().add_route(R"({"path":"/api/conversations/c-live/context","body":{"conversationId":"c-live","tool":"claude","seat":"claude:work","limits":{}}})");
  hub().add_route(R"({"method":"POST","path":"/api/conversations/c-live/chat/agent","body":{}})");
  auto fresh = open("c-live");
  // A pick rests on three separate answers: the history, the context of the running agent and the
  // catalogue of agents. All have to be in before one is applied.
  ASSERT_TRUE(settle([&] { return !read().loading && read().context && read().options; }));
  // apply_pick takes the window as well as the entity's context, hence the entity's update nested
  // in the window's.
  t.app().update_window(window().id(), [&](gui::Window& w, gui::App& a) {
    fresh.update(a, [&](chat::ChatView& v, gui::Context<chat::ChatView>& c) { v.apply_pick(pick_of("codex"), w, c); });
  });
  ASSERT_TRUE(settle([&] { return seen("POST", "/api/conversations/c-live/chat/agent").size() == 1 && !read().switching; }));
  auto body = json::parse(seen("POST", "/api/conversations/c-live/chat/agent")[0].find("body")->as_string());
  EXPECT_EQ(body->find("seat")->as_string(), "codex");
  EXPECT_EQ(read().chosen_tool, std::optional<std::string>("codex"));
  // The empty chat invites the user under the logo of the agent that now runs it.
  ASSERT_TRUE(drawn("chat-empty"));
  const auto empty = *window().bounds_of("chat-empty");
  // Sprites in the scene are measured in device pixels and element bounds in logical ones, so the
  // logo's position is divided by the scale before it is compared.
  const float scale = window().window().scale_factor();
  bool logo_in_empty_state = false;
  for (const auto& logo : views_test::svgs(window().scene(), "logos/codex.svg"))
    logo_in_empty_state |= empty.contains({gui::px(logo.bounds.origin.x / scale), gui::px(logo.bounds.origin.y / scale)});
  EXPECT_TRUE(logo_in_empty_state);

  // c-checkout has messages: another tool asks first and opens a new chat beside it.
  auto busy = open("c-checkout");
  std::vector<std::string> launched;
  auto beside = t.app().subscribe_entity<chat::ChatViewEvent>(busy.id(), [&](gui::App&, const chat::ChatViewEvent& e) {
    // NewChatBeside is the one event expected here; std::get throws on another alternative.
    const auto& b = std::get<chat::NewChatBeside>(e);
    launched.push_back(b.conversation_id + " " + json::to_text(b.launch));
  });
  ASSERT_TRUE(settle([&] { return !read(1).loading && read(1).context && read(1).options; }));
  t.app().update_window(window(1).id(), [&](gui::Window& w, gui::App& a) {
    busy.update(a, [&](chat::ChatView& v, gui::Context<chat::ChatView>& c) { v.apply_pick(pick_of("codex"), w, c); });
  });
  ASSERT_TRUE(drawn("confirm-ok", 1));
  EXPECT_NE(no_spaces(scene_text(window(1))).find("NewchatonCodex?"), std::string::npos);
  window(1).simulate_click("confirm-ok");
  ASSERT_TRUE(settle([&] { return launched.size() == 1; }));
  EXPECT_EQ(launched[0], R"(c-checkout {"seat":"codex","mode":"chat"})");
  // The old chat is left alone: what goes out is an event with the launch body, not a request to
  // switch its agent.
  EXPECT_EQ(seen("POST", "/api/conversations/c-checkout/chat/agent").size(), 0u);

  // Another effort restarts the agent on the same session.
  hub().add_route(R"({"method":"POST","path":"/api/conversations/c-checkout/seat","body":{}})");
  t.app().update_window(window(1).id(), [&](gui::Window& w, gui::App& a) {
    busy.update(a, [&](chat::ChatView& v, gui::Context<chat::ChatView>& c) {
      // Same tool and same account, but another model and effort: this goes to the seat route
      // rather than to the agent route used for codex.
      v.apply_pick(pick_of("claude", "claude:work", "sonnet", "low"), w, c);
    });
  });
  ASSERT_TRUE(drawn("confirm-ok", 1));
  window(1).simulate_click("confirm-ok");
  ASSERT_TRUE(settle([&] { return seen("POST", "/api/conversations/c-checkout/seat").size() == 1; }));
  // Once the hub took it, the agent row asks again what runs now.
  EXPECT_TRUE(settle([&] { return seen("GET", "/api/conversations/c-checkout/context").size() == 2; }));
}

}  // namespace

namespace {

TEST_F(ChatViewTest, StudioPageSavesItsFirstPageAsADashboardOnceAndAsksBeforeRestartingABusyAgent) {
  hub().add_route(R"({"path":"/api/conversations/c-checkout/pages","body":[{"path":"out/report.html","name":"Report",)"
                  R"("lastAt":1765000000000,"mtimeMs":1765000000000}]})");
  // The delay keeps the save in flight while the second click lands.
  hub().add_route(R"({"method":"POST","path":"/api/dashboards","delayMs":100,"body":{"id":"d-9","workspaceId":"w1",)"
                  R"("title":"Report","conversationId":"c-checkout","sourcePath":"out/report.html","createdAt":1,"updatedAt":1}})");
  std::vector<std::string> opened;
  views::StudioHooks hooks;
  // Records the ids, since the page leaves the opening to its host.
  hooks.open_dashboard = [&](const std::string& id, gui::Window&, gui::App&) { opened.push_back(id); };
  auto page = views::StudioConversationPage::make(t.app(), client(), std::string("c-checkout"), hooks);
  auto root = kit::Root::make(t.app(), gui::AnyView(page));
  windows.push_back(std::make_unique<gui::TestWindow>(t.open_window([root](gui::Window&, gui::App&) { return gui::AnyView(root); })));
  api::ConversationSummary summary;
  summary.id = "c-checkout";
  summary.mode = api::ConversationMode::Chat;
  page.update(t.app(), [&](views::StudioConversationPage& p, auto& cx) { p.set_summary(summary, cx); });
  ASSERT_TRUE(settle([&] { return drawn("studio-page-save"); }));
  EXPECT_TRUE(drawn("studio-page-open"));
  window().simulate_click("studio-page-save");
  window().simulate_click("studio-page-save");  // saving: the second click does nothing
  ASSERT_TRUE(settle([&] { return drawn("studio-page-dashboard"); }));
  EXPECT_EQ(seen("POST", "/api/dashboards").size(), 1u);
  window().simulate_click("studio-page-dashboard");
  // The id is the one the hub gave in its answer to the save.
  EXPECT_EQ(opened, (std::vector<std::string>{"d-9"}));
  // The hub's list does not hold the new dashboard yet: it stays until it does.
  page.update(t.app(), [&](views::StudioConversationPage& p, auto& cx) { p.set_dashboards({}, cx); });
  EXPECT_TRUE(drawn("studio-page-dashboard"));

  summary.mode = api::ConversationMode::Terminal;
  // The activity is what makes the page ask first: the earlier Studio test sets none, and there
  // the click posts at once.
  summary.activity = api::AgentActivity::Working;
  page.update(t.app(), [&](views::StudioConversationPage& p, auto& cx) { p.set_summary(summary, cx); });
  ASSERT_TRUE(drawn("open-as-chat"));
  window().simulate_click("open-as-chat");
  ASSERT_TRUE(drawn("confirm-ok"));
  EXPECT_NE(no_spaces(scene_text(window())).find("Theagentisworking."), std::string::npos);
  // Nothing has been posted while the question is open.
  EXPECT_TRUE(seen("POST", "/api/conversations/c-checkout/mode").empty());
  hub().add_route(R"({"method":"POST","path":"/api/conversations/c-checkout/mode","status":204})");
  window().simulate_click("confirm-ok");
  ASSERT_TRUE(settle([&] { return seen("POST", "/api/conversations/c-checkout/mode").size() == 1; }));
}

}  // namespace

namespace {

TEST_F(ChatViewTest, AgentRowPickersOpenTheirMenusAndAskBeforeChangingABusyChat) {
  open("c-checkout");
  ASSERT_TRUE(settle([&] { return !read().loading && read().context && read().options; }));
  ASSERT_TRUE(drawn("chat-agent-picker"));
  // Claude Code is the tool the demo context names. With neither model nor effort picked, the
  // other picker reads just "Default".
  EXPECT_EQ(no_spaces(scene_text(window(), "chat-agent-picker")), "ClaudeCode");
  EXPECT_EQ(no_spaces(scene_text(window(), "chat-model-picker")), "Default");
  const auto& p = ui::pal();
  // The quad drawn for an element's box.
  auto box_of = [&](const char* id) -> std::optional<gui::Quad> {
    const auto b = *window().bounds_of(id);
    // The comparison is exact and takes the scene's device pixels as logical ones, so it holds
    // only at a scale factor of 1. The first quad with the same box wins.
    for (const auto& q : window().scene().quads())
      if (q.bounds.origin.x == b.origin.x.value && q.bounds.origin.y == b.origin.y.value && q.bounds.size.width == b.size.width.value &&
          q.bounds.size.height == b.size.height.value)
        return q;
    return std::nullopt;
  };
  {
    // The row is a tab on the composer's top edge: framed in `line` on top and at the sides, open
    // below, on `app`, at the right end half a rem in from the composer's side.
    const auto row = *window().bounds_of("chat-agent-row");
    const auto composer = *window().bounds_of("chat-composer");
    EXPECT_EQ(row.right(), composer.right() - window().window().rem_size() * 0.5f);
    EXPECT_EQ(row.bottom(), composer.top());
    const auto picker = *window().bounds_of("chat-agent-picker");
    EXPECT_EQ(row.bottom() - picker.bottom(), gui::px(18));
    EXPECT_EQ(picker.right(), row.right() - gui::px(7));  // 1 px border, 6 px padding
    const auto frame = box_of("chat-agent-row");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->border_widths.top, 1.0f);
    EXPECT_EQ(frame->border_widths.left, 1.0f);
    EXPECT_EQ(frame->border_widths.right, 1.0f);
    EXPECT_EQ(frame->border_widths.bottom, 0.0f);
    EXPECT_TRUE(views_test::same_color(frame->border_colors.top, p.line));
    EXPECT_TRUE(views_test::same_color(frame->background.solid, p.app));
    EXPECT_EQ(frame->corner_radii.top_left, 12.0f);
    EXPECT_EQ(frame->corner_radii.bottom_left, 0.0f);
    const auto agent = box_of("chat-agent-picker");
    ASSERT_TRUE(agent);
    EXPECT_TRUE(views_test::same_color(agent->background.solid, p.control));
  }
  // The effort rows are part of the model picker's menu.
  window().simulate_click("chat-model-picker");
  window().draw();
  ASSERT_TRUE(drawn("menu-row-Low"));
  {
    // While one of the row's menus is open, the agent picker stays lit.
    const auto agent = box_of("chat-agent-picker");
    ASSERT_TRUE(agent);
    EXPECT_TRUE(views_test::same_color(agent->background.solid, p.hover));
  }
  {
    // Opened upwards over the composer, 240 px wide, right-aligned with its picker.
    const auto picker = *window().bounds_of("chat-model-picker");
    const auto menu = *window().bounds_of("dropdown-menu:chat-model-picker");
    EXPECT_EQ(menu.size.width, gui::px(240));
    EXPECT_EQ(menu.right(), picker.right());
    EXPECT_EQ(menu.bottom(), picker.top() - gui::px(4));
  }
  window().simulate_click("menu-row-Low");
  // This chat has messages, so picking a row asks first instead of applying.
  ASSERT_TRUE(drawn("confirm-ok"));
  EXPECT_NE(no_spaces(scene_text(window())).find(no_spaces("Restart on Default model \u00b7 Low?")), std::string::npos);
  // Cancelled, so that the next picker is tried on a chat that has not changed.
  window().simulate_click("confirm-cancel");
  window().draw();
  window().simulate_click("chat-agent-picker");
  window().draw();
  // A row names the tool and the account, so one tool can appear with several accounts.
  ASSERT_TRUE(drawn("menu-row-Codex \u00b7 Personal"));
  window().simulate_click("menu-row-Codex \u00b7 Personal");
  ASSERT_TRUE(drawn("confirm-ok"));
  EXPECT_NE(no_spaces(scene_text(window())).find("NewchatonCodex?"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(ChatViewTest, TheStudioModeShowsNeitherTheAgentRowNorCosts) {
  open("c-checkout");
  ASSERT_TRUE(settle([&] {
    return !read().loading && read().context && read().options && open_streams(events_path("c-checkout")) == 1;
  }));
  std::string done = message_json("m3", 3, "assistant", R"({"kind":"text","text":"Fixed."})");
  // size() - 1 is the place of the closing brace, so the cost and usage become the last fields of
  // the message.
  done.insert(done.size() - 1, R"(,"costUsd":1.234,"usage":{"outputTokens":512})");
  push("c-checkout", R"({"type":"message","message":)" + done + "}");
  ASSERT_TRUE(settle([&] { return drawn("chat-meta-m3"); }));
  EXPECT_EQ(no_spaces(scene_text(window(), "chat-meta-m3")), no_spaces("$1.23 \u00b7 512 tokens out"));
  EXPECT_TRUE(drawn("chat-agent-row"));
  // The mode is process-wide, which is why it is set back to Dev at the end; later tests expect
  // the agent row.
  state::app_mode::set_current(api::AppMode::Studio);
  // Makes the view render again under the new mode without changing anything in it.
  views[0].update(t.app(), [](chat::ChatView&, gui::Context<chat::ChatView>& c) { c.notify(); });
  EXPECT_FALSE(drawn("chat-meta-m3"));
  EXPECT_FALSE(drawn("chat-agent-row"));
  state::app_mode::set_current(api::AppMode::Dev);
}

TEST_F(ChatViewTest, FollowingHoldsWhileATallReplyGrowsAndAReloadDoesNotStopIt) {
  open("c-live");
  ASSERT_TRUE(settle([&] { return open_streams(events_path("c-live")) == 1; }));
  std::string lines;
  // The breaks are written as JSON escapes, as the text goes straight into the message.
  for (int i = 0; i < 120; ++i) lines += "line " + std::to_string(i) + "\\n\\n";  // paragraphs: a tall row
  push("c-live", R"({"type":"message","message":)" +
                     message_json("m1", 1, "assistant", R"({"kind":"text","text":")" + lines + R"("})", false) + "}");
  ASSERT_TRUE(settle([&] { return read().events_applied == 1; }));
  window().draw();
  for (int i = 0; i < 5; ++i) {
    push("c-live", R"({"type":"delta","messageId":"m1","part":0,"text":"more\n"})");
    // The message itself was the first event, so the delta with i = 0 brings the count to 2.
    ASSERT_TRUE(settle([&] { return read().events_applied == static_cast<std::uint64_t>(2 + i); }));
    window().draw();
    window().draw();
  }
  EXPECT_TRUE(read().follow);
  EXPECT_FALSE(drawn("chat-latest"));
  views[0].update(t.app(), [](chat::ChatView& v, gui::Context<chat::ChatView>& c) { v.reload_history(c); });
  // The first request came from opening the view, the second from the reload.
  ASSERT_TRUE(settle([&] { return seen("GET", "/api/conversations/c-live/chat").size() >= 2; }));
  window().draw();
  window().draw();
  EXPECT_TRUE(read().follow);
}

}  // namespace

namespace {

// A stream thread still parsing when the program ends would use the reader's tables while exit
// destroys them: the app's shutdown stops and joins the streams first.
TEST_F(ChatViewTest, TheAppsShutdownJoinsTheLiveStreams) {
  // An app of its own, so that it can be shut down in the middle of the test while the fixture's
  // app lives on.
  std::optional<gui::TestApp> other;
  other.emplace();
  kit::init(other->app());
  {
    auto view = chat::ChatView::make(other->app(), client(), "c-live", std::string("coder"));
    auto root = kit::Root::make(other->app(), gui::AnyView(view));
    auto w = other->open_window([root](gui::Window&, gui::App&) { return gui::AnyView(root); });
    bool open = false;
    // settle() runs the fixture's app, so the wait is written out for this one, with the same
    // limits.
    for (int i = 0; i < 400 && !open; ++i) {
      other->run_until_parked();
      w.draw();
      open = open_streams(events_path("c-live")) >= 1;
      if (!open) std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(open);
    // The count is kept for the process, and this app's stream has to be among those running.
    EXPECT_GE(chat::live_streams_running(), 1u);
  }
  other.reset();  // the view is still open in the app when it shuts down
  // Read straight after the shutdown and without waiting: the threads have to be joined by the
  // time reset() returns.
  EXPECT_EQ(chat::live_streams_running(), 0u);
}

}  // namespace
