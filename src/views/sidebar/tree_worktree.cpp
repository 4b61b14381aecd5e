#include "views/sidebar/tree_worktree.h"

#include "kit/menu.h"
#include "views/sidebar/queries.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"

namespace sidebar {

using gui::rems;
using ui::zpx;

std::string worktree_label(const api::DiscoveredWorktree& w) {
  if (w.branch) return *w.branch;
  std::string_view path = w.path;
  // "/home/u/src/app-fix/" names the folder app-fix as well as the path without the slash does.
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::string(path);
  return std::string(path.substr(slash + 1));
}

gui::AnyElement render_discovered_row(const api::DiscoveredWorktree& w, OpenFolder open, gui::Context<Sidebar>& cx) {
  const auto& p = ui::pal();
  std::string id = "discovered." + w.path;
  auto row = gui::div().id(id).flex().flex_none().items_center().gap(rems(0.5f)).h(zpx(28)).rounded(zpx(6)).px_(rems(0.5f))
                 .text_size(zpx(13)).font_weight(gui::FontWeight::Medium).text_color(p.fg_subtle).cursor_pointer()
                 .hover([h = p.hover, fg = p.fg_muted](gui::StyleRefinement& st) { st.bg(h).text_color(fg); })
                 .child(ui::icon("branch", p.fg_subtle, 14 * ui::zoom()))
                 .child(gui::div().id(id + ".label").min_w_0().truncate().child(worktree_label(w)));
  row.on_click([open, path = w.path](const gui::ClickEvent&, gui::Window& window, gui::App& app) {
    if (open) open(path, window, app);
  });
  auto self = cx.weak_entity();
  return kit::context_menu(cx.app(), id, gui::AnyElement(std::move(row)),
                           [self, open, path = w.path](gui::Window&, gui::App&) {
                             std::vector<kit::MenuItem> items;
                             if (self.is_released()) return items;
                             items.push_back(kit::MenuItem::action("open", "Open", [open, path](gui::Window& w, gui::App& a) {
                                               if (open) open(path, w, a);
                                             }).with_icon("folder"));
                             items.push_back(kit::MenuItem::action("copy-path", "Copy path", [path](gui::Window&, gui::App& a) {
                                               copy_text(a, path);
                                             }).with_icon("copy"));
                             return items;
                           });
}

}  // namespace sidebar
