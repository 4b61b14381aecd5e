/*
 * Shows one conversation as a scrolling message list with a composer, and keeps it in step with
 * the chat API. ChatView::make builds the view and starts two coroutines, one loading history and
 * one following live events, and both merge into the same messages. User actions change local
 * state first, then spawn a coroutine that makes the blocking API call off the view and comes back
 * through a weak handle, so a result arriving after the view has gone is dropped. The messages,
 * their sorted id list and the list widget's row count must change together, because rows are
 * looked up by index. Rendering reads that state afresh, so changes end in a notify.
 */
#include "views/chat_view.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <chrono>
#include <limits>
#include <thread>
#include <utility>

#include "kit/controls.h"
#include "kit/theme.h"
#include "remote/health.h"
#include "state/changes.h"

namespace chat {
namespace {

using Self = gui::WeakEntity<ChatView>;

// Carries one live event from the stream thread to run_live. The empty form is sent last, so the
// reader can tell the end of a connection from a quiet one.
struct StreamItem {
  std::optional<api::ChatLiveEvent> event;  // none: the stream ended
};

// Fetches the stored messages once. On failure only the error text is set, so messages already
// merged from the live stream stay in place; loading is cleared in both cases.
gui::Task<void> run_history(Self self, gui::AsyncApp cx, api::ApiClient api, std::string id) {
  // Tasks are held in locals before they are awaited: GCC 12 mishandles awaited temporaries.
  auto job = cx.background_spawn([api, id] { return api.get_conversation_chat(id, 0); });
  auto answer = co_await job;
  self.update(cx, [&](ChatView& v, gui::Context<ChatView>& c) {
    v.loading = false;
    if (!answer) {
      v.error = answer.error().message;
    } else {
      v.take_history(std::move(answer.value()));
    }
    c.notify();
  });
}

// Follows the live stream from the cursor, reconnecting with a growing back-off until released.
gui::Task<void> run_live(Self self, gui::AsyncApp cx, std::shared_ptr<std::atomic<bool>> closed) {
  std::uint32_t attempt = 0;
  while (!closed->load()) {
    // The cursor is worked out again from the merged messages on each connection, so a reconnect
    // resumes from what the view holds now rather than from where the first connection began.
    auto start = self.update(cx, [](ChatView& v, gui::Context<ChatView>&) {
      return std::tuple(v.api, v.conversation_id, live_cursor(v.messages));
    });
    // An empty result means the view no longer exists, so there is nothing left to follow.
    if (!start) co_return;
    // Plain variables, not a structured binding: clang cannot capture one in the lambda below.
    auto api = std::move(std::get<0>(*start));
    auto id = std::move(std::get<1>(*start));
    auto after = std::move(std::get<2>(*start));
    auto [tx, rx] = gui::channel<StreamItem>();
    // The stream blocks while it lasts, so it gets a thread of its own rather than a pool slot;
    // the closed flag ends it at its next check.
    std::thread([api, id, after, closed, tx = std::move(tx)] {
      (void)api.get_conversation_chat_events(
          id, after, [closed] { return closed->load(); },
          [&](api::ChatLiveEvent e) { tx.send(StreamItem{std::move(e)}); });
      // Sent once the API call returns, whether it failed or finished normally. Without it the
      // reader would have to rely on the channel closing to learn that it should reconnect.
      tx.send(StreamItem{});
    }).detach();
    while (true) {
      auto next = rx.recv();
      std::optional<StreamItem> item = co_await next;
      if (!item || !item->event) break;
      // An event proves the connection worked, so the back-off starts over. For example, after
      // three connections without events attempt is 3, but one event sets it to 0 and the next
      // wait is computed from 0.
      attempt = 0;
      bool alive = self.update(cx, [&](ChatView& v, gui::Context<ChatView>& c) {
        v.apply_live(*item->event);
        c.notify();
      });
      // Leaving here does not stop the detached thread. It holds its own copies of what it uses
      // and ends through the closed flag.
      if (!alive) co_return;
    }
    if (closed->load()) co_return;
    // The wait uses attempt before it is raised, so the first drop after an event waits the delay
    // for 0, and the next drop without an event the delay for 1.
    auto delay = corvex::remote::health::retry_delay(attempt, corvex::remote::health::jitter(std::chrono::system_clock::now()));
    auto wait = cx.timer(std::chrono::duration_cast<gui::Duration>(delay));
    co_await wait;
    // Stops at the maximum instead of wrapping to 0, which would restart the back-off at its
    // shortest delay.
    if (attempt < std::numeric_limits<std::uint32_t>::max()) ++attempt;
  }
}

// Posts the message and touches the turn only on failure. On success the turn moves on through the
// live events that apply_live feeds it, not through this reply.
gui::Task<void> run_send(Self self, gui::AsyncApp cx, api::ApiClient api, std::string id, OutgoingMessage out) {
  auto job = cx.background_spawn([api, id, out] { return api.post_conversation_chat_message(id, out.text, out.attachments); });
  auto sent = co_await job;
  // Runs on success and failure alike, and before the view is reached, so it does not depend on
  // the view still being there.
  changes::bump(changes::ChangeTopic::Conversations);
  self.update(cx, [&](ChatView& v, gui::Context<ChatView>& c) {
    if (!sent) v.turn.apply(TurnSendFailed{sent.error().message});
    c.notify();
  });
}

gui::Task<void> run_answer(Self self, gui::AsyncApp cx, api::ApiClient api, std::string id, std::string request, bool allow,
                           std::optional<json::Value> answers) {
  auto job = cx.background_spawn(
      [api, id, request, allow, answers] { return api.post_conversation_chat_answers(id, request, allow, answers); });
  auto sent = co_await job;
  // Closes the entry that ChatView::answer opened with begin. It sits outside the view update
  // because the ledger is shared, and message_row shows a request as busy while the ledger holds a
  // state for it.
  AnswerLedger::shared().finish(id, request, static_cast<bool>(sent));
  self.update(cx, [&](ChatView& v, gui::Context<ChatView>& c) {
    if (!sent) {
      // Kept by request id so that message_row can show the text inside the matching card, besides
      // the general report on the next line.
      v.answer_failures[request] = sent.error().message;
      v.report_failure(sent.error().message, c.app());
    }
    c.notify();
  });
}

// A write whose failure is only reported: `call` gives the error text, or none.
gui::Task<void> run_write(Self self, gui::AsyncApp cx, std::function<std::optional<std::string>()> call) {
  auto job = cx.background_spawn([call] { return call(); });
  auto failed = co_await job;
  if (!failed) co_return;
  self.update(cx, [&](ChatView& v, gui::Context<ChatView>& c) { v.report_failure(*failed, c.app()); });
}

// Turns a result into the form run_write expects: none for success, the message for failure. It
// fits result types that test as bool and offer error().message.
template <class R>
std::optional<std::string> error_text(const R& r) {
  if (r) return std::nullopt;
  return r.error().message;
}

// Gives the plain text of a part. Permission and question parts get cards in message_row before
// this is called; kinds not matched here give an empty line, which that function leaves out.
std::string part_line(const api::ChatPart& part) {
  if (const auto* t = std::get_if<api::ChatTextPart>(&part)) return t->text;
  if (const auto* t = std::get_if<api::ChatThinkingPart>(&part)) return t->text;
  if (const auto* t = std::get_if<api::ChatToolPart>(&part)) return t->tool + ": " + t->summary;
  if (const auto* t = std::get_if<api::ChatNoticePart>(&part)) return t->text;
  if (const auto* t = std::get_if<api::ChatAttachmentPart>(&part)) return t->attachment.name;
  return {};
}

// Uploads are read whole, so a file above this is refused with a message instead.
constexpr std::uintmax_t kMaxAttachment = 50ull << 20;

// When error is set, files still holds the uploads that finished before it, so error has to be
// checked first.
struct Uploaded {
  std::vector<ComposerAttachment> files;
  std::optional<std::string> error;
};

// Uploads in order and stops at the first failure. If the second of three paths fails, the third
// is not tried, and run_attach adds none of them to the composer. It blocks on disk and network,
// so it belongs on a background job.
Uploaded upload_all(const api::ApiClient& api, const std::vector<std::filesystem::path>& paths) {
  Uploaded out;
  for (const auto& path : paths) {
    std::string name = path.filename().string();
    if (name.empty()) name = "attachment";
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    // A file of exactly 52,428,800 bytes still passes; one byte more is refused. If the size
    // cannot be read, the check is skipped and opening the file decides.
    if (!ec && size > kMaxAttachment) {
      out.error = name + ": larger than 50 MiB";
      return out;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
      out.error = name + ": " + std::strerror(errno ? errno : ENOENT);
      return out;
    }
    // The stream buffer iterators copy raw bytes, whitespace included. The extra parentheses
    // around the first argument keep the line from being parsed as a function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
      out.error = name + ": " + std::strerror(errno ? errno : EIO);
      return out;
    }
    auto stored = api.put_attachment(name, std::move(bytes));
    if (!stored) {
      out.error = stored.error().message;
      return out;
    }
    out.files.push_back(ComposerAttachment{stored.value(), name});
  }
  return out;
}

gui::Task<void> run_attach(Self self, gui::AsyncApp cx, api::ApiClient api, std::vector<std::filesystem::path> paths) {
  auto job = cx.background_spawn([api, paths] { return upload_all(api, paths); });
  Uploaded done = co_await job;
  self.update(cx, [&](ChatView& v, gui::Context<ChatView>& c) {
    if (done.error) v.report_failure(*done.error, c.app());
    else v.attachments.insert(v.attachments.end(), done.files.begin(), done.files.end());
    c.notify();
  });
}

}  // namespace

