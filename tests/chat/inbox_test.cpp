/*
 * Checks the inbox model without a hub or a window: the store's change test and lookups, the keys
 * gathered from entries, a message's place in its queue, the lines that say why a message waits,
 * and the reading of message events. In the store test the calls build on one another, since
 * store() compares its arguments with what the call before left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "views/chat/inbox.h"

using namespace inbox;

namespace {

// The pane and conversation given here are the sender's; left out, they stay unset.
api::InboxMessage message(std::string id, double at, std::optional<std::string> pane = {}, std::optional<std::string> conv = {}) {
  api::InboxMessage m;
  m.id = std::move(id);
  m.created_at = at;
  m.from.pane_id = std::move(pane);
  m.from.conversation_id = std::move(conv);
  return m;
}

api::InboxEntry entry(std::string id, std::string kind, std::optional<std::string> conv = {}) {
  api::InboxEntry e;
  e.id = std::move(id);
  e.kind = std::move(kind);
  e.conversation_id = std::move(conv);
  e.delivery = "at-stop";
  return e;
}

}  // namespace

TEST(InboxStore, ChangeTestAndLookups) {
  InboxStore s;
  auto a = entry("p1", "pane");
  a.messages = {message("m1", 10)};
  auto b = entry("e2", "conversation", std::string("c2"));
  EXPECT_TRUE(s.store({a, b}, {}));
  EXPECT_FALSE(s.store({a, b}, {}));  // the same load
  a.resets_at = std::nan("");
  EXPECT_TRUE(s.store({a, b}, {}));
  EXPECT_TRUE(s.store({a, b}, {}));  // a NaN never equals itself
  a.resets_at.reset();
  // Sets the baseline again, without the NaN, so that the next call differs from it in the targets
  // alone.
  s.store({a, b}, {});
  EXPECT_TRUE(s.store({a, b}, {{"p1", std::nullopt}}));  // only the targets changed

  EXPECT_EQ(s.entry_for(std::nullopt, "p1")->id, "p1");
  EXPECT_EQ(s.entry_for(std::string("c2"), "p1")->id, "e2");  // a conversation id wins over the pane
  EXPECT_FALSE(s.entry_for(std::nullopt, "e2"));               // not a pane entry
  EXPECT_FALSE(s.entry_for(std::string("c9"), ""));
  EXPECT_FALSE(s.tab_target("p1"));  // a failed lookup reads as none
}

TEST(InboxStore, KeysQueueAndTexts) {
  auto a = entry("p1", "pane");
  a.pane_id = "";
  a.conversation_id = "c1";
  a.tab_id = "t1";
  a.messages = {message("m1", 30, std::string("p9"), std::string("c9")), message("m2", 10, std::nullopt, std::string("c8")),
                message("m3", 20, std::string(""), std::string("c7"))};
  // One key for the entry and one for each sender, sorted. A pane wins over a conversation, so m1
  // gives "p9" and not "c9"; an empty pane id counts as none, so the entry gives "c1" and m3 gives
  // "c7".
  EXPECT_EQ(target_keys({a}), (std::vector<std::string>{"c1", "c7", "c8", "p9"}));
  // Places count from 1 by creation time, not by list order: m2 at 10, m3 at 20, m1 at 30, so m1
  // is third though it is listed first.
  EXPECT_EQ(queue_position(a.messages, "m1"), (std::pair<std::size_t, std::size_t>(3, 3)));
  EXPECT_EQ(queue_position(a.messages, "m2"), (std::pair<std::size_t, std::size_t>(1, 3)));
  EXPECT_FALSE(queue_position(a.messages, "nope"));

  struct Case {
    double left;
    const char* want;
  };
  // Units are cut, not rounded, and a second unit of zero is left out: 3660 seconds is "1h 1m",
  // while three days and 59 seconds is just "3d".
  const Case cases[] = {{-5, "resets now"}, {0, "resets now"}, {59, "resets in <1m"}, {60, "resets in 1m"},
                        {3600, "resets in 1h"}, {3660, "resets in 1h 1m"}, {86400, "resets in 1d"},
                        {90000, "resets in 1d 1h"}, {86400 * 3 + 59, "resets in 3d"}};
  for (const auto& c : cases) EXPECT_EQ(resets_in(1000 + c.left, 1000), c.want) << c.left;
  EXPECT_EQ(reason_line("needs-you", 1060.0, 1000), "Needs you: no account has room, resets in 1m");
  // The same reset time is passed as above, but this reason does not print it.
  EXPECT_EQ(reason_line("at-reset", 1060.0, 1000), "Waits for its account's usage limit to reset");
  EXPECT_EQ(delivery_reason("whenever"), "Waits until the agent is idle with an empty prompt");

  ::setenv("TZ", "UTC0", 1);
  ::tzset();
  // Takes milliseconds and shows local time, so the zone had to be fixed first; 15 h 7 min past
  // the epoch then reads the same on every machine.
  EXPECT_EQ(clock_time(15 * 3600e3 + 7 * 60e3), "3:07 PM");
  EXPECT_EQ(clock_time(0), "12:00 AM");
  EXPECT_EQ(clock_time(std::nan("")), "");
}

TEST(InboxStore, ReadsMessageEvents) {
  // A field of the wrong type is dropped alone: the 7 reads as no conversation, and the pane
  // beside it stays.
  EXPECT_EQ(read_message_event(R"({"type":"message","from":{"paneId":"p1","conversationId":7},"to":{"conversationId":"c2"}})"),
            (MessageEvent{{std::nullopt, "p1"}, {"c2", std::nullopt}}));
  // A sender that is no object still makes an event, with both ends empty.
  EXPECT_EQ(read_message_event(R"({"type":"message","from":"x"})"), (MessageEvent{}));
  EXPECT_FALSE(read_message_event(R"({"type":"changed"})"));
  EXPECT_FALSE(read_message_event("[1]"));
  EXPECT_FALSE(read_message_event("nope"));
}
