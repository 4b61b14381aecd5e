#pragma once
// The small builders the context panel draws its tab bar and details column from.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/window.h"

namespace context_panel {

enum class PanelTab : std::uint8_t;

struct TabItem {
  PanelTab tab{};
  std::string id;  // "panel-tab-library", "panel-tab-codebase"
  std::string label;
  std::string tooltip;  // "{label} · Alt+{n}"
  std::string icon;
  gui::Hsla icon_color;
  std::size_t count = 0;  // shown when above 0
  gui::Hsla count_color;
};

std::vector<TabItem> tab_items(const std::vector<PanelTab>& tabs, std::optional<PanelTab> selected, std::size_t library_count);
gui::Div tab_bar(const std::string& id, const std::vector<TabItem>& items, std::optional<std::size_t> selected, float height,
                 std::function<void(std::size_t, gui::Window&, gui::App&)> on_select);
// A caret header moved 8 px to the left; with a count after the title.
gui::Div section_header(const std::string& id, const std::string& title, bool open, std::optional<std::size_t> count = std::nullopt);
// The terminal icon over a quiet message.
gui::Div empty_message(const std::string& text);

}  // namespace context_panel