// Opens the file dialog and returns at once; the uploads start in the callback. The view may close
// while the dialog is up, so the callback holds only a weak handle, and it re-enters the view to
// get the context that spawn needs. A failed or empty choice does nothing.
void ChatView::attach(gui::Context<ChatView>& cx) {
  Self self = cx.weak_entity();
  auto api_copy = api;
  cx.app().platform().prompt_for_paths(gui::PathPromptOptions::open_files("Attach"),
                                       [self, api_copy, &app = cx.app()](gui::PathPromptResult r) {
                                         if (!r || r.value().empty()) return;
                                         auto paths = r.value();
                                         auto view = self.upgrade();
                                         if (!view) return;
                                         view->update(app, [&](ChatView& v, gui::Context<ChatView>& c) {
                                           v.keep(c.spawn([api_copy, paths](Self s, gui::AsyncApp acx) {
                                             return run_attach(s, acx, api_copy, paths);
                                           }));
                                         });
                                       });
}

void ChatView::remove_attachment(std::size_t index, gui::Context<ChatView>& cx) {
  // The index comes from a button built at an earlier render, and the list may have shrunk since,
  // for example after submit emptied it.
  if (index >= attachments.size()) return;
  attachments.erase(attachments.begin() + static_cast<std::ptrdiff_t>(index));
  cx.notify();
}

