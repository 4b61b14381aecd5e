#pragma once
// The builders every settings surface is drawn from: the page header with its scope note, titled
// groups, cards of rows, the settings row, loading rows with pulsing bars, option groups of
// chips and the error line; and the reveal a settings search asks for (one row tinted for a
// moment and scrolled into the middle of its page).
//
//   settings::card({settings::setting_row("Name", "Shown in the sidebar", field, false),
//                   settings::setting_row("Icon", std::nullopt, button, true)})
//
// Builders keep nothing between frames; sizes are given at 100 % and scaled by the interface zoom
// inside, except sizes passed in, which the caller has already scaled.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/failure.h"
#include "gui/app.h"
#include "gui/element.h"
#include "gui/color.h"
#include "gui/geometry.h"
#include "views/settings/status_tone.h"

namespace settings {

// Where a page's settings are stored.
enum class Scope : std::uint8_t { Workspace, Host, Computer };

// A settings page as its header shows it.
struct Page {
  std::string label;
  std::string description;
  Scope scope = Scope::Computer;
};

using BoundsCell = std::shared_ptr<gui::Bounds<gui::Pixels>>;

// ---- the reveal of one setting (one per UI thread)
inline constexpr gui::Duration kHighlightHold = std::chrono::milliseconds(1600);
inline constexpr gui::Duration kHighlightFade = std::chrono::milliseconds(700);
inline constexpr gui::Duration kHighlightUnshown = std::chrono::seconds(4);
inline constexpr float kHighlightStrength = 0.12f;

// Starts revealing the row titled `key`; none ends any reveal.
void highlight_row(std::optional<std::string> key, gui::Instant now);
struct Highlight {
  BoundsCell cell;
  float strength = 0;  // 0 to 0.12, the factor of the accent's alpha
};
// Whether the row or header titled `key` is the one to reveal, and how strongly; a claiming
// caller (a row) takes the reveal from the non-claiming ones (group headers) from then on.
std::optional<Highlight> row_highlight(const std::string& key, bool claim, gui::Instant now);
// The cell to scroll to, once per reveal; drops an expired reveal.
BoundsCell take_scroll_target(gui::Instant now);
// Once per render of a settings page: scrolls to the revealed row once and keeps frames coming
// while the reveal lasts.
void current_highlight(const gui::ScrollHandle& scroll, gui::Window& window, gui::App& cx);
// Centres the row vertically in the handle's viewport (nothing for a row never laid out).
void scroll_to_row(const gui::ScrollHandle& scroll, gui::Bounds<gui::Pixels> row);

// ---- builders
// The pill saying where the page's settings live: "This workspace", "On {host}" / "This host",
// "This computer"; id "scope-{label}", its note as the tooltip.
gui::AnyElement scope_note(Scope scope, const std::optional<std::string>& host_name = std::nullopt);
gui::AnyElement page_header(const Page& page, const std::optional<std::string>& title = std::nullopt,
                            const std::optional<std::string>& host_name = std::nullopt);
// A titled group: 2 rem above the first of its page, 3 rem above the others.
gui::AnyElement group(const std::string& title, const std::string& description, bool first,
                      std::optional<gui::AnyElement> note, gui::AnyElement body);
// A titled group of rows in one card, after other content.
gui::AnyElement section(const std::string& title, const std::string& description, std::vector<gui::AnyElement> rows);
gui::AnyElement card(std::vector<gui::AnyElement> rows);
// Title and description on the left, the control on the right; a divider under all but the last.
gui::AnyElement setting_row(const std::string& title, const std::optional<std::string>& description,
                            std::optional<gui::AnyElement> control, bool last);
// The same with a note (an error line, as a rule) under the description.
gui::AnyElement setting_row(const std::string& title, const std::optional<std::string>& description,
                            std::optional<gui::AnyElement> note, std::optional<gui::AnyElement> control, bool last);
// The same without the search key: a row whose title repeats that of the setting a search finds
// elsewhere on its page, which alone lights up ("Agent finished" the event and the alert sound).
gui::AnyElement unsearched_setting_row(const std::string& title, const std::optional<std::string>& description,
                                       std::optional<gui::AnyElement> control, bool last);
// The same with a mark (an info icon, as a rule) beside the title.
gui::AnyElement marked_setting_row(const std::string& title, gui::AnyElement mark, const std::optional<std::string>& description,
                                   std::optional<gui::AnyElement> control, bool last);
// The placeholder of a row whose value has not arrived: bars "{key}-label", "{key}-text" and
// "{key}-control" (the last of the given, scaled size).
gui::AnyElement loading_row(const std::string& key, float control_width, float control_height, bool last);
// A bar pulsing over each 1.6 s: full, half at mid-cycle, full again.
gui::AnyElement skeleton_bar(gui::SharedString id, float width, float height);
float skeleton_opacity(float period_fraction);
// An 11 px line in the danger colour, at most 240 px wide.
gui::AnyElement error_line(const std::string& text);
// A text field's box on a settings row: `width` wide, at least 32 px tall, its border red on error.
gui::Div field_box(gui::AnyView input, const std::string& id, float width, bool error);

gui::Hsla tone_color(StatusTone tone);
// A settings row whose title carries a status dot.
gui::AnyElement status_row(StatusTone tone, const std::string& title, const std::string& description,
                           gui::AnyElement trailing, bool last = true);
// A status row whose control re-checks the tool ("{name}-check": "Checking…" while `checking`),
// followed, when there is a hint and there are commands, by the hint and the commands in a code
// box with "{name}-copy", which copies them one a line. `badge` stands before the button.
gui::AnyElement tool_check_card(bool checking, const std::string& name, StatusTone tone, const std::string& title,
                                const std::string& description, const std::optional<std::string>& hint,
                                const std::vector<std::string>& commands, const std::optional<std::string>& badge,
                                std::function<void(gui::Window&, gui::App&)> on_check, bool last = true);
// The container of a row the page builds by itself, lit up while the settings search reveals `key`
// (16 px beyond the row on both sides); the caller puts the row in as its last child.
gui::Div with_search_highlight(const std::string& key, gui::Div container);

// One chip per option; a click tells the handler whether the chip was the current one and its value.
template <class V>
struct Option {
  V value;
  std::string label;
};
// A chip is a tab stop, ringed while focused; Enter or Space picks it as a click does.
gui::AnyElement option_chip(gui::App& cx, const std::string& id_prefix, const std::string& label, bool current,
                            std::function<void(bool was_current, gui::Window&, gui::App&)> click);
gui::Div option_strip();
template <class V>
gui::AnyElement option_group(gui::App& cx, const std::string& id_prefix, const std::vector<Option<V>>& options, const V& current,
                             std::function<void(bool was_current, V value, gui::Window&, gui::App&)> on_pick) {
  auto strip = option_strip();
  for (const Option<V>& o : options) {
    bool is_current = o.value == current;
    strip.child(option_chip(cx, id_prefix, o.label, is_current,
                            [on_pick, value = o.value](bool was, gui::Window& w, gui::App& cx) { on_pick(was, value, w, cx); }));
  }
  return strip;
}

}  // namespace settings
