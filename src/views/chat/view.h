#pragma once
// The chat view of one agent conversation: loads its messages, follows its live event stream,
// sends the user's messages, answers permission requests and questions (each once), stops the
// agent and changes the permission mode. Rows are drawn by a virtual list.
//
//   auto view = chat::ChatView::make(app, api, "c1", std::string("coder"));
//   gui::AnyView(view)   // hosted by a pane or the studio page
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <set>
#include <string>
#include <vector>

#include "api/client.h"
#include "gui/app.h"
#include "gui/lists.h"
#include "kit/text_editor.h"
#include "state/chat/answers.h"
#include "views/chat/model.h"
#include "views/chat/pick.h"
#include "views/chat/rows.h"

namespace chat {

// Set once the view is released; the stream's worker reads it from its own thread.
class ClosedFlag {
 public:
  ClosedFlag() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
  ClosedFlag(ClosedFlag&& o) noexcept : flag_(std::move(o.flag_)) {}
  ClosedFlag& operator=(ClosedFlag&&) = delete;
  ~ClosedFlag() {
    if (flag_) flag_->store(true);
  }
  const std::shared_ptr<std::atomic<bool>>& flag() const { return flag_; }

 private:
  std::shared_ptr<std::atomic<bool>> flag_;
};

// A new chat on another agent, beside the one that emitted it.
struct NewChatBeside {
  std::string conversation_id;
  json::Value launch;  // "seat", "model", "effort", "mode"
};
using ChatViewEvent = std::variant<NewChatBeside>;

// One row of the message list: a message's segment.
struct RowRef {
  std::string message;
  std::size_t segment = 0;
  bool operator==(const RowRef&) const = default;
};

// How many live-stream threads are still running (the app's shutdown stops and joins them).
std::size_t live_streams_running();

class ChatView {
 public:
  using Event = ChatViewEvent;
  // Failed writes other than sending go to `notify` (the window's notification list when hosted).
  using Notify = std::function<void(const std::string&, gui::App&)>;
  static gui::Entity<ChatView> make(gui::App& app, api::ApiClient api, std::string conversation_id,
                                    std::optional<std::string> tool, Notify notify = {});

  ChatView(api::ApiClient a, std::string id, std::optional<std::string> t)
      : api(std::move(a)), conversation_id(std::move(id)), tool(std::move(t)) {}
  ChatView(ChatView&&) = default;

  gui::AnyElement render(gui::Window& w, gui::Context<ChatView>& cx);

  void send(std::string text, std::vector<ComposerAttachment> attachments, gui::Context<ChatView>& cx);
  void retry(gui::Context<ChatView>& cx);
  // Answers one pending request; ignored while an answer to it is in flight or delivered, or
  // when the request no longer waits.
  void answer(const std::string& request_id, bool allow, std::optional<json::Value> answers, gui::Context<ChatView>& cx);
  void toggle_choice(const std::string& request_id, const std::string& question, const std::string& label, bool multi,
                     gui::Context<ChatView>& cx);
  void set_permission_mode(std::optional<std::string> mode, gui::Context<ChatView>& cx);
  void interrupt(gui::Context<ChatView>& cx);
  // The composer's pick of another tool, seat, model or effort: applied at once in a chat that has
  // not started, else confirmed first.
  void apply_pick(const AgentPick& pick, gui::Window& w, gui::Context<ChatView>& cx);
  bool fresh() const { return !loading && messages.empty() && !turn.awaiting_reply; }
  // Loads the agent's context and the hub's agent catalogue (at start and after a switch).
  void load_context(gui::Context<ChatView>& cx);
  void reload_history(gui::Context<ChatView>& cx);
  // Asks whoever shows this chat (the workbench) to open a new chat beside it with the launch body:
  // emits `NewChatBeside`; this chat stays as it is.
  void open_chat_beside(json::Value launch, gui::Context<ChatView>& cx);
  void dismiss_failure(gui::Context<ChatView>& cx);
  // The composer's submit: the trimmed text and the attachments go, the field is emptied.
  void submit(gui::Context<ChatView>& cx);
  bool can_send(gui::App& cx) const;
  // Asks for files and uploads them, in order, stopping at the first failure (which is reported
  // and attaches none of them); the uploaded ones join `attachments`.
  void attach(gui::Context<ChatView>& cx);
  void remove_attachment(std::size_t index, gui::Context<ChatView>& cx);