// Builds the view inside the entity's creation so that the weak handle exists before anything
// needs it. The editor subscription, the row builder and the coroutines all hold that weak handle,
// so none of them keeps the view alive.
gui::Entity<ChatView> ChatView::make(gui::App& app, api::ApiClient api, std::string conversation_id,
                                     std::optional<std::string> tool, Notify notify) {
  return app.new_entity<ChatView>([&](gui::Context<ChatView>& cx) {
    ChatView v(std::move(api), std::move(conversation_id), std::move(tool));
    v.notify_ = std::move(notify);
    Self self = cx.weak_entity();
    auto options = kit::EditorOptions::text_area(1, 10, "Message the agent");
    options.newline_on_enter = false;  // Enter sends, Shift with Enter breaks the line
    v.composer = kit::TextEditor::make(cx.app(), options);
    v.composer_events_ = cx.app().subscribe_entity<kit::EditorEvent>(
        v.composer->id(), [self](gui::App& app, const kit::EditorEvent& e) {
          auto view = self.upgrade();
          if (!view) return;
          // Enter goes to submit, which does its own checks. A text change only needs a redraw,
          // because the look of the Send button depends on whether the composer holds text.
          if (e.kind == kit::EditorEvent::Kind::Enter && !e.secondary)
            view->update(app, [](ChatView& me, gui::Context<ChatView>& c) { me.submit(c); });
          else if (e.kind == kit::EditorEvent::Kind::Change)
            view->update(app, [](ChatView&, gui::Context<ChatView>& c) { c.notify(); });
        });
    // The list starts with zero rows; take_history and rows_changed set the count later. The
    // const_cast is there because message_row looks up question choices with operator[], which may
    // add an empty entry.
    v.rows.emplace(0, [self](std::size_t ix, gui::Window&, gui::App& app) -> gui::AnyElement {
      auto e = self.upgrade();
      if (!e) return gui::div();
      return message_row(const_cast<ChatView&>(e->read(app)), self, ix, app);
    });
    v.keep(cx.spawn([api = v.api, id = v.conversation_id](Self s, gui::AsyncApp acx) {
      return run_history(s, acx, api, id);
    }));
    // Started without waiting for the history, so live events can be merged first. That is why
    // take_history merges into messages instead of replacing them.
    v.keep(cx.spawn([closed = v.closed_.flag()](Self s, gui::AsyncApp acx) { return run_live(s, acx, closed); }));
    return v;
  });
}

