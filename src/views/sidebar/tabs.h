#pragma once
// The hover cards of the sidebar's tab rows (a title with a detail line, and the tab's pane
// layout in miniature) and the hub call that opens a new pane beside one of a tab's panes.
#include <functional>
#include <string>
#include <vector>

#include "api/client.h"
#include "gui/window.h"
#include "views/sidebar/tree_preview.h"

namespace sidebar {

using TooltipBuilder = std::function<gui::AnyView(gui::Window&, gui::App&)>;

// A title, and beneath a divider the detail line (left out when empty). Lives as long as its
// tooltip; reads the palette at each render, so it takes the theme current when it is drawn.
struct TextHint {
  std::string title;
  std::string detail;
  gui::AnyElement render(gui::Window& window, gui::Context<TextHint>& cx);
};

// The body under a hint's title: a divider across the whole card (into its 8 px padding) and the
// text, wrapped at 360 px, in the secondary text colour.
std::vector<gui::AnyElement> hint_detail(const std::string& text);

// The sidebar's text tooltip: a `TextHint`, or nothing while a menu is open or the pointer rests
// on an agent's glyph (whose own card wins).
TooltipBuilder hint_tooltip(std::string title, std::string detail);
// A single-pane tab row's tooltip: what the tab shows (`single_tab_tooltip`).
TooltipBuilder tab_text_tooltip(const api::TabSummary& tab, const std::string& space_path);
// A split tab row's tooltip: the preview card, or nothing while a menu is open.
TooltipBuilder layout_preview_tooltip(LayoutPreview preview);

namespace tabs {

gui::AnyView text_hint(gui::App& cx, std::string title, std::string detail);

// The hub's half of a new pane: a shell beside `pane` of `tab`, to its right or below it. The
// answer is the changed tab.
api::Result<api::TabSummary> open_pane(const api::ApiClient& client, const std::string& tab, const std::string& pane,
                                       api::SplitDirection direction);

}  // namespace tabs

}  // namespace sidebar
