// The workbench's hub calls: each request runs on the background executor with its own copy of
// the client and of every text it needs; its answer is applied on the main thread in the window
// it came from. A failure is one notice; either way the tabs loader reloads and the application
// hears that something changed.
#include <algorithm>

#include "api/client_path.h"
#include "api/failure.h"
#include "kit/root.h"
#include "state/shell_prefs.h"
#include "views/workbench/workbench.h"

namespace views::workbench {

namespace {

// A request without an answer to apply, as a result with an empty value.
api::Result<std::monostate> unit(api::Result<void> r) {
  // `Calls::run` hands `result.value()` to its success handler, which a result of void cannot
  // supply. Requests that answer with nothing go through here; the error passes through unchanged.
  if (!r.ok()) return r.error();
  return std::monostate{};
}

// A null tab gives an empty list, and `new_pane` then takes the first pane of the answer as the
// new one.
std::vector<std::string> pane_ids_of(const api::TabSummary* tab) {
  std::vector<std::string> out;
  if (tab) {
    for (const auto& p : tab->panes) out.push_back(p.id);
  }
  return out;
}

// The first pane of `tab` that was not among `before`.
std::optional<std::string> new_pane(const api::TabSummary& tab, const std::vector<std::string>& before) {
  // Compares ids, not positions: with a, b before and a, c, b in the answer it finds c. When
  // nothing is new the result is empty, and callers pass that on to `select_tab` as no particular
  // focus.
  for (const auto& p : tab.panes) {
    if (std::find(before.begin(), before.end(), p.id) == before.end()) return p.id;
  }
  return std::nullopt;
}

// The pane that shows `path`, else the first pane.
std::optional<std::string> pane_of_file(const api::TabSummary& tab, const std::string& path) {
  for (const auto& p : tab.panes) {
    if (p.file && p.file->path == path) return p.id;
  }
  // A tab without panes gives no focus, which also keeps `front` from being called on an empty
  // list.
  if (tab.panes.empty()) return std::nullopt;
  return tab.panes.front().id;
}

// The default failure handler, for calls that changed nothing locally before sending: there is
// nothing to undo, and the notice is enough.
struct NoRollback {
  void operator()(Workbench&, gui::Context<Workbench>&) const {}
};

}  // namespace

// The common path of the workbench's changes to the hub. A caller supplies the request, what to do
// with the answer and, if it changed the screen ahead of the answer, how to undo that; `run` adds
// threading, the notice, the reload and the event.
struct Calls {
  // Which loader is woken after the answer: the tabs for changes to tabs and panes, the context
  // for an account switch.
  enum class Wake { Tabs, Context };

