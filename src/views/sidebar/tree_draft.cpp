// The draft offer of a space row: keep the folder as a space, or open the space it already is.
#include "views/sidebar/actions.h"
#include "views/sidebar/tree_parts.h"
#include "views/ui/extras.h"
#include "views/ui/common.h"

namespace sidebar {

using gui::rems;
using ui::zpx;

gui::Div draft_offer(const api::SpaceSummary& space, gui::Context<Sidebar>& cx) {
  const auto& p = ui::pal();
  bool existing = space.draft && space.draft->existing_space_id.has_value();
  auto button = gui::div().id("draft-offer-" + space.id).flex_none().cursor_pointer().px_(rems(0.375f)).rounded(zpx(4))
                    .border_1().border_color(p.line).text_size(zpx(12)).text_color(p.fg_subtle)
                    .hover([h = p.hover, fg = p.fg](gui::StyleRefinement& st) { st.bg(h).text_color(fg); })
                    .tooltip(ui::sidebar_tooltip(gui::SharedString(std::string(existing ? "This folder is already a space: open it here"
                                                                                        : "Keep this folder as a space"))))
                    .child(gui::SharedString(std::string(existing ? "Open existing" : "Keep")));
  button.on_click(gui::listener(cx.weak_entity(), [id = space.id, existing](Sidebar& me, const gui::ClickEvent&, gui::Window& w,
                                                                           gui::Context<Sidebar>& c) {
    w.stop_propagation();  // the row neither folds nor opens
    if (existing) adopt_draft(me, id, w, c);
    else keep_draft(me, id, w, c);
  }));
  return button;
}

}  // namespace sidebar