// Holds a running task for the view. Finished ones are dropped on each call, so the list does not
// grow with every message sent.
void ChatView::keep(gui::Task<void> task) {
  std::erase_if(tasks_, [](const gui::Task<void>& t) { return t.is_ready(); });
  tasks_.push_back(std::move(task));
}

void ChatView::take_history(api::ChatHistory h) {
  merge_messages(messages, std::move(h.messages));
  // A moved-from container is valid but its content is unspecified, so it is cleared before the
  // rest of the history is stored. The messages then live in one place only.
  h.messages.clear();
  history = std::move(h);
  // The id list is rebuilt from messages, which may already include live ones. rows_changed
  // searches it with lower_bound, so it must be in ascending id order, and this loop relies on
  // messages iterating that way.
  order.clear();
  order.reserve(messages.size());
  for (const auto& [id, m] : messages) order.push_back(id);
  if (rows) rows->reset(order.size());
}

void ChatView::report_failure(const std::string& text, gui::App& cx) {
  if (notify_) notify_(text, cx);
  failures_shown.push_back(text);
}

void ChatView::apply_live(const api::ChatLiveEvent& event) {
  ++events_applied;
  // The turn sees every event, including errors, which return below without reaching the messages.
  turn.apply(event);
  if (const auto* err = std::get_if<api::ChatErrorEvent>(&event)) {
    error = err->text;
    return;
  }
  std::string id;
  if (const auto* m = std::get_if<api::ChatMessageEvent>(&event)) {
    // A new user message starts afresh, so an error banner from before it is taken down.
    if (m->message.role == api::ChatRole::User) error.reset();
    id = m->message.id;
  } else if (const auto* d = std::get_if<api::ChatDeltaEvent>(&event)) {
    id = d->message_id;
  }
  // Must be read before merge_event, since afterwards a new message looks the same as an old one.
  // If the merge leaves no message under this id, the rows are not touched.
  bool known = messages.count(id) > 0;
  merge_event(messages, event);
  if (messages.count(id)) rows_changed(id, !known);
}

