/*
 * Reads and changes the application global that maps pane ids to file drafts and holds requests to
 * open panes in edit mode. A pane has at most one draft, so setting another replaces it. Most
 * changes look first and call update_global only when there is something to alter.
 */
#include "state/documents/file_drafts.h"

namespace file_drafts {

std::optional<FileDraft> get(const gui::App& cx, const std::string& pane, const std::string& path) {
  if (!cx.has_global<FileDrafts>()) return std::nullopt;
  const auto& d = cx.global<FileDrafts>().drafts;
  auto it = d.find(pane);
  // A draft belongs to a pane and a file: once the pane shows another path, the old draft is not
  // returned.
  if (it == d.end() || it->second.path != path) return std::nullopt;
  return it->second;
}

bool has_unsaved(const gui::App& cx, const std::string& pane) {
  if (!cx.has_global<FileDrafts>()) return false;
  const auto& d = cx.global<FileDrafts>().drafts;
  auto it = d.find(pane);
  return it != d.end() && it->second.modified;
}

// An empty optional erases the pane's draft, its modified flag included.
void set(gui::App& cx, const std::string& pane, std::optional<FileDraft> draft) {
  cx.update_global<FileDrafts>([&](FileDrafts& g, gui::App&) {
    if (draft) g.drafts[pane] = std::move(*draft);
    else g.drafts.erase(pane);
  });
}

void set_modified(gui::App& cx, const std::string& pane, bool modified) {
  if (!cx.has_global<FileDrafts>()) return;
  const auto& d = cx.global<FileDrafts>().drafts;
  auto it = d.find(pane);
  if (it == d.end() || it->second.modified == modified) return;
  // The checks above guarantee the entry exists, so operator[] does not create a blank draft.
  cx.update_global<FileDrafts>([&](FileDrafts& g, gui::App&) { g.drafts[pane].modified = modified; });
}

void request_editing(gui::App& cx, const std::string& pane) {
  cx.update_global<FileDrafts>([&](FileDrafts& g, gui::App&) { g.editing_requests.insert(pane); });
}

// A request is answered once: the first call removes it and returns true, the next returns false.
bool take_editing_request(gui::App& cx, const std::string& pane) {
  if (!cx.has_global<FileDrafts>() || !cx.global<FileDrafts>().editing_requests.count(pane)) return false;
  cx.update_global<FileDrafts>([&](FileDrafts& g, gui::App&) { g.editing_requests.erase(pane); });
  return true;
}

// Removes drafts only; editing requests for these panes stay.
void discard_panes(gui::App& cx, const std::vector<std::string>& panes) {
  if (panes.empty() || !cx.has_global<FileDrafts>()) return;
  const auto& d = cx.global<FileDrafts>().drafts;
  bool any = false;
  for (const auto& p : panes) any = any || d.count(p);
  if (!any) return;
  cx.update_global<FileDrafts>([&](FileDrafts& g, gui::App&) {
    for (const auto& p : panes) g.drafts.erase(p);
  });
}

}  // namespace file_drafts
