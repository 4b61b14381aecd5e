// The application commands carried out on the root view: the adapter that gives the command logic
// the root's pages, the sidebar's creation flows, the zoom and the app tabs; the two issue dialogs
// the root opens; and the back and forward steps of the active app tab.
#include <chrono>
#include <set>
#include <string_view>

#include "api/client.h"
#include "gui/window.h"
#include "kit/root.h"
#include "state/app/commands.h"
#include "state/app/tab_places.h"
#include "state/keymap.h"
#include "theme/palette.h"
#include "views/app/commands_host.h"
#include "views/app/zoom.h"
#include "views/dialogs/issue_dialogs.h"
#include "views/issue_page/page.h"
#include "views/sidebar/actions.h"
#include "views/sidebar/dialog_prompts.h"
#include "views/sidebar/menu_create.h"
#include "views/sidebar/queries.h"

namespace app {

namespace {

bool registry_knows(std::string_view id) {
  static const std::set<std::string, std::less<>> ids = [] {
    std::set<std::string, std::less<>> out;
    for (const keymap::CommandSpec& c : keymap::registry_commands()) out.insert(c.id);
    return out;
  }();
  return ids.find(id) != ids.end();
}

class RootCommandHost final : public app_commands::CommandHost {
 public:
  RootCommandHost(CorvexApp& me, gui::Window& window, gui::Context<CorvexApp>& cx) : me_(me), w_(window), cx_(cx) {}

  api::AppMode mode() const override { return state::app_mode::current(); }

  void open_target(const state::PageLocation& target) override {
    me_.open_item(target, w_, cx_);
    me_.record_history(w_, cx_);
  }

  std::optional<api::SpaceSummary> find_space(const std::string& id) const override {
    return sidebar::find_space(me_.sidebar.read(cx_), id);
  }

  void new_studio_conversation() override { new_conversation(std::nullopt); }
  void new_conversation(std::optional<api::SpaceSummary> space) override {
    in_sidebar([&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) {
      sidebar::start_agent(s, std::move(space), std::nullopt, true, std::nullopt, w_, c);
    });
  }
  void create_space() override {
    in_sidebar([&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) {
      sidebar::start_draft_space(s, std::nullopt, std::nullopt, w_, c);
    });
  }
  void space_from_folder() override {
    in_sidebar([&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) {
      sidebar::new_space_dialog(s, std::nullopt, std::nullopt, w_, c);
    });
  }
  void create_terminal() override {
    in_sidebar([&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) { sidebar::new_terminal(s, w_, c); });
  }
  void new_group() override {
    in_sidebar([&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) {
      sidebar::new_group_dialog(s, std::nullopt, w_, c);
    });
  }
  void open_space(const api::SpaceSummary& space, const std::string& conversation) override {
    me_.open_space_in_sidebar(space.id, std::nullopt, std::nullopt, conversation, cx_);
  }
  void new_document() override {
    in_sidebar([&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) {
      sidebar::create_document(s, std::nullopt, w_, c);
    });
  }
  void open_new_issue_dialog() override {
    app::open_new_issue_dialog(me_, std::nullopt, issues::kNoPreset, std::nullopt, w_, cx_);
  }

  std::uint32_t zoom() const override { return state::zoom::current(); }
  void apply_zoom(std::uint32_t percent, const std::string& notice) override {
    app::apply_zoom(cx_.app(), percent);
    // 100 % is the default: the layout file keeps no zoom then.
    std::optional<std::uint32_t> stored = percent == 100 ? std::nullopt : std::optional<std::uint32_t>(percent);
    me_.update_layout(
        [stored](state::ClientLayout& l) {
          if (l.zoom_percent == stored) return false;
          l.zoom_percent = stored;
          return true;
        },
        cx_);
    w_.refresh();
    cx_.notify();
    // Each step updates one card: a held zoom key would otherwise stack a card per step.
    me_.toasts.push_back(notice);
    kit::push_notification(w_, cx_.app(), "zoom", gui::SharedString(notice));
  }

  state::AppTabs& app_tabs() override { return me_.session.app_tabs; }
  void save_session() override { me_.write_session(cx_.app()); }
  void show_active_app_tab() override { me_.show_active_app_tab(w_, cx_); }
  void close_active_app_tab() override { me_.close_app_tab(me_.session.app_tabs.active, w_, cx_); }
  state::app_tabs::ClosedHistory& closed_history() override { return me_.closed; }
  void reopen_on_hub() override { me_.reopen_closed(w_, cx_); }
  void open_search(bool new_tab) override {
    if (!me_.palette) me_.toggle_palette(new_tab, w_, cx_);
  }
  void record_current_page(const state::SavedPage& page) override {
    std::optional<std::string> key = me_.workspace_key(cx_.app());
    if (!key) return;
    std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    if (state::app_tabs::set_active_place(me_.session.app_tabs, state::AppTabPlace{*key, page}, "", now))
      me_.write_session(cx_.app());
  }

