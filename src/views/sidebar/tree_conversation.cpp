/*
 * Draws the sidebar row of one conversation and works out what it shows: title, status badge,
 * context meter and pull request badges. render_conversation_item makes the title and passes it to
 * render_conversation_row, which builds the row with its click and hover card. The item then adds
 * drag and middle click for a conversation in a tab and wraps the finished row in its menu. The
 * status is derived once, in conversation_badge_kind, and the dot only translates it. Nothing is
 * kept here between draws; the rows read the sidebar and the app's inbox store.
 */
#include "views/sidebar/tree_conversation.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "state/agent_status.h"
#include "views/chat/inbox_watch.h"
#include "views/sidebar/inbox.h"
#include "views/sidebar/menus.h"
#include "views/sidebar/open.h"
#include "views/sidebar/queries.h"
#include "views/sidebar/tree_menus.h"
#include "views/sidebar/tree_pulls.h"
#include "views/sidebar/tree_agent_card.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/rows.h"
#include "views/ui/status.h"

namespace sidebar {

using gui::px;
using gui::rems;
using ui::zpx;

// A tab's label is used only when it comes from a name, and a numbered tab is spelled out from its
// number. The pane index counts from 0 and is shown from 1 except for the first: tab 3 gives "Tab
// 3" for pane 0 and "Tab 3 › 2" for pane 1. Any other label source falls back to the
// conversation's own title.
std::string conversation_title(const api::ConversationSummary& c) {
  if (c.tab && c.tab->label_source == api::LabelSource::Name) return c.tab->label;
  if (c.tab && c.tab->label_source == api::LabelSource::Number) {
    std::string out = "Tab " + std::to_string(c.tab->number);
    if (c.tab->pane != 0) out += " › " + std::to_string(c.tab->pane + 1);
    return out;
  }
  return c.title;
}

// The order of the tests is the priority. An idle agent with queued or background work shows that
// even when all its steps are done, and Done has to be tested before the switch, which would
// report the same agent as Idle. Once the conversation is seen, Done turns back into Idle.
ConversationBadge conversation_badge_kind(const api::ConversationSummary& c) {
  bool idle = c.activity == api::AgentActivity::Idle;
  if (idle && c.waiting && c.waiting->kind == api::WaitingKind::Queued) return ConversationBadge::Queued;
  if (idle && c.waiting && c.waiting->kind == api::WaitingKind::Background) return ConversationBadge::Background;
  // all_of is true for an empty range, so a conversation without steps is excluded explicitly.
  bool all_done = !c.steps.empty() && std::all_of(c.steps.begin(), c.steps.end(), [](const auto& s) { return s.done; });
  if (idle && all_done && !c.seen) return ConversationBadge::Done;
  switch (c.activity) {
    case api::AgentActivity::Idle: return ConversationBadge::Idle;
    case api::AgentActivity::Working: return ConversationBadge::Working;
    case api::AgentActivity::Blocked: return ConversationBadge::Blocked;
  }
  // Reached only if the activity holds a value outside the three enumerators.
  return ConversationBadge::Idle;
}

gui::AnyElement conversation_status_dot(const api::ConversationSummary& c, float size) {
  switch (conversation_badge_kind(c)) {
    case ConversationBadge::Queued: return ui::queue_status_dot(0, size);
    case ConversationBadge::Background: return ui::queue_status_dot(1, size);
    case ConversationBadge::Done: return ui::done_status_dot(0, true, size);
    case ConversationBadge::Idle: return ui::status_dot(0, size);
    case ConversationBadge::Working: return ui::status_dot(1, size);
    case ConversationBadge::Blocked: return ui::status_dot(2, size);
  }
  return ui::status_dot(0, size);
}


// A fixed colour of the palette: a context filling up.
constexpr gui::Hsla kContextAmber{47.5f / 360.0f, 1.0f, 0.4706f, 1.0f};  // #f0bf00

gui::AnyElement conversation_badge(double context_percent) {
  const auto& p = ui::pal();
  // NaN is caught first because clamp would let it through, and it has no valid conversion to the
  // integer printed below.
  double pct = std::isnan(context_percent) ? 0.0 : std::clamp(context_percent, 0.0, 100.0);
  // The limits are tested on the unrounded value while the text is rounded: 74.6 draws just the
  // bar, and 89.6 reads "90%" but is still amber.
  gui::Hsla colour = pct >= 90 ? p.danger : pct >= 75 ? kContextAmber : p.fg_subtle;
  auto group = gui::div().id("context-meter").flex().flex_none().items_center().gap(zpx(4)).text_size(zpx(12));
  if (pct >= 75) group.child(gui::div().text_color(colour).child(std::to_string(static_cast<long>(std::nearbyint(pct))) + "%"));
  // The filled part is a share of the 14 wide track, so 50 percent fills 7.
  group.child(gui::div().w(zpx(14)).h(zpx(3)).rounded(zpx(9999)).bg(p.line).overflow_hidden().child(
      gui::div().h_full().w(zpx(14.0f * static_cast<float>(pct / 100.0))).rounded(zpx(9999)).bg(colour)));
  return gui::AnyElement(std::move(group));
}

// Each reference gives one badge, in the same order. Its state starts as "OPEN" and stays so while
// the pull requests are not loaded or none of them matches.
std::vector<api::PullRequestBadge> conversation_pull_requests(const Sidebar& s, const api::ConversationSummary& c) {
  std::vector<api::PullRequestBadge> out;
  for (const auto& ref : c.pull_requests) {
    api::PullRequestBadge b{ref.number, ref.url, "OPEN", false};
    if (const auto* groups = s.pull_requests.value()) {
      for (const auto& g : *groups) {
        for (const auto& pr : g.pull_requests) {
          // Matching goes by URL, as pull requests of different repositories can share a number.
          if (pr.url != ref.url) continue;
          if (pr.status == api::PullRequestStatus::Merged) b.state = "MERGED";
          else if (pr.status == api::PullRequestStatus::Closed) b.state = "CLOSED";
          // A draft keeps the state "OPEN" and is told apart by this flag alone.
          b.is_draft = pr.status == api::PullRequestStatus::Draft;
        }
      }
    }
    out.push_back(std::move(b));
  }
  return out;
}

// Builds the row around a label made by the caller and returns the bare element, so the caller can
// still add to it. The tool logo is chosen by the part of the seat before the first colon; without
// a colon the whole seat is used. pane_id serves only to find the inbox entry.
gui::Div render_conversation_row(Sidebar& s, const api::ConversationSummary& c, gui::AnyElement label,
                                 const std::optional<std::string>& trailing, gui::Context<Sidebar>& cx,
                                 const std::string& pane_id) {
  const auto& p = ui::pal();
  float z = ui::zoom();
  std::size_t done = static_cast<std::size_t>(std::count_if(c.steps.begin(), c.steps.end(), [](const auto& st) { return st.done; }));
  const std::string* selected_space = selected_space_id(s);
  const std::string* selected_tab = selected_tab_id(s);
  // Both the space and the tab must match, so a conversation without a tab is never shown as
  // selected.
  bool selected = selected_space && *selected_space == c.space_id && c.tab && selected_tab && *selected_tab == c.tab->id;
  std::string group = "conversation-row." + c.id;
  auto row = gui::div().id("conversation." + c.id).group(group).relative_().flex().flex_none().items_center().gap(zpx(8))
                 .h(zpx(28)).px_(zpx(8)).rounded(zpx(6)).font_weight(gui::FontWeight::Medium).text_size(zpx(13))
                 .text_color(p.fg_subtle).cursor_pointer()
                 .hover([h = p.hover, fg = p.fg_muted](gui::StyleRefinement& st) { st.bg(h).text_color(fg); });
  if (selected) row.bg(p.hover).text_color(p.fg);
  row.child(record_row_bounds(c.id, s.row_bounds));
  std::optional<ui::BadgeHover> ring;
  // A selected row already has the hover colour as its background, so its badge needs no separate
  // colour on hover.
  if (!selected) ring = ui::BadgeHover{group, p.hover};
  // The entity glyph: resting on it tells the agent's status and keeps the row's card away.
  row.child(entity_icon::glyph(
      ui::badged_icon(ui::tool_logo(c.seat.substr(0, c.seat.find(':')), 14 * z), conversation_status_dot(c, 9 * z),
                      selected ? p.hover : p.app, ring),
      gui::SharedString("glyph.conversation." + c.id), agent_status::for_row(c, std::nullopt)));
  row.child(std::move(label));
  if (auto entry = inbox::state(cx.app()).store.entry_for(c.id, pane_id)) {
    // The pill's width takes into account whether a trailing text or the step count will also need
    // room in the row.
    bool wide = inbox_pill_wide(s, c.id, trailing.has_value() || !c.steps.empty());
    // The callback keeps its own copy of the entry and reaches the sidebar through a weak handle,
    // so it neither depends on this call's locals nor keeps the sidebar alive. The menu is built
    // when the callback runs, with the inbox store as it is then.
    row.child(inbox_pill(*entry, "row-" + c.id, wide,
                         [weak = cx.weak_entity(), entry = *entry](gui::Point<gui::Pixels> at, gui::Window& w, gui::App& app) {
                           weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c2) {
                             show_wide_menu_at(me, held_prompts_menu(entry, me.client, inbox::state(c2.app()).store), w, c2, at);
                           });
                         }));
  }
  if (c.context_percent) row.child(conversation_badge(*c.context_percent));
  // The trailing text takes the place of the step count; the two are never shown together.
  if (trailing) {
    row.child(gui::div().id("conversation." + c.id + ".trailing").flex_none().max_w(gui::relative(0.45f)).text_size(zpx(12))
                  .text_color(p.fg_faint).truncate().child(*trailing));
  } else if (!c.steps.empty()) {
    row.child(gui::div().id("conversation." + c.id + ".progress").flex_none().text_size(zpx(12)).text_color(p.fg_faint)
                  .child(std::to_string(done) + "/" + std::to_string(c.steps.size())));
  }
  std::optional<std::string> tab_id = c.tab ? std::optional(c.tab->id) : std::nullopt;
  // The ids are captured by value because the click comes after this call, when c may no longer
  // exist.
  row.on_click(gui::listener(cx.weak_entity(), [space_id = c.space_id, id = c.id, tab_id](Sidebar& me, const gui::ClickEvent&,
                                                                                          gui::Window&, gui::Context<Sidebar>& x) {
    // Only a space the sidebar shows is opened.
    if (!find_space(me, space_id)) return;
    open_space(me, space_id, tab_id, std::nullopt, id, x);
  }));
  if (auto chip = pull_request_chip_row(c.space_id, conversation_pull_requests(s, c), cx)) row.child(std::move(*chip));
  render_agent_card(s, row, c, std::nullopt, "conversation." + c.id, cx);
  return row;
}

