// The live view of each pane: terminals and chats from the shared pool, created on first need and
// found again by key, so a pane that moves to another tab or page keeps its stream and history.
#include "views/workbench/pane_views.h"

#include <algorithm>
#include <map>
#include <set>

#include "kit/root.h"
#include "state/file_view/model.h"
#include "state/workbench/keys.h"
#include "theme/palette.h"
#include "views/chat/view.h"
#include "views/terminal/pool.h"
#include "views/workbench/pane_drag.h"
#include "views/workbench/workbench.h"
#include "views/workbench/view.h"

namespace views::workbench {

namespace {

using gui::px;

// The application's pool behind the workbench's narrow view of it.
struct LivePool final : PaneViews {
  std::shared_ptr<views::TerminalPool> pool;
  gui::App* app = nullptr;

  const gui::Entity<TerminalView>* terminal(const std::string& key) const {
    const PooledView* v = pool->get(key);
    return v ? v->terminal() : nullptr;
  }
  bool has_terminal(const std::string& key) const override { return terminal(key) != nullptr; }
  // A tab shown again re-sends its terminals' sizes (a dropped terminal reconnects on its own, with
  // back-off, so no second socket is opened here).
  void recheck_connection(const std::string& key) override {
    const auto* t = terminal(key);
    if (!t || !app) return;
    t->update(*app, [](TerminalView& v, gui::Context<TerminalView>& c) { v.refresh_pty_size(c); });
  }
  void repaint(const std::string& key) override {
    const auto* t = terminal(key);
    if (!t || !app) return;
    t->update(*app, [](TerminalView& v, gui::Context<TerminalView>& c) { v.force_resync(c); });
  }
  void remove(const std::string& key) override {
    chat_answers.erase(key);
    pool->remove(key);
  }

  // The workbench drawing a chat answers its "new chat beside": one subscription per chat key,
  // made again when another workbench or a new view of the key takes over.
  struct ChatAnswer {
    gui::EntityId workbench = 0;
    gui::EntityId view = 0;
    gui::Subscription subscription;
  };
  std::map<std::string, ChatAnswer> chat_answers;