 private:
  void in_sidebar(const std::function<void(sidebar::Sidebar&, gui::Context<sidebar::Sidebar>&)>& f) {
    me_.sidebar.update(cx_, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) { f(s, c); });
  }

  CorvexApp& me_;
  gui::Window& w_;
  gui::Context<CorvexApp>& cx_;
};

}  // namespace

app_commands::IdOutcome run_app_command_id(CorvexApp& me, const std::string& id, gui::Window& window,
                                           gui::Context<CorvexApp>& cx) {
  // An id the registry lacks goes on to the other runners.
  bool known = registry_knows(id);
  if (!known && id != "app.palette") return app_commands::IdOutcome::Other;
  RootCommandHost host(me, window, cx);
  auto outcome = app_commands::run_command_id(id, known, me.palette.has_value(), me.onboarding.has_value(), host);
  if (outcome == app_commands::IdOutcome::TogglePalette) me.toggle_palette(false, window, cx);
  return outcome;
}

void open_new_issue_dialog(CorvexApp& me, std::optional<std::string> workspace, std::uint8_t preset,
                           std::optional<std::string> text, gui::Window& window, gui::Context<CorvexApp>& cx) {
  auto args = issues::new_issue_args(me.sidebar.read(cx), std::move(workspace), preset, std::move(text));
  // The General view with no workspace chosen: there is nowhere to put the issue.
  if (!args || !me.connection) return;
  auto weak = cx.weak_entity();
  issues::open_new_issue_dialog(
      api::ApiClient(me.connection), std::move(*args),
      [weak](const api::IssueEntry& issue, bool open_after, gui::Window&, gui::App& app) {
        update_in_window(weak, app, [&](CorvexApp& root, gui::Window& w, gui::Context<CorvexApp>& c) {
          root.sidebar.update(c, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& sc) { sidebar::apply_issue_change(s, issue, sc); });
          if (!open_after) return;
          root.open_item(state::page::Issue{issue.id}, w, c);
          root.record_history(w, c);
        });
      },
      window, cx.app());
}

void open_issue_start_dialog(CorvexApp& me, const api::IssueEntry& issue, std::optional<std::string> preferred_seat,
                             std::vector<std::string> seats, gui::Window& window, gui::Context<CorvexApp>& cx) {
  if (!me.connection) return;
  // The spaces of the issue's workspace as the sidebar lists them, children after their parents.
  std::vector<api::SpaceSummary> spaces;
  auto add = [&](const api::SpaceSummary& s, const auto& self) -> void {
    spaces.push_back(s);
    for (const api::SpaceSummary& child : s.children) self(child, self);
  };
  for (const api::SpaceSummary& s : sidebar::spaces_of_workspace(me.sidebar.read(cx), issue.workspace_id)) add(s, add);
  // The issue's own page, when it asked: it loads the issue again once the agent is started.
  std::optional<gui::WeakEntity<::IssuePage>> issue_page;
  if (const auto* shown = me.page.as<main_page::Issue>()) {
    const ::IssuePage& p = shown->view.read(cx);
    if (p.issue && p.issue->issue.id == issue.id) issue_page = shown->view.downgrade();
  }
  auto weak = cx.weak_entity();
  issues::open_start_dialog(
      api::ApiClient(me.connection), issue, issues::start_defaults(issue, spaces), std::nullopt,
      [weak, issue_page](const api::StartedIssue& started, gui::Window&, gui::App& app) {
        if (issue_page)
          issue_page->update(app, [](::IssuePage& p, gui::Context<::IssuePage>& c) {
            p.reload_requested = true;
            c.notify();
          });
        update_in_window(weak, app, [&](CorvexApp& root, gui::Window& w, gui::Context<CorvexApp>& c) {
          // The issue as the start left it goes to the sidebar; the new tab is listed after the
          // reload, and the reveal waits for it.
          root.sidebar.update(c, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& sc) {
            sidebar::apply_issue_change(s, started.issue, sc);
          });
          root.reveal_when_listed(started.space_id, started.tab_id, std::nullopt, started.conversation_id, w, c);
        });
      },
      window, cx.app(), std::move(seats), std::move(preferred_seat));
}

void navigate_history(CorvexApp& me, state::HistoryDirection direction, gui::Window& window, gui::Context<CorvexApp>& cx) {
  auto move = state::app_tabs::navigate_history(me.histories, me.session.app_tabs.active, direction,
                                                me.workspace_key(cx.app()), me.session, cx.app().now());
  if (!move) return;
  if (!move->switch_workspace) {
    me.open_page_target(move->entry.page, window, cx);
    // The page reached is the tab's place again (a space's workbench records itself once shown).
    me.record_history(window, cx);
    return;
  }
  // The entry's page is that workspace's saved page now; the switch shows it.
  me.write_session(cx.app());
  std::string key = move->entry.workspace;
  me.sidebar.update(cx, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) {
    if (key == "general") s.show_all_workspaces(c);
    else s.switch_workspace(key, c);
  });
}

}  // namespace app
