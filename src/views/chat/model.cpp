/*
 * Folds the user's sends and the hub's live events into two separate states, the message map and
 * the last turn, and reads the resume cursor, the display order and the activity back out of them.
 * One live event can go both to `merge_event`, which changes only messages, and to
 * `ChatTurn::apply`, which changes only the turn. `activity` then combines the two. Answers to
 * requests take another path: `begin` claims a request in the shared ledger before sending, and
 * `finish` must follow to settle or release the claim.
 */
#include "views/chat/model.h"

#include <algorithm>
#include <variant>

namespace chat {
namespace {

bool is_pending_status(const std::string& status) { return status == "pending"; }

// The separator byte keeps pairs apart that would otherwise join to the same key, such as "a" +
// "bc" and "ab" + "c".
std::string ledger_key(const std::string& conversation, const std::string& request) {
  std::string key = conversation;
  key += '\x1f';
  key += request;
  return key;
}

}  // namespace

void ChatTurn::apply(const TurnSent& e) {
  awaiting_reply = true;
  sent_after_seq = e.after_seq;
  // A new send clears the old failure, while `last_sent` outlives a failure, so the text and
  // attachments are still at hand after one.
  failure.reset();
  last_sent = OutgoingMessage{e.text, e.attachments};
}

void ChatTurn::apply(const TurnSendFailed& e) {
  // A send that fails after the user stopped the agent has nothing left to report.
  if (!awaiting_reply) return;
  awaiting_reply = false;
  failure = e.text;
}

void ChatTurn::apply(const api::ChatLiveEvent& e) {
  if (const auto* err = std::get_if<api::ChatErrorEvent>(&e)) {
    awaiting_reply = false;
    failure = err->text;
    return;
  }
  const auto* m = std::get_if<api::ChatMessageEvent>(&e);
  if (!m || m->message.role == api::ChatRole::User) return;
  // Only a message newer than the send ends the wait: after a send at seq 7, a replayed message 7
  // changes nothing and message 8 ends it.
  if (awaiting_reply && m->message.seq > sent_after_seq) awaiting_reply = false;
  // An assistant message still being written clears the failure; a finished one, which may be a
  // replay, leaves it standing.
  if (m->message.role == api::ChatRole::Assistant && !m->message.done) failure.reset();
}

void ChatTurn::apply(const TurnStopped&) { awaiting_reply = false; }
void ChatTurn::apply(const TurnDismissFailure&) { failure.reset(); }

void merge_messages(Messages& messages, std::vector<api::ChatMessage> incoming) {
  for (auto& m : incoming) {
    // The id is copied out first, because the key would otherwise refer into the message being
    // moved.
    std::string id = m.id;
    messages.insert_or_assign(std::move(id), std::move(m));
  }
}

void merge_event(Messages& messages, const api::ChatLiveEvent& event) {
  if (const auto* m = std::get_if<api::ChatMessageEvent>(&event)) {
    messages.insert_or_assign(m->message.id, m->message);
    return;
  }
  const auto* d = std::get_if<api::ChatDeltaEvent>(&event);
  if (!d) return;
  auto it = messages.find(d->message_id);
  if (it == messages.end()) return;
  auto& parts = it->second.parts;
  // With two parts, a delta for part 1 grows it, one for part 2 adds a text part, and one for part
  // 3 is dropped because it would leave a gap.
  if (d->part < parts.size()) {
    auto& part = parts[d->part];
    if (auto* text = std::get_if<api::ChatTextPart>(&part)) text->text += d->text;
    else if (auto* thinking = std::get_if<api::ChatThinkingPart>(&part)) thinking->text += d->text;
  } else if (d->part == parts.size()) {
    parts.emplace_back(api::ChatTextPart{d->text});
  }
}

std::uint64_t highest_seq(const Messages& messages) {
  std::uint64_t best = 0;
  for (const auto& [id, m] : messages) best = std::max(best, m.seq);
  return best;
}

std::uint64_t live_cursor(const Messages& messages) {
  std::optional<std::uint64_t> open;
  for (const auto& [id, m] : messages) {
    if (!m.done) open = open ? std::min(*open, m.seq) : m.seq;
  }
  // With seqs 4 (done), 5 (open) and 6 (done) the cursor is 4, so 5 comes again. Seq 0 stays 0, as
  // subtracting would wrap the unsigned value.
  if (open) return *open == 0 ? 0 : *open - 1;
  return highest_seq(messages);
}

bool shown_before(const api::ChatMessage& a, const api::ChatMessage& b) {
  return a.turn != b.turn ? a.turn < b.turn : a.id < b.id;
}

std::vector<const api::ChatMessage*> display_messages(const Messages& messages) {
  std::vector<const api::ChatMessage*> out;
  out.reserve(messages.size());
  for (const auto& [id, m] : messages) out.push_back(&m);
  // The map yields ids in order, so a stable sort by turn alone gives the order of `shown_before`.
  // The pointers lead into the map and last only as long as its entries.
  std::stable_sort(out.begin(), out.end(), [](const api::ChatMessage* a, const api::ChatMessage* b) { return a->turn < b->turn; });
  return out;
}

ChatActivity activity(const Messages& messages, const ChatTurn& turn) {
  if (!messages.empty()) {
    const api::ChatMessage* shown_last = nullptr;
    for (const auto& [id, m] : messages)
      if (!shown_last || !shown_before(m, *shown_last)) shown_last = &m;
    const auto& last = *shown_last;
    if (last.role == api::ChatRole::Assistant && !last.done)
      return last.parts.empty() ? ChatActivity::Waiting : ChatActivity::Streaming;
  }
  return turn.awaiting_reply ? ChatActivity::Waiting : ChatActivity::Idle;
}

std::optional<PendingRequest> pending_request(const Messages& messages, const std::string& request_id) {
  for (const auto& [id, m] : messages) {
    for (const auto& part : m.parts) {
      // The first part with this id settles the search: if it is no longer pending the answer is
      // none, and later messages are not looked at.
      if (const auto* p = std::get_if<api::ChatPermissionPart>(&part); p && p->id == request_id)
        return is_pending_status(p->status) ? std::optional(PendingRequest{id, false}) : std::nullopt;
      if (const auto* q = std::get_if<api::ChatQuestionPart>(&part); q && q->id == request_id)
        return is_pending_status(q->status) ? std::optional(PendingRequest{id, true}) : std::nullopt;
    }
  }
  return std::nullopt;
}

AnswerLedger& AnswerLedger::shared() {
  // Never deleted, so it can still be used while other static objects are destroyed at exit.
  static AnswerLedger* ledger = new AnswerLedger();
  return *ledger;
}

bool AnswerLedger::begin(const std::string& conversation, const std::string& request) {
  std::lock_guard lock(mutex_);
  // An existing entry is left as it is, in flight or delivered, and makes this false; check and
  // claim happen under one lock.
  return states_.try_emplace(ledger_key(conversation, request), State::InFlight).second;
}

void AnswerLedger::finish(const std::string& conversation, const std::string& request, bool delivered) {
  std::lock_guard lock(mutex_);
  auto key = ledger_key(conversation, request);
  if (delivered) states_.insert_or_assign(key, State::Delivered);
  else states_.erase(key);
}

std::optional<AnswerLedger::State> AnswerLedger::state(const std::string& conversation, const std::string& request) const {
  std::lock_guard lock(mutex_);
  auto it = states_.find(ledger_key(conversation, request));
  if (it == states_.end()) return std::nullopt;
  return it->second;
}

void AnswerLedger::clear() {
  std::lock_guard lock(mutex_);
  states_.clear();
}

}  // namespace chat
