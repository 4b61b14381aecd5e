/*
 * Turns a document's links into interface rows, a label with an unlink button beside it. A link is
 * looked up by id among the names of its own kind: a match gives the label its name, and without
 * one a "Missing" text stands. The click handlers share one copy of the caller's actions, because
 * they run after the call has returned and its reference parameters may be gone.
 */
#include "views/context_panel/place_rows.h"

#include <memory>

#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/tooltips.h"

namespace editor_details {

using gui::rems;

std::vector<gui::AnyElement> place_rows(const std::vector<api::DocumentLink>& links, std::size_t first, const Names& spaces,
                                        const Names& groups, const PlaceActions& actions) {
  const auto& p = ui::pal();
  const float z = ui::zoom();
  auto shared = std::make_shared<const PlaceActions>(actions);
  std::vector<gui::AnyElement> out;
  for (std::size_t i = 0; i < links.size(); ++i) {
    const api::DocumentLink& link = links[i];
    // Ids go on from `first`: with first = 2, links 0 and 1 become details-link-2 and
    // details-link-3, so two lists under one parent can keep their ids apart.
    const std::size_t n = first + i;
    const bool space = link.kind == api::DocumentLinkKind::Space;
    std::string name = std::string("Missing ") + (space ? "space" : "group");
    bool found = false;
    // The first match wins if an id occurs twice.
    for (const auto& [id, known] : space ? spaces : groups)
      if (id == link.id) {
        name = known;
        found = true;
        break;
      }
    // Only a space the workspace has can be opened; a group or a missing space is a plain label.
    const bool opens = space && found;
    auto place = gui::div()
                     .id(gui::SharedString("details-link-" + std::to_string(n)))
                     .flex_1()
                     .min_w(gui::px(0))
                     .h(ui::zpx(28))
                     .flex()
                     .flex_row()
                     .items_center()
                     .gap(rems(0.5f))
                     .px_(rems(0.5f))
                     .rounded(ui::zpx(6))
                     .text_size(ui::zpx(13))
                     .text_color(p.fg_muted)
                     .child(gui::div().flex_none().child(ui::icon(space ? "branch" : "folder", p.fg_subtle, 14 * z)))
                     .child(gui::div().min_w(gui::px(0)).flex_shrink().truncate().child(gui::SharedString(name)));
    if (opens)
      place.cursor_pointer()
          .hover([h = p.hover, fg = p.fg](gui::StyleRefinement& s) { s.bg(h).text_color(fg); })
          .on_click([shared, id = link.id](const gui::ClickEvent&, gui::Window& w, gui::App& cx) {
            // Calling an empty std::function throws, so an action the caller left unset makes the
            // click do nothing.
            if (shared->open_space) shared->open_space(id, w, cx);
          });
    // The button keeps its size (flex_none) while a long name beside it is truncated.
    auto unlink = gui::div()
                      .id(gui::SharedString("details-unlink-" + std::to_string(n)))
                      .flex_none()
                      .size(ui::zpx(24))
                      .flex()
                      .items_center()
                      .justify_center()
                      .rounded(ui::zpx(6))
                      .cursor_pointer()
                      .hover([h = p.hover](gui::StyleRefinement& s) { s.bg(h); })
                      .tooltip(ui::text_tooltip("Unlink", {}))
                      .child(ui::icon("close", p.fg_faint, 12 * z))
                      .on_click([shared, link](const gui::ClickEvent&, gui::Window& w, gui::App& cx) {
                        if (shared->unlink) shared->unlink(link, w, cx);
                      });
    out.emplace_back(gui::div().w_full().flex().flex_row().items_center().child(std::move(place)).child(std::move(unlink)));
  }
  return out;
}

}  // namespace editor_details
