/*
 * Turns the sidebar's workspace records into an id-to-name map and picks the scope label out of
 * such a map.
 */
#include "state/app/page_data.h"

namespace page_data {

std::map<std::string, std::string> workspace_choices(std::span<const api::WorkspaceSummary> workspaces) {
  std::map<std::string, std::string> out;
  // When an id comes twice, the later record's name wins.
  for (const auto& w : workspaces) out.insert_or_assign(w.id, w.name);
  return out;
}

namespace {
std::string name_of(const std::string& id, const std::map<std::string, std::string>& names) {
  auto it = names.find(id);
  // An id missing from the map gives an empty label, not an error.
  return it == names.end() ? std::string() : it->second;
}
}  // namespace

std::string scope_label(bool all_workspaces, const std::optional<std::string>& workspace_id,
                        const std::map<std::string, std::string>& names) {
  if (all_workspaces) return "All workspaces";
  return workspace_id ? name_of(*workspace_id, names) : std::string();
}

}  // namespace page_data
