#pragma once
// Small lookups of the sidebar's render and lists: the registry entry of the connection's host
// (kept fresh from the registry) and one space of a listing as an entry of a space list.
#include <optional>
#include <string>
#include <vector>

#include "remote/host.h"
#include "views/sidebar/state.h"

namespace hosts {
// A host's key: its id, else its first address, else "".
std::string host_key(const corvex::remote::Host& host);
// The first host of the list with the wanted host's key.
std::optional<corvex::remote::Host> find_by_id(std::vector<corvex::remote::Host> hosts, const corvex::remote::Host& wanted);
}  // namespace hosts

namespace sidebar {

struct SpaceEntry {
  std::string id;
  std::string label;  // "Documents" for the brain
  api::SpaceKind kind = api::SpaceKind::Folder;
  unsigned depth = 0;
  const Picture* picture = nullptr;  // the sidebar's downloaded picture of the space, if any
  std::optional<std::string> repository;  // never for a worktree
};

void push_space_entry(const Sidebar& sidebar, const api::SpaceSummary& space, unsigned depth, std::vector<SpaceEntry>& out);

// The registry's record of the host the sidebar's connection serves, else the connection's own.
corvex::remote::Host shown_host(const Sidebar& sidebar);
// Reads the registry's host list into `hosts` at start and again after every save of the file;
// redraws only when the list changed.
gui::Task<void> watch_hosts(gui::WeakEntity<Sidebar> self, gui::AsyncApp cx);

}  // namespace sidebar
