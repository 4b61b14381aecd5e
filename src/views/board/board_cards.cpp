// The board's cards: an issue with the agents working on it, or one agent working on no issue;
// the agent footer with its chips; and the ghost of a dragged card.
#include "state/agent_status.h"
#include "state/listing/rows.h"
#include "state/relative_time.h"
#include "views/chat/last_action_views.h"
#include "views/board/agents_kanban.h"
#include "views/issues/parts.h"
#include "views/sidebar/agents_section.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/rows.h"
#include "views/ui/status.h"
#include "views/ui/tooltips.h"

namespace board {

namespace {

using gui::px;
using gui::rems;
using ui::zpx;

// Builds the element trees for the board's cards and for the ghost that follows a dragged one.
// board_card chooses its layout by whether page.issue_of finds an issue, and either layout ends in
// agent_footer when the card has agents. Agents travel as indexes into page.model->agents;
// conversation_of and shell_of turn an index into a record, and when both give null the drawing
// falls back to a plain icon and empty text. Drawing only reads the page; the mouse handlers
// attached here change it later, through a weak handle.
template <class F>
auto on(gui::Context<AgentsKanban>& cx, F f) {
  return gui::listener(cx.weak_entity(), std::move(f));
}

// The result points into page.records->conversations, so use it within the current draw and don't
// keep it: a change to that vector can leave it dangling.
const api::ConversationSummary* conversation_of(const AgentsKanban& page, std::size_t agent) {
  if (agent >= page.model->agents.size()) return nullptr;
  const auto& all = page.records->conversations;
  // The map gives a position in the list, which is trusted only after a bounds check and an id
  // check. If it says 4 and the list now holds 3 entries, or entry 4 has another id, the result is
  // null rather than another agent's conversation.
  if (auto it = page.model->conversation_at.find(page.model->agents[agent].id); it != page.model->conversation_at.end() && it->second < all.size() &&
      all[it->second].id == page.model->agents[agent].id)
    return &all[it->second];
  return nullptr;
}

// The counterpart of conversation_of for shell agents: here the agent's id is matched against
// pane_id. Callers try it second, after conversation_of has given null.
const api::ShellAgent* shell_of(const AgentsKanban& page, std::size_t agent) {
  if (agent >= page.model->agents.size()) return nullptr;
  const auto& all = page.records->shell_agents;
  if (auto it = page.model->shell_at.find(page.model->agents[agent].id); it != page.model->shell_at.end() && it->second < all.size() &&
      all[it->second].pane_id == page.model->agents[agent].id)
    return &all[it->second];
  return nullptr;
}

std::string shell_title(const api::ShellAgent& a) { return listing::shell_title(a, sidebar::agents::shell_agent_label(a)); }

// The zero minimum width lets the text shrink below its natural width in a flex row; without it a
// long text would push its neighbours out instead of being cut.
gui::AnyElement truncated(std::string text, float size, gui::Hsla colour) {
  return gui::AnyElement(gui::div().flex_1().min_w_0().truncate().text_size(zpx(size)).text_color(colour)
                             .child(gui::SharedString(std::move(text))));
}

gui::Div lock(const std::string& card_id) {
  return gui::div().id(gui::SharedString("kanban-lock-" + card_id)).flex_none()
      .child(ui::icon("lock", ui::pal().fg_faint, 12 * ui::zoom()))
      .tooltip(ui::text_tooltip("This card follows its agent: open it, send it a message or stop it.", ""));
}

gui::AnyElement agent_chip(const AgentsKanban& page, std::size_t agent, gui::Context<AgentsKanban>& cx) {
  const auto& p = ui::pal();
  const float icon = 14 * ui::zoom(), dot = 9 * ui::zoom();
  gui::AnyElement logo, badge;
  std::optional<agent_status::AgentSummary> summary;
  if (const auto* c = conversation_of(page, agent)) {
    logo = ui::tool_logo(listing::tool_of(c->seat), icon);
    // The queue dot needs an idle agent and a waiting kind other than Other. An agent in any other
    // activity keeps its activity dot even while waiting is set.
    const bool queued = c->activity == api::AgentActivity::Idle && c->waiting && c->waiting->kind != api::WaitingKind::Other;
    badge = queued ? ui::queue_status_dot(static_cast<std::uint8_t>(c->waiting->kind), dot)
                   : ui::done_status_dot(static_cast<std::uint8_t>(c->activity), listing::finished_unseen(*c), dot);
    summary = agent_status::for_row(*c, std::nullopt);
    summary->label = listing::display_title(*c);
  } else if (const auto* s = shell_of(page, agent)) {
    logo = ui::tool_logo(s->tool, icon);
    badge = ui::status_dot(static_cast<std::uint8_t>(s->activity), dot);
    agent_status::AgentStatusInput in;
    in.activity = s->activity;
    summary = agent_status::summarize(s->tool, shell_title(*s), in);
    summary->label = shell_title(*s);
  } else {
    logo = gui::AnyElement(ui::icon("bot", p.fg_subtle, icon));
    badge = ui::status_dot(0, dot);
  }
  auto chip = gui::div();
  chip.id(gui::SharedString("kanban-agent-" + page.model->agents[agent].id)).flex_none().cursor_pointer()
      .child(ui::badged_icon(std::move(logo), std::move(badge), p.panel))
      .on_click(on(cx, [agent](AgentsKanban& me, const gui::ClickEvent&, gui::Window& w, gui::Context<AgentsKanban>& c) {
        // The chip sits inside a card that has its own click handler; without this the same click
        // would go on to open the card as well.
        w.stop_propagation();
        me.open_agent(agent, c);
      }));
  if (summary) chip.tooltip(ui::agent_tooltip(*summary));
  else chip.tooltip(ui::text_tooltip("", ""));
  return gui::AnyElement(std::move(chip));
}

// The agents list must not be empty, because front() is taken below without a check; board_card
// tests for that before both of its calls. The chips cover several agents, but the steps, the text
// and the age describe the first one only.
gui::AnyElement agent_footer(const AgentsKanban& page, const std::vector<std::size_t>& agents, gui::Context<AgentsKanban>& cx) {
  const auto& p = ui::pal();
  auto row = gui::div();
  row.flex().items_center().min_w_0().gap(zpx(6)).text_size(zpx(12)).text_color(p.fg_faint);
  auto group = gui::div();
  group.flex().flex_none().items_center().gap(zpx(2));
  // Five agents give three chips and "+2"; exactly three give no counter.
  for (std::size_t i = 0; i < agents.size() && i < 3; ++i) group.child(agent_chip(page, agents[i], cx));
  if (agents.size() > 3)
    group.child(gui::div().flex_none().text_size(zpx(10)).text_color(p.fg_subtle)
                    .child(gui::SharedString("+" + std::to_string(agents.size() - 3))));
  row.child(std::move(group));
  const std::size_t lead = agents.front();
  if (const auto* c = conversation_of(page, lead)) {
    // A conversation without steps gets no ring, which keeps out a "0/0". With two of five steps
    // done the text reads "2/5".
    if (!c->steps.empty()) {
      std::size_t done = 0;
      for (const auto& s : c->steps) done += s.done ? 1 : 0;
      row.child(gui::div().flex().flex_none().items_center().gap(rems(0.25f)).text_color(p.fg_subtle)
                    .child(ui::progress_ring(done, c->steps.size(), 12 * ui::zoom()))
                    .child(gui::SharedString(std::to_string(done) + "/" + std::to_string(c->steps.size()))));
    }
    // The last action wins over the summary. Either branch adds an element that takes the free
    // space, even when the summary is missing, and so the age stays at the right end of the row.
    if (c->last_action && !c->last_action->empty())
      row.child(gui::div().flex_1().min_w_0().flex().child(last_action::summary_line(*c->last_action, p.fg_faint, 12 * ui::zoom())));
    else
      row.child(truncated(c->summary.value_or(""), 12, p.fg_faint));
    row.child(gui::div().flex_none().child(gui::SharedString(relative_time::short_age(c->last_activity_at, agent_status::wall_clock_ms()))));
  } else if (const auto* s = shell_of(page, lead)) {
    row.child(truncated("Started by hand \u00b7 tab " + s->location, 12, p.fg_faint));
  } else {
    row.child(truncated("", 12, p.fg_faint));
  }
  return gui::AnyElement(std::move(row));
}

}  // namespace

gui::AnyElement CardDrag::render(gui::Window&, gui::Context<CardDrag>&) {
  const auto& p = ui::pal();
  return gui::AnyElement(gui::div().id("kanban-ghost").w(zpx(232)).py(zpx(8)).px_(zpx(10)).border_1().border_color(p.accent)
                             .rounded(zpx(6)).bg(p.panel).opacity(0.9f).text_size(zpx(13)).font_weight(gui::FontWeight::Medium)
                             .text_color(p.fg).whitespace_nowrap().overflow_hidden().child(label));
}

gui::AnyElement board_card(const AgentsKanban& page, const BoardCard& card, bool gap_above, gui::Window&,
                           gui::Context<AgentsKanban>& cx) {
  const auto& p = ui::pal();
  const api::IssueEntry* issue = page.issue_of(card);
  auto frame = gui::div();
  frame.id(gui::SharedString("kanban-card-" + card.id)).relative_().flex().flex_col().py(zpx(8)).px_(zpx(10)).gap(zpx(6))
      .rounded(zpx(6)).overflow_hidden().border_1().border_color(page.selected == card.id ? p.accent : p.line).bg(p.panel)
      .hover([](gui::StyleRefinement& s) { s.bg(ui::pal().hover); }).cursor_pointer();
  // With no drag under way the optional is empty and equals no id, so no card is dimmed.
  if (page.dragging == card.id) frame.opacity(0.4f);
  // A margin lies outside the frame, so the gap shows as bare column, not as a taller card.
  if (gap_above) frame.mt(zpx(32));
  if (auto it = page.motion.state_marks.find(card.id); it != page.motion.state_marks.end())
    frame.child(ui::flash(card.id, ui::FlashMark{it->second.generation, it->second.tag}, false));

  if (!issue) {
    std::string title;
    // Both conditions test for an empty agents list before front(). If neither lookup finds a
    // record the title stays empty, and the row is still drawn with its lock.
    if (const auto* c = card.agents.empty() ? nullptr : conversation_of(page, card.agents.front())) title = listing::display_title(*c);
    else if (const auto* s = card.agents.empty() ? nullptr : shell_of(page, card.agents.front())) title = shell_title(*s);
    frame.child(gui::div().flex().items_center().gap(zpx(6))
                    .child(gui::div().flex_1().min_w_0().truncate().text_size(zpx(13)).font_weight(gui::FontWeight::Medium)
                               .text_color(p.fg).child(gui::SharedString(std::move(title))))
                    .child(lock(card.id)));
    if (!card.agents.empty()) frame.child(agent_footer(page, card.agents, cx));
  } else {
    auto head = gui::div();
    head.flex().items_center().gap(zpx(6))
        .child(ui::issue_priority_icon(issue->priority, 14 * ui::zoom()))
        .child(gui::div().flex_none().text_size(zpx(12)).text_color(p.fg_subtle).child(gui::SharedString(issue->identifier)));
    if (auto it = page.records->workspace_names.find(issue->workspace_id); it != page.records->workspace_names.end())
      head.child(gui::div().min_w_0().truncate().text_size(zpx(12)).text_color(p.fg_faint).child(gui::SharedString(it->second)));
    // The lock stands at the right end: its auto margin takes the free space.
    if (card.follows_agent) head.child(lock(card.id).ml(gui::auto_length()));
    frame.child(std::move(head));
    frame.child(gui::div().text_size(zpx(13)).line_height(zpx(20)).font_weight(gui::FontWeight::Medium).text_color(p.fg)
                    .line_clamp(2).overflow_hidden().text_ellipsis().child(gui::SharedString(issue->title)));
    // Agents take the place of the branch: the branch shows only on an issue card with no agents,
    // and only the first branch link is used, other kinds of link being passed over.
    if (!card.agents.empty()) {
      frame.child(agent_footer(page, card.agents, cx));
    } else {
      for (const api::IssueLink& link : issue->links)
        if (const auto* b = std::get_if<api::IssueBranchLink>(&link)) {
          frame.child(gui::div().flex().items_center().gap(rems(0.25f)).min_w_0().text_size(zpx(12)).text_color(p.fg_subtle)
                          .child(ui::icon("branch", p.fg_subtle, 12 * ui::zoom()))
                          .child(gui::div().min_w_0().truncate().child(gui::SharedString(b->name))));
          break;
        }
    }
  }

  // The handlers run after this draw, when the card reference may no longer be valid, so they
  // capture a copy of the id.
  const std::string id = card.id;
  // Selection happens on the press, before any click, so starting a drag selects the card too.
  // Focus goes to the page so that its key handler receives the keys.
  frame.on_mouse_down(gui::MouseButton::Left, on(cx, [id](AgentsKanban& me, const gui::MouseDownEvent&, gui::Window& w,
                                                          gui::Context<AgentsKanban>& c) {
    me.selected = id;
    w.focus(me.focus);
    c.notify();
  }));
  frame.on_click(on(cx, [id](AgentsKanban& me, const gui::ClickEvent&, gui::Window&, gui::Context<AgentsKanban>& c) {
    // The card is looked up afresh by id; if it has left the board since the draw, the click does
    // nothing.
    if (const BoardCard* found = agent_board::find_card(me.model->columns, id)) {
      // The found pointer leads into the model's columns; the copy stays valid even if opening the
      // card replaces them.
      BoardCard copy = *found;
      me.open_card(copy, c);
    }
  }));
  // Only an issue card that doesn't follow an agent can be dragged; the cards left out are the
  // ones drawn with a lock. The payload carries the id, which the columns' drag and drop handlers
  // use to find the card, and the title for the ghost.
  if (issue && !card.follows_agent)
    frame.on_drag<CardDrag>(CardDrag{card.id, gui::SharedString(issue->title)},
                            [](const CardDrag& d, gui::Point<gui::Pixels>, gui::Window&, gui::App& app) {
                              CardDrag copy{d.card_id, d.label};
                              return gui::AnyView(app.new_entity<CardDrag>([copy](gui::Context<CardDrag>&) { return copy; }));
                            });
  return gui::AnyElement(std::move(frame));
}

}  // namespace board
