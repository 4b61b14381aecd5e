// Locating and opening items: where an item lives is asked of the hub, the sidebar switches to
// that workspace when needed, and only the answer to the latest request is applied.
#include "api/client.h"
#include "gui/window.h"
#include "state/changes.h"
#include "views/app/app.h"
#include "views/sidebar/queries.h"

namespace app {

namespace {

struct LocateQuery {
  std::string kind;  // "document", "space" or "issue"
  std::string id;
};

std::optional<LocateQuery> locate_query(const state::PageLocation& location) {
  using namespace state::page;
  if (const auto* p = std::get_if<Space>(&location)) return LocateQuery{"space", p->space};
  if (const auto* p = std::get_if<Document>(&location)) return LocateQuery{"document", p->id};
  if (const auto* p = std::get_if<Folder>(&location)) return LocateQuery{"document", p->id};
  if (const auto* p = std::get_if<Issue>(&location)) return LocateQuery{"issue", p->id};
  if (const auto* p = std::get_if<PullRequest>(&location)) return LocateQuery{"space", p->space};
  if (const auto* p = std::get_if<Overview>(&location)) return LocateQuery{"space", p->space};
  return std::nullopt;
}

// The workspace a locate answer names; none for a failure, a 404 or an answer without one.
std::optional<std::string> located_workspace(const api::Result<std::optional<api::Located>>& answer) {
  if (!answer || !answer.value() || answer.value()->workspace_id.empty()) return std::nullopt;
  return answer.value()->workspace_id;
}

void wake_sidebar(CorvexApp& me, gui::Context<CorvexApp>& cx) { me.reload_sidebar(cx); }

}  // namespace

void CorvexApp::open_item(const state::PageLocation& location, gui::Window& window, gui::Context<CorvexApp>& cx) {
  const sidebar::Sidebar& bar = sidebar.read(cx);
  if (bar.all_workspaces) return open_page(location, window, cx);
  std::optional<LocateQuery> query = locate_query(location);
  if (!query) return open_page(location, window, cx);
  if (query->kind == "space" && sidebar::find_space(bar, query->id)) return open_page(location, window, cx);

  std::optional<std::string> remembered = bar.workspace_id;
  std::optional<state::SavedPage> saved = state::SavedPage::from_page(location);
  deferred_page = saved;
  api::ApiClient client(connection);
  cx.spawn([client, query = *query, location, saved, remembered](gui::WeakEntity<CorvexApp> self,
                                                                  gui::AsyncApp cx) -> gui::Task<void> {
       auto answer_task = cx.background_spawn([client, query] { return client.get_locate(query.kind, query.id); });
       auto answer = co_await answer_task;
       gui::App* app = cx.app();
       if (!app) co_return;
       std::optional<std::string> workspace = located_workspace(answer);
       update_in_window(self, *app, [&](CorvexApp& me, gui::Window& w, gui::Context<CorvexApp>& c) {
         // A later request or another page took over meanwhile: this answer no longer applies.
         if (!me.deferred_page || me.deferred_page != saved) return;
         me.deferred_page.reset();
         if (!workspace || workspace == remembered) me.open_page(location, w, c);
         else me.open_in_workspace(*workspace, *saved, w, c);
       });
     }).detach();
}

void CorvexApp::open_in_workspace(const std::string& workspace, const state::SavedPage& target, gui::Window&,
                                  gui::Context<CorvexApp>& cx) {
  deferred_page = target;
  session.record_page(workspace, target);
  write_session(cx.app());
  sidebar.update(cx, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) {
    bool general = workspace == sidebar::kGeneralWorkspace;
    bool shown = general ? s.all_workspaces : !s.all_workspaces && s.workspace_id == workspace;
    if (general) s.show_all_workspaces(c);
    else s.switch_workspace(workspace, c);
    // Shown already: no workspace change follows to open the page.
    if (shown) c.emit(SidebarEvent(sidebar::WorkspaceChanged{workspace}));
  });
}

void CorvexApp::reveal_location(const std::string& space, std::optional<std::string> tab,
                                std::optional<std::string> pane, std::optional<std::string> conversation,
                                gui::Window&, gui::Context<CorvexApp>& cx) {
  const sidebar::Sidebar& bar = sidebar.read(cx);
  if (sidebar::find_space(bar, space)) return open_space_in_sidebar(space, tab, pane, conversation, cx);
  bool all = bar.all_workspaces;
  std::optional<std::string> remembered = bar.workspace_id;
  api::ApiClient client(connection);
  cx.spawn([client, space, tab, pane, conversation, all, remembered](gui::WeakEntity<CorvexApp> self,
                                                                      gui::AsyncApp cx) -> gui::Task<void> {
       auto answer_task = cx.background_spawn([client, space] { return client.get_locate("space", space); });
       auto answer = co_await answer_task;
       gui::App* app = cx.app();
       if (!app) co_return;
       std::optional<std::string> workspace = located_workspace(answer);
       // This answer is applied whatever the user did meanwhile: the item was asked for by name.
       update_in_window(self, *app, [&](CorvexApp& me, gui::Window& w, gui::Context<CorvexApp>& c) {
         if (!all && workspace && workspace != remembered)
           me.open_in_workspace(*workspace, state::saved::Space{space, tab, pane}, w, c);
         me.reveal_when_listed(space, tab, pane, conversation, w, c);
       });
     }).detach();
}

void CorvexApp::reveal_when_listed(const std::string& space, std::optional<std::string> tab,
                                   std::optional<std::string> pane, std::optional<std::string> conversation,
                                   gui::Window&, gui::Context<CorvexApp>& cx) {
  changes::bump(changes::ChangeTopic::Workspaces);
  wake_sidebar(*this, cx);
  cx.spawn([space, tab, pane, conversation](gui::WeakEntity<CorvexApp> self, gui::AsyncApp cx) -> gui::Task<void> {
       for (int attempt = 0; attempt < kRevealLooks; ++attempt) {
         co_await cx.timer(kLookInterval);
         gui::App* app = cx.app();
         if (!app) co_return;
         bool found = false, gone = true;
         self.update(*app, [&](CorvexApp& me, gui::Context<CorvexApp>& c) {
           gone = false;
           if (attempt % 10 == 9) {
             changes::bump(changes::ChangeTopic::Workspaces);
             wake_sidebar(me, c);
           }
           if (sidebar::find_space(me.sidebar.read(c), space)) {
             found = true;
             me.open_space_in_sidebar(space, tab, pane, conversation, c);
           }
         });
         if (found || gone) co_return;
       }
     }).detach();
}

void CorvexApp::open_page_target(const state::SavedPage& target, gui::Window& window, gui::Context<CorvexApp>& cx) {
  if (const auto* space = std::get_if<state::saved::Space>(&target)) {
    open_space_in_sidebar(space->space, space->tab, space->pane, std::nullopt, cx);
    return;
  }
  open_item(target.to_location().value_or(state::page::Home{}), window, cx);
}

}  // namespace app
