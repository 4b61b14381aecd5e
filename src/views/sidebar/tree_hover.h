#pragma once
// Which agent row's card is due. A card shows 500 ms after the pointer rests on a row, stays
// 100 ms after it leaves (long enough to reach the next row or the card), and within 300 ms of
// a close the next row's card shows at once.
//
//   row.on_hover([weak, key](const bool& in, gui::Window& w, gui::App& a) {
//     weak.update(a, [&](Sidebar& s, auto& c) { sidebar::hover_preview_changed(s, key, in, w, c); });
//   });
#include <optional>
#include <string>

#include "gui/window.h"
#include "views/sidebar/state.h"

namespace sidebar {

inline constexpr gui::Duration kHoverShowDelay = std::chrono::milliseconds(500);
inline constexpr gui::Duration kHoverHideDelay = std::chrono::milliseconds(100);
inline constexpr gui::Duration kHoverWarmWindow = std::chrono::milliseconds(300);

void hover_preview_changed(Sidebar& sidebar, const std::string& key, bool entered, gui::Window& window,
                           gui::Context<Sidebar>& cx);
void close_hover_preview(Sidebar& sidebar, gui::Context<Sidebar>& cx);
void sync_hover_preview(Sidebar& sidebar, const std::optional<std::string>& before, gui::Context<Sidebar>& cx);

// The row whose card is due (Showing or Leaving), if any.
std::optional<std::string> due_hover_key(const Sidebar& sidebar);
// Whether the due card may draw in this frame: it holds the window's one tooltip place, which a
// tooltip shown after it takes over.
bool hover_card_shows(const Sidebar& sidebar, gui::App& cx);

// Adds the hover listeners of an agent row: entering and leaving, and a release of any button
// that closes the card.
void track_hover(gui::Div& row, std::string key, gui::Context<Sidebar>& cx);

}  // namespace sidebar