// Keeps the id list and the widget's rows aligned. With ids a and c, adding b gives index 1, so b
// is inserted there and splice(1, 1, 1) opens one row. A later change to c finds index 2, and
// splice(2, 3, 1) swaps that row for a fresh one. The index is taken before the insert, which
// invalidates the iterator.
void ChatView::rows_changed(const std::string& id, bool added) {
  auto it = std::lower_bound(order.begin(), order.end(), id);
  std::size_t ix = static_cast<std::size_t>(it - order.begin());
  if (added) {
    order.insert(it, id);
    if (rows) rows->splice(ix, ix, 1);
  } else if (rows) {
    rows->splice(ix, ix + 1, 1);
  }
}

void ChatView::send(std::string text, std::vector<ComposerAttachment> attachments, gui::Context<ChatView>& cx) {
  OutgoingMessage out{std::move(text), std::move(attachments)};
  // Recorded before the request is spawned, so a failure from run_send always follows the turn it
  // belongs to. The highest sequence number is taken now, before any reply to this message can be
  // merged.
  turn.apply(TurnSent{out.text, out.attachments, highest_seq(messages)});
  follow = true;
  cx.notify();
  keep(cx.spawn([api = api, id = conversation_id, out](Self s, gui::AsyncApp acx) {
    return run_send(s, acx, api, id, out);
  }));
}

void ChatView::retry(gui::Context<ChatView>& cx) {
  if (!turn.last_sent || is_working()) return;
  // Copied because send applies a new TurnSent to the same turn while these values are still in
  // use. The attachments refer to files already stored, so nothing is uploaded again.
  auto last = *turn.last_sent;
  send(last.text, last.attachments, cx);
}

// Answers a permission or question request. It must still be pending in messages, and the shared
// ledger must accept it, which stops a second click from posting twice. begin comes last among the
// checks because, once it succeeds, run_answer has to finish the entry.
void ChatView::answer(const std::string& request_id, bool allow, std::optional<json::Value> answers,
                      gui::Context<ChatView>& cx) {
  if (!pending_request(messages, request_id)) return;
  if (!AnswerLedger::shared().begin(conversation_id, request_id)) return;
  // Removes the text of an earlier failed try, so the card does not show it while the new one is
  // under way.
  answer_failures.erase(request_id);
  cx.notify();
  keep(cx.spawn([api = api, id = conversation_id, request_id, allow, answers](Self s, gui::AsyncApp acx) {
    return run_answer(s, acx, api, id, request_id, allow, answers);
  }));
}

// Clicking a chosen label always clears it. With A chosen, clicking B gives A and B when multi is
// set, but only B otherwise; clicking B again then leaves A or nothing.
void ChatView::toggle_choice(const std::string& request_id, const std::string& question, const std::string& label,
                             bool multi, gui::Context<ChatView>& cx) {
  auto& chosen = question_choices[request_id][question];
  auto it = std::find(chosen.begin(), chosen.end(), label);
  if (it != chosen.end()) chosen.erase(it);
  else if (multi) chosen.push_back(label);
  else chosen = {label};
  cx.notify();
}

void ChatView::set_permission_mode(std::optional<std::string> mode, gui::Context<ChatView>& cx) {
  // The local mode changes at once if the history has arrived. The request is sent either way, and
  // run_write speaks up only if it fails.
  if (history) history->permission_mode = mode;
  keep(cx.spawn([api = api, id = conversation_id, mode](Self s, gui::AsyncApp acx) {
    return run_write(s, acx, [api, id, mode] { return error_text(api.patch_conversation_chat(id, mode)); });
  }));
}

void ChatView::interrupt(gui::Context<ChatView>& cx) {
  // The turn is marked stopped without waiting for the server, so the view reacts at once.
  turn.apply(TurnStopped{});
  cx.notify();
  keep(cx.spawn([api = api, id = conversation_id](Self s, gui::AsyncApp acx) {
    return run_write(s, acx, [api, id] { return error_text(api.post_conversation_chat_interrupt(id)); });
  }));
}

