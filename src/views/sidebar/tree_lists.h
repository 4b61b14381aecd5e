#pragma once
// Derivations from the sidebar's records for other views: who queued a heavy command, and every
// workspace's spaces flattened in sidebar order with their depth.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/records/heavy.h"
#include "views/sidebar/lookups.h"
#include "views/sidebar/state.h"

namespace sidebar {

// The conversation that queued a command (its tab's label, else its title) and its space's name.
struct CommandOrigin {
  std::optional<std::string> label;
  std::optional<std::string> space_name;
  bool operator==(const CommandOrigin&) const = default;
};
CommandOrigin conversation_origin(const Sidebar& sidebar, const api::HeavyCommand& command);

// Visits the space and then its children, depth first.
void walk_space_tree(const api::SpaceSummary& space, unsigned depth,
                     const std::function<void(const api::SpaceSummary&, unsigned)>& visit);

struct WorkspaceSpaces {
  std::string name;
  std::vector<SpaceEntry> entries;  // the documents space first, then the tree in display order
  const api::Image* image = nullptr;
};
std::vector<WorkspaceSpaces> collect_workspace_spaces(const Sidebar& sidebar, const std::map<std::string, std::string>& names,
                                                      const std::vector<std::pair<std::string, const api::SpaceListing*>>& listings);

// Every space of a list as (id, name), parents before children; brain spaces and what hangs
// beneath them are left out.
void collect_space_pairs(const std::vector<api::SpaceSummary>& spaces, std::vector<std::pair<std::string, std::string>>& out);

}  // namespace sidebar
