#pragma once
// The listing page's table pieces: columns and their heads, the row frame, the shared cells
// (title with nesting, branch, last action, steps) and the foldable section header.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/app.h"
#include "gui/element.h"
#include "state/listing/rows.h"
#include "state/saved_page.h"
#include "state/listing/sort.h"
#include "state/row_motion.h"
#include "views/listing/tab_menu.h"

namespace listing {

struct ListingColumn {
  std::optional<float> width;  // fixed, at 100 %
  std::optional<float> max_width;
  const char* label = "";
  const char* icon = nullptr;  // shown instead of the label
  bool align_end = false;
  bool sortable = false;
  // The least width, at 100 %: of a filling column (0: the title's), or of a fixed column that
  // gives way in a narrow row (0: it may give all of it).
  float min_width = 0;
};

std::vector<ListingColumn> agent_columns(bool workspace);
std::vector<ListingColumn> pull_columns(bool workspace);
std::vector<ListingColumn> document_columns(bool workspace);

using HeadClick = std::function<void(std::size_t, gui::Window&, gui::App&)>;
gui::AnyElement heads_row(SortState sort, const std::vector<ListingColumn>& columns, const HeadClick& click);
// The least width of a row of `columns`, at 100 %: the icons and numbers whole, the columns of
// names at their least (they give way first), the filling ones at their least.
float least_width(const std::vector<ListingColumn>& columns);
// `table` (a column of the heads row and the rows, as wide as the page) at least `least` wide
// (at 100 %), in the element `id` that scrolls it sideways by the scrollbar `bar_id` under it.
// `over` rides over the area (a vertical scrollbar), left in place when it scrolls sideways.
gui::AnyElement sideways(gui::SharedString id, gui::Div table, float least, gui::ScrollHandle handle, gui::SharedString bar_id,
                         gui::AnyElement over = {});
// A cell in its column's box (the column's width rule, padding, clipping).
gui::AnyElement cell_box(const ListingColumn& column, gui::AnyElement content);

using RowOpen = std::function<void(gui::Window&, gui::App&)>;
struct ListingRow {
  std::vector<gui::AnyElement> cells;
  std::optional<std::string> motion_key;
  // The tab the row's agent runs in: a right click opens that tab's menu, built by `tab_menu`
  // with the id the menu opens under.
  std::optional<TabKeys> tab;
  std::function<std::vector<kit::MenuItem>(const TabKeys&, const std::string&, gui::App&)> tab_menu;
  std::string id;
  RowOpen open;
  // The page the row stands for: Ctrl-click and middle click open it in a new app tab.
  std::optional<state::SavedPage> page;
};
// The row line: hover, click, the tab's menu on a right click, and the flash or glide of a row
// that appeared or moved.
gui::AnyElement row_frame(ListingRow row, const row_motion::RowMotion& motion, bool reduced_motion, gui::App& cx);

// The title, its "↳" by depth and "from {}" with "Opened by {}".
gui::AnyElement title_cell(std::string title, gui::Hsla colour, const std::optional<std::string>& tab_id, std::uint32_t depth,
                           const std::string* origin);
// The hover card of a Last action cell: the full command as a code block, else the text.
struct LastActionHint {
  std::string text;
  std::optional<std::string> detail;
  gui::AnyElement render(gui::Window& w, gui::Context<LastActionHint>& cx);
};
gui::AnyElement last_action_cell(const std::string& key, const std::string& text, const std::optional<std::string>& full);
gui::AnyElement steps_cell(const std::vector<api::ConversationStep>& steps);
gui::AnyElement section_header(std::string id, gui::AnyElement mark, std::string label, std::size_t count, bool open,
                               std::function<void(gui::Window&, gui::App&)> toggle);
// The switch chip of the filter bar (and the agents' History switch).
gui::AnyElement toggle_chip(std::string id, std::string_view icon, std::string label, bool on,
                            std::function<void(gui::Window&, gui::App&)> flip);

}  // namespace listing