namespace {
// Strips whitespace at both ends: two spaces, "hi", a space and a newline give a = 2 and b = 4, so
// "hi" is left. Blank input gives an empty string. The cast is needed because isspace is undefined
// for negative char values, which UTF-8 bytes can produce.
std::string trimmed(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return std::string(s.substr(a, b - a));
}
}  // namespace

// Uses the same condition as submit and should stay equal to it. It only picks the button's look;
// submit makes the real decision.
bool ChatView::can_send(gui::App& cx) const {
  return !attachments.empty() || (composer && !trimmed(composer->read(cx).text()).empty());
}

void ChatView::submit(gui::Context<ChatView>& cx) {
  if (!composer) return;
  std::string text = trimmed(composer->read(cx.app()).text());
  if (text.empty() && attachments.empty()) return;
  // Takes the files and leaves the composer's list empty in one step, so the next message does not
  // carry them again. The text was copied above, before the editor is cleared.
  auto files = std::exchange(attachments, {});
  composer->update(cx.app(), [](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) { e.clear(c); });
  send(std::move(text), std::move(files), cx);
}

void ChatView::dismiss_failure(gui::Context<ChatView>& cx) {
  turn.apply(TurnDismissFailure{});
  cx.notify();
}

// Builds the row for one index. An index past the end or an id without a message gives an empty
// element instead of failing. Click handlers copy the ids and texts they need, because the message
// may change or go before the click comes.
gui::AnyElement message_row(ChatView& view, const gui::WeakEntity<ChatView>& self, std::size_t ix, gui::App& cx) {
  if (ix >= view.order.size()) return gui::div();
  auto found = view.messages.find(view.order[ix]);
  if (found == view.messages.end()) return gui::div();
  const api::ChatMessage& m = found->second;
  const auto& theme = kit::theme(cx);
  auto row = gui::div().id("chat-message-" + m.id).flex().flex_col().gap(gui::px(6)).px_(gui::px(16)).py(gui::px(6));
  if (m.role == api::ChatRole::User) row = std::move(row).items_end();
  for (const auto& part : m.parts) {
    if (const auto* p = std::get_if<api::ChatPermissionPart>(&part)) {
      auto card = gui::div().id("chat-permission-" + p->id).flex().flex_col().gap(gui::px(6)).p(gui::px(10))
                      .rounded(gui::px(8)).border_1().border_color(theme.border)
                      .child(gui::div().child(p->tool + ": " + p->summary));
      if (p->status == "pending") {
        auto state = AnswerLedger::shared().state(view.conversation_id, p->id);
        // Any state in the ledger counts as busy, whatever its value. As the ledger is shared, an
        // answer begun elsewhere for the same conversation and request also locks these buttons.
        bool busy = state.has_value();
        // Makes a handler for either button, with the allow value fixed when the row is built.
        auto click = [self, id = p->id](bool allow) {
          return [self, id, allow](const gui::ClickEvent&, gui::Window&, gui::App& app) {
            if (auto e = self.upgrade())
              e->update(app, [&](ChatView& v, gui::Context<ChatView>& c) { v.answer(id, allow, std::nullopt, c); });
          };
        };
        card = std::move(card).child(gui::div().flex().gap(gui::px(6))
                                         .child(kit::Button("chat-allow-" + p->id, "Allow")
                                                    .variant(kit::ButtonVariant::Primary).loading(busy).on_click(click(true)).build(cx))
                                         .child(kit::Button("chat-deny-" + p->id, "Deny")
                                                    .variant(kit::ButtonVariant::Outlined).disabled(busy).on_click(click(false)).build(cx)));
      } else {
        card = std::move(card).child(gui::div().text_color(theme.muted_foreground).child(p->status));
      }
      if (auto f = view.answer_failures.find(p->id); f != view.answer_failures.end())
        card = std::move(card).child(gui::div().id("chat-answer-error-" + p->id).text_color(theme.danger).child(f->second));
      row = std::move(row).child(std::move(card));
    } else if (const auto* q = std::get_if<api::ChatQuestionPart>(&part)) {
      auto card = gui::div().id("chat-question-" + q->id).flex().flex_col().gap(gui::px(6)).p(gui::px(10))
                      .rounded(gui::px(8)).border_1().border_color(theme.border);
      bool pending = q->status == "pending";
      // operator[] adds an empty entry on first sight of a question, so the lookups below need no
      // special case for nothing chosen.
      const QuestionChoices& chosen = view.question_choices[q->id];
      for (std::size_t qi = 0; qi < q->questions.size(); ++qi) {
        const auto& question = q->questions[qi];
        card = std::move(card).child(gui::div().child(question.question));
        auto options = gui::div().flex().gap(gui::px(6));
        for (std::size_t oi = 0; oi < question.options.size(); ++oi) {
          const auto& label = question.options[oi].label;
          auto c = chosen.find(question.question);
          bool on = c != chosen.end() && std::find(c->second.begin(), c->second.end(), label) != c->second.end();
          // The button id uses the question and option positions, so two options with the same
          // label still get different ids.
          options = std::move(options).child(
              kit::Button("chat-choice-" + q->id + "-" + std::to_string(qi) + "-" + std::to_string(oi), label)
                  .variant(on ? kit::ButtonVariant::Primary : kit::ButtonVariant::Outlined)
                  .disabled(!pending)
                  .on_click([self, id = q->id, text = question.question, label, multi = question.multi_select](
                                const gui::ClickEvent&, gui::Window&, gui::App& app) {
                    if (auto e = self.upgrade())
                      e->update(app, [&](ChatView& v, gui::Context<ChatView>& cx2) { v.toggle_choice(id, text, label, multi, cx2); });
                  })
                  .build(cx));
        }
        card = std::move(card).child(std::move(options));
      }
      if (pending) {
        bool busy = AnswerLedger::shared().state(view.conversation_id, q->id).has_value();
        card = std::move(card).child(
            kit::Button("chat-submit-" + q->id, "Submit")
                .variant(kit::ButtonVariant::Primary)
                .loading(busy)
                .on_click([self, id = q->id, questions = q->questions](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                  if (auto e = self.upgrade())
                    e->update(app, [&](ChatView& v, gui::Context<ChatView>& c) {
                      // The choices are read at click time, not when the row was built, so the
                      // latest toggles are included. Submitting a question passes allow as true,
                      // with the choices as its answers.
                      v.answer(id, true, question_answers(questions, v.question_choices[id]), c);
                    });
                })
                .build(cx));
      }
      if (auto f = view.answer_failures.find(q->id); f != view.answer_failures.end())
        card = std::move(card).child(gui::div().id("chat-answer-error-" + q->id).text_color(theme.danger).child(f->second));
      row = std::move(row).child(std::move(card));
    } else {
      std::string line = part_line(part);
      if (!line.empty()) row = std::move(row).child(gui::div().child(std::move(line)));
    }
  }
  return gui::AnyElement(std::move(row));
}

