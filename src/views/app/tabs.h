#pragma once
// The app tab strip above the main area: what the drags onto it carry, the insertion index of a
// drop, the icon and fallback title of a saved page, and the rename edit of one tab. The strip's
// drawing and handlers are `CorvexApp` methods (tabs.cpp, tabs_menu.cpp).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/app.h"
#include "gui/element.h"
#include "state/pages.h"
#include "state/saved_page.h"

namespace kit {
class TextEditor;
}

namespace app {

// An app tab of this strip being dragged.
struct AppTabDrag {
  std::string id;
  std::string title;
};
// A page link dragged from any page.
struct PageLinkDrag {
  state::PageLocation location;
  std::string title;
};
// A tab of a workbench's tab strip.
struct WorkbenchTabDrag {
  std::string space;
  std::string tab;
  std::string label;
};
// An issue dragged from the issues page.
struct IssueDrag {
  std::string id;
};

// What a dragged app tab shows under the pointer.
struct TabGhost {
  std::string title;
  gui::AnyElement render(gui::Window& window, gui::Context<TabGhost>& cx);
};

// The last description of a tab's page that had a title, with the page it was made for.
struct AppTabTitle {
  std::string title;
  std::string icon;
  state::SavedPage page;
};

// A tab name being edited.
struct AppTabRename {
  std::string id;
  gui::Entity<kit::TextEditor> field;
  gui::Subscription subscription;
  gui::Instant started;
  std::string first_text;
};

}  // namespace app

namespace app_tabs {

// A tab's horizontal extent in window pixels.
struct Extent {
  float x = 0;
  float width = 0;
};

struct Insertion {
  std::size_t index = 0;
  bool unchanged = false;  // the dragged tab would stay where it is
};

// The first tab whose midpoint is at or right of `x` (the count when none; the count too when
// `x` is at or right of the new-tab button), clamped to `range` (lower bound first).
Insertion insertion_index(const std::vector<Extent>& tabs, std::optional<std::size_t> dragged,
                          std::pair<std::size_t, std::size_t> range, std::optional<float> new_tab_left, float x);

// The catalogue icon named by a saved page's kind.
std::string page_icon(const state::SavedPage& page);

}  // namespace app_tabs
