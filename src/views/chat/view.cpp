/*
 * Holds the behaviour of one chat view and the coroutines that keep it in step with the server.
 * Blocking calls run off the view's thread, and their results come back through a weak handle, so
 * a result for a view that is gone is dropped. Messages arrive two ways, as whole history answers
 * through take_history and as single live events through apply_live; events_applied and live_marks
 * settle which one is newer. Each change then flows into order, segments and row_refs, and from
 * there into the list, which has one row more than row_refs for the tail. Sending, answering and
 * stopping change local state first and then start a request that keep holds.
 */
#include "views/chat/view.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "kit/controls.h"
#include "kit/menu.h"
#include "state/home/prefs.h"
#include "state/chat/last_action.h"
#include "views/chat/last_action.h"
#include "views/chat/rows.h"
#include "views/dialogs/dialogs.h"
#include "views/markdown/markdown.h"
#include "views/menu/menu.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/zoomed_input.h"
#include "kit/theme.h"
#include "remote/health.h"
#include "state/changes.h"
#include "state/shell_prefs.h"

namespace chat {
namespace {

using Self = gui::WeakEntity<ChatView>;

struct StreamItem {
  std::optional<api::ChatLiveEvent> event;  // none: the stream ended
};

// Here `since` is the value of events_applied when the request was started. It is handed on to
// take_history, which uses it to protect messages that live events changed while the answer was on
// its way.
gui::Task<void> run_history(Self self, gui::AsyncApp cx, api::ApiClient api, std::string id, std::uint64_t since) {
  // Tasks are held in locals before they are awaited: GCC 12 mishandles awaited temporaries.
  auto job = cx.background_spawn([api, id] { return api.get_conversation_chat(id, 0); });
  auto answer = co_await job;
  self.update(cx, [&](ChatView& v, gui::Context<ChatView>& c) {
    v.loading = false;
    if (!answer) {
      // What failed, in the user's words: the reader's own message names JSON columns.
      v.error = api::failure_text("Could not load the chat", answer.error());
    } else {
      v.take_history(std::move(answer.value()), since);
    }
    c.notify();
  });
}

// The threads of the live streams. A stream ends within its poll interval once its view is
// closed; the threads still running when the program ends are told to stop and joined here, so
// none of them is still inside the connection while the program's statics are destroyed.
class StreamThreads {
 public:
  static StreamThreads& shared() {
    static StreamThreads threads;
    return threads;
  }
  // Finished threads are reaped only here, so one that has ended stays in the list until the next
  // stream starts or stop_all runs.
  void start(std::shared_ptr<std::atomic<bool>> closed, std::function<void()> body) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([body = std::move(body), done]() mutable {
      body();
      body = nullptr;  // what the stream held goes before the thread counts as done
      done->store(true);
    });
    // Finished threads are moved out under the lock and joined after it is released, so a join
    // never holds up another caller that needs the mutex. Every thread must be joined before its
    // object is destroyed, or the program terminates.
    std::vector<std::thread> finished;
    {
      std::lock_guard lock(mutex_);
      for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->done->load()) {
          finished.push_back(std::move(it->thread));
          it = entries_.erase(it);
        } else {
          ++it;
        }
      }
      entries_.push_back(Entry{std::move(closed), std::move(done), std::move(thread)});
    }
    for (auto& t : finished) t.join();
  }
  // Tells every stream to stop and waits for it.
  void stop_all() {
    // The list is swapped out so that the mutex is free during the joins, which can last as long
    // as a stream's poll interval. A second call finds the list empty and does nothing, so both
    // the app's shutdown and the destructor may call this.
    std::vector<Entry> all;
    {
      std::lock_guard lock(mutex_);
      all.swap(entries_);
    }
    // All flags are set before the first join, so the streams wind down side by side and the wait
    // is about that of the slowest one, not the sum of all.
    for (auto& e : all) e.closed->store(true);
    for (auto& e : all)
      if (e.thread.joinable()) e.thread.join();
  }
  std::size_t running() {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& e : entries_) n += e.done->load() ? 0 : 1;
    return n;
  }
  ~StreamThreads() { stop_all(); }

 private:
  // `closed` is shared with the view's coroutine and asks the stream to stop; `done` is set by the
  // thread itself as its last step, so a join after it returns almost at once.
  struct Entry {
    std::shared_ptr<std::atomic<bool>> closed;
    std::shared_ptr<std::atomic<bool>> done;
    std::thread thread;
  };
  std::mutex mutex_;
  std::vector<Entry> entries_;
};

