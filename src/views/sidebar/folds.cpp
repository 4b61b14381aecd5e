/*
 * Resolves the sidebar's folded keys to the spaces they cover and works out which tabs stay pinned
 * under each folded row. A recompute collects the listings on show, turns each key into a flat
 * list of spaces by its prefix, keeps the recorded pins whose tab is still in that list and adds
 * the open tab. The lists hold pointers into the Sidebar's own listings, so they are good only
 * while those stay unchanged. Folding and refreshing emit FoldsChanged, while restoring only asks
 * for a redraw.
 */
#include "views/sidebar/folds.h"

#include <algorithm>

namespace sidebar {

namespace {

using Spaces = std::vector<const api::SpaceSummary*>;

// Children follow their parent at every depth, so a key that covers a space also covers the tabs
// of spaces nested in it.
void add_tree(const api::SpaceSummary& s, Spaces& out) {
  out.push_back(&s);
  for (const auto& c : s.children) add_tree(c, out);
}

void add_listing(const api::SpaceListing& l, Spaces& out) {
  for (const auto& g : l.groups)
    for (const auto& s : g.spaces) add_tree(s, out);
  for (const auto& s : l.ungrouped) add_tree(s, out);
}

const api::SpaceSummary* find_in(const std::vector<api::SpaceSummary>& spaces, std::string_view id) {
  for (const auto& s : spaces) {
    if (s.id == id) return &s;
    if (const auto* c = find_in(s.children, id)) return c;
  }
  return nullptr;
}

std::vector<const api::SpaceListing*> shown_listings(const Sidebar& sb) {
  std::vector<const api::SpaceListing*> out;
  if (sb.all_workspaces) {
    for (const auto& wl : sb.workspace_listings) out.push_back(&wl.listing);
  } else if (sb.listing) {
    out.push_back(&*sb.listing);
  }
  return out;
}

const api::SpaceSummary* find_shown(const std::vector<const api::SpaceListing*>& listings, std::string_view id) {
  for (const auto* l : listings) {
    for (const auto& g : l->groups)
      if (const auto* s = find_in(g.spaces, id)) return s;
    if (const auto* s = find_in(l->ungrouped, id)) return s;
  }
  return nullptr;
}

// The spaces a folded key stands for; none when the key names nothing shown.
std::optional<Spaces> spaces_under(const Sidebar& sb, const std::vector<const api::SpaceListing*>& listings,
                                   std::string_view key) {
  // Each key is a prefix and an id: "group.7" fails no other test and leaves "7". An empty result
  // means the key is known but covers no spaces, which differs from none.
  Spaces out;
  auto rest = [&](std::string_view prefix) -> std::optional<std::string_view> {
    if (key.substr(0, prefix.size()) != prefix) return std::nullopt;
    return key.substr(prefix.size());
  };
  if (auto id = rest("group.")) {
    for (const auto* l : listings)
      for (const auto& g : l->groups)
        if (g.id == *id) {
          // Only the group's direct spaces are tested for Brain; one nested under another space
          // still comes in through add_tree.
          for (const auto& s : g.spaces)
            if (s.kind != api::SpaceKind::Brain) add_tree(s, out);
          return out;
        }
    return std::nullopt;
  }
  if (auto id = rest("space.")) {
    const auto* s = find_shown(listings, *id);
    if (!s) return std::nullopt;
    add_tree(*s, out);
    return out;
  }
  if (auto id = rest("branch.")) {
    const auto* s = find_shown(listings, *id);
    if (!s) return std::nullopt;
    // Unlike "space.", a "branch." key covers the space's own tabs and leaves its children out.
    out.push_back(s);
    return out;
  }
  if (key == "section.spaces") {
    for (const auto* l : listings) add_listing(*l, out);
    return out;
  }
  if (auto id = rest("section.workspace.")) {
    const api::SpaceListing* l = nullptr;
    if (sb.all_workspaces) {
      for (const auto& wl : sb.workspace_listings)
        if (wl.workspace_id == *id) l = &wl.listing;
    } else if (sb.listing && sb.workspace_id == *id) {
      l = &*sb.listing;
    }
    if (!l) return std::nullopt;
    add_listing(*l, out);
    return out;
  }
  return std::nullopt;
}

bool holds_tab(const Spaces& spaces, const state::Pin& pin) {
  for (const auto* s : spaces) {
    // The first space with the pin's id decides, even when its tabs lack the pinned one.
    if (s->id != pin.space_id) continue;
    return std::any_of(s->tabs.begin(), s->tabs.end(), [&](const api::TabSummary& t) { return t.id == pin.tab_id; });
  }
  return false;
}

}  // namespace

std::string group_id_from_project(std::string_view key) {
  constexpr std::string_view kOld = "project.";
  if (key.substr(0, kOld.size()) == kOld) return "group." + std::string(key.substr(kOld.size()));
  return std::string(key);
}

void restore_folds(Sidebar& sb, const std::optional<state::Folds>& folds, gui::Context<Sidebar>& cx) {
  // Sets merge duplicates: stored keys "project.7" and "group.7" end as the single folded key
  // "group.7".
  std::set<std::string> folded, open;
  TabPins pins;
  if (folds) {
    for (const auto& k : folds->collapsed) folded.insert(group_id_from_project(k));
    open.insert(folds->open_folders.begin(), folds->open_folders.end());
    pins = folds->tab_pins;
  }
  sb.folded = std::move(folded);
  sb.open_folders = std::move(open);
  sb.tab_pins = std::move(pins);
  cx.notify();
}

state::Folds fold_snapshot(const Sidebar& sb) {
  state::Folds f;
  f.collapsed.assign(sb.folded.begin(), sb.folded.end());
  f.open_folders.assign(sb.open_folders.begin(), sb.open_folders.end());
  f.tab_pins = sb.tab_pins;
  return f;
}

void fold_row(Sidebar& sb, const std::string& key, gui::Context<Sidebar>& cx) {
  // erase returns how many keys it removed, so zero means the row was open and is folded now.
  if (!sb.folded.erase(key)) sb.folded.insert(key);
  sb.tab_pins.erase(key);
  cx.emit(SidebarEvent(FoldsChanged{}));
  cx.notify();
}

TabPins compute_tab_pins(const Sidebar& sb) {
  TabPins out;
  if (sb.folded.empty()) return out;
  auto listings = shown_listings(sb);
  std::optional<state::Pin> open_tab;
  if (const auto* sp = std::get_if<state::page::Space>(&sb.open_target); sp && sb.shown_tab_id) {
    open_tab = state::Pin{sp->space, *sb.shown_tab_id};
  }
  // The first frames of a start draw before the listing arrives: the pins restored from the
  // session are kept until the spaces they name can be looked up.
  const bool listed = sb.all_workspaces ? !sb.workspace_listings.empty() : sb.listing.has_value();
  for (const auto& key : sb.folded) {
    auto spaces = spaces_under(sb, listings, key);
    if (!spaces) {
      // Once a listing is there, a key that resolves to nothing loses its pins but stays folded.
      if (auto it = sb.tab_pins.find(key); !listed && it != sb.tab_pins.end()) out.emplace(key, it->second);
      continue;
    }
    std::vector<state::Pin> pins;
    if (auto it = sb.tab_pins.find(key); it != sb.tab_pins.end()) {
      for (const auto& p : it->second)
        if (holds_tab(*spaces, p)) pins.push_back(p);
    }
    // With t1 and t2 recorded, t2 gone and t3 open, the result is t1, t3. The stored result is the
    // next call's input, so t3 stays pinned after another tab opens.
    if (open_tab && holds_tab(*spaces, *open_tab) && std::find(pins.begin(), pins.end(), *open_tab) == pins.end()) {
      pins.push_back(*open_tab);
    }
    // Keys without pins are left out, so an empty entry can't make refresh_tab_pins see a
    // difference.
    if (!pins.empty()) out.emplace(key, std::move(pins));
  }
  return out;
}

void refresh_tab_pins(Sidebar& sb, gui::Context<Sidebar>& cx) {
  TabPins pins = compute_tab_pins(sb);
  // Stopping here on equal pins keeps repeated refreshes from emitting an event each time.
  if (pins == sb.tab_pins) return;
  sb.tab_pins = std::move(pins);
  cx.emit(SidebarEvent(FoldsChanged{}));
}

}  // namespace sidebar
