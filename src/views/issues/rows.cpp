// One issue as a list row or a board card, the group headings and their add buttons, and the
// small builders they share: the round button, the priority icon, the label chip.
#include "gui/window.h"
#include "state/forge_wording.h"
#include "state/relative_time.h"
#include "state/saved_page.h"
#include "theme/palette.h"
#include "views/issues/page.h"
#include "views/issues/parts.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/extras.h"
#include "views/ui/page_header.h"
#include "views/ui/icons.h"
#include "views/ui/page_link.h"

using issue_view::Grouping;
using issue_view::Property;
using issue_view::ViewState;
using ui::zpx;

namespace ui {

// The enum's numeric value is the index into the table, so the names must stay in the order in
// which IssuePriority declares its values: value 0 gives "priority-none", value 4 gives
// "priority-low". A further priority needs its entry here, or the lookup reads past the end. The
// size is handed to the icon as it is, so callers in this file pass an already converted
// `zpx(n).value`.
gui::Svg issue_priority_icon(api::IssuePriority priority, float size) {
  static constexpr std::string_view kNames[] = {"priority-none", "priority-urgent", "priority-high", "priority-medium", "priority-low"};
  return icon(kNames[static_cast<std::size_t>(priority)], issue_priority_color(priority), size);
}

// High, medium and low share the default colour and differ only by their icon. No priority follows
// the palette, while the other colours are fixed and stay the same under any palette.
gui::Hsla issue_priority_color(api::IssuePriority priority) {
  switch (priority) {
    case api::IssuePriority::None: return pal().fg_subtle;
    case api::IssuePriority::Urgent: return theme::to_hsla(0xe11d48);
    default: return theme::to_hsla(0xd96500);
  }
}

// The label carries its colour as text. Text that does not parse falls back to the subtle
// foreground colour, so a label still gets a visible dot both in its chip and in a group heading.
gui::Hsla issue_label_color(const api::IssueLabel& label) {
  if (auto c = theme::parse_color(label.color)) return theme::to_hsla(*c);
  return pal().fg_subtle;
}

// The chip does not shrink (`flex_none`), so in a crowded strip it wraps as a whole instead of
// being squeezed. Its height of 20 matches the height of the trailing strip in a list row, which
// therefore shows exactly one line of chips.
gui::AnyElement issue_label_chip(const api::IssueLabel& label) {
  const auto& p = pal();
  return gui::div()
      .flex().flex_none().items_center().h(zpx(20)).gap(zpx(6)).px_(gui::rems(0.5f)).rounded(zpx(9999)).border_1().border_color(p.line)
      .text_size(zpx(11)).font_weight(gui::FontWeight::Medium).text_color(p.fg_muted)
      .child(gui::div().size(zpx(8)).rounded(zpx(9999)).flex_none().bg(issue_label_color(label)))
      .child(gui::SharedString(label.name));
}

}  // namespace ui

namespace issues {

// Returns a plain Div rather than an AnyElement so that the caller can still chain its own
// `on_click`. The id matters beyond identity: the row's handlers pass the same string to below()
// to find the button's bounds when it is pressed from the keyboard.
gui::Div round_icon_button(gui::SharedString id, gui::AnyElement icon, gui::SharedString tooltip) {
  const auto& p = ui::pal();
  // The hover colour is copied into the callback, since the callback runs after this function has
  // returned.
  return gui::div()
      .id(std::move(id)).size(zpx(28)).flex().flex_none().items_center().justify_center().cursor_pointer().rounded(zpx(9999))
      .hover([h = p.control_active](gui::StyleRefinement& s) { s.bg(h); })
      .tooltip_text(std::move(tooltip))
      .child(std::move(icon));
}

}  // namespace issues

