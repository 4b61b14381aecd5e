// The hub event dispatch on the event-stream thread, and the root's tasks that apply it: bursts
// coalesced, closed entries recorded, the stream's thread ending with the root.
#include "root_fixture.h"
#include "views/overview/page.h"
#include "views/listing/page.h"
#include "views/app/dispatch.h"

namespace {

struct Channels {
  std::pair<gui::Sender<app::Signal>, gui::Receiver<app::Signal>> refresh = gui::channel<app::Signal>();
  std::pair<gui::Sender<app::Signal>, gui::Receiver<app::Signal>> pulls = gui::channel<app::Signal>();
  std::pair<gui::Sender<inbox::MessageEvent>, gui::Receiver<inbox::MessageEvent>> messages = gui::channel<inbox::MessageEvent>();
  std::pair<gui::Sender<std::vector<std::string>>, gui::Receiver<std::vector<std::string>>> codebase =
      gui::channel<std::vector<std::string>>();
  std::pair<gui::Sender<app::Signal>, gui::Receiver<app::Signal>> terminals = gui::channel<app::Signal>();
  app::EventSenders senders() { return {refresh.first, pulls.first, messages.first, codebase.first, terminals.first}; }

  template <class T>
  static int count(gui::Receiver<T>& rx) {
    int n = 0;
    while (rx.try_recv()) ++n;
    return n;
  }
};

TEST(Dispatch, EachEventReachesItsChannels) {
  struct Case {
    std::string event;
    int refresh, pulls, messages, codebase, terminals = 0;
  };
  for (const Case& c : {
           Case{R"({"type":"pull-requests"})", 1, 1, 0, 0},
           Case{R"({"type":"git"})", 1, 0, 0, 0},
           Case{R"({"type":"conversation-seen"})", 1, 0, 0, 0},
           Case{R"({"type":"changed","topic":"tabs"})", 1, 0, 0, 0},
           Case{R"({"type":"changed","topic":"shell-agents"})", 1, 0, 0, 0},
           Case{R"({"type":"changed","topic":"issues"})", 0, 0, 0, 0},
           Case{R"({"type":"changed","topic":"terminals"})", 0, 0, 0, 0, 1},
           Case{R"({"type":"message","from":{"conversationId":"a"},"to":{"paneId":"b"}})", 0, 0, 1, 0},
           Case{R"({"type":"codebase","spaceIds":["a"]})", 0, 0, 0, 1},
           Case{"not json", 0, 0, 0, 0},
       }) {
    SCOPED_TRACE(c.event);
    Channels ch;
    app::dispatch_event(c.event, ch.senders());
    EXPECT_EQ(Channels::count(ch.refresh.second), c.refresh);
    EXPECT_EQ(Channels::count(ch.pulls.second), c.pulls);
    EXPECT_EQ(Channels::count(ch.messages.second), c.messages);
    EXPECT_EQ(Channels::count(ch.codebase.second), c.codebase);
    EXPECT_EQ(Channels::count(ch.terminals.second), c.terminals);
  }
}

TEST(Dispatch, ChangeEventsMoveTheirTopicsCounter) {
  Channels ch;
  auto issues = changes::counter(changes::ChangeTopic::Issues);
  app::dispatch_event(R"({"type":"changed","topic":"issues"})", ch.senders());
  EXPECT_EQ(changes::counter(changes::ChangeTopic::Issues), issues + 1);
}

TEST(Dispatch, CodebaseEventsCarryTheirTextSpaceIds) {
  Channels ch;
  app::dispatch_event(R"({"type":"codebase","spaceIds":["a",3,"b"]})", ch.senders());
  app::dispatch_event(R"({"type":"codebase"})", ch.senders());
  app::dispatch_event(R"({"type":"codebase","spaceIds":"a"})", ch.senders());
  EXPECT_EQ(ch.codebase.second.try_recv(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ch.codebase.second.try_recv(), std::vector<std::string>{});
  EXPECT_EQ(ch.codebase.second.try_recv(), std::vector<std::string>{});
}

TEST(Dispatch, SendsToClosedChannelsAreDropped) {
  Channels ch;
  { auto gone = std::move(ch.messages.second); }
  app::dispatch_event(R"({"type":"message","from":{"conversationId":"a"},"to":{"conversationId":"b"}})", ch.senders());
  app::dispatch_event(R"({"type":"git"})", ch.senders());
  EXPECT_EQ(Channels::count(ch.refresh.second), 1);
}

using Tasks = RootTest;

// Events the hub pushes reach the root through its own event-stream thread.
TEST_F(Tasks, ABurstOfHubEventsWakesTheSidebarOnce) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  // Wait for the stream to be open, then send ten events at once.
  for (int i = 0; i < 200; ++i) {
    auto open_streams = connection_->request("GET", "/__fixture/events", std::nullopt, std::nullopt);
    if (open_streams && open_streams->body.find("\"/api/events\":1") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::uint32_t wakes = root().sidebar_reloads;
  for (int i = 0; i < 10; ++i)
    control("POST", "/__fixture/events", R"({"data": {"type": "changed", "topic": "spaces"}})");
  // The stream thread queues them while the main thread is busy elsewhere.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  settle();
  EXPECT_EQ(root().sidebar_reloads, wakes + 1);
}

TEST_F(Tasks, ClosedEntriesAreKeptNewestLastAndTheSessionHoldsTwenty) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  for (int i = 0; i < 55; ++i)
    sidebar().hooks.closed_entries->send(state::closed::Terminal{"t" + std::to_string(i), "/tmp"});
  settle();
  ASSERT_EQ(root().closed.entries().size(), 50u);
  EXPECT_EQ(std::get<state::closed::Terminal>(root().closed.entries().back()).label, "t54");
  EXPECT_EQ(root().closed.marks(), std::vector<state::app_tabs::CloseMark>(55, state::app_tabs::CloseMark::ClosedEntry));
  auto saved = state::Session::load(session_path()).closed_tabs;
  ASSERT_EQ(saved.size(), 20u);
  EXPECT_EQ(std::get<state::closed::Terminal>(saved.front()).label, "t35");
}

TEST_F(Tasks, TheEventStreamEndsWithTheRoot) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  auto stopped = root().stopped;
  EXPECT_FALSE(stopped->load());
  t_.app().close_window(window_->id());
  window_.reset();
  root_ = {};
  t_.app().update([](gui::App&) {});
  settle();
  EXPECT_TRUE(stopped->load());
  // The hub sees the stream go.
  bool closed = false;
  for (int i = 0; i < 300 && !closed; ++i) {
    auto open_streams = connection_->request("GET", "/__fixture/events", std::nullopt, std::nullopt);
    closed = open_streams && open_streams->body.find("\"/api/events\":1") == std::string::npos;
    if (!closed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(closed);
}

}  // namespace

namespace {

using namespace state::page;

class PageEvents : public RootTest {
 protected:
  void SetUp() override {
    RootTest::SetUp();
    open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
    for (int i = 0; i < 200; ++i) {
      auto open_streams = connection_->request("GET", "/__fixture/events", std::nullopt, std::nullopt);
      if (open_streams && open_streams->body.find("\"/api/events\":1") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  void push(const std::string& data) { control("POST", "/__fixture/events", R"({"data": )" + data + "}"); }
  // The stream thread delivers on its own time.
  void wait_until(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      settle();
    }
  }
};

TEST_F(PageEvents, ACodebaseEventReloadsTheOverviewOfItsSpaceOnly) {
  open_item(Overview{"s-api"});
  settle();
  push(R"({"type": "codebase", "spaceIds": ["s-web"]})");
  push(R"({"type": "codebase", "spaceIds": ["s-web", "s-api"]})");
  push(R"({"type": "codebase", "spaceIds": []})");
  push(R"({"type": "codebase", "spaceIds": ["s-api"]})");
  auto reloads = [&] {
    const auto* overview = root().page.as<app::main_page::SpaceOverview>();
    return overview ? overview->view.read(t_.app()).codebase_reloads : 0u;
  };
  wait_until([&] { return reloads() >= 2; });
  EXPECT_EQ(reloads(), 2u);
}

TEST_F(PageEvents, MessagesGoToTheCanvasOfThePageShown) {
  open_item(List{state::SidebarSection::Agents});
  settle();
  push(R"({"type": "message", "from": {"conversationId": "a-1"}, "to": {"conversationId": "a-2", "paneId": "p-2"}})");
  auto messages = [&] {
    const auto* list = root().page.as<app::main_page::Listing>();
    return list ? list->view.read(t_.app()).messages : std::vector<std::pair<canvas::MessageEnd, canvas::MessageEnd>>{};
  };
  wait_until([&] { return !messages().empty(); });
  EXPECT_EQ(messages(), (std::vector<std::pair<canvas::MessageEnd, canvas::MessageEnd>>{
                            {canvas::MessageEnd{"a-1", std::nullopt}, canvas::MessageEnd{"a-2", "p-2"}}}));
  // Pages without an agents canvas drop them.
  sidebar_event(sidebar::OpenSpace{"s-web", std::nullopt, std::nullopt, std::nullopt});
  std::uint32_t wakes = root().sidebar_reloads;
  push(R"({"type": "message", "from": {"conversationId": "a-1"}, "to": {"conversationId": "a-2"}})");
  push(R"({"type": "git"})");  // comes after the message: once it is seen, so was the message
  wait_until([&] { return root().sidebar_reloads > wakes; });
  EXPECT_EQ(kind(), app::PageKind::Workbench);
}

// The hub's "pull-requests" event makes the sidebar read the pull requests again.
TEST_F(PageEvents, APullRequestsEventReloadsTheSidebarsPullRequests) {
  settle();
  clear_log();
  push(R"({"type": "pull-requests"})");
  auto asked = [&] {
    for (const auto& r : requests())
      if (r.rfind("GET /api/pull-requests", 0) == 0) return true;
    return false;
  };
  wait_until(asked);
  EXPECT_TRUE(asked());
}

}  // namespace