// Joins the streams when the app shuts down. The process-wide joiner alone runs too late: by then
// the reader's own statics (the JSON record tables a stream thread is parsing with) may be gone.
struct StreamShutdown {
  // The join sits behind a shared pointer because the struct is passed by value into the app's
  // globals: destroying a temporary must not stop the streams, only destroying the last owner may.
  struct Join {
    ~Join() { StreamThreads::shared().stop_all(); }
  };
  std::shared_ptr<Join> join = std::make_shared<Join>();  // the app's copy is the last one
};

// Follows the live stream from the cursor, reconnecting with a growing back-off until released.
gui::Task<void> run_live(Self self, gui::AsyncApp cx, std::shared_ptr<std::atomic<bool>> closed) {
  // Counts the connections in a row that brought no event. Three silent ones wait with attempts 0,
  // 1 and 2; a single event sets the count back, so the next wait uses attempt 0 again.
  std::uint32_t attempt = 0;
  while (!closed->load()) {
    // The cursor is taken from the messages afresh on every round, so a reconnect continues from
    // what the view holds by then and not from where the first connection began.
    auto start = self.update(cx, [](ChatView& v, gui::Context<ChatView>&) {
      return std::tuple(v.api, v.conversation_id, live_cursor(v.messages));
    });
    if (!start) co_return;
    // Plain variables, not a structured binding: clang cannot capture one in the lambda below.
    auto api = std::move(std::get<0>(*start));
    auto id = std::move(std::get<1>(*start));
    auto after = std::move(std::get<2>(*start));
    auto [tx, rx] = gui::channel<StreamItem>();
    // The stream blocks while it lasts, so it gets a thread of its own rather than a pool slot;
    // the closed flag ends it at its next check.
    if (gui::App* app = cx.app(); app && !app->has_global<StreamShutdown>()) app->set_global(StreamShutdown{});
    // The inner callback may capture by reference because the call blocks until the stream is
    // over, so the thread's own captures outlive every use of them.
    StreamThreads::shared().start(closed, [api, id, after, closed, tx = std::move(tx)] {
      (void)api.get_conversation_chat_events(
          id, after, [closed] { return closed->load(); },
          [&](api::ChatLiveEvent e) { tx.send(StreamItem{std::move(e)}); });
      // Sent however the call ended, since its result is discarded: a failed connection and a
      // stream that closed normally both lead to the back-off below.
      tx.send(StreamItem{});
    });
    while (true) {
      auto next = rx.recv();
      std::optional<StreamItem> item = co_await next;
      // Leaves the loop on a closed channel as well as on the end marker, so a thread that goes
      // away without sending the marker cannot leave this coroutine waiting.
      if (!item || !item->event) break;
      attempt = 0;
      bool alive = self.update(cx, [&](ChatView& v, gui::Context<ChatView>& c) {
        v.apply_live(*item->event);
        c.notify();
      });
      if (!alive) co_return;
    }
    if (closed->load()) co_return;
    auto delay = corvex::remote::health::retry_delay(attempt, corvex::remote::health::jitter(std::chrono::system_clock::now()));
    auto wait = cx.timer(std::chrono::duration_cast<gui::Duration>(delay));
    // The delay is stored while the wait lasts, so a set live_backoff means that the stream is
    // between two connections. The timer was created before this update, and is awaited after it.
    if (!self.update(cx, [&](ChatView& v, gui::Context<ChatView>&) { v.live_backoff = delay; })) co_return;
    co_await wait;
    self.update(cx, [](ChatView& v, gui::Context<ChatView>&) { v.live_backoff.reset(); });
    // Stops at the largest value instead of wrapping to 0, which would bring back the shortest
    // delay.
    if (attempt < std::numeric_limits<std::uint32_t>::max()) ++attempt;
  }
}

