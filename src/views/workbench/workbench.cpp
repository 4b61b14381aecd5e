/*
 * Keeps one space's tabs, selection, agent contexts and canvas in step with the hub.
 * Workbench::make starts two coroutine loops that fetch listings and contexts in the background,
 * hand them to apply_listing and apply_contexts, and then wait for a topic change or a wake
 * message. settle_selection reconciles the selected tab and pane with tabs_, so it has to run
 * after a listing replaces them. Methods that change what is shown set focus_pending_ when focus
 * should follow, and ask for a redraw through notify.
 */
#include "views/workbench/workbench.h"

#include "views/chat/inbox_watch.h"

#include <algorithm>
#include <set>
#include <utility>

#include "api/client.h"
#include "api/switch_timing.h"
#include "state/changes.h"
#include "state/documents/file_drafts.h"
#include "state/shell_prefs.h"
#include "state/workbench/titles.h"

namespace views::workbench {

using namespace std::chrono_literals;
using changes::ChangeTopic;

namespace {

// The loop takes its baseline sum and its wait from this same list; if the two differed, a change
// could move one without the other.
const std::vector<ChangeTopic>& tab_topics() {
  static const std::vector<ChangeTopic> t = {ChangeTopic::Tabs, ChangeTopic::Conversations, ChangeTopic::ShellAgents};
  return t;
}
const std::vector<ChangeTopic>& context_topics() {
  static const std::vector<ChangeTopic> t = {ChangeTopic::Context, ChangeTopic::Conversations};
  return t;
}
constexpr gui::Duration kPeriod = 60s;

using Wake = gui::Receiver<std::monostate>;

// Waits for the first of the topics' wait and a wake message, then drains the queued wakes. A
// change that came in while the request ran (the counters moved since `baseline`) skips the wait,
// so a hub change that lands while a listing is in flight is never swallowed.
gui::Task<void> wait_for_next(gui::AsyncApp cx, Wake& wake, std::vector<ChangeTopic> topics,
                              std::uint64_t baseline) {
  if (changes::sum(topics) == baseline) {
    auto wait = changes::wait_for_topics(cx, topics, kPeriod);
    auto woken = wake.recv();
    auto first = gui::race(std::move(wait), std::move(woken));
    co_await first;
  }
  // A burst of wakes costs one pass, since the next pass reads the current state anyway.
  while (wake.try_recv()) {
  }
}

gui::Task<void> tabs_loop(gui::WeakEntity<Workbench> self, gui::AsyncApp cx, std::shared_ptr<Wake> wake) {
  for (;;) {
    gui::App* app = cx.app();
    if (!app) co_return;
    // Copied out on each pass, so the background request owns its client and id and does not touch
    // the workbench, which may be gone before it finishes.
    auto args = self.read_with(*app, [](const Workbench& w) { return std::make_pair(w.api_client(), w.space().id); });
    if (!args) co_return;
    // Must be read before the request starts. If the sum is 7 here and a change makes it 8 during
    // the request, wait_for_next sees the difference and the listing is fetched again at once.
    const std::uint64_t baseline = changes::sum(tab_topics());
    auto request = cx.background_spawn([client = args->first, id = args->second] { return client.get_space_tabs(id); });
    auto listing = co_await request;
    // The application may have closed while the loop was suspended, so the pointer from before the
    // await is not reused.
    app = cx.app();
    if (!app) co_return;
    const bool alive =
        self.update(*app, [&](Workbench& me, gui::Context<Workbench>& c) { me.apply_listing(std::move(listing), c); });
    if (!alive) co_return;
    auto next = wait_for_next(cx, *wake, tab_topics(), baseline);
    co_await next;
  }
}

gui::Task<void> context_loop(gui::WeakEntity<Workbench> self, gui::AsyncApp cx, std::shared_ptr<Wake> wake) {
  for (;;) {
    gui::App* app = cx.app();
    if (!app) co_return;
    auto args = self.read_with(*app, [](const Workbench& w) { return std::make_pair(w.api_client(), w.context_targets()); });
    if (!args) co_return;
    const std::uint64_t baseline = changes::sum(context_topics());
    // Without targets the pass makes no request but still waits below, so a later wake_context
    // finds the loop running.
    if (!args->second.empty()) {
      using Results = std::vector<std::pair<std::string, api::Result<std::optional<api::AgentContext>>>>;
      auto request = cx.background_spawn([client = args->first, ids = args->second] {
        Results out;
        // Each id keeps its own result, so one failed read does not cost the others theirs.
        for (const std::string& id : ids) out.emplace_back(id, client.get_conversation_context(id));
        return out;
      });
      auto results = co_await request;
      app = cx.app();
      if (!app) co_return;
      if (!self.update(*app, [&](Workbench& me, gui::Context<Workbench>& c) { me.apply_contexts(std::move(results), c); }))
        co_return;
    }
    auto next = wait_for_next(cx, *wake, context_topics(), baseline);
    co_await next;
  }
}

}  // namespace

namespace {

// The application's file drafts, the store the panes' file views keep their edits in. The hooks
// hold the observer that redraws the workbench (a chip's unsaved mark) on every change of it, so it
// ends with them.
Drafts application_drafts(gui::App& app, gui::Context<Workbench>& cx) {
  auto watch = std::make_shared<gui::Subscription>(
      cx.observe_global<file_drafts::FileDrafts>([](Workbench&, gui::Context<Workbench>& c) { c.notify(); }));
  Drafts d;
  // Only this hook holds the subscription; replacing it ends the redraws even if the other two
  // stay. All three keep a plain pointer to the application, which must outlive them.
  d.has_unsaved = [a = &app, watch](const std::string& pane) { return file_drafts::has_unsaved(*a, pane); };
  d.discard = [a = &app](const std::string& pane) { file_drafts::discard_panes(*a, {pane}); };
  d.mark = [a = &app](const std::string& pane) { file_drafts::request_editing(*a, pane); };
  return d;
}

}  // namespace

// A conversation's key does not depend on the pane, so it stays the same when the conversation
// turns up in another pane.
std::string terminal_key(const api::PaneSummary& pane) {
  return pane.conversation_id ? "agent:" + *pane.conversation_id : "shell:" + pane.id;
}

// Differs from terminal_key for chats alone: conversation c1 in chat mode gives "chat:c1" here and
// "agent:c1" there. Switching the mode therefore changes this key, and apply_listing removes the
// view under the old one.
std::string view_key(const api::PaneSummary& pane) {
  if (!pane.conversation_id) return "shell:" + pane.id;
  return (pane.mode == api::ConversationMode::Chat ? "chat:" : "agent:") + *pane.conversation_id;
}

// tabs_ is copied from space_, as o.space has been moved from by then. Members are initialised in
// the order the class declares them, so space_ must be declared before tabs_.
Workbench::Workbench(Options o, gui::Sender<std::monostate> tabs_wake, gui::Sender<std::monostate> context_wake)
    : api_(std::move(o.api)),
      space_(std::move(o.space)),
      space_path_(std::move(o.space_path)),
      services_(std::move(o.services)),
      tabs_(space_.tabs),
      active_tab_(std::move(o.tab)),
      focused_pane_(std::move(o.pane)),
      pending_conversation_(std::move(o.conversation)),
      tabs_wake_(std::move(tabs_wake)),
      context_wake_(std::move(context_wake)) {}

gui::Entity<Workbench> Workbench::make(gui::App& app, Options options) {
  return app.new_entity<Workbench>([&](gui::Context<Workbench>& cx) {
    auto [tabs_tx, tabs_rx] = gui::channel<std::monostate>();
    auto [context_tx, context_rx] = gui::channel<std::monostate>();
    // The name is read here because the next line moves the options away.
    api::timing::switch_line("workbench new " + options.space.name);
    Workbench w(std::move(options), std::move(tabs_tx), std::move(context_tx));
    w.services_.pool.attach(app);
    w.inbox_watch_ = cx.observe_global<inbox::InboxState>([](Workbench&, gui::Context<Workbench>& c) { c.notify(); });
    // Drafts supplied with the options win; has_unsaved alone decides whether there are any.
    if (!w.services_.drafts.has_unsaved) w.services_.drafts = application_drafts(app, cx);

    // Initial acceptance: tabs the space came with are shown at once, unless the tab or the
    // conversation to bring into view is in none of them yet. The space's record can be older than
    // a tab just reopened or made; settling on it would show another tab in its place.
    if (!w.tabs_.empty()) {
      // Starts true when no conversation is awaited; otherwise one pane holding it is enough. If
      // either test fails, listed_ stays false and the first listing does the settling.
      bool shows_pending = !w.pending_conversation_;
      for (const auto& t : w.tabs_) {
        for (const auto& p : t.panes) shows_pending = shows_pending || p.conversation_id == w.pending_conversation_;
      }
      const bool knows_tab = !w.active_tab_ || w.find_tab(*w.active_tab_);
      if (shows_pending && knows_tab) {
        w.listed_ = true;
        w.settle_selection();
      }
    }

    // The loop takes the shared pointer by value, so the receiver lives as long as the coroutine,
    // not just as long as this lambda.
    w.tabs_task_ = cx.spawn([rx = std::make_shared<Wake>(std::move(tabs_rx))](gui::WeakEntity<Workbench> self, gui::AsyncApp acx) {
      return tabs_loop(self, acx, rx);
    });
    w.context_task_ = cx.spawn([rx = std::make_shared<Wake>(std::move(context_rx))](gui::WeakEntity<Workbench> self, gui::AsyncApp acx) {
      return context_loop(self, acx, rx);
    });
    // Read once. On a failure both chat flags keep their values and no redraw is asked for.
    auto options_task = cx.spawn([client = w.api_](gui::WeakEntity<Workbench> self, gui::AsyncApp acx) -> gui::Task<void> {
      auto request = acx.background_spawn([client] { return client.get_agent_options(); });
      auto catalog = co_await request;
      gui::App* a = acx.app();
      if (!a || !catalog.ok()) co_return;
      self.update(*a, [&](Workbench& me, gui::Context<Workbench>& c) {
        for (const auto& p : catalog->providers) {
          if (p.tool == catalog->default_tool && p.chat) me.default_tool_offers_chat_ = true;
          if (p.available && p.chat) me.any_chat_offered_ = true;
        }
        c.notify();
      });
    });
    options_task.detach();
    return w;
  });
}

// The pointer leads into tabs_ and is invalid once apply_listing, apply_tab or remove_tab changes
// that vector.
const api::TabSummary* Workbench::find_tab(const std::string& id) const {
  for (const auto& t : tabs_) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

// The messages carry no data: each loop reads what to fetch from the workbench when it next runs.
void Workbench::wake_tabs() { tabs_wake_.send(std::monostate{}); }
void Workbench::wake_context() { context_wake_.send(std::monostate{}); }

// ---- listing

void Workbench::apply_listing(api::Result<std::vector<api::TabSummary>> listing, gui::Context<Workbench>& cx) {
  // Taken before the flag is set, as the failure branch needs to know whether tabs were still
  // being held back.
  const bool first = !listed_;
  listed_ = true;
  if (!listing.ok()) {
    // A failed listing gives up the awaited tab, so a later one does not switch away from the tab
    // shown.
    awaited_tab_.reset();
    // The JSON reader's words ("unknown variant `row` at line 1 column 53") tell the user nothing.
    if (tabs_.empty())
      listing_error_ = api::shown_reason(listing.error());
    // The known tabs were held back for a tab or conversation they lack: they are shown now.
    else if (first) settle_selection();
    cx.notify();
    return;
  }
  std::vector<api::TabSummary> list = std::move(listing).value();
  // The exchange clears the wait whether or not the tab is found: only the first listing after the
  // request can bring it into view.
  if (auto awaited = std::exchange(awaited_tab_, std::nullopt)) {
    auto listed = [&](const api::TabSummary& t) { return t.id == awaited->first; };
    if (std::any_of(list.begin(), list.end(), listed)) {
      active_tab_ = std::move(awaited->first);
      focused_pane_ = std::move(awaited->second);
    }
  }
  api::timing::switch_line("tabs listed (" + std::to_string(list.size()) + ")");
  listing_error_.reset();
  // The first tab speaks for the whole list; an empty list leaves the naming mode as it was.
  if (!list.empty()) tab_rows::set_naming_mode(list.front().naming);

  // Compares the old tabs_ with the new list, so it must run before the list is moved in below. A
  // view is dropped when its key is gone, not when its pane has merely moved to another tab.
  if (services_.pool) {
    std::set<std::string> kept;
    for (const auto& t : list) {
      for (const auto& p : t.panes) kept.insert(view_key(p));
    }
    for (const auto& t : tabs_) {
      for (const auto& p : t.panes) {
        if (!kept.count(view_key(p))) services_.pool->remove(view_key(p));
      }
    }
  }
  tabs_ = std::move(list);
  settle_selection();
  sync_canvas();

  // A tab that this listing made active may hold conversations with no stored context, so the
  // context loop is woken for them. Under the canvas context_targets is empty and a wake would
  // fetch nothing.
  if (!canvas_shown_) {
    if (const api::TabSummary* t = active()) {
      bool missing = false, any = false;
      for (const auto& p : t->panes) {
        if (!p.conversation_id) continue;
        any = true;
        missing = missing || !agent_contexts_.count(*p.conversation_id);
      }
      if (any && (agent_contexts_.empty() || missing)) wake_context();
    }
  }
  cx.notify();
}

std::vector<std::string> Workbench::context_targets() const {
  std::vector<std::string> out;
  if (canvas_shown_) return out;
  if (const api::TabSummary* t = active()) {
    for (const auto& p : t->panes) {
      if (p.conversation_id) out.push_back(*p.conversation_id);
    }
  }
  return out;
}

// A value moves the id from no_context_ to agent_contexts_, a success without a value moves it the
// other way, so no id ends up in both.
void Workbench::apply_contexts(std::vector<std::pair<std::string, api::Result<std::optional<api::AgentContext>>>> results,
                               gui::Context<Workbench>& cx) {
  bool changed = false;
  for (auto& [id, result] : results) {
    if (!result.ok()) continue;  // keeps the last context of that conversation
    if (!result->has_value()) {
      // The call stands left of the || on purpose: with `changed` first, an earlier change would
      // short-circuit and the erase or insert would not run.
      changed = agent_contexts_.erase(id) > 0 || changed;
      changed = no_context_.insert(id).second || changed;
      continue;
    }
    changed = no_context_.erase(id) > 0 || changed;
    auto it = agent_contexts_.find(id);
    // An equal context is not stored again, so a pass that brings nothing new causes no redraw.
    if (it == agent_contexts_.end() || !(it->second == **result)) {
      agent_contexts_[id] = std::move(**result);
      changed = true;
    }
  }
  if (changed) cx.notify();
}

// ---- selection

void Workbench::settle_selection() {
  const auto was_tab = active_tab_;
  const auto was_pane = focused_pane_;
  bool keep_selection = false;
  // An awaited conversation overrides the current tab and pane as soon as some pane shows it, and
  // is then forgotten. Until then it stays pending for the next call.
  if (pending_conversation_) {
    bool found = false;
    for (const auto& t : tabs_) {
      for (const auto& p : t.panes) {
        if (p.conversation_id == pending_conversation_) {
          active_tab_ = t.id;
          focused_pane_ = p.id;
          found = true;
          break;
        }
      }
      if (found) break;
    }
    if (found) {
      pending_conversation_.reset();
    } else {
      // The conversation is known but its tab is not listed yet, so the selection is left as it
      // is, even if its ids match no tab. An unknown conversation gets the normal fallback below.
      keep_selection = std::any_of(conversations_.begin(), conversations_.end(),
                                   [&](const api::ConversationSummary& c) { return c.id == *pending_conversation_; });
    }
  }
  if (!keep_selection) {
    const api::TabSummary* tab = active_tab_ ? find_tab(*active_tab_) : nullptr;
    // An id that matches no tab falls back to the first tab, and a pane that is not in the chosen
    // tab to that tab's first pane. With no tabs both end up empty.
    if (!tab) tab = tabs_.empty() ? nullptr : &tabs_.front();
    active_tab_ = tab ? std::optional<std::string>(tab->id) : std::nullopt;
    const bool pane_ok = tab && focused_pane_ &&
                         std::any_of(tab->panes.begin(), tab->panes.end(),
                                     [&](const api::PaneSummary& p) { return p.id == *focused_pane_; });
    if (!pane_ok) focused_pane_ = tab && !tab->panes.empty() ? std::optional<std::string>(tab->panes.front().id) : std::nullopt;
  }
  // Focus is requested only when an id changed, so a listing that leaves the selection alone does
  // not pull focus to a pane.
  if (active_tab_ != was_tab || focused_pane_ != was_pane) focus_pending_ = true;
}

void Workbench::select_tab(const std::string& tab, std::optional<std::string> pane, gui::Context<Workbench>& cx) {
  api::timing::mark_switch();
  api::timing::switch_line("start tab " + tab);
  if (canvas_shown_) set_canvas(false, cx);
  // Terminals that already exist get their connection checked as their tab comes into view; file
  // panes have none.
  if (const api::TabSummary* t = find_tab(tab); t && services_.pool) {
    for (const auto& p : t->panes) {
      if (p.file) continue;
      const std::string key = terminal_key(p);
      if (services_.pool->has_terminal(key)) services_.pool->recheck_connection(key);
    }
  }
  // An explicit choice cancels the awaited tab, or the next listing would switch away from it.
  awaited_tab_.reset();
  active_tab_ = tab;
  focused_pane_ = std::move(pane);
  divider_drag_.reset();
  // Set by hand because settle_selection compares with the ids assigned just above and would see
  // no change.
  focus_pending_ = true;
  settle_selection();
  wake_context();
  cx.notify();
}

void Workbench::set_selection(std::optional<std::string> tab, std::optional<std::string> pane,
                              std::optional<std::string> conversation, gui::Context<Workbench>& cx) {
  // With no tab given, neither branch runs: the selection and any awaited tab stay, and only the
  // conversation below counts.
  if (tab && !find_tab(*tab)) {
    // A tab made or reopened a moment ago may not be in this copy yet: the tab shown stays until
    // the listing woken below has it, instead of falling back to the first tab now.
    awaited_tab_.emplace(std::move(*tab), std::move(pane));
  } else if (tab) {
    awaited_tab_.reset();
    active_tab_ = std::move(tab);
    focused_pane_ = std::move(pane);
  }
  // Overwritten even by an empty value, which drops a conversation still awaited from an earlier
  // call.
  pending_conversation_ = std::move(conversation);
  settle_selection();
  wake_tabs();
  cx.notify();
}

// Removing the id first makes this an update as well as an insert, with no duplicates. A tab
// numbered 2 added to 1 and 3 lands between them, and equal numbers keep their order.
void Workbench::apply_tab(api::TabSummary tab) {
  remove_tab(tab.id);
  tabs_.push_back(std::move(tab));
  std::stable_sort(tabs_.begin(), tabs_.end(),
                   [](const api::TabSummary& a, const api::TabSummary& b) { return a.number < b.number; });
}

void Workbench::remove_tab(const std::string& id) {
  tabs_.erase(std::remove_if(tabs_.begin(), tabs_.end(), [&](const api::TabSummary& t) { return t.id == id; }), tabs_.end());
}

// The tab must be in tabs_ before select_tab runs, or settle_selection would fall back to the
// first tab. The id is copied out because the record is moved.
void Workbench::show_tab(api::TabSummary tab, gui::Context<Workbench>& cx) {
  const std::string id = tab.id;
  apply_tab(std::move(tab));
  select_tab(id, std::nullopt, cx);
  wake_tabs();
}

void Workbench::apply_space_data(std::optional<api::SpaceSummary> space,
                                 const std::vector<api::ConversationSummary>& conversations,
                                 const std::vector<api::ShellAgent>& agents,
                                 std::vector<std::pair<std::string, std::string>> linked_documents,
                                 gui::Context<Workbench>& cx) {
  linked_documents_ = std::move(linked_documents);
  // Replaced before the filters below, which compare with its id. The tabs in the new record are
  // not taken over; tabs_ keeps its own list.
  if (space) space_ = std::move(*space);
  conversations_.clear();
  for (const auto& c : conversations) {
    if (c.space_id == space_.id) conversations_.push_back(c);
  }
  agents_.clear();
  for (const auto& a : agents) {
    if (a.space_id == space_.id) agents_.push_back(a);
  }
  // Who wrote the files of the active tab: the file views refresh their writer when it changes.
  std::string key;
  // An entry has the form id:seat:activity:title:paths, with "|" between entries. A conversation
  // counts once it wrote one file open in the tab, but its entry lists all its paths. Without an
  // active tab or such a conversation the key is empty.
  if (const api::TabSummary* t = active()) {
    std::set<std::string> files;
    for (const auto& p : t->panes) {
      if (p.file) files.insert(p.file->path);
    }
    for (const auto& c : conversations_) {
      const bool wrote = std::any_of(c.written_paths.begin(), c.written_paths.end(),
                                     [&](const std::string& path) { return files.count(path) > 0; });
      if (!wrote) continue;
      std::string paths;
      for (std::size_t i = 0; i < c.written_paths.size(); ++i) paths += (i ? "," : "") + c.written_paths[i];
      if (!key.empty()) key += "|";
      key += c.id + ":" + c.seat + ":" + std::string(api::wire_name(c.activity)) + ":" + c.title + ":" + paths;
    }
  }
  writers_key_ = std::move(key);
  sync_canvas();
  cx.notify();
}

// ---- canvas

void Workbench::set_canvas(bool open, gui::Context<Workbench>& cx) {
  // A repeated call does nothing, so the choice is remembered and focus requested only on a real
  // change.
  if (open == canvas_shown_) return;
  if (services_.canvas.remember) services_.canvas.remember(space_.id, open);
  // Set before the calls below: sync_canvas does nothing while it is false, and context_targets
  // returns nothing while it is true.
  canvas_shown_ = open;
  if (open) {
    if (services_.canvas.open) services_.canvas.open("space." + space_.id, space_.name);
    sync_canvas();
  } else {
    if (services_.canvas.close) services_.canvas.close();
    focus_pending_ = true;
    close_canvas_views();
    // The usage of the tab's agents is not read while the canvas stands in for the panes.
    wake_context();
  }
  cx.notify();
}

// Asks for a repaint of the active tab's terminals once the panes are back. The has_terminal test
// leaves alone panes that have none yet.
void Workbench::close_canvas_views() {
  const api::TabSummary* t = active();
  if (!t || !services_.pool) return;
  for (const auto& p : t->panes) {
    if (p.file) continue;
    const std::string key = terminal_key(p);
    if (services_.pool->has_terminal(key)) services_.pool->repaint(key);
  }
}

// Does nothing while the canvas is hidden, so callers may call it after any change of data;
// set_canvas calls it on opening to hand over the current state.
void Workbench::sync_canvas() {
  if (canvas_shown_ && services_.canvas.sync) services_.canvas.sync(tabs_, conversations_, agents_);
}

void Workbench::on_canvas_event(const CanvasEvent& e, gui::Context<Workbench>& cx) {
  std::visit(
      [&](const auto& ev) {
        using E = std::decay_t<decltype(ev)>;
        if constexpr (std::is_same_v<E, canvas_event::OpenSpace>) {
          cx.emit(WorkbenchEvent{event::OpenSpace{ev.id}});
        } else if constexpr (std::is_same_v<E, canvas_event::OpenCanvas>) {
          set_canvas(true, cx);
        } else if constexpr (std::is_same_v<E, canvas_event::ShowTab>) {
          // The focus flag is set here too, because set_canvas returns early when the canvas is
          // already hidden.
          set_canvas(false, cx);
          set_selection(ev.tab, std::nullopt, std::nullopt, cx);
          focus_pending_ = true;
        } else {
          // The remaining events must carry a tab and a pane, or this branch would not compile.
          set_canvas(false, cx);
          active_tab_ = ev.tab;
          focused_pane_ = ev.pane;
          focus_pending_ = true;
          cx.notify();
        }
      },
      e);
}

// ---- details panel

void Workbench::drag_details_width(float right_edge, float pointer_x, float zoom_percent, gui::Context<Workbench>& cx) {
  // Undoes the zoom so the stored width is the one at 100 %: an edge at 1200 and a pointer at 800
  // give 400, which at 125 % is stored as 320.
  const float width = (right_edge - pointer_x) / (zoom_percent / 100.0f);
  bool open = true;
  float stored = details_width_;
  // Below 200 the panel closes but keeps its last width for reopening. From 200 up to 264 it stays
  // open at 264, so 230 gives 264, and 700 gives 560.
  if (width < 200) {
    open = false;
  } else {
    stored = std::clamp(width, 264.0f, 560.0f);
  }
  // Moving the pointer beyond a limit yields the same clamped width, so it ends here without a
  // redraw.
  if (open == details_open_ && stored == details_width_) return;
  if (open != details_open_) cx.emit(WorkbenchEvent{event::DetailsOpen{open}});
  details_open_ = open;
  details_width_ = stored;
  cx.notify();
}

// Sends the width once at the end, as drag_details_width reports only opening and closing. The
// first value says whether the width differs from the default.
void Workbench::drop_details_width(gui::Context<Workbench>& cx) {
  cx.emit(WorkbenchEvent{event::DetailsWidth{details_width_ != kDefaultDetailsWidth, details_width_}});
}

void Workbench::reset_details_width(gui::Context<Workbench>& cx) {
  details_width_ = kDefaultDetailsWidth;
  cx.emit(WorkbenchEvent{event::DetailsWidth{false, kDefaultDetailsWidth}});
  cx.notify();
}

void Workbench::toggle_details(gui::Context<Workbench>& cx) {
  details_open_ = !details_open_;
  cx.emit(WorkbenchEvent{event::DetailsOpen{details_open_}});
  cx.notify();
}

// Takes both values as given, without the clamp of a drag, and emits no event, unlike
// toggle_details.
void Workbench::set_details(bool open, float width, gui::Context<Workbench>& cx) {
  details_open_ = open;
  details_width_ = width;
  cx.notify();
}

void Workbench::open_linked_document(const std::string& id, gui::Context<Workbench>& cx) {
  cx.emit(WorkbenchEvent{event::OpenDocument{id}});
}

// While a divider is dragged, its ratio is applied to the returned layout only. The tab's own
// layout is untouched, so clearing divider_drag_, as select_tab does, brings the stored one back.
std::optional<api::PaneLayout> Workbench::shown_layout() const {
  const api::TabSummary* t = active();
  if (!t) return std::nullopt;
  if (divider_drag_) return pane_layout::with_ratio(t->layout, divider_drag_->split_id, divider_drag_->ratio);
  return t->layout;
}


}  // namespace views::workbench
