/*
 * Builds small sidebar and page pieces, each from the palette and zoom read at the moment of the
 * call, so an element has to be rebuilt to follow a change of either. avatar falls back to
 * avatar_letter when it has no picture. sidebar_tooltip instead returns a function, which decides
 * at each call whether its text may show.
 */
#include "views/ui/extras.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cmath>

#include "kit/controls.h"
#include "base/unicode_text.h"
#include "views/ui/common.h"
#include "views/ui/rows.h"
#include "views/ui/tooltips.h"

namespace ui {

using gui::px;

gui::Div more_button(gui::SharedString id, bool active, BoundsCell anchor) {
  const auto& p = pal();
  float z = zoom();
  auto b = gui::div().id(std::move(id)).relative_().size(px(24 * z)).flex_none().flex().items_center().justify_center().rounded(px(9999))
               .cursor_pointer().hover([h = p.hover](gui::StyleRefinement& s) { s.bg(h); });
  if (active) b.bg(p.hover);
  b.child(icon("more", active ? p.fg : p.fg_subtle, 14 * z));
  // The probe covers the whole button, so the bounds it reports are the button's own. Its absolute
  // position keeps it out of the flex row, where it would push the icon off centre.
  b.child(bounds_probe(std::move(anchor)).absolute().top(px(0)).left(px(0)).size_full());
  b.tooltip(kit::tooltip("View options"));
  return b;
}

gui::Entity<kit::TextEditor> new_input(gui::SharedString placeholder, gui::App& cx) {
  auto o = kit::EditorOptions::text_area(1, 12, std::move(placeholder));
  o.newline_on_enter = false;  // Enter submits; shift-Enter breaks the line
  return kit::TextEditor::make(cx, o);
}


gui::Svg issue_state_icon(api::IssueStatus status, float size) {
  const auto& p = pal();
  switch (status) {
    case api::IssueStatus::Backlog: return icon("issue-backlog", p.status_backlog_glyph, size);
    case api::IssueStatus::Todo: return icon("issue-todo", p.status_todo_glyph, size);
    case api::IssueStatus::InProgress: return icon("issue-in-progress", p.in_progress, size);
    case api::IssueStatus::InReview: return icon("issue-in-review", p.in_review, size);
    case api::IssueStatus::Done: return icon("issue-done", p.issue_done, size);
    // Canceled shares the return below with values outside the enumerators.
    case api::IssueStatus::Canceled: break;
  }
  return icon("issue-canceled", p.canceled, size);
}

// "app/robot" gives "R". Unlike entity_icon::initial it does not trim, and an empty name, or
// "app/" alone, gives an empty string.
std::string avatar_letter(std::string_view name) {
  if (name.size() >= 4 && name.substr(0, 4) == "app/") name.remove_prefix(4);
  if (name.empty()) return "";
  std::size_t i = 0;
  std::string first;
  unicode_text::append(first, unicode_text::next(name, i));
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(first.data(), static_cast<int32_t>(first.size())));
  // The root locale keeps the result the same on every system; under Turkish rules "i" would
  // become a dotted capital. One character can grow to two, as "ß" becomes "SS".
  u.toUpper(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

gui::AnyElement avatar(std::string_view name, std::shared_ptr<const gui::RenderImage> image) {
  float z = zoom();
  if (image) return gui::img(std::move(image)).size(px(16 * z)).flex_none().rounded(px(9999));
  const auto& p = pal();
  return gui::div().size(px(16 * z)).flex_none().rounded(px(9999)).flex().items_center().justify_center().bg(p.control)
      .text_size(px(9 * z)).text_color(p.fg_subtle).child(gui::SharedString(avatar_letter(name)));
}

std::function<gui::AnyView(gui::Window&, gui::App&)> sidebar_tooltip(gui::SharedString text) {
  // Built once and captured by copy, so the returned function can be called repeatedly.
  auto plain = kit::tooltip(std::move(text));
  return [plain](gui::Window& w, gui::App& cx) {
    // Over the rows a drag passes, a tooltip would hide the drop places: none while dragging.
    if (menu_open() || glyph_hovered() || w.has_active_drag()) return hidden_tooltip(cx);
    return plain(w, cx);
  };
}

}  // namespace ui
