// Notification preferences from their file, and desktop notifications that answer an agent,
// through the test platform and the demo fixture hub.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../remote/hub_process.h"
#include "gui/test_platform.h"
#include "json/json.h"
#include "remote/connection.h"
#include "views/chat/model.h"
#include "views/notices/notifications.h"

namespace {

using namespace std::chrono_literals;
using notifications::NotifyPrefs;

// Checks the preference rules on plain text and temporary files, then drives desktop notifications
// against a real hub process. In the fixture, a remembered notification reaches the test platform,
// a simulated press goes through the installed handlers, and the answer arrives at the hub as a
// POST that the tests read back from its request log. The hub and the answer ledger outlive a
// single test, so SetUp clears both before it connects the client.
corvex::test::HubProcess& hub() {
  // Started on the first call and never deleted, so later tests reuse the same process.
  static auto* process = new corvex::test::HubProcess({"--data", "demo"});
  return *process;
}

api::ApiClient client() {
  corvex::remote::Host h;
  h.id = hub().server_id();
  h.name = "Studio";
  h.urls = {hub().url()};
  h.token = hub().token();
  return api::ApiClient(corvex::remote::Connection::create(h));
}

}  // namespace

TEST(NotifyPrefs, ReadsTheFile) {
  struct Case {
    std::string text;
    std::size_t cards_on_screen;
    bool on, cards;
  };
  // Numbers are rounded, then held within 1 to 10: 2.5 gives 3, 2.4 gives 2 and -7 gives 1. A
  // value of the wrong type leaves the default of 3, while an unknown key does not disturb the
  // others.
  const Case cases[] = {
      {R"({"cardsOnScreen": 0})", 1, true, true},
      {R"({"cardsOnScreen": 11})", 10, true, true},
      {R"({"cardsOnScreen": 2.5})", 3, true, true},
      {R"({"cardsOnScreen": 2.4})", 2, true, true},
      {R"({"cardsOnScreen": -7})", 1, true, true},
      {R"({"cardsOnScreen": "5"})", 3, true, true},
      {R"({"cardsOnScreen": null})", 3, true, true},
      {R"({})", 3, true, true},
      {R"({"on": "yes", "cards": false})", 3, true, true},  // one bad key spoils the file
      {R"({"on": false, "on": true})", 3, true, true},      // so does a key given twice
      {R"({"on": false, "extra": 1})", 3, false, true},
      {"not json", 3, true, true},
  };
  for (const auto& c : cases) {
    NotifyPrefs p = notifications::parse(c.text);
    EXPECT_EQ(p.cards_on_screen, c.cards_on_screen) << c.text;
    EXPECT_EQ(p.on, c.on) << c.text;
    EXPECT_EQ(p.cards, c.cards) << c.text;
  }
  // Both fields differ from their defaults, so a key lost in writing or reading would break the
  // equality.
  NotifyPrefs p;
  p.finished = false;
  p.cards_on_screen = 7;
  EXPECT_EQ(notifications::parse(notifications::to_text(p)), p);
  EXPECT_EQ(notifications::cards_level(7.5), 8u);
  EXPECT_EQ(notifications::cards_level(std::nan("")), 3u);
}