namespace {

gui::AnyElement composer_row(ChatView& v, gui::Context<ChatView>& cx) {
  Self self = cx.weak_entity();
  // Wraps a function taking the view and its context into a click handler that does nothing once
  // the view is gone.
  auto on = [self](auto f) {
    return [self, f](const gui::ClickEvent&, gui::Window&, gui::App& app) {
      if (auto e = self.upgrade()) e->update(app, [&](ChatView& me, gui::Context<ChatView>& c) { f(me, c); });
    };
  };
  auto row = gui::div().id("chat-composer").flex().flex_col().gap(gui::px(6)).p(gui::px(10)).border_t(gui::px(1))
                 .border_color(kit::theme(cx.app()).border);
  if (!v.attachments.empty()) {
    auto chips = gui::div().flex().gap(gui::px(6));
    for (std::size_t i = 0; i < v.attachments.size(); ++i)
      chips = std::move(chips).child(
          gui::div().id("attachment-" + std::to_string(i)).flex().items_center().gap(gui::px(4))
              .child(v.attachments[i].name)
              .child(kit::Button("attachment-remove-" + std::to_string(i))
                         .icon("close")
                         .size(kit::ButtonSize::Small)
                         .on_click(on([i](ChatView& me, gui::Context<ChatView>& c) { me.remove_attachment(i, c); }))
                         .build(cx.app())));
    row = std::move(row).child(std::move(chips));
  }
  // Dereferences the composer without a check, so it must have been set; make does that before the
  // view is handed out.
  row = std::move(row).child(gui::div().id("chat-input").child(gui::AnyView(*v.composer)));
  auto buttons = gui::div().flex().justify_end().gap(gui::px(6))
                     .child(kit::Button("chat-attach").icon("paperclip").tooltip("Attach")
                                .on_click(on([](ChatView& me, gui::Context<ChatView>& c) { me.attach(c); }))
                                .build(cx.app()));
  // Stop and Send share one place: while a turn is working only Stop is offered, otherwise only
  // Send.
  if (v.is_working()) {
    buttons = std::move(buttons).child(kit::Button("chat-stop", "Stop")
                                           .on_click(on([](ChatView& me, gui::Context<ChatView>& c) { me.interrupt(c); }))
                                           .build(cx.app()));
  } else {
    buttons = std::move(buttons).child(kit::Button("chat-send", "Send")
                                           .variant(v.can_send(cx.app()) ? kit::ButtonVariant::Primary : kit::ButtonVariant::Ghost)
                                           .on_click(on([](ChatView& me, gui::Context<ChatView>& c) { me.submit(c); }))
                                           .build(cx.app()));
  }
  return gui::AnyElement(std::move(row).child(std::move(buttons)));
}

}  // namespace

