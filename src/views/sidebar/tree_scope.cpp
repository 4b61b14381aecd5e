/*
 * Updates and reads sidebar state for other parts of the window. The active tab and local renames
 * change the state in place and ask for a redraw; remembering a scope changes it silently. The
 * remaining functions only derive values: the further workspaces whose spaces the app tabs need,
 * and a short label for the hub's address.
 */
#include "views/sidebar/tree_scope.h"

#include <algorithm>

#include "remote/connection.h"
#include "views/sidebar/queries.h"

namespace sidebar {

namespace {

// An entry of the same workspace is replaced in place; another is appended.
template <class Entry>
void keep_entry(std::vector<Entry>& kept, const Entry& entry) {
  for (auto& k : kept) {
    if (k.workspace_id == entry.workspace_id) {
      k = entry;
      return;
    }
  }
  kept.push_back(entry);
}

}  // namespace

void remember_scope(Sidebar& s) {
  // Reads the scope as it stands, so it has to run before the scope's fields are switched. With a
  // single workspace whose listing is absent, the listing remembered earlier stays; documents are
  // kept in either mode.
  if (s.all_workspaces) {
    for (const auto& wl : s.workspace_listings) keep_entry(s.remembered_listings, wl);
  } else if (s.workspace_id && s.listing) {
    keep_entry(s.remembered_listings, WorkspaceListing{*s.workspace_id, *s.listing});
  }
  for (const auto& docs : s.documents) keep_entry(s.remembered_documents, docs);
}

std::vector<std::string> followed_workspaces(const Sidebar& s, const std::vector<state::AppTab>& tabs, bool strip_shown) {
  std::vector<std::string> out;
  if (!strip_shown) return out;
  // With all workspaces on, an id counts as shown only if it is a known workspace, so a tab of an
  // unknown one is still followed.
  auto shown = [&](const std::string& id) {
    if (s.all_workspaces) return std::any_of(s.workspaces.begin(), s.workspaces.end(), [&](const auto& w) { return w.id == id; });
    return s.workspace_id == id;
  };
  // The first mention fixes the order. With "a" shown, known workspaces a, b, c and tabs of "b"
  // and then the general one, "b" is added first, then "a" is skipped as shown, "b" as a repeat,
  // and "c" is added: b, c.
  auto add = [&](const std::string& id) {
    if (id.empty() || shown(id) || std::find(out.begin(), out.end(), id) != out.end()) return;
    out.push_back(id);
  };
  for (const state::AppTab& tab : tabs) {
    const state::SavedPage& page = tab.location.page;
    bool needs_spaces = std::holds_alternative<state::saved::Document>(page) || std::holds_alternative<state::saved::Space>(page) ||
                        std::holds_alternative<state::saved::Folder>(page) || std::holds_alternative<state::saved::Overview>(page);
    if (!needs_spaces) continue;
    if (tab.location.workspace == kGeneralWorkspace) {
      for (const auto& w : s.workspaces) add(w.id);
    } else {
      add(tab.location.workspace);
    }
  }
  return out;
}

void set_active_tab(Sidebar& s, std::optional<std::string> tab_id, std::optional<std::string> pane_id, gui::Context<Sidebar>& cx) {
  // Both values are compared before either is moved, so repeated calls with the same pair cost no
  // redraw.
  if (s.shown_tab_id == tab_id && s.shown_pane_id == pane_id) return;
  s.shown_tab_id = std::move(tab_id);
  s.shown_pane_id = std::move(pane_id);
  cx.notify();
}

namespace {

// Returns a view into the argument, so the caller's text must outlive it; `rename_locally` copies
// it at once.
std::string_view trim(std::string_view t) {
  auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!t.empty() && ws(t.front())) t.remove_prefix(1);
  while (!t.empty() && ws(t.back())) t.remove_suffix(1);
  return t;
}

// Goes on into the children after a match too, so nested worktrees are reached at any depth.
void rename_space(api::SpaceSummary& sp, std::string_view id, const std::string& name) {
  if (sp.id == id) sp.name = name;
  for (auto& c : sp.children) rename_space(c, id, name);
}

void rename_in(api::SpaceListing& l, std::string_view id, const std::string& name) {
  for (auto& g : l.groups) {
    if (g.id == id) g.name = name;
    for (auto& sp : g.spaces) rename_space(sp, id, name);
  }
  for (auto& sp : l.ungrouped) rename_space(sp, id, name);
}

}  // namespace

void rename_locally(Sidebar& s, std::string_view id, std::string_view name, gui::Context<Sidebar>& cx) {
  std::string trimmed(trim(name));
  if (trimmed.empty()) return;
  if (s.listing) rename_in(*s.listing, id, trimmed);
  for (auto& wl : s.workspace_listings) rename_in(wl.listing, id, trimmed);
  for (auto& wl : s.other_workspace_listings) rename_in(wl.listing, id, trimmed);
  cx.notify();
}

// The scheme goes first, as its slashes would otherwise end the host. Brackets are handled before
// the port because IPv6 itself contains colons: "box:80/x" gives "box", "[::1]:80" gives "[::1]".
// If the closing bracket is missing, the rest is taken and one is added.
std::string host_label(std::string_view address) {
  if (auto scheme = address.find("://"); scheme != std::string_view::npos) address.remove_prefix(scheme + 3);
  address = address.substr(0, address.find('/'));
  std::string out;
  if (!address.empty() && address.front() == '[') {
    auto close = address.find(']');
    out = "[" + std::string(address.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)) + "]";
  } else {
    out = std::string(address.substr(0, address.find(':')));
  }
  if (out.empty() || out == "127.0.0.1") return "localhost";
  return out;
}

std::string connection_text(const Sidebar& s) {
  auto connection = s.client.connection();
  // Without a connection the empty address yields "localhost", as does a host with no urls at all.
  if (!connection) return host_label("");
  corvex::remote::Host host = connection->host();
  if (host.last_url) return host_label(*host.last_url);
  return host_label(host.urls.empty() ? std::string() : host.urls.front());
}

}  // namespace sidebar