TEST(NotifyPrefs, TheSettersSaveOnlyChangesOffTheMainThread) {
  gui::TestApp t;
  // The process id keeps test runs at the same time out of each other's directory.
  auto dir = std::filesystem::temp_directory_path() / ("corvex-notices-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  notifications::Notifications n;
  n.path = dir / "corvex-desktop.notifications.json";
  EXPECT_TRUE(n.set_cards_on_screen(7.5f, t.app()));
  // The save runs off the main thread, so it has to finish before the file is read.
  t.run_until_parked();
  EXPECT_EQ(notifications::load(n.path).cards_on_screen, 8u);
  // With the file gone, any further write would show as the file coming back.
  std::filesystem::remove(n.path);
  EXPECT_FALSE(n.set_cards_on_screen(8.f, t.app()));  // unchanged: the file is not written again
  t.run_until_parked();
  EXPECT_FALSE(std::filesystem::exists(n.path));
  // Two switches in a row: the file holds both.
  n.set_pref(&NotifyPrefs::finished, false, t.app());
  // There is no wait between the two switches, so the second may come while the first save is
  // still pending.
  n.set_pref(&NotifyPrefs::cards, false, t.app());
  t.run_until_parked();
  NotifyPrefs saved = notifications::load(n.path);
  EXPECT_FALSE(saved.finished);
  EXPECT_FALSE(saved.cards);
  // The file was removed above, so this 8 can only come from the preferences held in memory.
  EXPECT_EQ(saved.cards_on_screen, 8u);
  std::filesystem::remove_all(dir);
}

class DesktopNotifications : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running without a hub.
    ASSERT_TRUE(hub().started());
    hub().reset();
    // Two tests answer perm-a in c-a, so a state left in the shared ledger would carry over from
    // one to the other.
    chat::AnswerLedger::shared().clear();
    notifications::Notifications::global(t.app()).set_handle(client(), {});
    notifications::install_handlers(t.app(), [this](gui::App&) { ++raised; });
  }
  notifications::Notifications& global() { return notifications::Notifications::global(t.app()); }
  // Collects the answers posted to exactly this conversation, in log order. The log keeps each
  // body as text, so it is parsed a second time.
  std::vector<json::Value> answers(const std::string& conversation) {
    std::vector<json::Value> out;
    json::Value log = hub().requests();
    for (const auto& e : log.as_array())
      if (e.find("method")->as_string() == "POST" &&
          e.find("path")->as_string() == "/api/conversations/" + conversation + "/chat/answers")
        out.push_back(*json::parse(e.find("body")->as_string()));
    return out;
  }
  // Alternates between draining the app's work and sleeping 10 ms, because replies come from
  // another process. It gives up after 300 rounds, which is at least 3 seconds, and returns false.
  bool settle(const std::function<bool()>& done) {
    for (int i = 0; i < 300; ++i) {
      t.run_until_parked();
      if (done()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  void remember_permission(const std::string& key, const std::string& conversation, const std::string& request) {
    global().remember({key, "Worker needs you", "Run npm install?", conversation, request}, t.app());
  }

  // Fresh for each test, so the counts of shown notifications start from zero.
  gui::TestApp t;
  int raised = 0;
};

TEST_F(DesktopNotifications, ApproveAndDenyAnswerTheRightConversationOnce) {
  remember_permission("corvex:needsYou:c-a", "c-a", "perm-a");
  remember_permission("corvex:needsYou:c-b", "c-b", "perm-b");
  ASSERT_EQ(t.platform().shown_notifications.size(), 2u);
  const auto& actions = t.platform().shown_notifications[0].content.actions;
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[0].id, "allow");
  EXPECT_EQ(actions[0].label, "Approve");
  EXPECT_EQ(actions[1].label, "Deny");

  // The second notification is answered first, so the key and not the order must pick the
  // conversation.
  t.platform().simulate_notification_action("corvex:needsYou:c-b", "deny");
  t.platform().simulate_notification_action("corvex:needsYou:c-b", "deny");  // a second press
  t.platform().simulate_notification_action("corvex:needsYou:c-a", "allow");
  ASSERT_TRUE(settle([&] { return answers("c-a").size() == 1 && answers("c-b").size() == 1; }));
  t.run_until_parked();
  // Checked again after the queue has drained, so a late POST from the repeated press would be
  // seen.
  EXPECT_EQ(answers("c-b").size(), 1u);
  EXPECT_EQ(answers("c-b")[0].find("requestId")->as_string(), "perm-b");
  EXPECT_EQ(answers("c-b")[0].find("behavior")->as_string(), "deny");
  EXPECT_EQ(answers("c-a")[0].find("behavior")->as_string(), "allow");
  EXPECT_EQ(raised, 0);
  EXPECT_FALSE(global().pending_target);
}

TEST_F(DesktopNotifications, AFailedAnswerSaysSoAndCanBeGivenAgain) {
  // The error is served once, so the next attempt gets the hub's normal reply.
  hub().add_route(R"({"method":"POST","path":"/api/conversations/c-a/chat/answers","status":500,)"
                  R"("body":{"error":"agent gone"},"times":1})");
  remember_permission("corvex:needsYou:c-a", "c-a", "perm-a");
  t.platform().simulate_notification_action("corvex:needsYou:c-a", "allow");
  // The failure shows the notification again under the same key, which makes two entries in the
  // platform's list.
  ASSERT_TRUE(settle([&] { return t.platform().shown_notifications.size() == 2; }));
  const auto& again = t.platform().shown_notifications.back();
  EXPECT_EQ(again.id, "corvex:needsYou:c-a");
  EXPECT_EQ(again.content.summary, "Could not answer the agent");
  EXPECT_EQ(again.content.actions.size(), 2u);

  t.platform().simulate_notification_action("corvex:needsYou:c-a", "allow");
  ASSERT_TRUE(settle([&] {
    return chat::AnswerLedger::shared().state("c-a", "perm-a") == chat::AnswerLedger::State::Delivered;
  }));
  // The log counts the failed attempt as well as the delivered one.
  EXPECT_EQ(answers("c-a").size(), 2u);
}

TEST_F(DesktopNotifications, ClicksThatAreNoAnswerBringTheWindowAndQueueTheTarget) {
  global().remember({"corvex:finished:c-a", "Worker finished", "", "c-a", std::nullopt}, t.app());
  EXPECT_TRUE(t.platform().shown_notifications.back().content.actions.empty());
  t.platform().simulate_notification_action("corvex:finished:c-a", "allow");  // no request: a body click
  t.run_until_parked();
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(global().pending_target, std::optional<std::string>("c-a"));

  t.platform().simulate_notification_action("corvex:unknown:x", std::nullopt);
  t.run_until_parked();
  EXPECT_EQ(raised, 2);
  EXPECT_FALSE(global().take_pending_target());  // an unknown key clears the queued target

  // A key that was never remembered is still withdrawn from the platform.
  global().forget("corvex:never", t.app());
  EXPECT_EQ(t.platform().withdrawn_notifications.back(), "corvex:never");
  EXPECT_TRUE(answers("c-a").empty());
}