gui::AnyElement ChatView::render(gui::Window&, gui::Context<ChatView>& cx) {
  const auto& theme = kit::theme(cx.app());
  Self weak = cx.weak_entity();
  auto frame = gui::div().id("chat-view").flex().flex_col().size_full().bg(theme.background).text_color(theme.foreground)
                   .on_key_down([weak](const gui::KeyDownEvent& e, gui::Window&, gui::App& app) {
                     if (e.keystroke.key != "escape") return;
                     if (auto v = weak.upgrade())
                       v->update(app, [](ChatView& me, gui::Context<ChatView>& c) {
                         // Escape does nothing when idle, so it cannot mark a turn stopped that is
                         // not running.
                         if (me.is_working()) me.interrupt(c);
                       });
                   });
  // Shown only while there is nothing to display. If a live message arrives before the history,
  // the normal layout appears even though loading is still set.
  if (loading && messages.empty()) {
    return std::move(frame).child(gui::div().id("chat-loading").p(gui::px(16)).child("Loading…"));
  }
  if (error) frame = std::move(frame).child(gui::div().id("chat-error").p(gui::px(8)).text_color(theme.danger).child(*error));
  // In a flex column an item does not shrink below its content by default. The zero minimum height
  // lets the list shrink and scroll, instead of pushing the composer out of view.
  frame = std::move(frame).child(gui::div().id("chat-messages").flex().flex_col().flex_1().min_h(gui::px(0))
                                     .child(gui::list(*rows).flex_1().min_h(gui::px(0))));
  // Separate from the error banner above: this is the turn's own failure, and it comes with a
  // Retry that sends the last message again.
  if (turn.failure) {
    Self self = cx.weak_entity();
    frame = std::move(frame).child(
        gui::div().id("chat-failure").flex().gap(gui::px(8)).p(gui::px(8))
            .child(gui::div().text_color(theme.danger).child(*turn.failure))
            .child(kit::Button("chat-retry", "Retry").on_click([self](const gui::ClickEvent&, gui::Window&, gui::App& app) {
              if (auto e = self.upgrade()) e->update(app, [](ChatView& v, gui::Context<ChatView>& c) { v.retry(c); });
            }).build(cx.app())));
  }
  frame = std::move(frame).child(composer_row(*this, cx));
  return gui::AnyElement(std::move(frame));
}

}  // namespace chat