  ChatActivity current_activity() const { return activity(messages, turn); }
  bool is_working() const { return current_activity() != ChatActivity::Idle; }

  api::ApiClient api;
  std::string conversation_id;
  std::optional<std::string> tool;
  ChatTurn turn;
  Messages messages;
  std::optional<api::ChatHistory> history;  // without its messages
  std::optional<std::string> error;
  std::optional<api::AgentContext> context;
  std::optional<api::AgentOptionsCatalog> options;
  bool switching = false;
  std::optional<std::string> chosen_tool;
  bool loading = true;
  // Keeps the list at its newest row; `recheck_follow` asks the next render to follow again when
  // the list is at the bottom.
  bool follow = true;
  bool recheck_follow = false;
  // The desktop's animations are on (the working dots move).
  bool animate = true;
  // Open fold blocks (thinking and tool calls) by part key "{message}:{index}".
  std::set<std::string> expanded;
  // Answers that failed, by request id, until the next attempt.
  std::map<std::string, std::string> answer_failures;
  // Chosen options per question request.
  std::map<std::string, QuestionChoices> question_choices;
  // Events applied, for the frame counter of the benchmark and tests.
  std::uint64_t events_applied = 0;
  // Per message, the count of events applied when a live event last changed it: a history asked
  // for before then holds an older copy of it.
  std::map<std::string, std::uint64_t> live_marks;
  // The wait before the live stream's next connection, while it waits (tests).
  std::optional<std::chrono::nanoseconds> live_backoff;

  // The composer's field. A seam: the kit's text area today, the rich text field once it lands;
  // the view reads and clears its text and hears its Enter and changes, nothing else.
  std::optional<gui::Entity<kit::TextEditor>> composer;
  std::vector<ComposerAttachment> attachments;

  // Message ids in display order, the rows of the list (sorted like them) and each message's rows.
  std::vector<std::string> order;
  std::vector<RowRef> row_refs;
  std::map<std::string, std::vector<Segment>> segments;
  std::optional<gui::ListState> rows;

  // Failures of writes other than sending, in order, as they were shown.
  std::vector<std::string> failures_shown;

  // Merges a history answer asked for when `since` events had been applied: its messages by id,
  // but for those the live stream has changed since; the rest kept without them.
  void take_history(api::ChatHistory h, std::uint64_t since);
  void apply_live(const api::ChatLiveEvent& event);
  // Lays out every message's rows afresh in display order.
  void rebuild_rows();
  // The message's rows after it changed; `grew` when only its text grew at the end.
  void rows_changed(const std::string& id, bool added, bool grew);
  void toggle_fold(const std::string& key, gui::Context<ChatView>& cx);
  // What the list's last row, after the messages, shows: "Thinking…", the failure or the error.
  std::string tail_key() const;
  // Replaces rows [from, to) with `count` rows of unknown height.
  void list_spliced(std::size_t from, std::size_t to, std::size_t count);
  void report_failure(const std::string& text, gui::App& cx);
  // Set once the view is released.
  std::shared_ptr<std::atomic<bool>> closed_flag() const { return closed_.flag(); }

 private:

  // Holds a task for the view's life, dropping the ones that finished.
  void keep(gui::Task<void> task);

  Notify notify_;
  // What the list showed in the last laid-out frame.
  struct ListWatch {
    bool at_bottom = true;
    bool hardly = true;  // the content overflows the list by 24 px at most
    std::uint64_t frames = 0;
    std::optional<gui::ListState::ScrollTop> top;  // where the list stood after it was laid out
  };
  std::shared_ptr<ListWatch> list_watch_ = std::make_shared<ListWatch>();
  // The interface zoom the list's row heights were measured at.
  float rows_zoom_ = 0;
  std::optional<std::uint64_t> recheck_since_;
  std::string tail_key_;
  gui::Subscription composer_events_;
  ClosedFlag closed_;
  std::vector<gui::Task<void>> tasks_;
};

// One row of the list, for tests and the benchmark that build rows without a window frame.
gui::AnyElement message_row(ChatView& view, const gui::WeakEntity<ChatView>& self, std::size_t ix, gui::Window& w,
                            gui::App& cx);

}  // namespace chat
