#include "views/sidebar/tree_conversation.h"

#include <algorithm>

#include "views/sidebar/open.h"
#include "views/sidebar/queries.h"
#include "views/sidebar/tree_menus.h"
#include "views/sidebar/tree_agent_card.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/status.h"

namespace sidebar {

using gui::px;
using gui::rems;
using ui::zpx;

std::string conversation_title(const api::ConversationSummary& c) {
  if (c.tab && c.tab->label_source == api::LabelSource::Name) return c.tab->label;
  if (c.tab && c.tab->label_source == api::LabelSource::Number) {
    std::string out = "Tab " + std::to_string(c.tab->number);
    if (c.tab->pane != 0) out += " › " + std::to_string(c.tab->pane + 1);
    return out;
  }
  return c.title;
}

ConversationBadge conversation_badge_kind(const api::ConversationSummary& c) {
  bool idle = c.activity == api::AgentActivity::Idle;
  if (idle && c.waiting && c.waiting->kind == api::WaitingKind::Queued) return ConversationBadge::Queued;
  if (idle && c.waiting && c.waiting->kind == api::WaitingKind::Background) return ConversationBadge::Background;
  bool all_done = !c.steps.empty() && std::all_of(c.steps.begin(), c.steps.end(), [](const auto& s) { return s.done; });
  if (idle && all_done && !c.seen) return ConversationBadge::Done;
  switch (c.activity) {
    case api::AgentActivity::Idle: return ConversationBadge::Idle;
    case api::AgentActivity::Working: return ConversationBadge::Working;
    case api::AgentActivity::Blocked: return ConversationBadge::Blocked;
  }
  return ConversationBadge::Idle;
}

namespace {

gui::AnyElement badge(ConversationBadge kind, float size) {
  switch (kind) {
    case ConversationBadge::Queued: return ui::queue_status_dot(0, size);
    case ConversationBadge::Background: return ui::queue_status_dot(1, size);
    case ConversationBadge::Done: return ui::done_status_dot(0, true, size);
    case ConversationBadge::Idle: return ui::status_dot(0, size);
    case ConversationBadge::Working: return ui::status_dot(1, size);
    case ConversationBadge::Blocked: return ui::status_dot(2, size);
  }
  return ui::status_dot(0, size);
}

}  // namespace

gui::AnyElement render_conversation_row(Sidebar& s, const api::ConversationSummary& c, gui::AnyElement label,
                                        const std::optional<std::string>& trailing, gui::Context<Sidebar>& cx) {
  const auto& p = ui::pal();
  float z = ui::zoom();
  std::size_t done = static_cast<std::size_t>(std::count_if(c.steps.begin(), c.steps.end(), [](const auto& st) { return st.done; }));
  const std::string* selected_space = selected_space_id(s);
  const std::string* selected_tab = selected_tab_id(s);
  bool selected = selected_space && *selected_space == c.space_id && c.tab && selected_tab && *selected_tab == c.tab->id;
  std::string group = "conversation-row." + c.id;
  auto row = gui::div().id("conversation." + c.id).group(group).relative_().flex().flex_none().items_center().gap(zpx(8))
                 .h(zpx(28)).px_(zpx(8)).rounded(zpx(6)).font_weight(gui::FontWeight::Medium).text_size(zpx(13))
                 .text_color(p.fg_subtle).cursor_pointer()
                 .hover([h = p.hover, fg = p.fg_muted](gui::StyleRefinement& st) { st.bg(h).text_color(fg); });
  if (selected) row.bg(p.hover).text_color(p.fg);
  std::optional<ui::BadgeHover> ring;
  if (!selected) ring = ui::BadgeHover{group, p.hover};
  row.child(gui::div().id("glyph.conversation." + c.id).flex_none().child(
      ui::badged_icon(ui::icon("sparkle", p.fg_subtle, 14 * z), badge(conversation_badge_kind(c), 9 * z),
                      selected ? p.hover : p.app, ring)));
  row.child(std::move(label));
  if (trailing) {
    row.child(gui::div().id("conversation." + c.id + ".trailing").flex_none().max_w(gui::relative(0.45f)).text_size(zpx(12))
                  .text_color(p.fg_faint).truncate().child(*trailing));
  } else if (!c.steps.empty()) {
    row.child(gui::div().id("conversation." + c.id + ".progress").flex_none().text_size(zpx(12)).text_color(p.fg_faint)
                  .child(std::to_string(done) + "/" + std::to_string(c.steps.size())));
  }
  std::optional<std::string> tab_id = c.tab ? std::optional(c.tab->id) : std::nullopt;
  row.on_click(gui::listener(cx.weak_entity(), [space_id = c.space_id, id = c.id, tab_id](Sidebar& me, const gui::ClickEvent&,
                                                                                          gui::Window&, gui::Context<Sidebar>& x) {
    // Only a space the sidebar shows is opened.
    if (!find_space(me, space_id)) return;
    open_space(me, space_id, tab_id, std::nullopt, id, x);
  }));
  row = attach_page_drag(false, std::move(row), SpacePlace{c.space_id, tab_id, std::nullopt, c.space_id});
  render_agent_card(s, row, c, std::nullopt, "conversation." + c.id, cx);
  return gui::AnyElement(std::move(row));
}

gui::AnyElement render_conversation_item(Sidebar& s, const api::ConversationSummary& c, const std::optional<std::string>& trailing,
                                         gui::Context<Sidebar>& cx) {
  auto label = gui::div().id("conversation." + c.id + ".title").flex_1().min_w_0().truncate().child(conversation_title(c));
  return render_conversation_row(s, c, gui::AnyElement(std::move(label)), trailing, cx);
}

}  // namespace sidebar
