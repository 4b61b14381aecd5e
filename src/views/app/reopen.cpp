// Hub writes the root view carries out for pages and the sidebar: reopening what was closed last,
// resuming an agent, creating a file in a space and starting an agent in a space.
#include <algorithm>

#include "api/client.h"
#include "gui/window.h"
#include "state/changes.h"
#include "views/app/app.h"
#include "views/sidebar/actions.h"
#include "views/sidebar/queries.h"

namespace app {

namespace {

void wake_sidebar(CorvexApp& me, gui::Context<CorvexApp>& cx) { me.reload_sidebar(cx); }

// What a reopen brought back: a tab, a terminal, or the failure.
struct Reopened {
  std::optional<api::TabSummary> tab;
  bool terminal = false;
  std::optional<api::Failure> failure;
};

}  // namespace

void CorvexApp::reopen_closed(gui::Window& window, gui::Context<CorvexApp>& cx) {
  std::optional<state::ClosedEntry> entry = closed.take_newest();
  if (!entry) return;
  session.closed_tabs = closed.session_entries();
  write_session(cx.app());
  reopen_entry(std::move(*entry), window, cx);
}

void CorvexApp::reopen_entry(state::ClosedEntry entry, gui::Window&, gui::Context<CorvexApp>& cx) {
  api::ApiClient client(connection);
  cx.spawn([client, entry = std::move(entry)](gui::WeakEntity<CorvexApp> self, gui::AsyncApp cx) -> gui::Task<void> {
      auto done_task = cx.background_spawn([client, entry] {
        Reopened r;
        if (const auto* t = std::get_if<state::closed::Terminal>(&entry)) {
          auto answer = client.post_terminals(t->folder);
          if (answer) r.terminal = true;
          else r.failure = answer.error();
        } else {
          auto answer = client.post_tabs_reopen(std::get<state::closed::Tab>(entry).closed);
          if (answer) r.tab = std::move(*answer);
          else r.failure = answer.error();
        }
        return r;
      });
      Reopened done = co_await done_task;
      gui::App* app = cx.app();
      if (!app) co_return;
      update_in_window(self, *app, [&](CorvexApp& me, gui::Window& w, gui::Context<CorvexApp>& c) {
        const auto step = state::app_tabs::finish_reopen(me.closed, entry, done.failure ? &*done.failure : nullptr);
        if (step.kind == state::app_tabs::ReopenStep::Kind::Gone) {
          // The hub no longer knows it: the one before it is tried next.
          me.toast(step.notice, w, c);
          me.reopen_closed(w, c);
          return;
        }
        if (step.kind == state::app_tabs::ReopenStep::Kind::Failed) {
          me.session.closed_tabs = me.closed.session_entries();
          me.write_session(c.app());
          me.toast(step.notice, w, c);
          return;
        }
        if (done.terminal) {
          changes::bump(changes::ChangeTopic::Terminals);
          changes::bump(changes::ChangeTopic::Workspaces);
          wake_sidebar(me, c);
          return;
        }
        changes::bump_all();
        changes::bump(changes::ChangeTopic::Workspaces);
        wake_sidebar(me, c);
        const api::TabSummary& tab = *done.tab;
        if (const auto* wb = me.page.as<main_page::Workbench>(); wb && wb->view.read(c).space().id == tab.space_id) {
          wb->view.update(c, [&](views::workbench::Workbench& p, gui::Context<views::workbench::Workbench>& pc) {
            p.show_tab(tab, pc);
          });
          return;
        }
        if (sidebar::find_space(me.sidebar.read(c), tab.space_id)) {
          me.open_space_in_sidebar(tab.space_id, tab.id, std::nullopt, std::nullopt, c);
          return;
        }
        me.open_item(state::page::Space{tab.space_id}, w, c);
      });
    }).detach();
}

void CorvexApp::resume_agent(const std::string& agent, gui::Window&, gui::Context<CorvexApp>& cx) {
  api::ApiClient client(connection);
  cx.spawn([client, agent](gui::WeakEntity<CorvexApp> self, gui::AsyncApp cx) -> gui::Task<void> {
      auto answer_task = cx.background_spawn([client, agent] { return client.post_agent_resume(agent); });
      auto answer = co_await answer_task;
      gui::App* app = cx.app();
      if (!app) co_return;
      update_in_window(self, *app, [&](CorvexApp& me, gui::Window& w, gui::Context<CorvexApp>& c) {
        if (!answer) return me.toast(api::failure_text("Could not resume this agent", answer.error()), w, c);
        changes::bump_all();
        const api::AgentResumed& r = *answer;
        me.reveal_when_listed(r.space_id, r.tab_id, std::nullopt, r.conversation_id, w, c);
      });
    }).detach();
}

namespace {

bool space_lists_tab(CorvexApp& me, const std::string& space, const std::string& tab, gui::Context<CorvexApp>& cx) {
  const std::optional<api::SpaceSummary> s = sidebar::find_space(me.sidebar.read(cx), space);
  return s && std::any_of(s->tabs.begin(), s->tabs.end(), [&](const api::TabSummary& t) { return t.id == tab; });
}

}  // namespace

void CorvexApp::create_space_file(const std::string& space, std::optional<std::string> conversation,
                                  const std::string& path, gui::Window& window, gui::Context<CorvexApp>& cx) {
  if (const auto* wb = page.as<main_page::Workbench>()) {
    // The workbench creates it in the space it shows and shows the answer itself.
    wb->view.update(cx, [&](views::workbench::Workbench& p, gui::Context<views::workbench::Workbench>& pc) {
      p.open_conversation_file(path, conversation, window, pc);
    });
    return;
  }
  api::ApiClient client(connection);
  cx.spawn([client, space, conversation, path](gui::WeakEntity<CorvexApp> self, gui::AsyncApp cx) -> gui::Task<void> {
      auto answer_task = cx.background_spawn(
          [client, space, conversation, path] { return client.post_space_files(space, path, conversation); });
      auto answer = co_await answer_task;
      gui::App* app = cx.app();
      if (!app) co_return;
      bool listed = false;
      update_in_window(self, *app, [&](CorvexApp& me, gui::Window& w, gui::Context<CorvexApp>& c) {
        if (!answer) return me.toast(answer.error().message, w, c);
        // A workbench opened at a tab that its space's listing does not hold yet shows its first
        // tab instead: the new tab is revealed once the sidebar lists it.
        listed = space_lists_tab(me, answer->space_id, answer->id, c);
        if (listed || !sidebar::find_space(me.sidebar.read(c), answer->space_id))
          return me.reveal_location(answer->space_id, answer->id, std::nullopt, std::nullopt, w, c);
        me.reload_sidebar(c);
      });
      if (!answer || listed) co_return;
      const std::string space_id = answer->space_id, tab_id = answer->id;
      for (int attempt = 0; attempt < CorvexApp::kRevealLooks; ++attempt) {
        co_await cx.timer(CorvexApp::kLookInterval);
        app = cx.app();
        if (!app) co_return;
        bool done = false;
        const bool alive = update_in_window(self, *app, [&](CorvexApp& me, gui::Window& w, gui::Context<CorvexApp>& c) {
          if (attempt % 10 == 9) me.reload_sidebar(c);
          if (!space_lists_tab(me, space_id, tab_id, c) && attempt + 1 < CorvexApp::kRevealLooks) return;
          done = true;
          me.reveal_location(space_id, tab_id, std::nullopt, std::nullopt, w, c);
        });
        if (done || !alive) co_return;
      }
    }).detach();
}

void CorvexApp::start_in_space(std::optional<std::string> space, gui::Window& window, gui::Context<CorvexApp>& cx) {
  if (!space) {
    // Unnamed, the place is the sidebar's choice, as for its own "New conversation": the
    // workspace's Documents space, which the onboarding's last screen promises.
    sidebar.update(cx, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) {
      sidebar::start_agent(s, std::nullopt, std::nullopt, true, std::nullopt, window, c);
    });
    return;
  }
  // A new agent tab in the space; it shows once the sidebar lists it. A space the sidebar does not
  // list yet (one just made) is the hub's all the same.
  if (!connection) return;
  api::ApiClient client(connection);
  cx.spawn([client, id = *space](gui::WeakEntity<CorvexApp> self, gui::AsyncApp cx) -> gui::Task<void> {
      auto made_task = cx.background_spawn([client, id] { return client.post_space_tab(id, api::NewTabKind::Agent); });
      auto made = co_await made_task;
      gui::App* app = cx.app();
      if (!app) co_return;
      update_in_window(self, *app, [&](CorvexApp& me, gui::Window& w, gui::Context<CorvexApp>& c) {
        if (!made) return me.toast(api::failure_text("Could not start an agent", made.error()), w, c);
        me.reveal_when_listed(made->space_id, made->id, std::nullopt, std::nullopt, w, c);
      });
    }).detach();
}

}  // namespace app
