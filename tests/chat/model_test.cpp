/*
 * Checks how events change the chat's state: the message map that takes loads and live events, the
 * turn that follows a sent text to its reply or failure, the activity read from both, and the
 * ledger that keeps an answer from going out twice. Within a test the order of events matters, as
 * each expectation rests on all the events before it.
 */
#include <gtest/gtest.h>

#include "views/chat/model.h"

using namespace chat;

namespace {

// With parts at 0 the message has no text yet, the state in which a reply starts before its first
// delta.
api::ChatMessage msg(std::string id, std::uint64_t seq, api::ChatRole role, bool done, std::size_t parts = 1) {
  api::ChatMessage m;
  m.id = std::move(id);
  m.seq = seq;
  m.role = role;
  m.done = done;
  for (std::size_t i = 0; i < parts; ++i) m.parts.emplace_back(api::ChatTextPart{"x"});
  return m;
}
api::ChatLiveEvent live(api::ChatMessage m) { return api::ChatMessageEvent{std::move(m)}; }

}  // namespace

TEST(ChatModel, LiveCursor) {
  using R = api::ChatRole;
  struct Case {
    std::vector<api::ChatMessage> messages;
    std::uint64_t want;
  };
  // With all messages done the cursor is the highest seq; otherwise it is one below the lowest
  // unfinished one. In the third case 7 and 8 are unfinished, so it is 7 - 1 = 6 in spite of the
  // 20. An unfinished message at 0 gives 0, since the unsigned value must not wrap.
  const Case cases[] = {
      {{}, 0},
      {{msg("a", 3, R::User, true), msg("b", 9, R::Assistant, true)}, 9},
      {{msg("a", 20, R::User, true), msg("b", 7, R::Assistant, false), msg("c", 8, R::Assistant, false)}, 6},
      {{msg("a", 0, R::Assistant, false), msg("b", 5, R::User, true)}, 0},
  };
  for (const auto& c : cases) {
    Messages m;
    merge_messages(m, c.messages);
    EXPECT_EQ(live_cursor(m), c.want);
  }
}

TEST(ChatModel, TurnWaitsForANewerReplyAndKeepsFailuresUntilCleared) {
  using R = api::ChatRole;
  ChatTurn turn;
  // The last number is the seq a reply has to exceed: with 4, a reply at 4 leaves the turn waiting
  // and one at 6 ends it.
  turn.apply(TurnSent{"hi", {}, 4});
  EXPECT_TRUE(turn.awaiting_reply);
  turn.apply(live(msg("u", 5, R::User, true)));
  EXPECT_TRUE(turn.awaiting_reply);  // a user message never ends the wait
  turn.apply(live(msg("old", 4, R::Assistant, true)));
  EXPECT_TRUE(turn.awaiting_reply);  // not newer than the send
  // A system message ends the wait just as an assistant's does.
  turn.apply(live(msg("new", 6, R::System, true)));
  EXPECT_FALSE(turn.awaiting_reply);

  turn.apply(TurnSent{"again", {}, 6});
  turn.apply(TurnSendFailed{"no agent"});
  EXPECT_EQ(turn.failure, std::optional<std::string>("no agent"));
  turn.apply(live(msg("done", 7, R::Assistant, true)));
  EXPECT_TRUE(turn.failure);  // a finished reply leaves it
  turn.apply(live(msg("streaming", 8, R::Assistant, false)));
  EXPECT_FALSE(turn.failure);  // an unfinished one clears it

  turn.apply(TurnSent{"third", {}, 8});
  turn.apply(TurnStopped{});
  turn.apply(TurnSendFailed{"late"});
  EXPECT_FALSE(turn.failure);  // failed after the user stopped: nothing to show
  // The text sent outlives both the stop and the late failure.
  ASSERT_TRUE(turn.last_sent);
  EXPECT_EQ(turn.last_sent->text, "third");

  // An error from the stream is shown even after a stop, unlike the failed send above.
  turn.apply(api::ChatLiveEvent(api::ChatErrorEvent{"boom"}));
  EXPECT_EQ(turn.failure, std::optional<std::string>("boom"));
  turn.apply(TurnDismissFailure{});
  EXPECT_FALSE(turn.failure);
}

TEST(ChatModel, DeltasAndActivity) {
  using R = api::ChatRole;
  Messages m;
  ChatTurn turn;
  EXPECT_EQ(activity(m, turn), ChatActivity::Idle);
  merge_event(m, live(msg("a", 1, R::Assistant, false, 0)));
  EXPECT_EQ(activity(m, turn), ChatActivity::Waiting);
  merge_event(m, api::ChatDeltaEvent{"a", 0, "Hel"});
  merge_event(m, api::ChatDeltaEvent{"a", 0, "lo"});
  // A delta names a message and a part's index. Index 0 of an empty message created the text part
  // and the next delta extended it; index 3 would leave a gap, and "zzz" below is no known
  // message, so both are dropped.
  merge_event(m, api::ChatDeltaEvent{"a", 3, "skipped"});
  merge_event(m, api::ChatDeltaEvent{"zzz", 0, "skipped"});
  ASSERT_EQ(m.at("a").parts.size(), 1u);
  EXPECT_EQ(std::get<api::ChatTextPart>(m.at("a").parts[0]).text, "Hello");
  EXPECT_EQ(activity(m, turn), ChatActivity::Streaming);

  auto tool = msg("a", 1, R::Assistant, false, 0);
  tool.parts.emplace_back(api::ChatToolPart{"t1", "Bash", {}, "ls", "running", {}});
  merge_event(m, live(tool));  // replaces the message whole
  // Text is not added to a tool part, nor does it open a new part beside it.
  merge_event(m, api::ChatDeltaEvent{"a", 0, "into a tool"});
  ASSERT_EQ(m.at("a").parts.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<api::ChatToolPart>(m.at("a").parts[0]));

  merge_event(m, live(msg("b", 2, R::Assistant, true)));
  // The newest message decides: "b" is done, so the chat is idle although "a" never finished.
  EXPECT_EQ(activity(m, turn), ChatActivity::Idle);
  turn.apply(TurnSent{"x", {}, 2});
  // A sent text that awaits its reply is enough for Waiting, even with the newest message done.
  EXPECT_EQ(activity(m, turn), ChatActivity::Waiting);
}

TEST(ChatModel, LedgerLetsAnAnswerOutOnceAndAFailedOneAgain) {
  AnswerLedger ledger;
  // begin() claims the answer as well as asking: after a true, further calls for the same
  // conversation and request are refused until finish() reports a failure.
  EXPECT_TRUE(ledger.begin("c1", "r1"));
  EXPECT_FALSE(ledger.begin("c1", "r1"));  // in flight
  EXPECT_TRUE(ledger.begin("c2", "r1"));   // another conversation's request
  ledger.finish("c1", "r1", false);
  EXPECT_TRUE(ledger.begin("c1", "r1"));  // failed: may go again
  ledger.finish("c1", "r1", true);
  EXPECT_FALSE(ledger.begin("c1", "r1"));  // delivered
  EXPECT_EQ(ledger.state("c1", "r1"), AnswerLedger::State::Delivered);
}