namespace {

// Binds a handler to the page through a weak handle, so an element's handler does not keep the
// page alive. The card uses this because it has a Context; issue_row is const and gets the handle
// passed in as `self`.
template <class F>
auto on(gui::Context<IssuesPage>& cx, F f) {
  return gui::listener(cx.weak_entity(), std::move(f));
}

// Gives the point where a menu opens. For a mouse click that is where the button was released; for
// a keyboard click it is the bottom left corner of the element with this id. If no bounds are
// found for the id, the event's own position is kept. In each case the point then moves down by
// zpx(8), which keeps the menu off the pointer or the button.
gui::Point<gui::Pixels> below(const gui::ClickEvent& e, gui::Window& w, std::string_view id) {
  gui::Point<gui::Pixels> at = e.up.position;
  if (e.keyboard)
    if (auto b = w.bounds_of(id)) at = b->bottom_left();
  at.y = at.y + zpx(8);
  return at;
}

// Links are variants, and this picks the first one of type L in stored order; later links of that
// type are not shown on the row or card. It returns null when there is none. The pointer refers
// into `issue.links`, so use it while building the element and don't capture it in a handler.
template <class L>
const L* first_link(const api::IssueEntry& issue) {
  for (const auto& l : issue.links)
    if (const auto* x = std::get_if<L>(&l)) return x;
  return nullptr;
}

// Canceled counts as closed just like done; rows and cards use this to dim the title.
bool closed(api::IssueStatus s) { return s == api::IssueStatus::Done || s == api::IssueStatus::Canceled; }

// 1 gives "1 sub-issue" and 3 gives "3 sub-issues". Zero would read "0 sub-issues", so callers
// check for more than zero first.
std::string sub_issue_text(std::uint32_t n) { return std::to_string(n) + " sub-issue" + (n == 1 ? "" : "s"); }

// In this mode rows and cards leave out the branch, even when the Branch property is switched on.
bool studio() { return state::app_mode::current() == state::AppMode::Studio; }

// The element can be dragged as a link to the issue's page (onto the tab strip, for one).
void page_drag(gui::Div& element, const api::IssueEntry& issue) {
  // The drag carries the saved page with the identifier as its text, and the callback builds the
  // view that is drawn while dragging.
  element.on_drag<page_link::PageDrag>(
      page_link::PageDrag{state::SavedPage(state::saved::Issue{issue.id}), issue.identifier},
      [](const page_link::PageDrag& d, gui::Point<gui::Pixels>, gui::Window&, gui::App& app) {
        // The mode is read when the drag view is built, not when the row was drawn.
        page_link::PageGhost ghost = page_link::PageGhost::from_drag(d, studio());
        return gui::AnyView(app.new_entity<page_link::PageGhost>([ghost](gui::Context<page_link::PageGhost>&) { return ghost; }));
      });
}

// A Ctrl-click opens the issue in a new app tab, as the middle click does; a plain click here.
void open_or_new_tab(IssuesPage& me, const std::string& id, const gui::ClickEvent& e, gui::Window& w, gui::Context<IssuesPage>& c) {
  // Looks at the modifiers of the press, not of the release: letting go of Ctrl before the mouse
  // button still opens a new tab.
  if (e.down.modifiers.control) page_link::open(state::SavedPage(state::saved::Issue{id}), w, c.app());
  else me.open_issue(id, c);
}

// Pull request 12 reads "!12" for a GitLab address and "#12" for others, following each forge's
// own notation. The icon size comes in unconverted (14 or 12) and goes through zpx here, unlike
// the size given to `ui::issue_priority_icon`.
gui::AnyElement pr_fact(const api::IssuePrLink& pr, float icon) {
  const auto& p = ui::pal();
  std::string text = (forge::is_gitlab_url(pr.url) ? "!" : "#") + std::to_string(pr.number);
  return gui::div().flex().flex_none().items_center().gap(gui::rems(0.25f)).text_size(zpx(12)).text_color(p.fg_subtle)
      .child(ui::icon("pull-request", p.fg_subtle, zpx(icon).value)).child(gui::SharedString(text));
}

// Without a maximum width the name may use whatever room its parent leaves, as on a card; a list
// row caps it at 160 so that a long branch name does not push out the other facts.
gui::AnyElement branch_fact(const api::IssueBranchLink& b, float icon, std::optional<float> max_w) {
  const auto& p = ui::pal();
  auto d = gui::div();
  d.flex().min_w_0().items_center().gap(gui::rems(0.25f)).text_size(zpx(12)).text_color(p.fg_subtle);
  if (max_w) d.max_w(zpx(*max_w));
  // The name's box needs `min_w_0`, because a flex item otherwise refuses to get narrower than its
  // text and the name would never be truncated.
  d.child(ui::icon("branch", p.fg_subtle, zpx(icon).value)).child(gui::div().min_w_0().overflow_hidden().truncate().child(gui::SharedString(b.name)));
  return d;
}

}  // namespace

