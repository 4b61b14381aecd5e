#pragma once
// The chat view's data without drawing: the ordered message map and how live events merge into
// it, the user's last turn, the live stream's resume cursor, the activity, and the ledger that
// lets each permission or question answer leave this program once.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "api/client.h"
#include "api/records/chat.h"
#include "api/records/chat_event.h"

namespace chat {

using ComposerAttachment = api::AttachmentRef;
// Messages by id. They are shown by turn, and by id within a turn (`shown_before`).
using Messages = std::map<std::string, api::ChatMessage>;

struct OutgoingMessage {
  std::string text;
  std::vector<ComposerAttachment> attachments;
};

struct TurnSent {
  std::string text;
  std::vector<ComposerAttachment> attachments;
  std::uint64_t after_seq = 0;
};
struct TurnSendFailed {
  std::string text;
};
struct TurnStopped {};
struct TurnDismissFailure {};

// The user's last turn.
struct ChatTurn {
  bool awaiting_reply = false;
  std::uint64_t sent_after_seq = 0;
  std::optional<std::string> failure;
  std::optional<OutgoingMessage> last_sent;

  void apply(const TurnSent& e);
  void apply(const TurnSendFailed& e);
  void apply(const api::ChatLiveEvent& e);
  void apply(const TurnStopped&);
  void apply(const TurnDismissFailure&);
};

enum class ChatActivity { Idle, Waiting, Streaming };

void merge_messages(Messages& messages, std::vector<api::ChatMessage> incoming);
// A message replaces the one with its id whole; a delta grows a text or thinking part or adds a
// text part just past the last one; anything else changes nothing.
void merge_event(Messages& messages, const api::ChatLiveEvent& event);
// Where the live stream resumes: before the first unfinished message, else after the last one.
std::uint64_t live_cursor(const Messages& messages);
// The order the chat shows: by turn (a message without one counts as turn 0), then by id, as the
// hub's ids alone need not follow the conversation.
bool shown_before(const api::ChatMessage& a, const api::ChatMessage& b);
std::vector<const api::ChatMessage*> display_messages(const Messages& messages);
std::uint64_t highest_seq(const Messages& messages);
ChatActivity activity(const Messages& messages, const ChatTurn& turn);

// A permission or question request that still waits for the user, found by its id.
struct PendingRequest {
  std::string message_id;
  bool question = false;
};
std::optional<PendingRequest> pending_request(const Messages& messages, const std::string& request_id);

// Process-wide record of answers in flight or delivered, keyed by conversation and request: a
// double click, a replayed stream or a second window showing the same chat never sends an answer
// again, while an answer that failed may be sent once more.
class AnswerLedger {
 public:
  enum class State { InFlight, Delivered };
  static AnswerLedger& shared();

  // True when this caller may send now (nothing in flight or delivered for the request).
  bool begin(const std::string& conversation, const std::string& request);
  void finish(const std::string& conversation, const std::string& request, bool delivered);
  std::optional<State> state(const std::string& conversation, const std::string& request) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::map<std::string, State> states_;
};

}  // namespace chat