  void answer_chat(const std::string& key, const gui::Entity<chat::ChatView>& view, gui::Window& w,
                   gui::Context<Workbench>& cx) {
    ChatAnswer& slot = chat_answers[key];
    if (slot.workbench == cx.entity_id() && slot.view == view.id()) return;
    slot.workbench = cx.entity_id();
    slot.view = view.id();
    const gui::WindowId window = w.id();
    slot.subscription = cx.subscribe(view, [window](Workbench& me, gui::Entity<chat::ChatView>&, const chat::ChatViewEvent& e,
                                                    gui::Context<Workbench>& c) {
      const auto& beside = std::get<chat::NewChatBeside>(e);
      if (gui::Window* win = c.app().window(window)) me.add_agent_beside_conversation(beside.conversation_id, beside.launch, *win, c);
    });
  }
};

const char* kind_word(const api::PaneSummary& pane) {
  if (pane.file) return "File";
  if (pane.mode == api::ConversationMode::Chat) return "Chat";
  if (pane.conversation_id || pane.tool) return "Agent";
  return "Terminal";
}

// A pane without a live view (a file, or a workbench without the application's pool) shows its
// kind and title.
gui::AnyElement placeholder(const api::PaneSummary& pane) {
  const auto& pal = theme::palette();
  std::string title = pane.file ? pane.file->name : pane.title.value_or(pane.label);
  return gui::div()
      .id("pane-view-" + pane.id)
      .size_full()
      .min_w(px(0))
      .min_h(px(0))
      .flex()
      .flex_col()
      .items_center()
      .justify_center()
      .gap(zoomed(4))
      .text_size(zoomed(12))
      .text_color(pal.fg_subtle)
      .child(gui::div().text_color(pal.fg_faint).child(kind_word(pane)))
      .child(gui::div().max_w(gui::relative(1)).overflow_hidden().whitespace_nowrap().text_ellipsis().child(std::move(title)));
}

gui::AnyElement hosted(const std::string& pane_id, gui::AnyView view) {
  return gui::div()
      .id("pane-view-" + pane_id)
      .size_full()
      .min_w(px(0))
      .min_h(px(0))
      .flex()
      // Heard before the pane's frame: a press the view let through does not drag the pane.
      .on_mouse_down(gui::MouseButton::Left, [](const gui::MouseDownEvent&, gui::Window&, gui::App&) { pane_drag::press_in_view(); })
      // A middle press inside the view is the view's (a paste, a program's mouse), never the
      // frame's close: a chat or a file does not use the button, and the pane would go with it.
      .on_mouse_down(gui::MouseButton::Middle, [](const gui::MouseDownEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); })
      .child(gui::AnyElement(view));
}

// The focus handle of a pooled view: the terminal's own, a chat's composer.
std::optional<gui::FocusHandle> focus_of(const PooledView& entry, gui::App& app) {
  if (const auto* t = entry.terminal()) return t->read(app).focus_handle();
  // The workbench is the only one that puts chats into the pool, and only chat views.
  const auto& chat = std::get<PooledView::Chat>(entry.v).view;
  if (auto view = chat.downcast<chat::ChatView>()) {
    const auto& composer = view->read(app).composer;
    if (composer) return composer->read(app).focus_handle();
  }
  return std::nullopt;
}

// The pane's file view, made on first need; the writer and the keep-open state follow the
// workbench on every draw.
gui::AnyElement file_pane_view(Workbench& me, const api::TabSummary& tab, const api::PaneSummary& pane, gui::Window& w,
                               gui::Context<Workbench>& cx) {
  gui::App& app = cx.app();
  FileViewSlots& slots = *me.file_views();
  const bool dark = theme::palette().is_dark;
  const std::string key = pane.id + ":" + pane.file->path + ":" + (dark ? "dark" : "light");
  auto it = slots.views.find(key);
  if (it == slots.views.end()) {
    file_view::FileView::Options o{me.api_client(), pane.id, *pane.file, dark, std::nullopt};
    if (!me.space().path.empty()) o.space_root = me.space().path;
    auto view = file_view::FileView::make(app, std::move(o));
    FileViewSlots::Slot slot{view, {}};
    const gui::WindowId window = w.id();
    slot.keep_open = cx.subscribe(view, [window, tab_id = tab.id](Workbench& wb, gui::Entity<file_view::FileView>&,
                                                                  const file_view::KeepOpen&, gui::Context<Workbench>& c) {
      const api::TabSummary* t = wb.find_tab(tab_id);
      if (!t || !t->preview) return;
      if (gui::Window* win = c.app().window(window)) wb.pin_tab(tab_id, *win, c);
    });
    it = slots.views.emplace(key, std::move(slot)).first;
  }
  auto view = it->second.view;
  std::string signature = file_view::agent_signature(me.active(), me.conversations());
  if (signature != slots.signature) {
    slots.signature = std::move(signature);
    for (auto& [k, s] : slots.views) {
      (void)k;
      s.view.update(app, [](file_view::FileView& v, gui::Context<file_view::FileView>& c) { v.request_highlight(c); });
    }
  }
  auto writer = file_view::writer_for(pane.file->path, me.conversations());
  const bool transient = tab.preview;
  view.update(app, [&](file_view::FileView& v, gui::Context<file_view::FileView>& c) {
    v.set_writer(writer, c);
    v.set_transient(transient, c);
  });
  return hosted(pane.id, gui::AnyView(view));
}

}  // namespace

std::shared_ptr<FileViewSlots> make_file_view_slots() { return std::make_shared<FileViewSlots>(); }

PoolHandle::PoolHandle(std::shared_ptr<views::TerminalPool> pool) : live_(std::move(pool)) {
  if (!live_) return;
  auto views = std::make_shared<LivePool>();
  views->pool = live_;
  views_ = std::move(views);
}

void PoolHandle::attach(gui::App& app) {
  if (auto* live = dynamic_cast<LivePool*>(views_.get())) live->app = &app;
}