// `entry.issue` must not be null. Two identifiers are in play: `entry.key` names this row, for
// element ids and the selection, while `issue.id` names the issue, for the actions. They are not
// interchangeable, since the key also carries the row's group value, which issue_card reads back
// out of it.
gui::AnyElement IssuesPage::issue_row(const issue_view::RowEntry& entry, const ViewState& state, const Self& self, gui::App& app) const {
  const auto& p = ui::pal();
  const api::IssueEntry& issue = *entry.issue;
  const std::string key(entry.key);
  auto row = gui::div();
  // Each level of nesting indents by 24 after a base of 16: depth 0 starts at 16, depth 2 at 64.
  row.w_full().flex().flex_none().items_center().h(zpx(44)).gap(gui::rems(0.75f)).pl(zpx(16 + 24 * static_cast<float>(entry.depth)))
      .pr(gui::rems(1)).border_b(zpx(1)).border_color(ui::with_alpha(p.panel_line, 0.6f)).text_size(zpx(13)).cursor_pointer()
      .hover([h = p.hover](gui::StyleRefinement& s) { s.bg(h); });
  if (selected == key) row.bg(p.hover);
  // The handlers below capture their own copy of the id, because they run later, when the entry
  // and the issue it points to may have changed.
  std::string id = issue.id;
  if (state.has(Property::Priority)) {
    // One string serves as the button's id and as the key for below(); if the two differed, a
    // keyboard press would no longer place the menu under the button.
    std::string bid = "issue-priority-" + key;
    api::IssuePriority current = issue.priority;
    row.child(::issues::round_icon_button(gui::SharedString(bid), ui::issue_priority_icon(issue.priority, zpx(16).value), "Change priority")
                  .on_click(gui::listener(self, [id, current, bid](IssuesPage& me, const gui::ClickEvent& e, gui::Window& w, gui::Context<IssuesPage>& c) {
                    // The row has a click handler of its own that opens the issue. Without this,
                    // choosing a priority would also leave the list.
                    w.stop_propagation();
                    me.open_priority_menu(id, current, below(e, w, bid), w, c);
                  })));
  }
  if (state.has(Property::Id))
    row.child(gui::div().w(zpx(64)).flex_none().text_size(zpx(12)).text_color(p.fg_subtle).child(gui::SharedString(issue.identifier)));
  if (state.has(Property::Status)) {
    std::string bid = "issue-status-" + key;
    api::IssueStatus current = issue.status;
    row.child(::issues::round_icon_button(gui::SharedString(bid), ui::issue_state_icon(issue.status, zpx(14).value), "Change status")
                  .on_click(gui::listener(self, [id, current, bid](IssuesPage& me, const gui::ClickEvent& e, gui::Window& w, gui::Context<IssuesPage>& c) {
                    // Keeps the click from the row's handler, as for the priority button.
                    w.stop_propagation();
                    me.open_status_menu(id, current, below(e, w, bid), w, c);
                  })));
  }
  // The title may shrink and ends in an ellipsis, but the trailing facts are set to give way
  // before it.
  row.child(gui::div().id(gui::SharedString("issue-title-" + key)).min_w_0().overflow_hidden().truncate().font_weight(gui::FontWeight::Medium)
                .text_color(closed(issue.status) ? p.fg_subtle : p.fg).child(gui::SharedString(issue.title)));
  if (entry.sub_issues > 0) {
    gui::Hsla hover = p.control_active;
    // This pill folds or unfolds the children instead of opening the issue, so its handler stops
    // the click too. It passes the issue's id, not the row's key, to toggle_sub_issues.
    row.child(gui::div()
                  .id(gui::SharedString("issue-subs-" + key)).h(zpx(20)).flex().flex_none().items_center().gap(gui::rems(0.25f))
                  .px_(zpx(6)).rounded(zpx(9999)).border_1().border_color(p.line).text_size(zpx(12)).text_color(p.fg_subtle)
                  .hover([hover](gui::StyleRefinement& s) { s.bg(hover); })
                  .tooltip_text(entry.expanded ? "Fold the sub-issues" : "Show the sub-issues")
                  .child(ui::caret(entry.expanded)).child(gui::SharedString(sub_issue_text(entry.sub_issues)))
                  .on_click(gui::listener(self, [id](IssuesPage& me, const gui::ClickEvent&, gui::Window& w, gui::Context<IssuesPage>& c) {
                    w.stop_propagation();
                    me.toggle_sub_issues(id, c);
                  })));
  }
  // Unlike the facts around it, this badge depends on no display property, so the view options
  // cannot hide it.
  if (issue_view::is_unreviewed(issue))
    row.child(gui::div().flex_none().px_(zpx(6)).rounded(zpx(9999)).text_size(zpx(10)).font_weight(gui::FontWeight::Medium)
                  .text_color(p.accent).bg(ui::with_alpha(p.accent, 0.15f)).child("Not reviewed"));

  auto trailing = gui::div();
  // In a narrow row the facts give way before the title: those that no longer fit wrap onto a
  // second line, which is not shown. The empty first item lets even the first fact wrap away
  // when it is wider than the room left, so that no fact is drawn cut.
  trailing.ml(gui::auto_length()).flex().flex_wrap().flex_shrink(ui::kGivesWayFirst).min_w_0().h(zpx(20)).overflow_hidden()
      .justify_end().items_center().gap(zpx(6)).whitespace_nowrap().line_height(zpx(20));
  trailing.child(gui::div().flex_none().w(gui::px(0)).h(zpx(20)));
  // A label id that find_label cannot resolve is skipped without a placeholder.
  if (state.has(Property::Labels))
    for (const auto& lid : issue.label_ids)
      if (const api::IssueLabel* l = find_label(lid)) trailing.child(ui::issue_label_chip(*l));
  if (state.has(Property::Agent) && issue_view::has_conversation(issue))
    trailing.child(gui::div().id(gui::SharedString("issue-agent-" + key)).flex_none().tooltip_text("An agent was started on it")
                       .child(ui::icon("bot", p.fg_subtle, zpx(14).value)));
  if (state.has(Property::Branch) && !studio())
    if (const auto* b = first_link<api::IssueBranchLink>(issue)) trailing.child(branch_fact(*b, 14, 160));
  if (state.has(Property::Pr))
    if (const auto* pr = first_link<api::IssuePrLink>(issue)) trailing.child(pr_fact(*pr, 14));
  // The workspace names may not be there at all, and an id may have no name; in both cases nothing
  // is drawn.
  if (state.has(Property::Workspace) && workspaces)
    if (auto it = workspaces->find(issue.workspace_id); it != workspaces->end())
      trailing.child(gui::div().flex_none().text_size(zpx(12)).text_color(p.fg_faint).child(gui::SharedString(it->second)));
  // Beside the updated and created dates a bare due date reads as one of them: it says what it is.
  if (state.has(Property::Due) && issue.due_date)
    trailing.child(gui::div().id(gui::SharedString("issue-due-" + key)).flex_none().text_size(zpx(12)).text_color(p.fg_subtle)
                       .tooltip_text("Due date").child(gui::SharedString("Due " + issue_view::short_date(*issue.due_date))));
  // The prefix keeps the ids of the two dates in one row apart, and the key keeps them apart
  // between rows. The fixed width with right alignment lines the dates up in a column down the
  // list. The lambda captures `trailing` by reference, so it must be called before `trailing` is
  // moved into the row.
  auto date = [&](const char* prefix, std::int64_t at, std::string_view tip) {
    trailing.child(gui::div().id(gui::SharedString(std::string(prefix) + key)).w(zpx(56)).flex().justify_end().text_size(zpx(12))
                       .text_color(p.fg_faint).tooltip_text(gui::SharedString(std::string(tip))).child(gui::SharedString(relative_time::month_day(at))));
  };
  if (state.has(Property::Updated)) date("issue-updated-", issue.updated_at, "Updated");
  if (state.has(Property::Created)) date("issue-created-", issue.created_at, "Created");
  row.child(std::move(trailing));
  // Receives the clicks that none of the buttons inside the row has stopped.
  row.on_click(gui::listener(self, [id](IssuesPage& me, const gui::ClickEvent& e, gui::Window& w, gui::Context<IssuesPage>& c) {
    open_or_new_tab(me, id, e, w, c);
  }));
  page_drag(row, issue);
  // The context menu gets the same saved page as the drag, so both refer to the issue in the same
  // way.
  return menu::with_context_menu(app, gui::SharedString("issue-row-" + key), std::move(row),
                                 state::SavedPage(state::saved::Issue{issue.id}), gui::SharedString(issue.identifier));
}

