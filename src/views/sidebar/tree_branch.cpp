// The branch row of a repository checkout that has worktrees, and the parts of rows that stand
// for a single agent.
#include <algorithm>

#include "state/workbench/titles.h"
#include "views/sidebar/create_buttons.h"
#include "views/sidebar/menu_rows.h"
#include "views/sidebar/menus.h"
#include "views/sidebar/open.h"
#include "views/sidebar/tree.h"
#include "views/sidebar/tree_agent_card.h"
#include "views/sidebar/tree_folds.h"
#include "views/sidebar/tree_menus.h"
#include "views/sidebar/tree_parts.h"
#include "views/sidebar/tree_pulls.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/status.h"

namespace sidebar {

using gui::px;
using gui::rems;
using ui::zpx;

// Looks the pane's conversation up among the listed ones and gives text such as "2/5" for two done
// steps of five. There is no element when the pane has no conversation, the conversation is not
// listed or it has no steps.
std::optional<gui::AnyElement> step_progress(const Sidebar& s, const api::PaneSummary& pane) {
  if (!pane.conversation_id) return std::nullopt;
  const api::ConversationSummary* c = find_conversation(s, *pane.conversation_id);
  if (!c || c->steps.empty()) return std::nullopt;
  auto done = std::count_if(c->steps.begin(), c->steps.end(), [](const auto& st) { return st.done; });
  return gui::AnyElement(gui::div().id("progress." + pane.id).flex_none().text_size(zpx(12)).text_color(ui::pal().fg_faint)
                             .child(std::to_string(done) + "/" + std::to_string(c->steps.size())));
}

// Returns the parts in display order for the caller to add to its row: the number if the tab has
// one, the label, then the suffix. The label may shrink below its text width and is cut, while the
// suffix does not shrink but takes at most half of the width.
std::vector<gui::AnyElement> single_tab_title(const api::TabSummary& tab, const std::string& suffix) {
  const auto& p = ui::pal();
  tab_rows::TabTitleParts parts = tab_rows::tab_number_and_label(tab);
  std::vector<gui::AnyElement> out;
  if (parts.number) out.push_back(gui::AnyElement(gui::div().flex_none().text_color(p.fg_faint).child(*parts.number)));
  out.push_back(gui::AnyElement(gui::div().min_w_0().truncate().child(parts.label)));
  out.push_back(gui::AnyElement(gui::div().flex_none().max_w(gui::relative(0.5f)).whitespace_nowrap().overflow_hidden()
                                    .text_ellipsis().text_size(zpx(12)).text_color(p.fg_faint).child(suffix)));
  return out;
}

// The row takes one of three shapes. With a single agent tab it shows that agent's glyph and title
// with the branch as suffix; with other tabs it shows the branch and a caret and can fold; without
// tabs it shows the branch alone. The menu, drag, click and hover card below follow the same
// choice through single and pane.
gui::AnyElement branch_row_element(Sidebar& s, const api::SpaceSummary& space, bool top_level, const SpaceListContext& list,
                                   const std::optional<api::AgentCounts>& hidden, gui::Context<Sidebar>& cx) {
  const auto& p = ui::pal();
  float z = ui::zoom();
  const std::string& id = space.id;
  const std::string branch = space.git && space.git->branch ? *space.git->branch : std::string();
  std::string key = branch_key(id);
  bool folded = is_folded(s, key);
  const std::string* selected = selected_space_id(s);
  bool is_selected = selected && *selected == id;
  const api::TabSummary* single = single_agent_tab(space);
  // pane is set exactly when single is, which the code below relies on when it tests one and
  // dereferences the other. front() requires the returned tab to have at least one pane.
  const api::PaneSummary* pane = single ? &single->panes.front() : nullptr;
  bool multi = !space.tabs.empty() && !single;
  std::string row_id = "branch-row-" + id;

  auto row = gui::div().id(row_id).group(row_id).relative_().flex().flex_none().items_center().gap(rems(0.5f)).h(zpx(28))
                 .rounded(zpx(6)).px_(rems(0.5f)).text_size(zpx(13)).font_weight(gui::FontWeight::Medium)
                 .text_color(is_selected ? p.fg : p.fg_subtle).cursor_pointer()
                 .hover([h = p.hover, fg = p.fg_muted](gui::StyleRefinement& st) { st.bg(h).text_color(fg); });
  // Growing from a basis of zero, the content takes the width that the progress, marker and chips
  // leave over, and its text is cut instead of pushing them out.
  auto content = gui::div().flex().flex_grow().flex_shrink().flex_basis(px(0)).min_w_0().h_full().items_center().gap(rems(0.5f));
  if (!single) {
    content.child(ui::icon("branch", p.fg_subtle, 14 * z));
    content.child(gui::div().id(row_id + ".label").min_w_0().truncate().child(branch));
    if (multi) content.child(ui::caret(!folded));
  } else {
    content.child(render_pane_glyph(s, *pane, p.app, row_id));
    for (auto& part : single_tab_title(*single, branch)) content.child(std::move(part));
  }
  row.child(std::move(content));
  if (pane) {
    if (auto progress = step_progress(s, *pane)) row.child(std::move(*progress));
  }
  if (hidden) {
    if (auto marker = ui::agent_marker(*hidden)) row.child(std::move(*marker));
  }
  if (auto chip = pull_request_chip_row(id, space_pr_badges(s, space, pane), cx)) row.child(std::move(*chip));

  // The row is moved in and handed back, so the result has to be assigned before anything more is
  // added to it.
  row = add_create_button(std::move(row), row_id, "create-in-branch." + id, space, branch, cx, 28);

  // Resting on the row: the agent's card when it stands for one, else the checkout's folder.
  apply_row_hover(s, row, row_hover(s, single, pane, branch, space.path), key, cx);

  // The click listener runs after this call has returned, so it captures copies of the ids and not
  // references into space or the pane.
  std::optional<std::string> tab_id = single ? std::optional(single->id) : std::nullopt;
  std::optional<std::string> conversation_id = pane ? pane->conversation_id : std::nullopt;
  // Ctrl+click opens the checkout in a new tab, as on its space row; a plain click folds a row of tabs.
  row.on_click(gui::listener(cx.weak_entity(), [multi, key, id, tab_id, conversation_id](Sidebar& me, const gui::ClickEvent& e,
                                                                                         gui::Window&, gui::Context<Sidebar>& c) {
    // Folding needs a row with tabs that does not stand for a single agent. Every other click goes
    // to open_space, with the tab id for a single agent row and without one otherwise.
    if (multi && !e.up.modifiers.control) fold_row(me, key, c);
    else open_space(me, id, tab_id, std::nullopt, conversation_id, c);
  }));

  RowTarget target;
  // A draft space leaves the target at its default, and both the drag and the menu below receive
  // it that way.
  if (!space.draft) target = SpacePlace{id, tab_id, pane ? std::optional(pane->id) : std::nullopt, space.name};
  row = attach_page_drag(false, std::move(row), target, single ? tab_rows::tab_number_and_label(*single).label : space.name);
  // The menu: the space's entries, inside the tab section when the row stands for its one agent.
  auto copy = std::make_shared<const api::SpaceSummary>(space);
  // OpenTab is filled from the tab and its pane only for a single agent row; otherwise it stays
  // empty and space_row_entries gets no tab.
  std::optional<OpenTab> open;
  if (single) open = OpenTab{*single, *pane};
  // The entries are built by a callback that can run after this call, so it holds the space
  // through a shared pointer to a copy. Copying the callback then shares that space and does not
  // duplicate its tabs.
  return with_row_menu(std::move(row), row_id, target,
                       [copy, top_level, open, group = list.group_id](const Sidebar& sb, const gui::WeakEntity<Sidebar>& weak) {
                         return space_row_entries(sb, *copy, top_level, group, open, weak);
                       },
                       cx);
}

}  // namespace sidebar