// A success changes nothing in the turn here; only a failure is applied to it. The conversations
// topic is bumped outside the update, so other listeners hear of it even when this view has been
// closed, and after a failed send too.
gui::Task<void> run_send(Self self, gui::AsyncApp cx, api::ApiClient api, std::string id, OutgoingMessage out) {
  auto job = cx.background_spawn([api, id, out] { return api.post_conversation_chat_message(id, out.text, out.attachments); });
  auto sent = co_await job;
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
  // The ledger entry taken by ChatView::answer is finished before the view is touched and outside
  // the update, so a view closed in the meantime does not leave the request marked as in progress.
  AnswerLedger::shared().finish(id, request, static_cast<bool>(sent));
  self.update(cx, [&](ChatView& v, gui::Context<ChatView>& c) {
    if (!sent) {
      // Kept under the request's id in addition to being reported, so the failure stays tied to
      // its question until answer() erases it on the next try.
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

// Turns any result type with an error message into the form run_write expects, where an empty
// optional means success.
template <class R>
std::optional<std::string> error_text(const R& r) {
  if (r) return std::nullopt;
  return r.error().message;
}


// Uploads are read whole, so a file above this is refused with a message instead.
constexpr std::uintmax_t kMaxAttachment = 50ull << 20;

// When `error` is set, `files` may still hold the uploads that succeeded before it; run_attach
// looks at the error first and then adds none of them.
struct Uploaded {
  std::vector<ComposerAttachment> files;
  std::optional<std::string> error;
};

// Blocking, so it is run through background_spawn. Files go up one after another in the order
// given, and the first failure ends the loop: with three paths and a failure on the second, the
// third is not even opened.
Uploaded upload_all(const api::ApiClient& api, const std::vector<std::filesystem::path>& paths) {
  Uploaded out;
  for (const auto& path : paths) {
    std::string name = path.filename().string();
    if (name.empty()) name = "attachment";
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    // A file of exactly 50 MiB, 52428800 bytes, still passes. When the size cannot be read the
    // check is skipped, and a file that is missing is then reported by the open below.
    if (!ec && size > kMaxAttachment) {
      out.error = name + ": larger than 50 MiB";
      return out;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
      // The C++ standard does not require a failed stream open to set errno, so a zero is replaced
      // by a code that gives a meaningful text.
      out.error = name + ": " + std::strerror(errno ? errno : ENOENT);
      return out;
    }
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

std::size_t live_streams_running() { return StreamThreads::shared().running(); }

// The prompt answers through a callback at some later time, so it holds only a weak handle and
// upgrades it there. A failed, cancelled or empty choice ends quietly, without a report.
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
  // An index past the end is ignored, because erasing there would be undefined behaviour.
  if (index >= attachments.size()) return;
  attachments.erase(attachments.begin() + static_cast<std::ptrdiff_t>(index));
  cx.notify();
}

// Builds the view in a fixed order: the composer and the row list exist before the history and
// live tasks are started, since both of those end up changing rows. The callbacks stored in the
// view capture a weak handle; a strong one would make the view own itself and never be released.
gui::Entity<ChatView> ChatView::make(gui::App& app, api::ApiClient api, std::string conversation_id,
                                     std::optional<std::string> tool, Notify notify) {
  return app.new_entity<ChatView>([&](gui::Context<ChatView>& cx) {
    ChatView v(std::move(api), std::move(conversation_id), std::move(tool));
    v.notify_ = std::move(notify);
    Self self = cx.weak_entity();
    auto options = kit::EditorOptions::text_area(1, 10, "Message the agent");
    options.newline_on_enter = false;  // Enter sends, Shift with Enter breaks the line
    options.frameless = true;          // the composer box is its frame
    v.composer = ui::zoomed_input(cx.app(), options, {.font_size = 14, .line_height = 24});
    v.composer_events_ = cx.app().subscribe_entity<kit::EditorEvent>(
        v.composer->id(), [self](gui::App& app, const kit::EditorEvent& e) {
          auto view = self.upgrade();
          if (!view) return;
          // Enter with the secondary flag set does not submit. A change only asks for a redraw,
          // because can_send depends on the composer's text.
          if (e.kind == kit::EditorEvent::Kind::Enter && !e.secondary)
            view->update(app, [](ChatView& me, gui::Context<ChatView>& c) { me.submit(c); });
          else if (e.kind == kit::EditorEvent::Kind::Change)
            view->update(app, [](ChatView&, gui::Context<ChatView>& c) { c.notify(); });
        });
    // The list starts with one row, the tail, which matches the row_refs.size() + 1 that
    // rebuild_rows sets when there are no messages.
    v.rows.emplace(1, [self](std::size_t ix, gui::Window& w, gui::App& app) -> gui::AnyElement {
      auto e = self.upgrade();
      if (!e) return gui::div();
      return message_row(const_cast<ChatView&>(e->read(app)), self, ix, w, app);
    });
    // With 0 as `since`, any message a live event has touched while this first load runs is kept
    // in its live form, because the smallest possible mark is 1.
    v.keep(cx.spawn([api = v.api, id = v.conversation_id](Self s, gui::AsyncApp acx) {
      return run_history(s, acx, api, id, 0);
    }));
    v.load_context(cx);
    v.keep(cx.spawn([closed = v.closed_.flag()](Self s, gui::AsyncApp acx) { return run_live(s, acx, closed); }));
    return v;
  });
}

namespace {

struct AgentInfo {
  std::optional<api::AgentContext> context;
  std::optional<api::AgentOptionsCatalog> options;
};

gui::Task<void> run_context(Self self, gui::AsyncApp cx, api::ApiClient api, std::string id) {
  auto job = cx.background_spawn([api, id] {
    AgentInfo info;
    // Two things can be absent here: the request may fail, or it may succeed and carry no context.
    // Both leave info.context empty.
    if (auto c = api.get_conversation_context(id); c && c.value()) info.context = *c.value();
    if (auto o = api.get_agent_options()) info.options = std::move(o.value());
    return info;
  });
  AgentInfo info = co_await job;
  // The agent row needs both: half an answer changes nothing.
  if (!info.context || !info.options) co_return;
  self.update(cx, [&](ChatView& v, gui::Context<ChatView>& c) {
    v.context = std::move(info.context);
    v.options = std::move(info.options);
    c.notify();
  });
}

// Clears the `switching` flag that apply_pick set, on failure as well as on success, so the view
// does not stay in the switching state. A success reloads both the context and the history.
gui::Task<void> run_apply(Self self, gui::AsyncApp cx, api::ApiClient api, std::string id, AgentPick pick) {
  auto job = cx.background_spawn(
      [api, id, pick] { return api.post_conversation_chat_agent(id, pick.seat ? *pick.seat : pick.tool, pick.model, pick.effort); });
  auto done = co_await job;
  self.update(cx, [&](ChatView& v, gui::Context<ChatView>& c) {
    v.switching = false;
    if (!done) {
      v.report_failure(done.error().message, c.app());
    } else {
      // The empty chat's logo and the agent row follow the agent that now runs the chat.
      v.tool = pick.tool;
      v.chosen_tool = pick.tool;
      v.load_context(c);
      v.reload_history(c);
    }
    c.notify();
  });
}

// The account, model or effort changed at once: the agent row shows what now runs.
gui::Task<void> run_seat_now(Self self, gui::AsyncApp cx, api::ApiClient api, std::string id, AgentPick pick) {
  // The seat names the target when one was picked; otherwise the tool's name is sent in its place,
  // as in run_apply.
  auto job = cx.background_spawn(
      [api, id, pick] { return api.post_conversation_seat_switch(id, pick.seat ? *pick.seat : pick.tool, pick.model, pick.effort); });
  auto done = co_await job;
  self.update(cx, [&](ChatView& v, gui::Context<ChatView>& c) {
    if (!done) v.report_failure(done.error().message, c.app());
    else v.load_context(c);
  });
}

}  // namespace

void ChatView::open_chat_beside(json::Value launch, gui::Context<ChatView>& cx) {
  cx.emit(ChatViewEvent(NewChatBeside{conversation_id, std::move(launch)}));
}

void ChatView::load_context(gui::Context<ChatView>& cx) {
  keep(cx.spawn([api = api, id = conversation_id](Self s, gui::AsyncApp acx) { return run_context(s, acx, api, id); }));
}

// Passes the current event count along. If it is 7 when the request starts and a message is
// changed by event 9 before the answer arrives, the live copy of that message stays; one last
// changed by event 5 is taken from the answer.
void ChatView::reload_history(gui::Context<ChatView>& cx) {
  keep(cx.spawn([api = api, id = conversation_id, since = events_applied](Self s, gui::AsyncApp acx) {
    return run_history(s, acx, api, id, since);
  }));
}

// Does nothing until run_context has delivered both the context and the options. An unchanged pick
// is ignored, ApplyNow starts run_apply without asking, and the other outcomes ask first: once
// confirmed, NewChat emits the request for a chat beside this one, and the rest go through
// run_seat_now.
void ChatView::apply_pick(const AgentPick& pick, gui::Window& w, gui::Context<ChatView>& cx) {
  if (!context || !options) return;
  AgentPick current = current_pick(*context);
  PickOutcome outcome = pick_outcome(current, pick, fresh());
  if (outcome == PickOutcome::Same) return;
  if (outcome == PickOutcome::ApplyNow) {
    switching = true;
    cx.notify();
    keep(cx.spawn([api = api, id = conversation_id, pick](Self s, gui::AsyncApp acx) { return run_apply(s, acx, api, id, pick); }));
    return;
  }
  PickQuestion q = pick_question(current, pick, *options, outcome);
  Self self = cx.weak_entity();
  dialogs::confirm(w, cx.app(), gui::SharedString(q.title), gui::SharedString(q.message), gui::SharedString(q.confirm),
                   [self, pick, outcome](gui::Window&, gui::App& app) {
                     // The dialog may be confirmed after the view has gone, so the handle is
                     // upgraded only now, and the ids are read from the view at this point.
                     auto view = self.upgrade();
                     if (!view) return;
                     if (outcome == PickOutcome::NewChat) {
                       view->update(app, [&](ChatView& v, gui::Context<ChatView>& c) { v.open_chat_beside(launch_body(pick), c); });
                       return;
                     }
                     view->update(app, [&](ChatView& v, gui::Context<ChatView>& c) {
                       v.keep(c.spawn([api = v.api, id = v.conversation_id, pick](Self s, gui::AsyncApp acx) {
                         return run_seat_now(s, acx, api, id, pick);
                       }));
                     });
                   });
}

void ChatView::keep(gui::Task<void> task) {
  // Tasks that have finished are dropped on each call, so the list does not grow with every
  // request made over a long chat.
  std::erase_if(tasks_, [](const gui::Task<void>& t) { return t.is_ready(); });
  tasks_.push_back(std::move(task));
}

void ChatView::take_history(api::ChatHistory h, std::uint64_t since) {
  // Removes from the answer each message that a live event changed after the request began;
  // merging such an older copy would undo text already shown.
  std::erase_if(h.messages, [&](const api::ChatMessage& m) {
    auto mark = live_marks.find(m.id);
    return mark != live_marks.end() && mark->second > since;
  });
  // The messages live in `messages` alone. `history` keeps the rest of the answer, with its own
  // message list emptied.
  merge_messages(messages, std::move(h.messages));
  h.messages.clear();
  history = std::move(h);
  rebuild_rows();
}

// Lays out everything from scratch and resets the list, so it is kept for history answers and for
// messages that change turn. A message with three segments gets three rows; one without segments
// gets no row but still has its place in `order`.
void ChatView::rebuild_rows() {
  order.clear();
  order.reserve(messages.size());
  row_refs.clear();
  segments.clear();
  for (const api::ChatMessage* m : display_messages(messages)) {
    order.push_back(m->id);
    auto segs = message_segments(*m);
    for (std::size_t i = 0; i < segs.size(); ++i) row_refs.push_back(RowRef{m->id, i});
    segments.emplace(m->id, std::move(segs));
  }
  if (rows) rows->reset(row_refs.size() + 1);  // and the tail row
  list_watch_->top.reset();  // the view moved the list, not the user
}

// Builds a text that differs when the state behind the tail row differs. With the failure
// "timeout", something to resend, and the order m1, m2, m3 while not waiting, it is
// "|ftimeout|r|m3|m2". A turn failure takes precedence over `error`.
std::string ChatView::tail_key() const {
  std::string key = current_activity() == ChatActivity::Waiting ? "w" : "";
  if (turn.failure) {
    key += "|f" + *turn.failure + (turn.last_sent ? "|r" : "");
    // The banner leaves its text out when one of the last two messages shows it.
    for (std::size_t i = order.size(), seen = 0; i-- > 0 && seen < 2; ++seen) key += "|" + order[i];
  } else if (error) {
    key += "|e" + *error;
  }
  return key;
}

// Replaces the rows from `from` up to, not including, `to` with `count` new ones. For 4, 6 and 3,
// a recorded top at row 9 becomes 10, one at row 5 goes to the start of row 4, and one at row 2
// stays.
void ChatView::list_spliced(std::size_t from, std::size_t to, std::size_t count) {
  if (!rows) return;
  rows->splice(from, to, count);
  // What the list's splice does to its top, done to the recorded one too, so that only the user's
  // own scrolling tells the two apart.
  auto& t = list_watch_->top;
  if (!t) return;
  if (t->item_ix >= to) t->item_ix = t->item_ix - (to - from) + count;
  else if (t->item_ix >= from) *t = {from, gui::px(0)};
}

// The callback is optional, but the text is recorded in failures_shown either way.
void ChatView::report_failure(const std::string& text, gui::App& cx) {
  if (notify_) notify_(text, cx);
  failures_shown.push_back(text);
}

void ChatView::apply_live(const api::ChatLiveEvent& event) {
  // Counted before anything else, so the mark given below is greater than the `since` of every
  // request started before this event.
  ++events_applied;
  turn.apply(event);
  if (const auto* err = std::get_if<api::ChatErrorEvent>(&event)) {
    // An error event belongs to no message, so no row changes. The error stays until a later event
    // brings a user message.
    error = err->text;
    return;
  }
  std::string id;
  if (const auto* m = std::get_if<api::ChatMessageEvent>(&event)) {
    if (m->message.role == api::ChatRole::User) error.reset();
    id = m->message.id;
  } else if (const auto* d = std::get_if<api::ChatDeltaEvent>(&event)) {
    id = d->message_id;
  }
  auto before = messages.find(id);
  bool known = before != messages.end();
  // Copied before the merge, which may change the stored message in place; afterwards the old turn
  // could no longer be compared.
  std::uint64_t old_turn = known ? before->second.turn : 0;
  merge_event(messages, event);
  auto now = messages.find(id);
  // If the merge left no message under this id, there is no row to update and no mark to set.
  if (now == messages.end()) return;
  live_marks[id] = events_applied;
  // A message that moved to another turn moves among the rows: lay them all out again.
  if (known && now->second.turn != old_turn) return rebuild_rows();
  rows_changed(id, !known, std::holds_alternative<api::ChatDeltaEvent>(event));
}

// Expects `messages` to hold the change already, while order, segments and row_refs still describe
// the state before it. `added` means the id is not yet in `order`; `grew` allows finished segments
// to be kept.
void ChatView::rows_changed(const std::string& id, bool added, bool grew) {
  const api::ChatMessage& changed = messages.at(id);
  auto before = [&](const std::string& other) { return shown_before(messages.at(other), changed); };
  // Both lists are in display order: the messages shown before this one form their front.
  if (added) order.insert(std::partition_point(order.begin(), order.end(), before), id);
  // A binary search, valid because row_refs is sorted by display order. The rows of one message
  // lie side by side, so its old ones are exactly old_count rows from `first`.
  auto first_it = std::partition_point(row_refs.begin(), row_refs.end(), [&](const RowRef& r) { return before(r.message); });
  std::size_t first = static_cast<std::size_t>(first_it - row_refs.begin());
  // For a new message this creates an empty entry, so old_count is 0 and the erase below removes
  // nothing.
  std::vector<Segment>& old = segments[id];
  std::vector<Segment> now = message_segments(messages.at(id));
  // A text that only grew keeps its finished pieces and their measured heights.
  std::size_t keep = 0;
  // The last old segment is never kept, since that is where text grows. With old segments A, B, C
  // and new ones A, B, C2, D, where A and B are finished pieces, keep becomes 2: one row is
  // removed and two are put in its place.
  if (grew) {
    while (keep + 1 < old.size() && keep < now.size() && old[keep].piece && old[keep] == now[keep]) ++keep;
  }
  std::size_t old_count = old.size();
  row_refs.erase(row_refs.begin() + static_cast<std::ptrdiff_t>(first + keep),
                 row_refs.begin() + static_cast<std::ptrdiff_t>(first + old_count));
  std::vector<RowRef> fresh;
  for (std::size_t i = keep; i < now.size(); ++i) fresh.push_back(RowRef{id, i});
  row_refs.insert(row_refs.begin() + static_cast<std::ptrdiff_t>(first + keep), fresh.begin(), fresh.end());
  // Must follow the change to row_refs and use the old end of the range, since the list still
  // counts the old rows. The tail row lies behind the range and is not touched.
  list_spliced(first + keep, first + old_count, now.size() - keep);
  old = std::move(now);
}

void ChatView::send(std::string text, std::vector<ComposerAttachment> attachments, gui::Context<ChatView>& cx) {
  OutgoingMessage out{std::move(text), std::move(attachments)};
  // Applied before the request starts. It hands the turn the text, the files and the highest
  // sequence number so far, taken before the new message can arrive.
  turn.apply(TurnSent{out.text, out.attachments, highest_seq(messages)});
  follow = true;
  cx.notify();
  keep(cx.spawn([api = api, id = conversation_id, out](Self s, gui::AsyncApp acx) {
    return run_send(s, acx, api, id, out);
  }));
}

void ChatView::retry(gui::Context<ChatView>& cx) {
  // Goes through send again, so a retry is a full new send with its own turn state; without an
  // earlier message it does nothing.
  if (!turn.last_sent) return;
  auto last = *turn.last_sent;
  send(last.text, last.attachments, cx);
}

void ChatView::answer(const std::string& request_id, bool allow, std::optional<json::Value> answers,
                      gui::Context<ChatView>& cx) {
  // Two gates guard against a double answer: the request must still be pending in the messages,
  // and the shared ledger must accept it. A second click while the first answer is under way is
  // turned away by the ledger.
  if (!pending_request(messages, request_id)) return;
  if (!AnswerLedger::shared().begin(conversation_id, request_id)) return;
  answer_failures.erase(request_id);
  cx.notify();
  keep(cx.spawn([api = api, id = conversation_id, request_id, allow, answers](Self s, gui::AsyncApp acx) {
    return run_answer(s, acx, api, id, request_id, allow, answers);
  }));
}

void ChatView::toggle_choice(const std::string& request_id, const std::string& question, const std::string& label,
                             bool multi, gui::Context<ChatView>& cx) {
  // Choices are kept per request and per question, and are created on first use. With several
  // answers allowed, clicking B when A and B are chosen leaves A, and clicking C then gives A and
  // C, in the order of the clicks.
  auto& chosen = question_choices[request_id][question];
  if (!multi) {
    // One answer: a click picks it, also when it is already the one picked.
    chosen = {label};
  } else if (auto it = std::find(chosen.begin(), chosen.end(), label); it != chosen.end()) {
    chosen.erase(it);
  } else {
    chosen.push_back(label);
  }
  cx.notify();
}

void ChatView::set_permission_mode(std::optional<std::string> mode, gui::Context<ChatView>& cx) {
  // The loaded history takes the new mode at once. Before the first history answer there is
  // nothing to update, and only the request is sent.
  if (history) history->permission_mode = mode;
  keep(cx.spawn([api = api, id = conversation_id, mode](Self s, gui::AsyncApp acx) {
    return run_write(s, acx, [api, id, mode] { return error_text(api.patch_conversation_chat(id, mode)); });
  }));
}

void ChatView::interrupt(gui::Context<ChatView>& cx) {
  // The turn counts as stopped before the server has answered; if the request fails, run_write
  // only reports it.
  turn.apply(TurnStopped{});
  cx.notify();
  keep(cx.spawn([api = api, id = conversation_id](Self s, gui::AsyncApp acx) {
    return run_write(s, acx, [api, id] { return error_text(api.post_conversation_chat_interrupt(id)); });
  }));
}

namespace {
// The casts matter because std::isspace is undefined for negative values, which the bytes of
// non-ASCII UTF-8 text can be where char is signed. A text of blanks only gives an empty string.
std::string trimmed(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return std::string(s.substr(a, b - a));
}
}  // namespace

// Uses the same condition as submit: files alone are enough, and a text of blanks counts as empty.
bool ChatView::can_send(gui::App& cx) const {
  return !attachments.empty() || (composer && !trimmed(composer->read(cx).text()).empty());
}

void ChatView::submit(gui::Context<ChatView>& cx) {
  if (!composer) return;
  std::string text = trimmed(composer->read(cx.app()).text());
  if (text.empty() && attachments.empty()) return;
  // The text is read before the composer is cleared, and the files are moved out before the send,
  // so the next message starts with an empty composer and no attachments.
  auto files = std::exchange(attachments, {});
  composer->update(cx.app(), [](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) { e.clear(c); });
  send(std::move(text), std::move(files), cx);
}

void ChatView::dismiss_failure(gui::Context<ChatView>& cx) {
  turn.apply(TurnDismissFailure{});
  cx.notify();
}

}  // namespace chat