  // `request(client)` runs off the main thread; `on_ok(me, value, window, cx)` or
  // `on_fail(me, cx)` runs on it, then the common steps.
  template <class Request, class OnOk, class OnFail = NoRollback>
  static void run(Workbench& me, gui::Window& w, gui::Context<Workbench>& cx, Request request, OnOk on_ok,
                  OnFail on_fail = {}, std::string words = "Not saved", Wake wake = Wake::Tabs) {
    // The client is copied and the window kept by id because the task outlives this call; `me`,
    // `w` and `cx` must not be captured. For the same reason the handlers passed in should capture
    // by value.
    api::ApiClient client = me.api_;
    const gui::WindowId window = w.id();
    auto task = cx.spawn([client, request, on_ok, on_fail, words, wake, window](gui::WeakEntity<Workbench> self,
                                                                                gui::AsyncApp acx) -> gui::Task<void> {
      auto background = acx.background_spawn([client, request] { return request(client); });
      auto result = co_await background;
      gui::App* app = acx.app();
      // The application may be gone by the time the answer arrives; then neither handler runs.
      if (!app) co_return;
      // Window and workbench are looked up again through the id and the weak handle, since a
      // waiting request keeps neither of them alive.
      app->update_window(window, [&](gui::Window& win, gui::App& a) {
        self.update(a, [&](Workbench& me, gui::Context<Workbench>& c) {
          if (result.ok()) {
            on_ok(me, result.value(), win, c);
          } else {
            // The rollback comes before the notice, and both come before the reload is asked for,
            // so the local state is consistent again when fresh data arrives.
            on_fail(me, c);
            kit::push_notification(win, a, api::failure_text(words, result.error()));
          }
          if (wake == Wake::Tabs) {
            me.wake_tabs();
          } else {
            me.wake_context();
          }
          c.emit(WorkbenchEvent{event::Changed{}});
          c.notify();
        });
      });
    });
    // No handle to the task is kept, so the workbench cannot withdraw a call once it is sent.
    task.detach();
  }
};

using Tabs = std::vector<api::TabSummary>;

void Workbench::detach_pane(const std::string& tab, const std::string& pane, gui::Window& w, gui::Context<Workbench>& cx) {
  Calls::run(*this, w, cx, [tab, pane](const api::ApiClient& c) { return c.post_tab_pane_detach(tab, pane); },
             [](Workbench& me, Tabs& answer, gui::Window&, gui::Context<Workbench>& c) {
               // The answer is a list of tabs. All are applied before one is selected, so the
               // selection finds its tab in place; the last one is shown, with no particular pane
               // focused.
               for (auto& t : answer) me.apply_tab(t);
               if (!answer.empty()) me.select_tab(answer.back().id, std::nullopt, c);
             });
}

void Workbench::move_pane_to_tab(const std::string& tab, const std::string& pane, const std::string& target_tab,
                                 gui::Window& w, gui::Context<Workbench>& cx) {
  Calls::run(*this, w, cx, [tab, pane, target_tab](const api::ApiClient& c) { return c.post_tab_pane_to_tab(tab, pane, target_tab); },
             [tab, pane](Workbench& me, Tabs& answer, gui::Window&, gui::Context<Workbench>& c) {
               // A source tab that is absent from the answer no longer exists, for instance
               // because its sole pane moved out, so it is dropped locally. The first tab of the
               // answer is shown, with the moved pane focused.
               const bool source_kept = std::any_of(answer.begin(), answer.end(), [&](const api::TabSummary& t) { return t.id == tab; });
               if (!source_kept) me.remove_tab(tab);
               for (auto& t : answer) me.apply_tab(t);
               if (!answer.empty()) me.select_tab(answer.front().id, pane, c);
             });
}

void Workbench::move_tab(const std::string& tab, std::uint32_t index, gui::Window& w, gui::Context<Workbench>& cx) {
  // Moved on the spot; a refused move puts the tabs back in the order they had, unless a
  // listing replaced them meanwhile.
  std::vector<std::string> before, after;
  for (const auto& t : tabs_) before.push_back(t.id);
  auto it = std::find_if(tabs_.begin(), tabs_.end(), [&](const api::TabSummary& t) { return t.id == tab; });
  if (it != tabs_.end()) {
    // The tab is taken out before the index is applied, so the index counts places among the
    // remaining tabs. With A, B, C, D, moving B to 2 leaves A, C, D and gives A, C, B, D; an index
    // of 9 is cut to 3 and puts B last. An unknown tab changes nothing here, but the request is
    // still sent.
    api::TabSummary moved = std::move(*it);
    tabs_.erase(it);
    const std::size_t at = std::min<std::size_t>(index, tabs_.size());
    tabs_.insert(tabs_.begin() + static_cast<std::ptrdiff_t>(at), std::move(moved));
  }
  for (const auto& t : tabs_) after.push_back(t.id);
  cx.notify();
  Calls::run(
      *this, w, cx, [tab, index](const api::ApiClient& c) { return c.patch_tab_position(tab, index); },
      [](Workbench& me, Tabs& answer, gui::Window&, gui::Context<Workbench>&) { me.tabs_ = std::move(answer); },
      [before, after](Workbench& me, gui::Context<Workbench>&) {
        // The order now is compared with the order this move left behind. If they differ,
        // something else has changed the tabs since, and putting the old order back would undo
        // that too.
        std::vector<std::string> now;
        for (const auto& t : me.tabs_) now.push_back(t.id);
        if (now != after) return;
        // Rebuilt by id from the tabs as they are now, not from old copies, so a title or layout
        // that changed while waiting is kept and only the order goes back.
        Tabs restored;
        for (const auto& id : before) {
          if (const api::TabSummary* t = me.find_tab(id)) restored.push_back(*t);
        }
        me.tabs_ = std::move(restored);
      });
}

// Nothing changes on screen until the hub answers, unlike `close_tab_now`, so no rollback is
// needed. `focus_flag` says whether the closed pane had the focus: if so, focus goes to
// `focus_after`, otherwise it stays on the pane focused when the answer arrives.
void Workbench::delete_pane(const std::string& tab, const std::string& pane, std::optional<std::string> focus_after,
                            bool focus_flag, gui::Window& w, gui::Context<Workbench>& cx) {
  Drafts drafts = services_.drafts;
  Calls::run(*this, w, cx, [tab, pane](const api::ApiClient& c) { return c.delete_tab_pane(tab, pane); },
             [pane, focus_after, focus_flag, drafts](Workbench& me, api::ClosedPane& answer, gui::Window&, gui::Context<Workbench>& c) {
               // The draft goes only once the pane is gone: a refused close keeps the user's edits.
               if (drafts.discard) drafts.discard(pane);
               // An answer without a tab leaves nothing to apply; the reload that follows brings
               // the list up to date.
               if (!answer.tab) return;
               // Copied out first, because the tab is moved from two lines further down.
               const std::string id = answer.tab->id;
               auto focus = focus_flag ? focus_after : me.focused_pane_;
               me.apply_tab(std::move(*answer.tab));
               me.select_tab(id, focus, c);
             });
}

void Workbench::open_file_beside(std::optional<std::string> anchor, const std::string& path,
                                 std::optional<std::string> conversation, bool mark, gui::Window& w,
                                 gui::Context<Workbench>& cx) {
  const api::TabSummary* tab = active();
  // A preview tab is not split, and a tab without panes has nothing to sit beside. With no active
  // tab, or in either of these cases, the file opens through `open_conversation_file`, and `mark`
  // has no effect.
  if (!tab || tab->preview || tab->panes.empty()) {
    open_conversation_file(path, std::move(conversation), w, cx);
    return;
  }
  auto in_tab = [&](const std::optional<std::string>& id) {
    return id && std::any_of(tab->panes.begin(), tab->panes.end(), [&](const api::PaneSummary& p) { return p.id == *id; });
  };
  // The request names a tab and a pane, so the pane must belong to that tab. The anchor is used if
  // it is in the active tab, then the focused pane under the same test, then the first pane, which
  // exists because an empty tab was turned away above.
  std::string pane = in_tab(anchor) ? *anchor : in_tab(focused_pane_) ? *focused_pane_ : tab->panes.front().id;
  const std::string tab_id = tab->id;
  Drafts drafts = services_.drafts;
  // The pane ids are collected now, before the request, since the new pane is recognised by its
  // absence from this list.
  Calls::run(*this, w, cx,
             [tab_id, pane, path, conversation](const api::ApiClient& c) { return c.post_tab_pane_file(tab_id, pane, path, conversation); },
             [before = pane_ids_of(tab), mark, drafts](Workbench& me, api::TabSummary& answer, gui::Window&, gui::Context<Workbench>& c) {
               auto fresh = new_pane(answer, before);
               // The mark is set only when a new pane appeared: if the answer holds no pane beyond
               // the earlier ones, no existing pane is marked by mistake.
               if (mark && fresh && drafts.mark) drafts.mark(*fresh);
               const std::string id = answer.id;
               me.apply_tab(answer);
               me.select_tab(id, fresh, c);
             });
}

namespace {
// The success handler of both ways to open a file. It looks the pane up by path because the answer
// says which tab holds the file, not which pane; `path` is copied in, as the handler outlives the
// call that made it.
auto apply_file_tab(std::string path) {
  return [path](Workbench& me, api::TabSummary& answer, gui::Window&, gui::Context<Workbench>& c) {
    auto pane = pane_of_file(answer, path);
    const std::string id = answer.id;
    me.apply_tab(answer);
    me.select_tab(id, pane, c);
  };
}
}  // namespace

void Workbench::open_file(const std::string& path, bool keep, gui::Window& w, gui::Context<Workbench>& cx) {
  const std::string space = space_.id;
  Calls::run(*this, w, cx,
             [space, path, keep](const api::ApiClient& c) -> api::Result<api::TabSummary> {
               auto tab = c.post_space_files(space, path, std::nullopt);
               // Keeping a file takes a second request, and only when the hub answered with a
               // preview tab. A failed pin makes the whole call a failure: the notice appears and
               // the tab is not selected here, although the first request had opened it.
               if (!tab.ok() || !keep || !tab->preview) return tab;
               return c.post_tab_pin(tab->id);
             },
             apply_file_tab(path));
}

void Workbench::open_conversation_file(const std::string& path, std::optional<std::string> conversation, gui::Window& w,
                                       gui::Context<Workbench>& cx) {
  const std::string space = space_.id;
  Calls::run(*this, w, cx, [space, path, conversation](const api::ApiClient& c) { return c.post_space_files(space, path, conversation); },
             apply_file_tab(path));
}

namespace {
// For answers that update a tab where it stands: the selection and focus stay with the user, who
// may have moved on since.
void apply_in_place(Workbench& me, api::TabSummary& answer, gui::Window&, gui::Context<Workbench>&) { me.apply_tab(answer); }
}  // namespace

void Workbench::pin_tab(const std::string& tab, gui::Window& w, gui::Context<Workbench>& cx) {
  Calls::run(*this, w, cx, [tab](const api::ApiClient& c) { return c.post_tab_pin(tab); }, apply_in_place);
}

// Expects the caller to have set the new ratio locally already; `previous` is the value to return
// to when the hub refuses.
void Workbench::send_ratio(const std::string& tab, const std::string& split, float ratio, float previous,
                           gui::Window& w, gui::Context<Workbench>& cx) {
  Calls::run(
      *this, w, cx, [tab, split, ratio](const api::ApiClient& c) { return c.patch_tab_layout(tab, split, ratio); },
      apply_in_place,
      // A refused resize goes back to the ratio it had, unless something newer replaced it.
      [tab, split, ratio, previous](Workbench& me, gui::Context<Workbench>&) {
        const api::TabSummary* t = me.find_tab(tab);
        if (!t) return;
        std::vector<pane_layout::PaneRect> panes;
        std::vector<pane_layout::SplitRect> splits;
        // The layout is flattened just to read the split's ratio, so the unit rectangle is as good
        // as the real size.
        pane_layout::layout_rects(t->layout, {0, 0, 1, 1}, panes, splits);
        for (const auto& s : splits) {
          // Exact comparison is intended: the value was stored as sent. If 0.5 went to 0.6 and
          // then to 0.7 before the first call was refused, the split holds 0.7, not 0.6, and is
          // left alone.
          if (s.id == split && s.ratio == ratio) me.set_local_ratio(tab, split, previous);
        }
      });
}

void Workbench::split_pane(const std::string& tab, const std::string& pane, api::SplitDirection direction,
                           NewTabKind kind, gui::Window& w, gui::Context<Workbench>& cx) {
  const bool down = direction == api::SplitDirection::Down;
  Calls::run(*this, w, cx, [tab, pane, down, kind](const api::ApiClient& c) { return c.post_tab_panes(tab, pane, down, kind); },
             [before = pane_ids_of(find_tab(tab))](Workbench& me, api::TabSummary& answer, gui::Window&, gui::Context<Workbench>& c) {
               auto fresh = new_pane(answer, before);
               const std::string id = answer.id;
               me.apply_tab(answer);
               me.select_tab(id, fresh, c);
             });
}

void Workbench::add_agent_beside_conversation(const std::string& conversation, const json::Value& agent, gui::Window& w,
                                              gui::Context<Workbench>& cx) {
  for (const auto& t : tabs_) {
    for (const auto& p : t.panes) {
      if (p.conversation_id != conversation) continue;
      // The first pane that shows the conversation is used and the search ends there, so a
      // conversation open in two panes still gets one new agent. When no pane shows it, nothing is
      // sent. The ids are copied into the captures because `t` and `p` refer into `tabs_`, which
      // may change before the answer.
      Calls::run(*this, w, cx,
                 [tab = t.id, pane = p.id, agent](const api::ApiClient& c) { return c.post_tab_pane_agent(tab, pane, false, agent); },
                 [before = pane_ids_of(&t)](Workbench& me, api::TabSummary& answer, gui::Window&, gui::Context<Workbench>& c) {
                   auto fresh = new_pane(answer, before);
                   const std::string id = answer.id;
                   me.apply_tab(answer);
                   me.select_tab(id, fresh, c);
                 });
      return;
    }
  }
}

namespace {
// Shared by both ways of merging tabs; the tab that vanished and the pane to focus are fixed
// before the request, as the answer describes just the merged tab.
auto apply_merge(std::string merged_away, std::optional<std::string> focus) {
  return [merged_away, focus](Workbench& me, api::TabSummary& answer, gui::Window&, gui::Context<Workbench>& c) {
    me.select_tab_after_merge(merged_away, answer, focus, c);
  };
}
}  // namespace

void Workbench::select_tab_after_merge(const std::string& merged_away, api::TabSummary answer,
                                       std::optional<std::string> focus, gui::Context<Workbench>& cx) {
  // The merged tab is removed before the answer is applied, so its panes are not listed under two
  // tabs at once. The id is copied because the answer is moved into `apply_tab` before the
  // selection needs it.
  remove_tab(merged_away);
  const std::string id = answer.id;
  apply_tab(std::move(answer));
  select_tab(id, std::move(focus), cx);
}

void Workbench::merge_tab(const std::string& tab, const std::string& target, gui::Window& w, gui::Context<Workbench>& cx) {
  const api::TabSummary* t = find_tab(tab);
  // The first pane of the tab being merged gets the focus, so what the user moved stays in view.
  // It is read now, since that tab is gone afterwards; an unknown or empty tab gives no focus.
  std::optional<std::string> focus = t && !t->panes.empty() ? std::optional<std::string>(t->panes.front().id) : std::nullopt;
  Calls::run(*this, w, cx, [tab, target](const api::ApiClient& c) { return c.post_tab_merge(tab, target); }, apply_merge(tab, focus));
}

void Workbench::drop_tab_on_pane(const std::string& tab, const std::string& target_tab, const std::string& target_pane,
                                 DropSide side, gui::Window& w, gui::Context<Workbench>& cx) {
  const api::TabSummary* t = find_tab(tab);
  std::optional<std::string> focus = t && !t->panes.empty() ? std::optional<std::string>(t->panes.front().id) : std::nullopt;
  // Only a tab with a single pane is placed at the chosen side. A tab with several panes is merged
  // and stays where the merge puts it, so `target_pane` and `side` have no effect then.
  std::optional<std::string> moved = t && t->panes.size() == 1 ? focus : std::nullopt;
  Calls::run(*this, w, cx,
             [tab, target_tab, target_pane, side, moved](const api::ApiClient& c) -> api::Result<api::TabSummary> {
               // Merge first, then move within the merged tab, whose id comes from the first
               // answer. The pane id was read before the merge, so this relies on panes keeping
               // their ids. If the move is refused the merge has still happened, but the call
               // counts as failed and the reload has to show it.
               auto merged = c.post_tab_merge(tab, target_tab);
               if (!merged.ok() || !moved) return merged;
               return c.post_tab_pane_move(merged->id, *moved, target_pane, side);
             },
             apply_merge(tab, focus));
}

void Workbench::move_pane(const std::string& tab, const std::string& pane, const std::string& target_pane, DropSide side,
                          gui::Window& w, gui::Context<Workbench>& cx) {
  Calls::run(*this, w, cx, [tab, pane, target_pane, side](const api::ApiClient& c) { return c.post_tab_pane_move(tab, pane, target_pane, side); },
             [pane](Workbench& me, api::TabSummary& answer, gui::Window&, gui::Context<Workbench>& c) {
               const std::string id = answer.id;
               me.apply_tab(answer);
               me.select_tab(id, pane, c);
             });
}

namespace {
// For a tab just made: no pane is named, which leaves the focus to `select_tab`.
void apply_new_tab(Workbench& me, api::TabSummary& answer, gui::Window&, gui::Context<Workbench>& c) {
  const std::string id = answer.id;
  me.apply_tab(answer);
  me.select_tab(id, std::nullopt, c);
}
}  // namespace

void Workbench::create_tab(NewTabKind kind, std::optional<std::string> seat, gui::Window& w, gui::Context<Workbench>& cx) {
  const std::string space = space_.id;
  // The body is built here on the main thread, and the request works on its own copy. In the
  // request the space id is encoded, because it becomes one segment of the URL path.
  json::Value body = create_tab_body(kind, seat);
  Calls::run(*this, w, cx,
             [space, body](const api::ApiClient& c) {
               return c.send_json_for<api::TabSummary>("POST", "/api/spaces/" + api::path::enc(space) + "/tabs", body);
             },
             apply_new_tab);
}

void Workbench::new_with_summary(const api::ConversationSummary& conversation, gui::Window& w, gui::Context<Workbench>& cx) {
  // The conversation's own space, which need not be the one this workbench shows.
  const std::string space = conversation.space_id;
  json::Value agent = continue_agent(conversation);
  std::string brief = continue_brief(conversation);
  Calls::run(*this, w, cx,
             [space, agent, brief](const api::ApiClient& c) -> api::Result<api::TabSummary> {
               // Two requests in a row: the brief can be typed only into a tab that exists, so it
               // uses the id from the first answer. If typing fails, the error is returned in
               // place of the tab, and the new tab is not selected although it was created.
               auto tab = c.post_space_tab_agent(space, agent);
               if (!tab.ok()) return tab;
               auto typed = c.post_tab_input(tab->id, brief, true);
               if (!typed.ok()) return typed.error();
               return tab;
             },
             apply_new_tab);
}

void Workbench::pane_to_space(const std::string& tab, const std::string& pane, gui::Window& w, gui::Context<Workbench>& cx) {
  Calls::run(*this, w, cx, [tab, pane](const api::ApiClient& c) { return c.post_tab_pane_space(tab, pane); },
             [](Workbench&, api::Created& created, gui::Window&, gui::Context<Workbench>& c) {
               // The tabs are not touched here: opening the new space is left to whoever listens
               // for this event. The general change event and the reload follow it, as after other
               // calls.
               c.emit(WorkbenchEvent{event::OpenSpace{created.id}});
             });
}

namespace {
// For requests whose effect comes back through the reload that `Calls::run` starts, with nothing
// in the answer to apply.
void nothing_more(Workbench&, std::monostate&, gui::Window&, gui::Context<Workbench>&) {}
}  // namespace

void Workbench::restart_pane_agent(const std::string& tab, const std::string& pane, gui::Window& w, gui::Context<Workbench>& cx) {
  Calls::run(*this, w, cx, [tab, pane](const api::ApiClient& c) { return unit(c.post_tab_pane_restart_agent(tab, pane)); }, nothing_more);
}

void Workbench::restart_conversation(const std::string& conversation, gui::Window& w, gui::Context<Workbench>& cx) {
  Calls::run(*this, w, cx, [conversation](const api::ApiClient& c) { return unit(c.post_conversation_restart(conversation)); },
             nothing_more);
}

void Workbench::compact_conversation(const std::string& conversation, gui::Window& w, gui::Context<Workbench>& cx) {
  // The hub takes a conversation id where the input endpoint takes a tab id: a tab may hold several
  // agents, and only the one whose footer was clicked is compacted.
  Calls::run(*this, w, cx, [conversation](const api::ApiClient& c) { return unit(c.post_tab_input(conversation, "/compact", true)); },
             nothing_more);
}

void Workbench::set_conversation_mode(const std::string& conversation, bool chat, gui::Window& w, gui::Context<Workbench>& cx) {
  Calls::run(*this, w, cx, [conversation, chat](const api::ApiClient& c) { return unit(c.post_conversation_mode(conversation, chat)); },
             [conversation](Workbench& me, std::monostate&, gui::Window&, gui::Context<Workbench>&) {
               // The pane is built anew in its new form.
               if (!me.services_.pool) return;
               // Both keys are dropped whichever mode was chosen, so no kept view of either form
               // can be shown for this conversation again.
               me.services_.pool->remove("chat:" + conversation);
               me.services_.pool->remove("agent:" + conversation);
             });
}

// Closes the tab and passes on what is needed to reopen it. It runs off the main thread, so it
// works on the arguments alone and reports through the sender. Once the hub has closed the tab the
// result is success, even if the answer holds nothing that can be recorded.
api::Result<void> close_tab_request(const api::ApiClient& client, const std::string& tab, const std::string& label,
                                    const std::optional<gui::Sender<state::ClosedEntry>>& closed_entries,
                                    const std::optional<std::string>& space) {
  auto answer = client.delete_tab(tab);
  if (!answer.ok()) return answer.error();
  if (*answer && answer->value().is_object()) {
    const json::Value* closed = answer->value().find("closed");
    if (!closed || !closed->is_object()) return {};
    const json::Value* given = closed->find("spaceId");
    // A missing, null or empty `spaceId` counts as left out. With caller space "s1", an empty
    // value is recorded as "s1", while "s2" is recorded as it came. A value that is not text, or a
    // gap with no caller space to fill it, records nothing.
    bool empty = !given || given->is_null() || (given->is_string() && given->as_string().empty());
    // A hub that leaves the space out still reopens the tab once the caller's space is filled in.
    if (empty && space && !space->empty()) {
      // A copy, because `closed` points into the answer, which is read-only here.
      json::Value filled = *closed;
      filled.set("spaceId", json::Value(*space));
      if (closed_entries) closed_entries->send(state::closed::Tab{label, std::move(filled)});
    } else if (given && given->is_string() && !empty && closed_entries) {
      closed_entries->send(state::closed::Tab{label, *closed});
    }
  }
  return {};
}

// Closes a tab without touching the local list, selection or drafts, so a refusal has nothing to
// roll back; `send_tab_close` is the counterpart for a tab already taken off the screen.
void Workbench::delete_tab(const std::string& tab, const std::string& label, gui::Window& w, gui::Context<Workbench>& cx) {
  Calls::run(
      *this, w, cx,
      [tab, label, sink = services_.closed_entries, space = space_.id](const api::ApiClient& c) {
        return unit(close_tab_request(c, tab, label, sink, space));
      },
      nothing_more);
}

void Workbench::send_tab_close(const api::TabSummary& tab, std::optional<std::string> was_active,
                               std::optional<std::string> was_focused, gui::Window& w, gui::Context<Workbench>& cx) {
  Drafts drafts = services_.drafts;
  // Called after `close_tab_now` has removed the tab and settled the selection, so these two hold
  // what the user sees while the request runs. The rollback compares them with the state at that
  // time.
  const auto shown_after = active_tab_;
  const auto focused_after = focused_pane_;
  Calls::run(
      *this, w, cx,
      [id = tab.id, label = tab.label, sink = services_.closed_entries, space = space_.id](const api::ApiClient& c) {
        return unit(close_tab_request(c, id, label, sink, space));
      },
      // The drafts go only once the hub closed the tab: a refused close keeps the user's edits.
      [tab, drafts](Workbench&, std::monostate&, gui::Window&, gui::Context<Workbench>&) {
        if (!drafts.discard) return;
        // The pane ids come from the captured copy, since the tab is no longer in `tabs_`.
        for (const auto& p : tab.panes) drafts.discard(p.id);
      },
      // A refused close brings the tab back, and shows it again unless the user moved on.
      [tab, was_active, was_focused, shown_after, focused_after](Workbench& me, gui::Context<Workbench>&) {
        // A listing that arrived meanwhile may already hold the tab; it is then newer than the
        // copy and is kept.
        if (!me.find_tab(tab.id)) me.apply_tab(tab);
        // Shown again only if it was the active tab and neither tab nor focus has changed since.
        // Say B was closed and C took its place: if C is still shown, B returns to the front; if
        // the user went to A, B is back in the list but A stays shown.
        if (me.active_tab_ == shown_after && me.focused_pane_ == focused_after && was_active == tab.id) {
          me.active_tab_ = was_active;
          me.focused_pane_ = was_focused;
          me.focus_pending_ = true;
        }
        me.settle_selection();
      });
}

// ---- new tabs

void Workbench::new_tab(NewTabKind kind, gui::Window& w, gui::Context<Workbench>& cx) {
  // A shell, or an agent when the user is not to be asked, is created at once. The rest first
  // fetch the agent catalogue; `ask` can be true only for an agent tab.
  bool ask = false;
  if (kind == NewTabKind::Agent) {
    // An installed hook takes the place of the stored preference. The preference is loaded anew
    // for each new agent tab, so a change to it counts from the next one.
    ask = services_.agent_ask ? services_.agent_ask() : state::agent_ask::load(state::agent_ask::file_path());
    if (!ask) {
      create_tab(kind, std::nullopt, w, cx);
      return;
    }
  } else if (kind == NewTabKind::Shell) {
    create_tab(kind, std::nullopt, w, cx);
    return;
  }
  Calls::run(*this, w, cx, [](const api::ApiClient& c) { return c.get_agent_options(); },
             [kind, ask](Workbench& me, api::AgentOptionsCatalog& catalog, gui::Window& win, gui::Context<Workbench>& c) {
               auto choices = agent_choices(catalog, kind);
               // The catalogue decides between a menu and a direct start. For a menu, the kind and
               // choices are stored before it opens, because `choose_agent_entry` needs the kind
               // later; otherwise `create_tab` sends a second call with the chosen seat.
               AgentDecision d = choose_agent(choices, kind, ask);
               if (d.open_menu) {
                 me.agent_menu_ = AgentMenu{kind, std::move(choices)};
                 me.open_agent_menu(win, c);
               } else {
                 me.create_tab(kind, d.seat, win, c);
               }
             });
}

void Workbench::choose_agent_entry(const std::string& tool, gui::Window& w, gui::Context<Workbench>& cx) {
  if (!agent_menu_) return;
  // Read before the reset destroys it. The reset also makes the choice count once: a second call
  // finds no menu and creates nothing.
  const NewTabKind kind = agent_menu_->kind;
  agent_menu_.reset();
  create_tab(kind, tool, w, cx);
}

// Does not use `Calls::run`, because fetching the seats changes nothing: no loader is woken and no
// change is announced. `build` gets the whole result, so it must handle a failure itself; no
// notice is shown here.
void Workbench::show_seat_menu(SeatMenuBuilder build, gui::Window& w, gui::Context<Workbench>& cx) {
  api::ApiClient client = api_;
  const gui::WindowId window = w.id();
  auto task = cx.spawn([client, build, window](gui::WeakEntity<Workbench> self, gui::AsyncApp acx) -> gui::Task<void> {
    auto background = acx.background_spawn([client] { return client.get_seats(); });
    auto seats = co_await background;
    gui::App* app = acx.app();
    if (!app) co_return;
    app->update_window(window, [&](gui::Window& win, gui::App& a) {
      self.update(a, [&](Workbench& me, gui::Context<Workbench>& c) { build(me, std::move(seats), win, c); });
    });
  });
  task.detach();
}

void Workbench::start_account_switch(const std::string& conversation, std::optional<std::string> seat, bool after_turn,
                                     gui::Window& w, gui::Context<Workbench>& cx) {
  // Set before the request so that the switch shows as under way at once. Both handlers clear it;
  // a refusal that left it set would show a switch that is no longer running.
  switching_conversation_ = conversation;
  cx.notify();
  // A given seat asks for a switch, a missing one cancels the switch that is pending; the notice
  // and the request are chosen by the same test, and `after_turn` matters only for a switch.
  const std::string words = seat ? "Account not switched" : "Could not cancel the switch";
  auto done = [](Workbench& me, std::monostate&, gui::Window&, gui::Context<Workbench>&) { me.switching_conversation_.reset(); };
  auto failed = [](Workbench& me, gui::Context<Workbench>&) { me.switching_conversation_.reset(); };
  Calls::run(
      *this, w, cx,
      [conversation, seat, after_turn](const api::ApiClient& c) {
        return unit(seat ? c.post_conversation_seat(conversation, *seat, after_turn)
                         : c.delete_conversation_seat_pending(conversation));
      },
      done, failed, words, Calls::Wake::Context);
}

}  // namespace views::workbench
