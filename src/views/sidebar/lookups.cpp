#include "views/sidebar/lookups.h"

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
  if (auto it = sb.pictures.find(space.id); it != sb.pictures.end() && it->second.image) e.picture = &it->second;
  if (space.kind != api::SpaceKind::Worktree && space.git && !space.git->repo_name.empty()) e.repository = space.git->repo_name;
  out.push_back(std::move(e));
}

}  // namespace sidebar
