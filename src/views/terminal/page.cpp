/*
 * Keeps the hub's list of free terminals fresh and draws the selected one. A loop started by the
 * constructor fetches the list and hands each answer to store_terminals, which settles the
 * selection, drops views of vanished terminals and asks for a repaint. Rendering looks the
 * selected id up in that list and creates its view on first use. Selection changes and button
 * clicks leave as events.
 */
#include "views/terminal/page.h"

#include "gui/window.h"
#include "kit/controls.h"
#include "state/changes.h"
#include "base/paths.h"
#include "theme/palette.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/page_header.h"

namespace views {

using namespace std::chrono_literals;

namespace free_terminal {

std::string title(std::string_view folder) {
  while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
  // By now "/srv/app//" has been cut to "/srv/app" and gives "app"; "/" has been cut to nothing
  // and comes back as "/".
  auto slash = folder.rfind('/');
  std::string_view last = slash == std::string_view::npos ? folder : folder.substr(slash + 1);
  return last.empty() ? "/" : std::string(last);
}

api::ShellTarget shell_target(const api::ApiClient& api, const std::string& id, std::uint16_t cols, std::uint16_t rows) {
  return api.pane_shell_target("free:" + id, cols, rows);
}

}  // namespace free_terminal

gui::Entity<FreeTerminalPage> FreeTerminalPage::create(gui::App& app, api::ApiClient api, std::string terminal_id) {
  return app.new_entity<FreeTerminalPage>([&](gui::Context<FreeTerminalPage>& cx) {
    return FreeTerminalPage(cx, std::move(api), std::move(terminal_id));
  });
}

FreeTerminalPage::FreeTerminalPage(gui::Context<FreeTerminalPage>& cx, api::ApiClient api, std::string terminal_id)
    : FreeTerminalPage(cx, std::move(api), std::move(terminal_id), gui::channel<bool>()) {}

FreeTerminalPage::FreeTerminalPage(gui::Context<FreeTerminalPage>& cx, api::ApiClient api, std::string terminal_id,
                                   std::pair<gui::Sender<bool>, gui::Receiver<bool>> wake)
    : terminal_id_(std::move(terminal_id)), api_(std::move(api)), wake_(std::move(wake.first)) {
  auto shared_rx = std::make_shared<gui::Receiver<bool>>(std::move(wake.second));
  // The loop holds the page only weakly, so it does not keep a closed page alive; it ends when the
  // page or the application is gone.
  loader_ = cx.spawn([shared_rx](gui::WeakEntity<FreeTerminalPage> self, gui::AsyncApp acx) -> gui::Task<void> {
    while (true) {
      std::optional<api::ApiClient> api;
      // The strong handle lives only for this statement; the client is copied out so that nothing
      // pins the page across the awaits below.
      if (auto page = self.upgrade(); page && acx.app()) api = page->read(*acx.app()).api_;
      if (!api) co_return;
      // Taken before the request: a change the hub makes while it runs still wakes the next wait.
      const std::vector<changes::ChangeTopic> topics{changes::ChangeTopic::Terminals};
      const std::uint64_t baseline = changes::sum(topics);
      auto load = acx.background_spawn([a = *api] { return a.get_terminals(); });
      auto answer = co_await load;
      if (!self.update(acx, [&](FreeTerminalPage& p, gui::Context<FreeTerminalPage>& cx) { p.store_terminals(std::move(answer), cx); }))
        co_return;
      // The wait is skipped if the sum moved during the request: with a baseline of 7 and a sum of
      // 8 now, the answer may already be stale, so the list loads again at once.
      if (changes::sum(topics) == baseline) {
        // The terminals topic (the hub's events and the sidebar's own closes), a wake, or 60 s.
        auto woke = gui::race(shared_rx->recv(), changes::wait_for_topics(acx, topics, 60s));
        co_await woke;
      }
      // Wakes that piled up are drained together, so three calls to wake() during one wait cost
      // one reload rather than three.
      while (shared_rx->try_recv()) {
      }
    }
  });
}

void FreeTerminalPage::wake() { wake_.send(true); }

// The id is not checked against the list; if the hub does not list it, the next non-empty answer
// falls back to the first terminal. Showing the current id again returns early, without asking for
// focus.
void FreeTerminalPage::show(const std::string& id, gui::Context<FreeTerminalPage>& cx) {
  if (id == terminal_id_) return;
  terminal_id_ = id;
  focus_requested_ = true;
  cx.emit(Event{Event::Showing{id}});
  cx.notify();
}

void FreeTerminalPage::set_space_folders(std::vector<std::string> folders, gui::Context<FreeTerminalPage>& cx) {
  if (folders == space_folders_) return;
  space_folders_ = std::move(folders);
  cx.notify();
}

void FreeTerminalPage::store_terminals(api::Result<std::vector<api::FreeTerminal>> answer, gui::Context<FreeTerminalPage>& cx) {
  // A failed load keeps the last list, selection and views; the loop tries again on its next
  // round.
  if (!answer) return;
  auto list = std::move(*answer);
  std::erase_if(views_, [&](const auto& e) {
    return std::none_of(list.begin(), list.end(), [&](const api::FreeTerminal& t) { return t.id == e.first; });
  });
  std::string before = terminal_id_;
  // A selection that is still listed stays; otherwise the first terminal takes over, so "b" with
  // an answer of "a" and "c" becomes "a". An empty answer leaves the id as it was.
  if (!list.empty()) {
    auto it = std::find_if(list.begin(), list.end(), [&](const api::FreeTerminal& t) { return t.id == terminal_id_; });
    terminal_id_ = it == list.end() ? list.front().id : it->id;
  }
  terminals_ = std::move(list);
  if (terminals_.empty()) cx.emit(Event{Event::Showing{std::nullopt}});
  else if (terminal_id_ != before) cx.emit(Event{Event::Showing{terminal_id_}});
  cx.notify();
}

gui::AnyElement FreeTerminalPage::render(gui::Window& w, gui::Context<FreeTerminalPage>& cx) {
  const auto& pal = theme::palette();
  // Points into terminals_, which a later load replaces, so the click handlers below capture
  // copies and never this pointer.
  const api::FreeTerminal* record = nullptr;
  for (const auto& t : terminals_)
    if (t.id == terminal_id_) {
      record = &t;
      break;
    }
  std::vector<ui::Crumb> crumbs{ui::Crumb::plain("Terminals")};
  gui::AnyElement chip, actions;
  auto body = gui::div().flex_1().min_h(gui::px(0)).px_(ui::zpx(8)).py(gui::rems(0.5f));
  if (record) {
    crumbs.push_back(ui::Crumb::plain(gui::SharedString(free_terminal::title(record->folder))));
    if (record->branch)
      chip = gui::AnyElement(ui::chip(gui::AnyElement(ui::icon("branch", pal.fg_muted, 12 * ui::zoom())), *record->branch)
                                 .id("free-terminal-branch"));
    auto weak = cx.weak_entity();
    std::string folder = record->folder;
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    bool in_space = paths::contains_folder(space_folders_, folder);
    std::string id = record->id;
    api::FreeTerminal copy = *record;
    actions = gui::AnyElement(
        gui::div()
            .flex()
            .items_center()
            .gap(gui::rems(0.5f))
            .child(ui::button("free-terminal-space", "space",
                              in_space ? gui::SharedString("Open in space") : gui::SharedString("Make this folder a space"),
                              ui::ButtonStyle::Outlined)
                       .on_click([weak, id](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                         weak.update(app, [&](FreeTerminalPage&, gui::Context<FreeTerminalPage>& cx) { cx.emit(Event{Event::MakeSpace{id}}); });
                       }))
            .child(ui::button("free-terminal-close", "close", "Close terminal", ui::ButtonStyle::Outlined)
                       .tooltip(kit::tooltip("Close this terminal; its shell ends"))
                       .on_click([weak, copy](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                         weak.update(app, [&](FreeTerminalPage&, gui::Context<FreeTerminalPage>& cx) { cx.emit(Event{Event::Close{copy}}); });
                       })));
    // A view made here stays in the map while another terminal is shown, so switching back finds
    // it again; store_terminals drops it once the hub stops listing its terminal.
    auto it = views_.find(terminal_id_);
    if (it == views_.end()) {
      auto api = api_;
      auto tid = terminal_id_;
      auto view = TerminalView::create(cx.app(), [api, tid](std::uint16_t c, std::uint16_t r) {
        return free_terminal::shell_target(api, tid, c, r);
      });
      it = views_.emplace(terminal_id_, view).first;
    }
    // The request waits until a listed terminal is drawn, then is used up, so later repaints do
    // not take the focus back.
    if (focus_requested_) {
      focus_requested_ = false;
      auto handle = it->second.read(cx.app()).focus_handle();
      w.after_frame([handle](gui::Window& w, gui::App&) { w.focus(handle); });
    }
    body.child(gui::AnyView(it->second));
  }
  return gui::div()
      .id("free-terminal-page")
      .size_full()
      .flex()
      .flex_col()
      .bg(pal.app)
      .child(ui::page_header(cx.app(), std::move(crumbs), std::move(chip), std::move(actions)).id("free-terminal-header"))
      .child(std::move(body));
}

}  // namespace views
