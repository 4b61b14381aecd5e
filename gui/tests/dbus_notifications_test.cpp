/*
 * Tests DesktopNotifications against a notification server faked on the private bus. The
 * application names notifications by its own string ids, while the server hands out numbers, and
 * the tests check that the two are matched in both directions. Calls go out through show and
 * withdraw, and flush() comes before the server's records are checked or its signals sent. Actions
 * and closes come back as signals whose callbacks run when the test pumps the dispatcher.
 */
#include "gui/dbus/notifications.h"

#include "dbus_fixture.h"

namespace {

using namespace dbus_test;
using gui::dbus::DesktopNotifications;
using gui::dbus::NotificationCloseReason;

constexpr const char* kInterface = "org.freedesktop.Notifications";

// A notification server that numbers notifications from 1, honours replaces_id and records the
// calls it got.
struct FakeServer {
  std::unique_ptr<sdbus::IConnection> conn = service_connection({"org.freedesktop.Notifications"});
  std::unique_ptr<sdbus::IObject> obj = sdbus::createObject(*conn, "/org/freedesktop/Notifications");
  struct Notify {
    std::string app, summary, body;
    uint32_t replaces;
    std::vector<std::string> actions;
  };
  // Guards the two lists and the counter: the handlers use them on the connection's event loop
  // thread while the test thread reads the lists.
  std::mutex m;
  std::vector<Notify> notified;
  std::vector<uint32_t> closed;
  uint32_t next = 1;