// Builds the board form of an issue. Its priority and status icons are plain pictures, without the
// menus they open in a row. `draggable` chooses between two kinds of drag: moving the issue on the
// board, or carrying a link to its page. A card has one or the other, not both.
gui::AnyElement IssuesPage::issue_card(const issue_view::RowEntry& entry, const ViewState& state, bool draggable,
                                       gui::Context<IssuesPage>& cx) {
  const auto& p = ui::pal();
  const api::IssueEntry& issue = *entry.issue;
  auto card = gui::div();
  card.w_full().flex().flex_col().flex_none().py(zpx(8)).px_(zpx(10)).gap(zpx(6)).rounded(zpx(6)).border_1()
      .border_color(selected == entry.key ? p.accent : p.line).bg(p.panel)
      .shadow({{gui::Hsla{0, 0, 0, 0.1f}, {gui::px(0), zpx(1)}, zpx(3), gui::px(0)},
               {gui::Hsla{0, 0, 0, 0.1f}, {gui::px(0), zpx(1)}, zpx(2), zpx(-1)}})
      .cursor_pointer().hover([h = p.hover](gui::StyleRefinement& s) { s.bg(h); });
  // Fades the card whose issue is being dragged. The comparison is by issue id, so if the issue
  // has several cards on the board, they fade together.
  if (drag_issue == issue.id) card.opacity(0.4f);

  auto top = gui::div();
  top.flex().items_center().gap(zpx(6));
  if (state.has(Property::Priority)) top.child(ui::issue_priority_icon(issue.priority, zpx(14).value));
  if (state.has(Property::Id))
    top.child(gui::div().flex_none().text_size(zpx(12)).text_color(p.fg_subtle).child(gui::SharedString(issue.identifier)));
  if (state.has(Property::Workspace) && workspaces)
    if (auto it = workspaces->find(issue.workspace_id); it != workspaces->end())
      top.child(gui::div().min_w_0().truncate().text_size(zpx(12)).text_color(p.fg_faint).child(gui::SharedString(it->second)));
  // An empty item that takes up the spare width and so pushes the agent and status icons to the
  // right edge.
  top.child(gui::div().flex_1());
  if (state.has(Property::Agent) && issue_view::has_conversation(issue)) top.child(ui::icon("bot", p.fg_subtle, zpx(12).value));
  // When the board is grouped by status, the column heading already shows this icon.
  if (state.has(Property::Status) && state.grouping != Grouping::Status) top.child(ui::issue_state_icon(issue.status, zpx(12).value));
  card.child(std::move(top));
  card.child(gui::div().text_size(zpx(13)).line_height(zpx(20)).font_weight(gui::FontWeight::Medium)
                 .text_color(closed(issue.status) ? p.fg_subtle : p.fg).line_clamp(2).overflow_hidden().text_ellipsis()
                 .child(gui::SharedString(issue.title)));
  if (state.has(Property::Labels)) {
    auto chips = gui::div();
    chips.flex().flex_wrap().gap(gui::rems(0.25f));
    // Tracks whether at least one label was resolved. An empty chip box would still be a child of
    // the card and add a second gap of 6 between title and facts.
    bool any = false;
    for (const auto& lid : issue.label_ids)
      if (const api::IssueLabel* l = find_label(lid)) {
        chips.child(ui::issue_label_chip(*l));
        any = true;
      }
    if (any) card.child(std::move(chips));
  }
  // The facts are looked up before the strip is built, so that a card without any of them gets no
  // empty line at the bottom.
  const auto* pr = state.has(Property::Pr) ? first_link<api::IssuePrLink>(issue) : nullptr;
  const auto* branch = state.has(Property::Branch) && !studio() ? first_link<api::IssueBranchLink>(issue) : nullptr;
  // Includes the check that a due date exists, which makes the later dereference of
  // `issue.due_date` valid.
  bool due = state.has(Property::Due) && issue.due_date;
  if (pr || branch || entry.sub_issues > 0 || due) {
    auto meta = gui::div();
    meta.flex().items_center().gap(gui::rems(0.5f)).min_w_0().text_size(zpx(12)).text_color(p.fg_subtle);
    if (pr) meta.child(pr_fact(*pr, 12));
    if (branch) meta.child(branch_fact(*branch, 12, std::nullopt));
    if (entry.sub_issues > 0) meta.child(gui::div().flex_none().child(gui::SharedString(sub_issue_text(entry.sub_issues))));
    if (due)
      meta.child(gui::div().flex_none().ml(gui::auto_length()).child(gui::SharedString(issue_view::short_date(*issue.due_date))));
    card.child(std::move(meta));
  }
  std::string id = issue.id;
  card.on_click(on(cx, [id](IssuesPage& me, const gui::ClickEvent& e, gui::Window& w, gui::Context<IssuesPage>& c) {
    open_or_new_tab(me, id, e, w, c);
  }));
  if (draggable) {
    // The group this card stands in, read from the row key. A drop on the card means a move into
    // that group.
    std::string value = issue_view::group_value_of_row(entry.key);
    // The ghost serves both as the drag's data and as the view drawn under the pointer. The view
    // is a copy, so the data stays intact for the drop.
    card.on_drag<IssueGhost>(IssueGhost{issue.id, gui::SharedString(issue.title)},
                 [](const IssueGhost& g, gui::Point<gui::Pixels>, gui::Window&, gui::App& app) {
                   IssueGhost copy{g.id, g.title};
                   return gui::AnyView(app.new_entity<IssueGhost>([copy](gui::Context<IssueGhost>&) { return copy; }));
                 });
    // Dropping issue A on the card of issue B calls move_issue with A, B's group value and B's id,
    // so the page knows both the target group and the card that was hit.
    card.on_drop<IssueGhost>(on(cx, [value, id](IssuesPage& me, const IssueGhost& g, gui::Window& w, gui::Context<IssuesPage>& c) {
      // Stops the drop here, so that an element around the card that also accepts issues does not
      // handle the same drop a second time.
      w.stop_propagation();
      me.move_issue(g.id, value, id, w, c);
    }));
  } else {
    // Here the card acts like a list row: dragging it carries the page link and changes nothing
    // about the issue.
    page_drag(card, issue);
  }
  return menu::with_context_menu(cx.app(), gui::SharedString("issue-card-" + std::string(entry.key)), std::move(card),
                                 state::SavedPage(state::saved::Issue{issue.id}), gui::SharedString(issue.identifier));
}

