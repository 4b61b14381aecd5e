#include "views/sidebar/discovered.h"

#include <optional>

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

}  // namespace

void open_repository(Sidebar& s, const std::string& path, gui::Window& w, gui::Context<Sidebar>& cx) {
  if (!s.workspace_id) return;
  spawn_apply_request(
      s,
      [workspace = *s.workspace_id, path](const api::ApiClient& c) -> api::Result<ApplyStep> {
        auto created = c.post_discovery_open(workspace, path);
        if (!created) return created.take_error();
        return ApplyStep([id = created->id, fresh = reload(c, workspace)](Sidebar& me, gui::Window&, gui::Context<Sidebar>& ctx) {
          if (fresh) me.discovery = *fresh;
          refresh_after_change(me, ctx);
          open_space(me, id, std::nullopt, std::nullopt, std::nullopt, ctx);
          ctx.notify();
        });
      },
      "Could not open the repository", w, cx);
}

void hide_repository(Sidebar& s, const std::string& path, bool hidden, gui::Window& w, gui::Context<Sidebar>& cx) {
  if (!s.workspace_id) return;
  spawn_apply_request(
      s,
      [workspace = *s.workspace_id, path, hidden](const api::ApiClient& c) -> api::Result<ApplyStep> {
        if (auto r = c.post_discovery_hide(workspace, path, hidden); !r) return r.take_error();
        return ApplyStep([fresh = reload(c, workspace)](Sidebar& me, gui::Window&, gui::Context<Sidebar>& ctx) {
          if (fresh) me.discovery = *fresh;
          ctx.notify();
        });
      },
      "Could not hide the repository", w, cx);
}

}  // namespace sidebar::discovered