gui::AnyElement render_conversation_item(Sidebar& s, const api::ConversationSummary& c, const std::optional<std::string>& trailing,
                                         gui::Context<Sidebar>& cx) {
  auto label = gui::div().id("conversation." + c.id + ".title").flex_1().min_w_0().truncate().child(conversation_title(c));
  auto row = render_conversation_row(s, c, gui::AnyElement(std::move(label)), trailing, cx);
  // A conversation in a tab stands for that tab: it drags as its page, a middle press opens it in
  // a new tab and its menu starts with "Open in new tab".
  RowTarget target;
  // Without a tab, or when archived, the target stays at its default: the row gets no drag or
  // middle click, and the menu's open request is made from that default.
  if (c.tab && !c.archived) {
    std::string name = c.space_id;
    // If the sidebar does not list the space, its id stands in for the name.
    if (auto sp = find_space(s, c.space_id)) name = sp->name;
    target = SpacePlace{c.space_id, c.tab->id, std::nullopt, name};
    // This call and the next take the row by value and return it, so each result must be assigned
    // back before the row is used again.
    row = attach_page_drag(false, std::move(row), target, conversation_title(c));
    row = add_middle_click(std::move(row), target, cx);
  }
  row.w_full();
  // The row is moved into the menu host, so this has to be the last step.
  return conversation_menu_host(cx.app(), "conversation." + c.id, gui::AnyElement(std::move(row)), cx.weak_entity(), c,
                                open_request_of(target));
}

}  // namespace sidebar