// Turns a group's value, which is text, into its icon and title. A value that cannot be resolved
// still gets a heading: status and priority show the raw text, the other groupings a general name
// such as "A label". The group's issues therefore stay under a readable heading even while the
// names are not there.
std::pair<gui::AnyElement, std::string> IssuesPage::group_heading(Grouping g, const std::string& value) const {
  const auto& p = ui::pal();
  auto named = [&](std::string_view icon) { return gui::AnyElement(ui::icon(icon, p.fg_subtle, zpx(14).value)); };
  switch (g) {
    case Grouping::Status:
      if (auto s = issue_view::status_of(value)) return {ui::issue_state_icon(*s, zpx(14).value), std::string(issue_view::status_title(*s))};
      return {named("issues"), value};
    case Grouping::Priority:
      if (auto pr = issue_view::priority_of(value))
        return {ui::issue_priority_icon(*pr, zpx(14).value), std::string(issue_view::priority_title(*pr))};
      return {named("issues"), value};
    case Grouping::Label:
      // "none" stands for the issues without a label and is tested before the lookup, so it is not
      // treated as a label id. Parent and space do the same.
      if (value == "none") return {named("link"), "No label"};
      if (const api::IssueLabel* l = find_label(value))
        return {gui::div().size(zpx(8)).mx(zpx(3)).rounded(zpx(9999)).flex_none().bg(ui::issue_label_color(*l)), l->name};
      return {named("link"), "A label"};
    case Grouping::Parent:
      if (value == "none") return {named("issues"), "No parent"};
      // The parent is searched for in the page's own list, which may be null. A parent that is not
      // in it gets the general title "Parent issue".
      if (issues)
        for (const auto& i : *issues)
          if (i.id == value) return {named("issues"), i.identifier + " " + i.title};
      return {named("issues"), "Parent issue"};
    case Grouping::Space:
      if (value == "none") return {named("space"), "No space"};
      for (const auto& [id, name] : spaces)
        if (id == value) return {named("space"), name};
      return {named("space"), "A space"};
    case Grouping::Workspace:
      if (workspaces)
        if (auto it = workspaces->find(value); it != workspaces->end()) return {named("general"), it->second};
      return {named("general"), "A workspace"};
    // Without grouping there is no value to name, so control leaves the switch and the heading is
    // the plural noun for issues.
    case Grouping::None: break;
  }
  return {named("issues"), std::string(IssueNouns::current().plural)};
}

// Only a status group gets a button, as its value can be handed to the new issue directly. For
// other groupings, or a value that is no known status, the result is empty and the caller has no
// button to place.
std::optional<gui::AnyElement> IssuesPage::group_add_button(Grouping g, const std::string& value, const Self& self) const {
  if (g != Grouping::Status) return std::nullopt;
  auto s = issue_view::status_of(value);
  if (!s) return std::nullopt;
  api::IssueStatus status = *s;
  std::string tip = "New " + std::string(IssueNouns::current().lower) + " in " + std::string(issue_view::status_title(status));
  return gui::AnyElement(ui::icon_button_sized(gui::SharedString("issues-new-" + value), "plus", zpx(24).value)
                             .tooltip_text(gui::SharedString(std::string(tip)))
                             .on_click(gui::listener(self, [status](IssuesPage& me, const gui::ClickEvent&, gui::Window& w, gui::Context<IssuesPage>& c) {
                               // Keeps the click from reaching an element around the button, so
                               // that adding an issue does not also trigger a click on its
                               // heading.
                               w.stop_propagation();
                               me.new_issue(status, c);
                             })));
}
