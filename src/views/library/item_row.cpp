/*
 * Builds one library row from an item and a time given by the caller, so that one clock reading
 * can serve a whole list. The row is a hover group named after its id, and the pull request badge,
 * the age and the forge button refer to that name, so pointing anywhere at the row changes them
 * together. Title and detail line may shrink and be cut, while the hash and the age keep their
 * width.
 */
#include "views/library/item_row.h"

#include <chrono>

#include "gui/window.h"
#include "state/library/library.h"
#include "state/relative_time.h"
#include "state/shell_prefs.h"
#include "views/ui/common.h"
#include "views/ui/forge.h"
#include "views/ui/icons.h"
#include "views/ui/tooltips.h"

namespace library {

using gui::px;
using gui::rems;

std::int64_t wall_now_ms() {
  // The system clock rather than the steady one: the result is compared with the items' own
  // timestamps, and the steady clock counts from an arbitrary start.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return ms > 0 ? static_cast<std::int64_t>(ms) : 0;
}

namespace {

// Chooses the mark by the kind string; a kind that no test names ends as the document icon. `id`
// has to be the row's own id, because the chip's badge follows the hover group `id + "-row"` that
// item_row creates.
gui::AnyElement mark(const std::string& id, const api::LibraryItem& item, gui::Hsla chip_bg) {
  const auto& p = ui::pal();
  const float s = 14 * ui::zoom();
  const std::string& k = item.kind;
  if (k == "commit") return gui::AnyElement(ui::icon("commit", p.fg_subtle, s));
  // A branch takes the state colour of its pull request when it has one, and the subtle colour
  // otherwise.
  if (k == "branch")
    return gui::AnyElement(ui::icon("branch", item.pull_request ? ui::pull_request_state_color(item.pull_request->status) : p.fg_subtle, s));
  if (k == "pull-request") {
    // The chip needs both the link and the status; with either missing, the plain icon below
    // stands in.
    if (item.url && item.status)
      return gui::AnyElement(ui::pull_request_chip(gui::SharedString(id + "-mark"), *item.url, *item.status, chip_bg,
                                                   ui::BadgeHover{gui::SharedString(id + "-row"), p.hover},
                                                   state::app_mode::current() == api::AppMode::Studio));
    return gui::AnyElement(gui::div().flex_none().mr(ui::zpx(3)).child(ui::icon("pull-request", p.fg_subtle, s)));
  }
  const char* icon = k == "issue" ? "issues" : k == "link" ? "link" : k == "image" ? "image" : k == "artifact" ? "sparkles" : "document";
  return gui::AnyElement(ui::icon(icon, p.fg_subtle, s));
}

}  // namespace

gui::Div item_row(const std::string& id, const api::LibraryItem& item, const std::optional<std::string>& label, std::int64_t now_ms,
                  bool highlighted, gui::Hsla chip_bg) {
  const auto& p = ui::pal();
  const gui::SharedString group(id + "-row");
  auto row = gui::div()
                 .id(gui::SharedString(id))
                 .group(group)
                 .relative_()
                 .w_full()
                 .h(ui::zpx(28))
                 .flex()
                 .flex_row()
                 .items_center()
                 .gap(ui::zpx(6))
                 .pl(ui::zpx(8))
                 .pr(rems(0.5f))
                 .rounded(ui::zpx(6))
                 .text_size(ui::zpx(13))
                 .text_color(p.fg_subtle)
                 .cursor_pointer()
                 .hover([h = p.hover, fg = p.fg_muted](gui::StyleRefinement& s) { s.bg(h).text_color(fg); });
  // The same two colours as on hover, so a row chosen by the keys looks like one under the
  // pointer.
  if (highlighted) row.bg(p.hover).text_color(p.fg_muted);
  // The whole of what a cut title stands for: where it points, else its file, else the title.
  row.tooltip(ui::text_tooltip(gui::SharedString(item.url ? *item.url : item.path ? *item.path : item.title), {}));
  row.child(mark(id, item, chip_bg));
  if (item.kind == "commit")
    row.child(gui::div().flex_none().text_color(p.fg_faint).child(gui::SharedString(short_hash(item.key))));
  // Without min_w_0 a flex child does not become narrower than its text, and truncate would have
  // nothing to cut.
  row.child(gui::div().min_w_0().flex_shrink().truncate().child(gui::SharedString(item.title)));
  std::string detail = detail_line(item, label);
  if (!detail.empty())
    row.child(gui::div().min_w_0().flex_shrink().truncate().text_size(ui::zpx(12)).text_color(p.fg_faint).child(gui::SharedString(detail)));
  // The link is part of the condition, so `*item.url` below is read only when it is set.
  const bool forge = item.kind == "pull-request" && item.url;
  auto age = gui::div()
                 .id(gui::SharedString(id + "-age"))
                 .flex_none()
                 .pl(rems(0.5f))
                 .whitespace_nowrap()
                 .text_size(ui::zpx(12))
                 .text_color(p.fg_faint)
                 .child(gui::SharedString(relative_time::short_age(millis(item.last_at), now_ms)));
  // The age hides under the same condition that adds the button, and on the same group's hover, so
  // one takes the other's place.
  if (forge) age.group_hover(group, [](gui::StyleRefinement& s) { s.visible = false; });
  row.child(std::move(age));
  if (forge) {
    // A copy, because the click handler can run after `item` is gone.
    std::string url = *item.url;
    row.child(gui::div()
                  .id(gui::SharedString(id + "-forge"))
                  .absolute()
                  .right(ui::zpx(4))
                  .top(ui::zpx(4))  // in the 28 px row's middle, where the age it replaces stands
                  .size(ui::zpx(20))
                  .flex()
                  .items_center()
                  .justify_center()
                  .rounded(ui::zpx(6))
                  .cursor_pointer()
                  .invisible()
                  .group_hover(group, [](gui::StyleRefinement& s) { s.visible = true; })
                  .hover([c = p.control](gui::StyleRefinement& s) { s.bg(c); })
                  .tooltip(ui::text_tooltip(gui::SharedString(forge_link_label(url)), {}))
                  .child(ui::icon("open", p.fg_subtle, 12 * ui::zoom()))
                  .on_mouse_down(gui::MouseButton::Left, [](const gui::MouseDownEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); })
                  .on_click([url](const gui::ClickEvent&, gui::Window& w, gui::App& cx) {
                    // Keeps the click from also reaching the row, where a caller such as the
                    // search has put its own click handler.
                    w.stop_propagation();
                    // A link that safe_link refuses is not handed to the platform, and the click
                    // then has no effect.
                    if (safe_link(url)) cx.platform().open_url(url);
                  }));
  }
  return row;
}

}  // namespace library
