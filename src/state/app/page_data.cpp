#include "state/app/page_data.h"

namespace page_data {

std::map<std::string, std::string> workspace_choices(std::span<const api::WorkspaceSummary> workspaces) {
  std::map<std::string, std::string> out;
  for (const auto& w : workspaces) out.insert_or_assign(w.id, w.name);
  return out;
}

namespace {
std::string name_of(const std::string& id, const std::map<std::string, std::string>& names) {
  auto it = names.find(id);
  return it == names.end() ? std::string() : it->second;
}
}  // namespace

std::vector<ScopeEntry> workspace_choices_for_page(bool all_workspaces, const std::optional<std::string>& workspace_id,
                                                   const api::SpaceListing* listing,
                                                   std::span<const ListingRef> listings,
                                                   const std::map<std::string, std::string>& names) {
  std::vector<ScopeEntry> out;
  if (all_workspaces) {
    out.reserve(listings.size());
    for (const auto& l : listings) out.push_back({l.workspace_id, name_of(l.workspace_id, names), l.listing});
    return out;
  }
  if (workspace_id && listing) out.push_back({*workspace_id, name_of(*workspace_id, names), listing});
  return out;
}

std::string scope_label(bool all_workspaces, const std::optional<std::string>& workspace_id,
                        const std::map<std::string, std::string>& names) {
  if (all_workspaces) return "All workspaces";
  return workspace_id ? name_of(*workspace_id, names) : std::string();
}

std::vector<std::string> space_folders(std::span<const api::SpaceSummary> spaces) {
  std::vector<std::string> out;
  for (const auto& s : spaces)
    for (const api::SpaceSummary* d : s.descendants()) out.push_back(d->path);
  return out;
}

bool dashboard_conversation_present(const std::optional<std::string>& conversation,
                                    std::span<const api::ConversationSummary> conversations) {
  if (!conversation) return false;
  for (const auto& c : conversations)
    if (c.id == *conversation) return !c.archived;
  return false;
}

}  // namespace page_data
