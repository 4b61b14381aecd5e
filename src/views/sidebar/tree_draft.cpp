// The draft offer of a space row: keep the folder as a space, or open the space it already is.
#include <memory>

#include "kit/root.h"
#include "state/changes.h"
#include "views/sidebar/open.h"
#include "views/sidebar/tree_parts.h"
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
                    .tooltip_text(gui::SharedString(std::string(existing ? "This folder is already a space: open it here"
                                                                          : "Keep this folder as a space")))
                    .child(gui::SharedString(std::string(existing ? "Open existing" : "Keep")));
  button.on_click(gui::listener(cx.weak_entity(), [id = space.id, existing](Sidebar& me, const gui::ClickEvent&, gui::Window& w,
                                                                           gui::Context<Sidebar>& c) {
    w.stop_propagation();
    // An adopted draft counts as settled from the start, whatever the answer.
    if (existing) me.draft_space_ids.insert(id);
    auto work = std::make_shared<gui::Task<api::Result<api::Created>>>(c.background_spawn([client = me.client, id, existing] {
      return existing ? client.post_space_draft_adopt(id) : client.post_space_keep(id);
    }));
    const gui::WindowId window_id = w.id();
    c.spawn([work, window_id, existing](gui::WeakEntity<Sidebar> self, gui::AsyncApp acx) -> gui::Task<void> {
       auto answer = std::move(*work);
       api::Result<api::Created> result = co_await answer;
       gui::App* app = acx.app();
       auto entity = self.upgrade();
       if (!app || !entity) co_return;
       app->update_window(window_id, [&](gui::Window& win, gui::App& a) {
         entity->update(a, [&](Sidebar& me2, gui::Context<Sidebar>& c2) {
           if (!result) {
             kit::push_notification(win, a, api::failure_text(existing ? "Not opened" : "Not kept", result.error()));
             return;
           }
           if (!existing) me2.draft_space_ids.insert(result->id);
           changes::bump(changes::ChangeTopic::Workspaces);
           me2.request_reload();
           c2.emit(SidebarEvent(DataChanged{}));
           open_space(me2, result->id, std::nullopt, std::nullopt, std::nullopt, c2);
         });
       });
     }).detach();
  }));
  return button;
}

}  // namespace sidebar
