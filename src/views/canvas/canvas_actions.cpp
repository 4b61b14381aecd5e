// The canvas's hub actions and its card menu. Each call runs on the background executor with its
// own copies of the client and the ids; its outcome comes back to the canvas in the window it came
// from, where a failure becomes a notice, and the owner hears that something changed.
#include <algorithm>

#include "api/client_path.h"
#include "api/failure.h"
#include "kit/root.h"
#include "views/canvas/agent_canvas.h"
#include "views/dialogs/dialogs.h"
#include "views/workbench/workbench.h"
#include "views/workbench/dialogs.h"
#include "views/workbench/menus.h"
#include "views/workbench/texts.h"

namespace canvas {

namespace {

// Gives the background task a value to carry back: success becomes an empty `monostate`, and an
// error passes through unchanged. Because `run_action` sends each outcome through here, a `Call`
// has to return something that converts to `api::Result<void>`.
api::Result<std::monostate> unit(api::Result<void> r) {
  if (!r.ok()) return r.error();
  return std::monostate{};
}

// Runs `go` at once for an idle agent; asks first while it works or waits for the user.
void confirm_restart(api::AgentActivity activity, gui::Window& w, gui::App& app, std::function<void(gui::Window&, gui::App&)> go) {
  // No question means no dialog, and `go` runs before this returns. Otherwise it is moved into the
  // dialog and runs later, so it must own its ids and reach the canvas through a weak handle.
  auto question = views::workbench::restart_warning(activity);
  if (!question) {
    go(w, app);
    return;
  }
  dialogs::confirm(w, app, gui::SharedString(question->title), gui::SharedString(question->message),
                   gui::SharedString(question->confirm_label), std::move(go));
}

}  // namespace

// Defined in this source file, so only code here can instantiate it. `Call` is copied into the
// coroutine and again into the background closure, where it is invoked as const: it must be
// copyable, not mutable, and own all it uses.
template <class Call>
void AgentCanvas::run_action(Call call, gui::Window& w, gui::Context<AgentCanvas>& cx) {
  // Without a client the action ends silently: no notice and no Changed.
  if (!api_) return;
  // The id is kept rather than `w`, since the reference may not outlive the wait below.
  const gui::WindowId window = w.id();
  auto task = cx.spawn([client = *api_, call, window](gui::WeakEntity<AgentCanvas> self, gui::AsyncApp acx) -> gui::Task<void> {
    auto background = acx.background_spawn([client, call] { return unit(call(client)); });
    auto result = co_await background;
    gui::App* app = acx.app();
    // The wait may outlast the app, the window or the canvas. The app is tested here; the other
    // two are reached again by window id and weak handle, not by a kept reference.
    if (!app) co_return;
    app->update_window(window, [&](gui::Window& win, gui::App& a) {
      self.update(a, [&](AgentCanvas&, gui::Context<AgentCanvas>& c) {
        if (!result.ok()) kit::push_notification(win, a, gui::SharedString(result.error().message));
        // Sent after a failure too, once the notice is pushed, so a listener can't take Changed as
        // proof of success.
        c.emit(CanvasEvent{event::Changed{}});
      });
    });
  });
  task.detach();
}

// Sends the request without asking. The question for a busy agent is put by `confirm_restart` in
// the card menu, so another caller has to ask for itself.
void AgentCanvas::restart_conversation(std::string id, gui::Window& w, gui::Context<AgentCanvas>& cx) {
  run_action([id](const api::ApiClient& c) { return c.post_conversation_restart(id); }, w, cx);
}

void AgentCanvas::restart_pane_agent(std::string tab, std::string pane, gui::Window& w, gui::Context<AgentCanvas>& cx) {
  run_action([tab, pane](const api::ApiClient& c) { return c.post_tab_pane_restart_agent(tab, pane); }, w, cx);
}

void AgentCanvas::close_tab(const api::TabSummary& tab, gui::Window& w, gui::Context<AgentCanvas>& cx) {
  // Whether to ask is decided from the summary passed in. The dialog's handler outlives `tab`, so
  // it holds copies of the id and label; both routes end in `close_tab_confirmed`.
  if (auto question = views::workbench::close_tab_warning(tab)) {
    auto self = cx.weak_entity();
    dialogs::confirm(w, cx.app(), gui::SharedString(question->title), gui::SharedString(question->message),
                     gui::SharedString(question->confirm_label), [self, id = tab.id, label = tab.label](gui::Window& win, gui::App& a) {
                       self.update(a, [&](AgentCanvas& me, gui::Context<AgentCanvas>& c) { me.close_tab_confirmed(id, label, win, c); });
                     });
    return;
  }
  close_tab_confirmed(tab.id, tab.label, w, cx);
}

void AgentCanvas::close_tab_confirmed(std::string tab, std::string label, gui::Window& w, gui::Context<AgentCanvas>& cx) {
  // The sender is copied into the call because `close_tab_request` runs on the background
  // executor, where the canvas's members must not be read. It may be empty.
  run_action([tab, label, sink = closed_entries_](const api::ApiClient& c) {
    return views::workbench::close_tab_request(c, tab, label, sink);
  }, w, cx);
}

void AgentCanvas::pin_tab(std::string tab, gui::Window& w, gui::Context<AgentCanvas>& cx) {
  run_action(
      [tab](const api::ApiClient& c) -> api::Result<void> {
        auto r = c.post_tab_pin(tab);
        if (!r.ok()) return r.error();
        return {};
      },
      w, cx);
}

void AgentCanvas::archive_conversation(std::string id, gui::Window& w, gui::Context<AgentCanvas>& cx) {
  run_action([id](const api::ApiClient& c) { return c.delete_conversation(id); }, w, cx);
}

void AgentCanvas::split_pane(const api::TabSummary& tab, const api::PaneSummary& pane, bool down, gui::Window& w,
                             gui::Context<AgentCanvas>& cx) {
  // Doesn't go through `run_action`, which drops the call's value: the tab in the answer is needed
  // to find the new pane.
  if (!api_) return;
  std::vector<std::string> before;
  for (const auto& p : tab.panes) before.push_back(p.id);
  const gui::WindowId window = w.id();
  auto task = cx.spawn([client = *api_, tab_id = tab.id, pane_id = pane.id, down, before, window](gui::WeakEntity<AgentCanvas> self,
                                                                                                  gui::AsyncApp acx) -> gui::Task<void> {
    auto background = acx.background_spawn([client, tab_id, pane_id, down] { return client.post_tab_panes(tab_id, pane_id, down, api::NewTabKind::Shell); });
    auto result = co_await background;
    gui::App* app = acx.app();
    if (!app) co_return;
    app->update_window(window, [&](gui::Window& win, gui::App& a) {
      self.update(a, [&](AgentCanvas&, gui::Context<AgentCanvas>& c) {
        if (!result.ok()) {
          kit::push_notification(win, a, gui::SharedString(result.error().message));
          // A failure ends with the notice alone; neither Changed nor Open is sent.
          return;
        }
        // Changed goes first, so that a listener taking events in order hears of the new pane
        // before it is asked to open it.
        c.emit(CanvasEvent{event::Changed{}});
        const api::TabSummary& answer = result.value();
        // The new pane is the first in the answer whose id was not there before: with a, b before
        // and a, c, b after, it is c. If none is new, this stays empty and Open names just the
        // space and the tab.
        std::optional<std::string> fresh;
        for (const auto& p : answer.panes)
          if (before.empty() || std::find(before.begin(), before.end(), p.id) == before.end()) {
            fresh = p.id;
            break;
          }
        c.emit(CanvasEvent{event::Open{answer.space_id, answer.id, fresh, std::nullopt}});
      });
    });
  });
  task.detach();
}

void AgentCanvas::rename_tab(const api::TabSummary& tab, gui::Window& w, gui::Context<AgentCanvas>& cx) {
  if (!api_) return;
  // The dialog gets its own client and does the renaming; the callback's only part is to emit
  // Changed, through a weak handle because the dialog may outlive the canvas.
  dialogs::open_prompt(views::workbench::rename_tab_dialog(*api_, tab,
                                                           [weak = cx.weak_entity()](gui::Window&, gui::App& a) {
                                                             weak.update(a, [](AgentCanvas&, gui::Context<AgentCanvas>& c) {
                                                               c.emit(CanvasEvent{event::Changed{}});
                                                             });
                                                           }),
                       w, cx.app());
}

// ---- the card menu

void AgentCanvas::open_card_menu(const CanvasCard& card, gui::Point<gui::Pixels> at, gui::Window& w, gui::Context<AgentCanvas>& cx) {
  selected = card.key;
  auto self = cx.weak_entity();
  // Adapts a function of canvas, window and context to the handler a menu entry takes. Handlers
  // run after this method has returned, so each `f` must capture copies, never `card` or pointers
  // into the canvas's lists.
  auto on = [self](auto f) {
    return [self, f](gui::Window& win, gui::App& a) {
      self.update(a, [&](AgentCanvas& me, gui::Context<AgentCanvas>& c) { f(me, win, c); });
    };
  };

  std::optional<api::ConversationSummary> conv;
  if (card.conversation_id)
    if (const api::ConversationSummary* c = conversation(*card.conversation_id)) conv = *c;
  std::optional<api::ShellAgent> shell;
  // Looked up just for cards without a conversation id. A card whose conversation is missing from
  // the list therefore gets neither `conv` nor `shell`, and is headed "Terminal".
  if (!card.conversation_id && card.pane_id)
    for (const auto& s : shell_agents_)
      if (s.pane_id == *card.pane_id) {
        shell = s;
        break;
      }
  const char* kind = conv ? "Conversation" : shell ? "Agent" : "Terminal";

  std::vector<kit::MenuItem> own;
  const bool space = card.kind == CardKind::Space;
  own.push_back(kit::MenuItem::action("canvas-menu-open", gui::SharedString(std::string(space ? "Open space" : "Open tab")),
                                      on([c = card](AgentCanvas& me, gui::Window&, gui::Context<AgentCanvas>& cc) { me.open_card(c, cc); }))
                    .with_icon("open"));
  // Restarting is offered while the conversation's terminal is open. An ended one reads "Resume
  // agent" but makes the same call.
  if (conv && conv->terminal_open) {
    own.push_back(kit::MenuItem::action("canvas-menu-restart", gui::SharedString(std::string(conv->ended ? "Resume agent" : "Restart agent")),
                                        [self, id = conv->id, activity = conv->activity](gui::Window& win, gui::App& a) {
                                          confirm_restart(activity, win, a, [self, id](gui::Window& w2, gui::App& a2) {
                                            self.update(a2, [&](AgentCanvas& me, gui::Context<AgentCanvas>& c) { me.restart_conversation(id, w2, c); });
                                          });
                                        })
                      .with_icon("restart"));
  }
  // Shares its entry id with the one above; the two can't both appear, as `conv` needs a
  // conversation id and `shell` needs there to be none.
  if (shell) {
    own.push_back(kit::MenuItem::action("canvas-menu-restart", "Restart agent",
                                        [self, tab = shell->tab_id, pane = shell->pane_id, activity = shell->activity](gui::Window& win, gui::App& a) {
                                          confirm_restart(activity, win, a, [self, tab, pane](gui::Window& w2, gui::App& a2) {
                                            self.update(a2, [&](AgentCanvas& me, gui::Context<AgentCanvas>& c) { me.restart_pane_agent(tab, pane, w2, c); });
                                          });
                                        })
                      .with_icon("restart"));
  }
  if (conv) {
    own.push_back(kit::MenuItem::separator());
    own.push_back(kit::MenuItem::action("canvas-menu-archive", "Archive",
                                        on([id = conv->id](AgentCanvas& me, gui::Window& win, gui::Context<AgentCanvas>& cc) {
                                          me.archive_conversation(id, win, cc);
                                        }))
                      .with_icon("archive"));
  }

  std::vector<kit::MenuItem> items;
  // These point into `tabs_` and hold for this call only, which is why the actions below copy
  // `*tab` and `*pane`.
  const api::TabSummary* tab = nullptr;
  const api::PaneSummary* pane = nullptr;
  if (!space && card.tab_id)
    for (const auto& t : tabs_)
      if (t.id == *card.tab_id) {
        tab = &t;
        // A card that names a pane gets that pane or none; a card without one gets the tab's
        // first. For example, a card naming p9 in a tab of p1 and p2 leaves `pane` null, and the
        // tab's entries are left out.
        if (card.pane_id) {
          for (const auto& p : t.panes)
            if (p.id == *card.pane_id) pane = &p;
        } else if (!t.panes.empty()) {
          pane = &t.panes.front();
        }
        break;
      }
  if (tab && pane) {
    views::workbench::TabMenuActions actions;
    actions.keep = on([id = tab->id](AgentCanvas& me, gui::Window& win, gui::Context<AgentCanvas>& cc) { me.pin_tab(id, win, cc); });
    actions.rename = on([t = *tab](AgentCanvas& me, gui::Window& win, gui::Context<AgentCanvas>& cc) { me.rename_tab(t, win, cc); });
    actions.close = on([t = *tab](AgentCanvas& me, gui::Window& win, gui::Context<AgentCanvas>& cc) { me.close_tab(t, win, cc); });
    // Written out instead of using `on`, because this handler takes a direction as well.
    actions.split = [self, t = *tab, p = *pane](api::SplitDirection dir, gui::Window& win, gui::App& a) {
      self.update(a, [&](AgentCanvas& me, gui::Context<AgentCanvas>& c) { me.split_pane(t, p, dir == api::SplitDirection::Down, win, c); });
    };
    actions.menu = kCardMenu;  // its "Copy ID" shows "Copied" before the menu closes
    items.push_back(kit::MenuItem::heading(gui::SharedString(tab->label)));
    for (auto& e : views::workbench::tab_context_menu(*tab, true, std::move(actions))) items.push_back(std::move(e));
    items.push_back(kit::MenuItem::separator());
    // Added only when the tab's entries come first, to set the card's own apart from them;
    // otherwise those stand without a heading.
    items.push_back(kit::MenuItem::heading(gui::SharedString(std::string(kind))));
  }
  for (auto& e : own) items.push_back(std::move(e));
  place_menu(kit::PopupMenu::make(cx.app(), std::move(items)), at, w, cx);
}

}  // namespace canvas
