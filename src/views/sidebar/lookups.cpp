/*
 * Matches hosts by key, turns one space into a list entry and keeps the sidebar's host list in
 * step with the registry. watch_hosts fills the hosts that shown_host searches, so a saved change
 * to a host shows even though the connection still carries its own record.
 */
#include "views/sidebar/lookups.h"

#include "remote/connection.h"
#include "hosts/hosts_file.h"
#include "hosts/registry.h"
#include "views/sidebar/feeds.h"

namespace hosts {

std::string host_key(const corvex::remote::Host& h) {
  if (!h.id.empty()) return h.id;
  if (!h.urls.empty()) return h.urls.front();
  return "";
}

std::optional<corvex::remote::Host> find_by_id(std::vector<corvex::remote::Host> list, const corvex::remote::Host& wanted) {
  std::string key = host_key(wanted);
  for (auto& h : list)
    if (host_key(h) == key) return std::move(h);
  return std::nullopt;
}

}  // namespace hosts

namespace sidebar {

void push_space_entry(const Sidebar& sb, const api::SpaceSummary& space, unsigned depth, std::vector<SpaceEntry>& out) {
  SpaceEntry e;
  e.id = space.id;
  e.label = space.kind == api::SpaceKind::Brain ? "Documents" : space.name;
  e.kind = space.kind;
  e.depth = depth;
  // The entry points into the sidebar's pictures instead of copying one, so it must not outlive
  // the picture held there. A picture without an image yet leaves the pointer null.
  if (auto it = sb.pictures.find(space.id); it != sb.pictures.end() && it->second.image) e.picture = &it->second;
  if (space.kind != api::SpaceKind::Worktree && space.git && !space.git->repo_name.empty()) e.repository = space.git->repo_name;
  out.push_back(std::move(e));
}

corvex::remote::Host shown_host(const Sidebar& s) {
  const auto& connection = s.client.connection();
  if (!connection) return {};
  corvex::remote::Host own = connection->host();
  if (auto listed = hosts::find_by_id(s.hosts, own)) return std::move(*listed);
  return own;
}

gui::Task<void> watch_hosts(gui::WeakEntity<Sidebar> self, gui::AsyncApp cx) {
  namespace remote = corvex::remote;
  std::optional<std::uint64_t> read_at;
  for (;;) {
    const std::uint64_t revision = remote::HostFile::revision();
    if (read_at != revision && remote::registry::initialised()) {
      // This is the revision read before the load began, so a save made during the load differs at
      // the next tick and is read again.
      read_at = revision;
      auto job = cx.background_spawn([] { return remote::registry::load_hosts(); });
      std::vector<remote::Host> list = co_await job;
      bool alive = self.update(cx, [&](Sidebar& s, gui::Context<Sidebar>& c) {
        if (s.hosts == list) return;
        s.hosts = std::move(list);
        c.notify();
      });
      if (!alive) co_return;
    }
    co_await cx.timer(kFeedTick);
    // The empty update only asks whether the sidebar still exists, which ends the task on ticks
    // that have nothing to load.
    if (!self.update(cx, [](Sidebar&, gui::Context<Sidebar>&) {})) co_return;
  }
}

}  // namespace sidebar