  explicit FakeServer(std::vector<std::string> caps = {"actions", "body"}) {
    // Captured by value, because the parameter is gone once the constructor returns and the
    // handler runs later.
    obj->registerMethod("GetCapabilities").onInterface(kInterface).implementedAs([caps] { return caps; });
    obj->registerMethod("Notify").onInterface(kInterface).implementedAs(
        [this](const std::string& app, uint32_t replaces, const std::string&, const std::string& summary,
               const std::string& body, const std::vector<std::string>& actions,
               const std::map<std::string, sdbus::Variant>&, int32_t) {
          std::lock_guard lock(m);
          notified.push_back({app, summary, body, replaces, actions});
          // A replacement keeps its number and does not advance the counter: two new notifications
          // get 1 and 2, replacing 1 returns 1 again, and the next new one gets 3.
          return replaces != 0 ? replaces : next++;
        });
    obj->registerMethod("CloseNotification").onInterface(kInterface).implementedAs([this](uint32_t id) {
      {
        std::lock_guard lock(m);
        closed.push_back(id);
      }
      // Sent after the lock is released. The server reports even the closes it was asked for,
      // which lets a test check that the client drops the echo of its own withdraw.
      obj->emitSignal("NotificationClosed").onInterface(kInterface).withArguments(id, uint32_t{3});
    });
    obj->registerSignal("ActionInvoked").onInterface(kInterface).withParameters<uint32_t, std::string>();
    obj->registerSignal("NotificationClosed").onInterface(kInterface).withParameters<uint32_t, uint32_t>();
    obj->finishRegistration();
  }
  // The id is not checked against what was shown, so a test can send a signal for a notification
  // the client does not know.
  void invoke(uint32_t id, const std::string& action) {
    obj->emitSignal("ActionInvoked").onInterface(kInterface).withArguments(id, action);
  }
  void close_by_user(uint32_t id, uint32_t reason) {
    obj->emitSignal("NotificationClosed").onInterface(kInterface).withArguments(id, reason);
  }
};

class NotificationsTest : public BusTest {};

TEST_F(NotificationsTest, ShowReplaceAndWithdrawByTheApplicationsId) {
  FakeServer server;
  DesktopNotifications n(bus_, dispatcher_, "test-app");
  n.show("app:needsYou:c1", {"Agent needs you", "Allow edit?", {{"allow", "Approve"}, {"deny", "Deny"}}});
  n.show("app:finished:c2", {"Agent finished", "", {}});
  n.show("app:needsYou:c1", {"Agent needs you", "Allow write?", {}});
  n.withdraw("app:needsYou:c1");
  // Never shown, so there is no server number to close; the closed list below must hold the 1 of
  // the first notification and nothing else.
  n.withdraw("app:never:shown");
  n.flush();

  std::lock_guard lock(server.m);
  ASSERT_EQ(server.notified.size(), 3u);
  EXPECT_EQ(server.notified[0].app, "test-app");
  EXPECT_EQ(server.notified[0].replaces, 0u);
  // The list is flat, key then label. The client puts "default" with an empty label in front of
  // the application's actions; that key stands for a click on the notification itself.
  EXPECT_EQ(server.notified[0].actions,
            (std::vector<std::string>{"default", "", "allow", "Approve", "deny", "Deny"}));
  EXPECT_EQ(server.notified[1].replaces, 0u);
  EXPECT_EQ(server.notified[2].replaces, 1u) << "the same id replaces the notification on screen";
  EXPECT_EQ(server.notified[2].body, "Allow write?");
  EXPECT_EQ(server.closed, (std::vector<uint32_t>{1}));
}

TEST_F(NotificationsTest, ActionsAndClosesComeBackOnTheMainThread) {
  FakeServer server;
  DesktopNotifications n(bus_, dispatcher_, "test-app");
  std::vector<std::pair<std::string, std::optional<std::string>>> actions;
  std::vector<std::pair<std::string, NotificationCloseReason>> closes;
  n.set_on_action([&](const std::string& id, std::optional<std::string> action) {
    EXPECT_TRUE(dispatcher_->is_main_thread());
    actions.emplace_back(id, action);
  });
  n.set_on_closed([&](const std::string& id, NotificationCloseReason why) { closes.emplace_back(id, why); });
  n.show("a", {"A", "", {{"allow", "Approve"}}});
  n.show("b", {"B", "", {}});
  n.show("c", {"C", "", {}});
  // The server's numbers are known only once it has replied, so without this the signals below
  // could arrive before 1, 2 and 3 are tied to "a", "b" and "c".
  n.flush();

  server.invoke(1, "allow");
  // "default" is reported as an empty action. It is sent before the close of 2, while that number
  // still belongs to "b".
  server.invoke(2, "default");
  server.invoke(99, "allow");  // not ours
  server.close_by_user(2, 2);
  n.withdraw("c");  // the server's close for it is not reported back
  n.flush();
  ASSERT_TRUE(dispatcher_->pump_until([&] { return actions.size() == 2 && closes.size() == 1; }));
  // Gives a wrong extra callback, such as one for 99 or for the withdrawn "c", time to arrive
  // before the exact comparison.
  dispatcher_->pump_for(100ms);

  EXPECT_EQ(actions, (decltype(actions){{"a", "allow"}, {"b", std::nullopt}}));
  EXPECT_EQ(closes, (decltype(closes){{"b", NotificationCloseReason::Dismissed}}));
}

TEST_F(NotificationsTest, ANewServerSharesNoIdsWithTheOldOne) {
  DesktopNotifications n(bus_, dispatcher_, "test-app");
  std::vector<std::string> actions;
  n.set_on_action([&](const std::string& id, std::optional<std::string> action) {
    actions.push_back(id + ":" + action.value_or("body"));
  });
  {
    // Leaving this scope closes the connection and frees the bus name for the second server, while
    // the client lives on with what it learned from the first.
    FakeServer first;
    n.show("a", {"Agent needs you", "", {{"allow", "Approve"}}});
    n.flush();
  }
  // The server restarts and numbers from 1 again: its 1 is another application's notification.
  FakeServer second;
  // Nothing has been shown on this server yet, so only a leftover link from "a" to the old 1 could
  // turn this into an action.
  second.invoke(1, "allow");
  dispatcher_->pump_for(200ms);
  // The streamed text is evaluated only if the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(actions.empty()) << actions.front();
  n.show("a", {"Agent needs you", "again", {}});
  n.flush();
  std::lock_guard lock(second.m);
  ASSERT_EQ(second.notified.size(), 1u);
  EXPECT_EQ(second.notified[0].replaces, 0u) << "an id of the old server replaces nothing on the new one";
}

TEST_F(NotificationsTest, BodiesAreEscapedOnlyForServersThatReadMarkup) {
  for (bool markup : {true, false}) {
    FakeServer server(markup ? std::vector<std::string>{"actions", "body-markup"} : std::vector<std::string>{"actions"});
    DesktopNotifications n(bus_, dispatcher_, "test-app");
    n.show("a", {"Agent", "Run <img src=\"/x\"> & 2>1?", {}});
    n.flush();
    std::lock_guard lock(server.m);
    ASSERT_EQ(server.notified.size(), 1u);
    // With markup, the angle brackets and the ampersand become entities and the double quotes
    // stay. Without it the text must arrive unchanged, since a plain server would show the
    // entities literally.
    EXPECT_EQ(server.notified[0].body,
              markup ? "Run &lt;img src=\"/x\"&gt; &amp; 2&gt;1?" : "Run <img src=\"/x\"> & 2>1?");
  }
}

TEST_F(NotificationsTest, NoServerIsAbsorbedQuickly) {
  DesktopNotifications n(bus_, dispatcher_, "test-app");
  // Nobody owns the service name here, so the calls have to fail fast instead of waiting out a
  // reply timeout.
  auto start = std::chrono::steady_clock::now();
  n.show("a", {"A", "", {}});
  n.withdraw("a");
  n.flush();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  // Without a bus there is nothing to inspect; the test passes if these calls simply return.
  DesktopNotifications offline(nullptr, dispatcher_, "test-app");
  offline.show("a", {"A", "", {}});
  offline.flush();
}

}  // namespace
