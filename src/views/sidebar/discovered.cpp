#include "views/sidebar/discovered.h"

#include <optional>

#include "api/failure.h"
#include "kit/root.h"
#include "state/changes.h"
#include "views/sidebar/actions.h"
#include "views/sidebar/open.h"

namespace sidebar::discovered {

namespace {

// A failed reload leaves the listing as it was.
std::optional<api::DiscoveryListing> reload(const api::ApiClient& client, const std::string& workspace) {
  if (auto fresh = client.get_discovery(workspace, true)) return std::move(*fresh);
  return std::nullopt;
}

// The fresh listing is of the workspace the request was made in: once the user has moved on, it
// would show that workspace's repositories under another one.
void keep_listing(Sidebar& me, const std::string& workspace, const std::optional<api::DiscoveryListing>& fresh) {
  if (fresh && !me.all_workspaces && me.workspace_id == workspace) me.discovery = *fresh;
}

// The listing comes back from the hub whether the write took or not, so that a refused change
// shows the hub's own state; a refusal is said beside it.
ApplyStep reloaded(const api::ApiClient& client, const std::string& workspace, std::optional<std::string> failure) {
  return [workspace, fresh = reload(client, workspace), failure = std::move(failure)](Sidebar& me, gui::Window& w, gui::Context<Sidebar>& ctx) {
    keep_listing(me, workspace, fresh);
    if (failure) kit::push_notification(w, ctx.app(), gui::SharedString(*failure));
    ctx.notify();
  };
}

constexpr std::string_view kOpenFailed = "Could not open the repository";
constexpr std::string_view kHideFailed = "Could not hide the repository";

}  // namespace

void open_repository(Sidebar& s, const std::string& path, gui::Window& w, gui::Context<Sidebar>& cx) {
  if (!s.workspace_id) return;
  spawn_apply_request(
      s,
      [workspace = *s.workspace_id, path](const api::ApiClient& c) -> api::Result<ApplyStep> {
        auto created = c.post_discovery_open(workspace, path);
        if (!created) return reloaded(c, workspace, api::failure_text(kOpenFailed, created.error()));
        return ApplyStep([workspace, id = created->id, fresh = reload(c, workspace)](Sidebar& me, gui::Window&, gui::Context<Sidebar>& ctx) {
          keep_listing(me, workspace, fresh);
          refresh_after_change(me, ctx);
          open_space(me, id, std::nullopt, std::nullopt, std::nullopt, ctx);
          ctx.notify();
        });
      },
      std::string(kOpenFailed), w, cx);
}

void hide_repository(Sidebar& s, const std::string& path, bool hidden, gui::Window& w, gui::Context<Sidebar>& cx) {
  if (!s.workspace_id) return;
  spawn_apply_request(
      s,
      [workspace = *s.workspace_id, path, hidden](const api::ApiClient& c) -> api::Result<ApplyStep> {
        std::optional<std::string> failure;
        if (auto r = c.post_discovery_hide(workspace, path, hidden); !r) failure = api::failure_text(kHideFailed, r.error());
        return reloaded(c, workspace, std::move(failure));
      },
      std::string(kHideFailed), w, cx);
}

}  // namespace sidebar::discovered
