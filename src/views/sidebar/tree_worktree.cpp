/*
 * Draws the row of one discovered git worktree, a branch icon beside a short label. The click and
 * the right-click menu both act on the checkout's path, and each handler holds its own copy of it
 * because it runs after the drawing call has returned.
 */
#include "views/sidebar/tree_worktree.h"

#include "views/sidebar/actions.h"
#include "views/sidebar/blocks.h"
#include "views/sidebar/menus.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"

namespace sidebar {

using gui::rems;


std::string worktree_label(const api::DiscoveredWorktree& w) {
  if (w.branch) return *w.branch;
  std::string_view path = w.path;
  // "/home/u/src/app-fix/" names the folder app-fix as well as the path without the slash does.
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // For "/home/u/src/app-fix" the last slash is at index 11, so the label starts at 12 and reads
  // "app-fix". A path without a slash is used whole.
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::string(path);
  return std::string(path.substr(slash + 1));
}

gui::AnyElement render_discovered_row(Sidebar& s, const api::DiscoveredWorktree& w, gui::Context<Sidebar>& cx) {
  const auto& p = ui::pal();
  // The path rather than the label makes the id, as two checkouts may share a folder name.
  std::string id = "discovered." + w.path;
  auto row = row_container(gui::SharedString(id));
  row.child(ui::icon("branch", p.fg_subtle, 14 * ui::zoom())).child(text_label(gui::SharedString(worktree_label(w))).id(gui::SharedString(id + ".label")));
  row.on_click(gui::listener(cx.weak_entity(), [path = w.path](Sidebar& me, const gui::ClickEvent&, gui::Window& window,
                                                               gui::Context<Sidebar>& c) { open_repository(me, path, window, c); }));
  row.w_full();
  (void)s;
  return context_menu_host(cx.app(), id, gui::AnyElement(std::move(row)), cx.weak_entity(),
                           [path = w.path](const Sidebar&, const gui::WeakEntity<Sidebar>& h) { return branch_menu_entries(path, h); });
}

}  // namespace sidebar
