// Restoring a workspace's page: shown at once, then checked on the hub; replaced by the home page
// only when its item is gone and the user is still on that workspace and page.
#include "api/client.h"
#include "gui/window.h"
#include "views/app/app.h"

namespace app {

state::SavedPage keep_or_home(const state::SavedPage& page, PageCheck check) {
  using namespace state::saved;
  bool item_page = std::holds_alternative<Document>(page) || std::holds_alternative<Folder>(page) ||
                   std::holds_alternative<Issue>(page);
  bool space_page = std::holds_alternative<Space>(page) || std::holds_alternative<PullRequest>(page) ||
                    std::holds_alternative<Overview>(page);
  if ((item_page && check.item == 0) || (space_page && check.space == 0)) return Home{};
  return page;
}

namespace {

bool listing_holds(const std::vector<api::SpaceSummary>& spaces, const std::string& id) {
  for (const auto& s : spaces)
    if (s.id == id || listing_holds(s.children, id)) return true;
  return false;
}

// Whether the workspace's listing holds the space: 1 or 0, or 2 (unknown) when it cannot be read.
std::uint8_t workspace_lists(const api::ApiClient& client, const std::string& workspace, const std::string& id) {
  auto listing = client.get_spaces(workspace);
  if (!listing) return 2;
  bool held = listing_holds(listing->ungrouped, id);
  for (const auto& g : listing->groups) held = held || listing_holds(g.spaces, id);
  return held ? 1 : 0;
}

// The check of one page against the hub; none for a page without an item to check. With
// `anywhere`, an item of another workspace counts as present: the locate call that opens it moves
// the sidebar there.
std::optional<std::function<PageCheck()>> page_check(const state::SavedPage& page, const std::string& key,
                                                     const api::ApiClient& client, bool anywhere) {
  const bool any_workspace = anywhere || key == "general";
  using namespace state::saved;
  auto gone_or_unknown = [](const api::Failure& f) -> std::uint8_t {
    return f.is_status(400) || f.is_status(404) ? 0 : 2;
  };
  std::optional<std::string> item;
  if (const auto* p = std::get_if<Document>(&page)) item = p->id;
  if (const auto* p = std::get_if<Folder>(&page)) item = p->id;
  if (item) {
    return [client, id = *item, key, any_workspace, gone_or_unknown] {
      PageCheck check;
      auto doc = client.get_document(id);
      check.item = doc ? (doc->entry.workspace_id == key || any_workspace ? 1 : 0) : gone_or_unknown(doc.error());
      return check;
    };
  }
  if (const auto* p = std::get_if<Issue>(&page)) {
    return [client, id = p->id, key, any_workspace, gone_or_unknown] {
      PageCheck check;
      auto issue = client.get_issue(id);
      if (!issue) check.item = gone_or_unknown(issue.error());
      else check.item = (issue->issue.workspace_id == key || any_workspace) && !issue->issue.archived_at ? 1 : 0;
      return check;
    };
  }
  std::optional<std::string> space;
  if (const auto* p = std::get_if<PullRequest>(&page)) space = p->space;
  if (const auto* p = std::get_if<Overview>(&page)) space = p->space;
  if (space) {
    // Anywhere: the workspace the hub places the space in must list it.
    if (anywhere) {
      return [client, id = *space] {
        PageCheck check;
        auto located = client.get_locate("space", id);
        if (!located) return check;
        if (!located.value()) {
          check.space = 0;
          return check;
        }
        const std::string& workspace = located.value()->workspace_id;
        if (!workspace.empty()) check.space = workspace_lists(client, workspace, id);
        return check;
      };
    }
    // All workspaces show every space: there is no one listing to look in.
    if (key == "general") return std::nullopt;
    return [client, id = *space, key] {
      PageCheck check;
      check.space = workspace_lists(client, key, id);
      return check;
    };
  }
  return std::nullopt;
}

}  // namespace

void CorvexApp::restore_workspace_page(const std::string& key, gui::Window& window, gui::Context<CorvexApp>& cx) {
  state::SavedPage target = state::saved::Home{};
  if (auto it = session.pages.find(key); it != session.pages.end()) target = it->second;
  if (std::holds_alternative<state::saved::Space>(target)) open_item(state::page::Home{}, window, cx);
  open_page_target(target, window, cx);
  check_restored_page(target, key, false, cx);
}

void CorvexApp::check_restored_page(const state::SavedPage& target, const std::string& key, bool anywhere,
                                    gui::Context<CorvexApp>& cx) {
  auto check = page_check(target, key, api::ApiClient(connection), anywhere);
  if (!check) return;
  cx.spawn([check = std::move(*check), target, key](gui::WeakEntity<CorvexApp> self,
                                                    gui::AsyncApp cx) -> gui::Task<void> {
      auto verdict_task = cx.background_spawn(check);
      PageCheck verdict = co_await verdict_task;
      gui::App* app = cx.app();
      if (!app) co_return;
      update_in_window(self, *app, [&](CorvexApp& me, gui::Window& w, gui::Context<CorvexApp>& c) {
        state::SavedPage result = keep_or_home(target, verdict);
        std::optional<state::SavedPage> shown = me.current_saved_page(c.app());
        bool wanted = shown == target || me.deferred_page == target;
        std::optional<std::string> now_key = me.workspace_key(c.app());
        if (!now_key || *now_key != key || !wanted || result == target) return;
        me.deferred_page.reset();
        me.open_page_target(result, w, c);
      });
    }).detach();
}

}  // namespace app