gui::AnyElement pane_view(Workbench& me, const api::TabSummary& tab, const api::PaneSummary& pane, gui::Window& w,
                          gui::Context<Workbench>& cx) {
  if (pane.file) return file_pane_view(me, tab, pane, w, cx);
  const auto& pool = me.pool().live();
  if (!pool) return placeholder(pane);
  gui::App& app = cx.app();
  const std::string key = view_key(pane);
  const bool chat = key.rfind("chat:", 0) == 0;

  // A key found with the other kind of view counts as missing; the new view replaces it.
  const PooledView* entry = pool->get(key);
  if (entry && (entry->terminal() != nullptr) == chat) entry = nullptr;
  if (!entry) {
    const api::ApiClient& api = me.api_client();
    if (chat) {
      const gui::WindowId window = w.id();
      auto notify = [window](const std::string& text, gui::App& a) {
        a.update_window(window, [&](gui::Window& win, gui::App& a2) { kit::push_notification(win, a2, text); });
      };
      auto view = chat::ChatView::make(app, api, *pane.conversation_id, pane.tool, std::move(notify));
      pool->add(key, PooledView{PooledView::Chat{gui::AnyView(view)}});
    } else {
      TerminalView::TargetFactory target;
      if (pane.conversation_id)
        target = [api, id = *pane.conversation_id](std::uint16_t cols, std::uint16_t rows) {
          return api.conversation_terminal_target(id, cols, rows);
        };
      else
        target = [api, id = pane.id](std::uint16_t cols, std::uint16_t rows) { return api.pane_shell_target(id, cols, rows); };
      auto view = TerminalView::create(app, std::move(target));
      pool->add(key, PooledView{PooledView::Terminal{view}});
    }
    entry = pool->get(key);
  }

  gui::AnyView view;
  if (const auto* t = entry->terminal()) {
    const TerminalView& term = t->read(app);
    // An agent repaints its whole screen after a reconnect or a resync; the old one would show
    // through wherever the repaint leaves cells untouched, so it starts on an empty screen. A
    // shell only redraws its prompt: clearing would wipe the output the user was reading.
    const bool repaints = pane.conversation_id || std::any_of(me.agents().begin(), me.agents().end(), [&](const api::ShellAgent& a) {
                            return a.pane_id == pane.id;
                          });
    if (term.clear_before_repaint != repaints)
      t->update(app, [repaints](TerminalView& v, gui::Context<TerminalView>&) { v.clear_before_repaint = repaints; });
    // The pool keeps the view across pages; a workbench made anew for it takes its paths over.
    const PathContext* bound = term.path_context();
    if (!bound || bound->pane_id != pane.id || bound->owner != cx.entity_id()) {
      PathContext context;
      context.pane_id = pane.id;
      context.owner = cx.entity_id();
      context.api = me.api_client();
      context.open_path = [self = cx.weak_entity(), anchor = pane.id](const std::string& path,
                                                                     const std::optional<std::string>& conversation,
                                                                     bool edit, gui::Window& win, gui::App& a) {
        self.update(a, [&](Workbench& wb, gui::Context<Workbench>& c) {
          wb.open_file_beside(anchor, path, conversation, edit, win, c);
        });
      };
      t->update(app, [&](TerminalView& v, gui::Context<TerminalView>&) { v.set_path_context(std::move(context)); });
    }
    view = gui::AnyView(*t);
  } else {
    view = std::get<PooledView::Chat>(entry->v).view;
    if (auto* live = dynamic_cast<LivePool*>(me.pool().operator->()))
      if (auto chat_view = view.downcast<chat::ChatView>()) live->answer_chat(key, *chat_view, w, cx);
  }

  if (me.focused_pane() == pane.id && me.focus_pending()) {
    me.clear_focus_pending();
    if (auto handle = focus_of(*entry, app)) {
      const gui::WindowId window = w.id();
      app.defer([window, handle = *handle](gui::App& a) {
        a.update_window(window, [&](gui::Window& win, gui::App&) { win.focus(handle); });
      });
    }
  }
  return hosted(pane.id, std::move(view));
}

std::vector<std::string> wanted_view_keys(const Workbench& me, const api::TabSummary* tab) {
  if (const auto& slots = me.file_views()) {
    const bool dark = theme::palette().is_dark;
    std::set<std::string> held;
    for (const auto& t : me.tabs())
      for (auto& k : workbench_keys::file_view_keys(&t, dark)) held.insert(std::move(k));
    std::erase_if(slots->views, [&](const auto& entry) { return held.count(entry.first) == 0; });
  }
  std::vector<std::string> keys;
  if (!tab || me.canvas_shown()) return keys;
  for (const auto& p : tab->panes) {
    if (!p.file) keys.push_back(view_key(p));
  }
  return keys;
}

}  // namespace views::workbench
