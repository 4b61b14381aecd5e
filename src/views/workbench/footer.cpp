/*
 * Draws the footer under an agent's pane and runs the seat menu that opens from it. The footer
 * reads the agent's context from the workbench, reserves room for the action buttons, fits the
 * usage chips into the rest and puts the account at the right end; until a context is there it can
 * show placeholders. Drawing also records where each switchable account element lies, and the menu
 * later uses that record as its anchor. A click fetches the seats, checks that the same agent is
 * still on screen, builds the entries and sends the choice through a confirmation when the agent
 * is busy.
 */
#include "views/workbench/footer.h"

#include <algorithm>

#include "kit/root.h"
#include "state/agent_status.h"
#include "state/workbench/agent_usage.h"
#include "views/chat/inbox.h"
#include "views/ui/tooltips.h"
#include "views/workbench/workbench.h"
#include "views/workbench/context_hint.h"
#include "views/workbench/view.h"

namespace views::workbench {

namespace {

using gui::px;
using agent_usage::Chip;
using agent_usage::ChipKind;

// The fixed amber of nearly full meters, the same in every theme.
gui::Hsla amber() { return gui::hsla(47.75f / 360.0f, 1.0f, 0.4706f, 1.0f); }

// The value's colour depends on the kind, except for chips with a meter, where the percentage
// decides. The pane's id goes into the element id, so the same kind of chip in two panes stays
// distinct.
gui::AnyElement chip_element(const Chip& c, const std::string& pane) {
  const auto& pal = theme::palette();
  gui::Hsla value = c.kind == ChipKind::Cost ? pal.fg_faint : pal.fg_subtle;
  gui::Hsla fill = pal.fg_subtle;
  if (c.meter) {
    // Both limits are inclusive: 74.9 keeps the plain colour, 75 turns amber and 90 turns to the
    // danger colour. From 75 on the text and the bar share one colour.
    if (c.percent >= 90) value = fill = pal.danger;
    else if (c.percent >= 75) value = fill = amber();
    else value = pal.fg;
  }
  // Indexed by the numeric value of ChipKind, so the order must match that enum. A new kind needs
  // an entry here, or the lookup reads past the end.
  static const char* names[] = {"model", "context", "five-hour", "weekly", "effort", "cost", "account"};
  auto row = gui::div()
                 .id("usage-" + std::string(names[static_cast<int>(c.kind)]) + "-" + pane)
                 .flex()
                 .flex_none()
                 .items_center()
                 .gap(zoomed(4));
  if (c.label) row.child(gui::div().text_color(pal.fg_faint).child(*c.label));
  row.child(gui::div().text_color(value).child(c.text));
  // The fill is a share of the 18 wide track: 50 percent covers 9 of it. The track hides its
  // overflow, so a figure above 100 does not spill out.
  if (c.meter)
    row.child(gui::div()
                  .w(zoomed(18))
                  .h(zoomed(3))
                  .rounded(px(9999))
                  .bg(pal.line)
                  .overflow_hidden()
                  .child(gui::div().h_full().w(gui::relative(static_cast<float>(c.percent / 100.0))).rounded(px(9999)).bg(fill)));
  return gui::AnyElement(std::move(row));
}

// A disabled button keeps its tooltip, which can then say why it is disabled, but gets no pointer
// cursor, hover colour or click handler.
gui::AnyElement footer_button(const std::string& id, const char* label, bool enabled, const char* tip,
                              std::function<void(gui::Window&, gui::App&)> act) {
  const auto& pal = theme::palette();
  auto b = gui::div()
               .id(id)
               .flex_none()
               .pt(zoomed(2))
               .pb(zoomed(2))
               .pl(zoomed(6))
               .pr(zoomed(6))
               .rounded(zoomed(4))
               .tooltip_text(std::string(tip))
               .child(std::string(label));
  if (enabled) {
    b.text_color(pal.fg_muted).cursor_pointer().hover([h = pal.hover](gui::StyleRefinement& s) { s.bg(h); });
    b.on_click([act](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
      // Keeps the click from also reaching the elements around the button.
      w.stop_propagation();
      act(w, a);
    });
  } else {
    b.text_color(pal.fg_faint);
  }
  return gui::AnyElement(std::move(b));
}

// Grey bars where the chips will be, fitted like the chips; then, when room is left, the pill at
// the footer's right end where the account will be.
void placeholders(gui::Div& content, gui::Div& root, float width) {
  const auto& pal = theme::palette();
  // The estimate is what a slot takes from the budget, while bar is the width of the grey bar
  // alone.
  struct Slot {
    const char* label;
    float bar, estimate;
  };
  const Slot slots[] = {{"", 56, 68}, {"ctx", 30, 64}, {"5h", 30, 58}, {"7d", 30, 58}};
  // Order of importance, not of drawing: the context slot is tried first, then the five-hour one,
  // then the model, then the weekly one.
  const int order[] = {1, 2, 0, 3};
  bool placed[4] = {};
  // A width of zero or less means none is known, and then everything fits.
  float budget = width <= 0 ? 1e9f : width - 27;
  for (int i : order) {
    // Stops at the first slot that does not fit instead of trying a smaller one. With width 200
    // the budget is 173; slots 1 and 2 leave 109 and then 51, slot 0 needs 68, so slot 3 with 58
    // is not tried.
    if (slots[i].estimate > budget) break;
    budget -= slots[i].estimate;
    placed[i] = true;
  }
  // The chosen slots are drawn in their own order, so the model comes first although it was placed
  // third.
  for (int i = 0; i < 4; ++i) {
    if (!placed[i]) continue;
    auto row = gui::div().id(std::string("usage-placeholder-") + std::to_string(i)).flex().items_center().gap(zoomed(4));
    if (*slots[i].label) row.child(gui::div().text_color(pal.fg_faint).child(std::string(slots[i].label)));
    row.child(gui::div().w(zoomed(slots[i].bar)).h(zoomed(8)).rounded(zoomed(3)).bg(pal.control));
    content.child(std::move(row));
  }
  // After the bars: pushed right by its auto margin, a pill put first would take them along.
  root.child(std::move(content));
  // The pill needs 70 left over. Width 350 gives a budget of 323, and all four slots take 248,
  // which leaves 75 and shows it; the 51 left at width 200 does not.
  if (budget >= 70) root.child(gui::div().id("usage-placeholder-account").ml(gui::auto_length()).w(zoomed(56)).h(zoomed(16)).rounded(px(9999)).bg(pal.control));
}

// The hover card of the footer's info button.
struct LaunchHint {
  agent_usage::LaunchRows rows;
  gui::AnyElement render(gui::Window&, gui::Context<LaunchHint>&) {
    // Asked at each render and not only when the card is made, so a card already showing goes
    // blank once it is drawn again with a menu open.
    if (ui::menu_open()) return gui::AnyElement(gui::div());
    const auto& pal = theme::palette();
    auto card = gui::div()
                    .id("launch-hint")
                    .flex()
                    .flex_col()
                    .w(zoomed(240))
                    .gap(zoomed(8))
                    .pt(zoomed(6))
                    .pb(zoomed(6))
                    .pl(gui::rems(0.5f))
                    .pr(gui::rems(0.5f))
                    .rounded(zoomed(8))
                    .border(px(1))
                    .border_color(pal.menu_line)
                    .bg(pal.menu)
                    .text_size(zoomed(12))
                    .text_color(pal.fg);
    // Adds a titled group of rows to the card; a group without rows leaves no title behind.
    auto section = [&](const char* title, const std::vector<agent_usage::LaunchRow>& rows) {
      if (rows.empty()) return;
      auto col = gui::div().flex().flex_col().gap(zoomed(4)).child(gui::div().text_size(zoomed(11)).text_color(pal.fg_faint).child(std::string(title)));
      // The label keeps its width and the value gives way. Its minimum width of zero lets it
      // shrink below its text, so a long value ends in an ellipsis inside the card.
      for (const auto& r : rows)
        col.child(gui::div()
                      .flex()
                      .items_baseline()
                      .justify_between()
                      .gap(zoomed(12))
                      .child(gui::div().id("launch-row-label." + r.label).flex_none().text_color(pal.fg_subtle).child(r.label))
                      .child(gui::div()
                                 .id("launch-row-value." + r.label)
                                 .min_w(px(0))
                                 .overflow_hidden()
                                 .whitespace_nowrap()
                                 .text_ellipsis()
                                 .text_color(pal.fg)
                                 .child(r.value)));
      card.child(std::move(col));
    };
    section("Launched with", rows.optimizations);
    section("Tokens so far", rows.tokens);
    section("Account", rows.account);
    return gui::AnyElement(std::move(card));
  }
};

// The hover card of the footer's usage chips: the detailed figures. Header: the tool's logo, the
// model (title), its effort (note) and the account (subtitle); then the meter rows; then the seat
// and the cost as chips around the plan.
struct ContextHint {
  // Held by value, since the card is built on hover, after the footer call that gathered the
  // figures has returned.
  agent_usage::UsageDetails details;
  gui::AnyElement render(gui::Window&, gui::Context<ContextHint>&) {
    if (ui::menu_open()) return gui::AnyElement(gui::div());  // tooltips give way to open menus
    const auto& pal = theme::palette();
    auto card = gui::div()
                    .id("context-hint")
                    .flex()
                    .flex_col()
                    .w(zoomed(260))
                    .gap(zoomed(8))
                    .p(zoomed(8))
                    .rounded(zoomed(8))
                    .border(px(1))
                    .border_color(pal.menu_line)
                    .bg(pal.menu)
                    .text_size(zoomed(12))
                    .text_color(pal.fg);
    const auto& d = details;
    // 11 px on one line in the faint colour, cut with "…".
    auto faint_line = [&](std::string id, const std::string& text) {
      return gui::div()
          .id(gui::SharedString(id))
          .min_w(px(0))
          .text_size(zoomed(11))
          .text_color(pal.fg_faint)
          .whitespace_nowrap()
          .overflow_hidden()
          .text_ellipsis()
          .child(text);
    };
    // A tool alone makes no header: the logo appears only beside a model, an effort or an account.
    if (d.model || d.effort || d.account) {
      auto head = gui::div().id("context-hint-header").flex().items_center().gap(zoomed(6)).min_w(px(0));
      if (!d.tool.empty()) head.child(tool_logo(d.tool, 14));
      if (d.model) head.child(gui::div().id("context-hint-title").flex_none().font_weight(gui::FontWeight::Semibold).child(*d.model));
      if (d.effort) head.child(gui::div().id("context-hint-note").flex_none().text_color(pal.fg_muted).child("(" + *d.effort + ")"));
      // The account is the part of the header that may shrink; the title and the note keep their
      // full width.
      if (d.account) head.child(faint_line("context-hint-subtitle", *d.account));
      card.child(std::move(head));
    }
    if (!d.rows.empty()) {
      auto rows = gui::div().id("context-hint-rows").flex().flex_col().gap(zoomed(6));
      for (const auto& r : d.rows) rows.child(context_hint::usage_row({r.label, r.percent, r.text}, pal, pal.fg_subtle));
      card.child(std::move(rows));
    }
    // The closing row appears as soon as one of its three parts is known.
    if (d.seat || d.plan || d.cost) {
      auto chip = [&](std::string id, const std::string& text) {
        return gui::div()
            .id(gui::SharedString(id))
            .flex()
            .flex_none()
            .items_center()
            .h(zoomed(16))
            .pl(zoomed(6))
            .pr(zoomed(6))
            .rounded(zoomed(4))
            .bg(pal.control)
            .text_size(zoomed(11))
            .text_color(pal.fg_muted)
            .child(text);
      };
      auto foot = gui::div().id("context-hint-footer").flex().items_center().gap(zoomed(6)).min_w(px(0));
      if (d.seat) foot.child(chip("context-hint-seat", *d.seat));
      // The plan stretches over the free room, which holds the seat at the left and the cost at
      // the right.
      if (d.plan) foot.child(faint_line("context-hint-plan", *d.plan).flex_1());
      // The auto margin keeps the cost at the right end also when there is no plan to fill the
      // middle.
      if (d.cost) foot.child(chip("context-hint-cost", *d.cost).ml(gui::auto_length()));
      card.child(std::move(foot));
    }
    return gui::AnyElement(std::move(card));
  }
};

}  // namespace

// Hands detail_rows a formatter for reset times that is bound to now_s, in seconds. The moment
// comes from the caller, so every time in one card is measured from the same instant.
agent_usage::UsageDetails context_details(const api::AgentContext& c, double now_s) {
  return agent_usage::detail_rows(c, [now_s](double at) -> std::optional<std::string> { return inbox::resets_in(at, now_s); });
}

// An empty tool comes back empty without a lookup.
std::string tool_display_name(const std::string& tool) {
  if (tool.empty()) return tool;
  return agent_tool::lookup(tool).name;
}

namespace {

// The pointer leads into the workbench's own list, so it must not be kept beyond the current call.
// Null means the conversation is not listed.
const api::ConversationSummary* listed(const Workbench& me, const std::string& id) {
  for (const auto& c : me.conversations())
    if (c.id == id) return &c;
  return nullptr;
}

}  // namespace

// Builds the row from left to right: tool logo and chips, then the buttons, then the group with
// the account. The chips are fitted before anything is added, because that decides whether the
// account is shown at all.
std::optional<gui::AnyElement> usage_footer(Workbench& me, const api::PaneSummary& pane, float width,
                                            gui::Context<Workbench>& cx) {
  // A pane without a conversation has no agent to report on, so it gets no footer.
  if (!pane.conversation_id) return std::nullopt;
  // The fitting rules count in sizes at 100 %, the grid in window pixels: compare like with like,
  // or a zoomed footer keeps chips it has no room for and cuts off the account at its end.
  if (width > 0) width = width * 100.0f / static_cast<float>(std::max<std::uint32_t>(theme::zoom_percent(), 1));
  const auto& pal = theme::palette();
  const std::string conversation = *pane.conversation_id;
  // The handlers run after this call, when the reference to the workbench can no longer be relied
  // on, so they go through this weak handle.
  auto self = cx.weak_entity();
  auto root = gui::div()
                  .id("pane-footer-" + pane.id)
                  .flex()
                  .flex_none()
                  .items_center()
                  .h(zoomed(29))
                  .pl(zoomed(9))
                  .pr(zoomed(6))
                  .gap(zoomed(12))
                  .overflow_hidden()
                  .border_t(px(1))
                  .border_color(pal.panel_line)
                  .text_size(zoomed(11))
                  .text_color(pal.fg_subtle);
  auto content = gui::div().id("pane-footer-content-" + pane.id).flex().flex_none().items_center().gap(zoomed(12));

  auto it = me.agent_contexts().find(conversation);
  // No context yet has two meanings: it may still be coming, which shows placeholders, or the
  // workbench knows there is none, which leaves just the logo. Either way the footer keeps its
  // height.
  if (it == me.agent_contexts().end()) {
    if (pane.tool) content.child(tool_logo(*pane.tool, 12));
    // Nothing is on its way for an agent the hub has no context for.
    if (me.has_no_context(conversation)) root.child(std::move(content));
    else placeholders(content, root, width);
    return gui::AnyElement(std::move(root));
  }
  const api::AgentContext& c = it->second;
  // The tool the pane names stands in for the logo when the context leaves it empty.
  const std::string tool = !c.tool.empty() ? c.tool : pane.tool.value_or("");
  if (!tool.empty()) content.child(tool_logo(tool, 12));

  const std::optional<double> percent = c.context ? c.context->shown_percent() : std::nullopt;
  // The buttons depend on how full the context is and on the width, and their room is set aside
  // before the chips are fitted.
  const auto buttons = agent_usage::context_buttons(percent, width);
  // A width of zero or less is passed on unchanged. A positive one must stay positive after the
  // buttons took their share: 60 less 80 becomes 0.001 and not -20, which would look like an
  // unknown width.
  const float fit_width = width <= 0 ? width : std::max(width - buttons.reserved, 0.001f);
  const auto chips = agent_usage::fit_chips(agent_usage::compact_chips(c), fit_width);
  // Points into chips, which lives until the end of this function. It stays null when the account
  // did not fit or is not known, and then neither the seat element nor the info button is drawn.
  const Chip* account = nullptr;
  for (const auto& chip : chips) {
    if (chip.kind == ChipKind::Account) account = &chip;
    else content.child(chip_element(chip, pane.id));
  }
  // Milliseconds become seconds, the unit context_details works in.
  const double now = static_cast<double>(agent_status::wall_clock_ms()) / 1000.0;
  auto details = context_details(c, now);
  details.tool = c.tool;  // the card names the tool only as the hub reports it
  // With a popup open no hover card is attached. The card's callback copies the details, as it
  // runs only once the pointer rests there.
  if (!me.popup_open())
    content.tooltip([details](gui::Window&, gui::App& a) {
      return gui::AnyView(a.new_entity<ContextHint>([&](gui::Context<ContextHint>&) { return ContextHint{details}; }));
    });
  root.child(std::move(content));

  if (buttons.compact || buttons.fresh) {
    auto row = gui::div().flex().flex_none().items_center().gap(zoomed(2));
    const api::ConversationSummary* summary = listed(me, conversation);
    // A conversation that is not listed counts as idle, so Compact stays enabled for it.
    const bool idle = !summary || summary->activity == api::AgentActivity::Idle;
    row.child(footer_button("context-compact-" + pane.id, "Compact", idle,
                            idle ? "Summarize this conversation to free its context" : "Available when the agent finishes its turn",
                            [self, conversation](gui::Window& w, gui::App& a) {
                              self.update(a, [&](Workbench& wb, gui::Context<Workbench>& c2) { wb.compact_conversation(conversation, w, c2); });
                            }));
    // This button needs the listed conversation as its source, so without one it is left out even
    // when the rules allow it.
    if (buttons.fresh && summary) {
      // Copied because the summary pointer leads into a list that may have changed by the time of
      // the click.
      api::ConversationSummary copy = *summary;
      row.child(footer_button("context-fresh-" + pane.id, "New with summary", true,
                              "Open a new agent briefed with this conversation's summary and steps",
                              [self, copy](gui::Window& w, gui::App& a) {
                                self.update(a, [&](Workbench& wb, gui::Context<Workbench>& c2) { wb.new_with_summary(copy, w, c2); });
                              }));
    }
    root.child(std::move(row));
  }

  if (account) {
    const std::string logo_tool = account_tool(c);
    // An absent launcher counts as something other than "direct" and so leaves the seat
    // switchable. Both conditions must hold for the chevron, the tooltip and the click.
    const bool switchable = logo_tool == "claude" && c.agent_launcher.value_or("") != "direct";
    // During a switch the account's text is replaced only in the pane of that conversation; others
    // keep theirs.
    const bool switching = me.switching_conversation() == conversation;
    auto seat = gui::div()
                    .id("pane-footer-seat-" + pane.id)
                    .relative_()
                    .flex()
                    .items_center()
                    .h(zoomed(20))
                    .pl(zoomed(4))
                    .pr(zoomed(4))
                    .gap(zoomed(4))
                    .rounded(zoomed(6))
                    .text_color(pal.fg_subtle)
                    .child(tool_logo(logo_tool, 12))
                    .child(switching ? std::string("Restarting\u2026") : account->text);
    // The dot stands for a switch that waits for the end of the turn. It does not depend on the
    // seat being switchable.
    if (c.pending_seat)
      seat.child(gui::div().id("pane-footer-pending-" + pane.id).size(zoomed(6)).rounded(px(9999)).bg(amber()));
    if (switchable) {
      seat.cursor_pointer()
          .hover([h = pal.hover, f = pal.fg](gui::StyleRefinement& s) { s.bg(h).text_color(f); })
          .child(icon(cx.app(), "chevron-down", 12, pal.fg_subtle));
      // Hover cards give way to the workbench's menus, the seat menu this element opens among them.
      if (!me.popup_open())
        seat.tooltip_text(c.pending_seat ? "Moves to " + *c.pending_seat + " after this turn" : std::string("Switch account"));
      // The map is shared with the workbench. The probe fills the seat element, which is its
      // positioned parent, and stores the bounds under the pane's id at layout; open_seat_menu
      // reads them from there. Without this entry a click would open nothing.
      auto cells = me.footer_element_bounds();
      const std::string pane_id = pane.id;
      seat.child(gui::AnyElement(gui::probe([cells, pane_id](gui::Bounds<gui::Pixels> b, gui::Window&, gui::App&) { (*cells)[pane_id] = b; })
                                     .absolute()
                                     .inset(px(0))));
      seat.on_click(gui::listener(self, [conversation, pane_id](Workbench& wb, const gui::ClickEvent&, gui::Window& w,
                                                                gui::Context<Workbench>& c2) {
        // The click belongs to the menu alone and must not also act on the pane around it.
        w.stop_propagation();
        wb.open_seat_menu(conversation, pane_id, w, c2);
      }));
    }
    // The auto margin takes up the free room and pushes the group to the right end, with the info
    // button before the account.
    auto group = gui::div().ml(gui::auto_length()).flex().flex_none().items_center().gap(zoomed(2));
    // With nothing to tell about the launch there is no info button, rather than one with an empty
    // card.
    auto rows = agent_usage::launch_rows(c);
    if (!rows.empty()) {
      auto info = gui::div()
                      .id("pane-footer-info-" + pane.id)
                      .size(zoomed(20))
                      .flex()
                      .items_center()
                      .justify_center()
                      .rounded(zoomed(4))
                      .child(icon(cx.app(), "info", 12, pal.fg_faint));
      if (!me.popup_open())
        info.tooltip([rows](gui::Window&, gui::App& a) {
          return gui::AnyView(a.new_entity<LaunchHint>([&](gui::Context<LaunchHint>&) { return LaunchHint{rows}; }));
        });
      group.child(std::move(info));
    }
    root.child(std::move(group.child(std::move(seat))));
  }
  return gui::AnyElement(std::move(root));
}

// A context that names no tool counts as claude. The footer's logo, the test for switching and the
// menu's grouping share this rule, so they agree on which seats belong to the agent.
std::string account_tool(const api::AgentContext& c) { return c.tool.empty() ? "claude" : c.tool; }

// Sorts the seats into one group per tool, in the order in which the tools first appear, and then
// moves the agent's own tool to the front. An empty list gives no groups.
std::vector<SeatGroup> seat_menu_groups(const std::vector<api::SeatAccount>& seats, const std::string& current_seat,
                                        const std::string& tool) {
  std::vector<SeatGroup> groups;
  for (const auto& s : seats) {
    SeatEntry e;
    e.seat = s.seat;
    // The first of email, name and seat that has text. An empty email or name is treated like a
    // missing one.
    e.label = s.email && !s.email->empty() ? *s.email : s.name && !s.name->empty() ? *s.name : s.seat;
    e.current = s.seat == current_seat;
    // An agent can move only to another seat of its own tool; the remaining seats are listed but
    // cannot be chosen.
    e.switchable = s.tool == tool && s.seat != current_seat;
    auto g = std::find_if(groups.begin(), groups.end(), [&](const SeatGroup& x) { return x.tool == s.tool; });
    if (g == groups.end()) {
      groups.push_back({s.tool, {}});
      // Adding a group may move the vector's storage, so the iterator is taken anew before it is
      // used.
      g = groups.end() - 1;
    }
    g->entries.push_back(std::move(e));
  }
  // The sort is stable, so the other groups keep their order. Seats of the tools b, a, c with a as
  // the agent's tool give the groups b, a, c and then a, b, c.
  std::stable_sort(groups.begin(), groups.end(),
                   [&](const SeatGroup& a, const SeatGroup& b) { return a.tool == tool && b.tool != tool; });
  return groups;
}

namespace {
// Every activity but Blocked reads as working. Both callers return before this for an idle agent,
// so that one does not get here.
const char* busy_words(api::AgentActivity a) { return a == api::AgentActivity::Blocked ? "is waiting for you" : "is working"; }
}  // namespace

// None means there is nothing to ask: an idle agent has no turn to wait for.
std::optional<Confirmation> switch_after_turn_warning(api::AgentActivity activity, const std::string& account) {
  if (activity == api::AgentActivity::Idle) return std::nullopt;
  return Confirmation{"Switch to " + account + "?",
                      std::string("The agent ") + busy_words(activity) +
                          ". It moves to that account once its turn ends, with its latest context and memory, and is told it "
                          "moved. Until then you can switch at once or cancel from its account in the footer.",
                      "Switch after this turn"};
}

// The same rule for an immediate switch: only an agent that is not idle has something to
// interrupt.
std::optional<Confirmation> switch_now_warning(api::AgentActivity activity, const std::string& account) {
  if (activity == api::AgentActivity::Idle) return std::nullopt;
  return Confirmation{"Switch to " + account + " now?",
                      std::string("The agent ") + busy_words(activity) +
                          ". Switching now interrupts it: what it is doing stops, and it resumes on that account at once, with "
                          "its latest context and memory, and is told it moved.",
                      "Switch now"};
}

// ---- the seat menu

void Workbench::open_seat_menu(const std::string& conversation, const std::string& pane, gui::Window& w,
                               gui::Context<Workbench>& cx) {
  auto b = footer_element_bounds_->find(pane);
  // Without recorded bounds there is no place to anchor the menu.
  if (b == footer_element_bounds_->end()) return;
  // A click while a popup is open closes it and does not open another, so a second click on the
  // account shuts its menu.
  if (popup_menu_) {
    close_popup(cx);
    return;
  }
  // The anchor is the element's right end, 4 above its top. An element at x 500, y 700 and 80 wide
  // gives 580, 696 at a zoom of 100.
  const gui::Point<gui::Pixels> at{b->second.origin.x + b->second.size.width, b->second.origin.y - zoomed(4)};
  // One switch at a time: while any conversation is switching, the menu opens for none.
  if (take_repeat_click(at, cx.app()) || switching_conversation_) {
    cx.notify();
    return;
  }
  show_seat_menu(
      [conversation, pane, at](Workbench& me, api::Result<std::vector<api::SeatAccount>> seats, gui::Window& win,
                               gui::Context<Workbench>& c) { me.build_seat_menu(conversation, pane, at, std::move(seats), win, c); },
      w, cx);
}

void Workbench::build_seat_menu(const std::string& conversation, const std::string& pane, gui::Point<gui::Pixels> at,
                                api::Result<std::vector<api::SeatAccount>> seats, gui::Window& w, gui::Context<Workbench>& cx) {
  // A failed listing ends in a notice, and no menu opens.
  if (!seats) {
    kit::push_notification(w, cx.app(), api::failure_text("Could not list the seats", seats.error()));
    return;
  }
  // The list may come after the user moved on to another tab or the canvas: a menu then would
  // stand beside another agent's footer and switch one that is no longer on screen.
  const api::TabSummary* tab = active_tab_ ? find_tab(*active_tab_) : nullptr;
  // The pane must be in the active tab and still hold the same conversation; the pane's id alone
  // would also match after another agent took its place.
  const bool shown = !canvas_shown_ && tab && std::any_of(tab->panes.begin(), tab->panes.end(), [&](const api::PaneSummary& p) {
    return p.id == pane && p.conversation_id == conversation;
  });
  if (!shown) return;
  auto it = agent_contexts_.find(conversation);
  // The context is looked up again, as it may have gone while the seats were being fetched.
  if (it == agent_contexts_.end()) return;
  const api::AgentContext& c = it->second;
  auto self = cx.weak_entity();
  // Makes the action behind a menu entry. It copies the seat and the label, because the groups
  // they come from are gone when the entry is chosen.
  auto act = [self, conversation](SeatSwitch what, std::string seat, std::string label) {
    return [self, conversation, what, seat, label](gui::Window& win, gui::App& a) {
      self.update(a, [&](Workbench& me, gui::Context<Workbench>& c2) { me.switch_account(conversation, what, seat, label, win, c2); });
    };
  };
  std::vector<kit::MenuItem> items;
  // The seats of the tool the account element names are the ones to choose from.
  const auto groups = seat_menu_groups(*seats, c.seat, account_tool(c));
  // A pending seat that is not in the list is shown by its seat name.
  auto label_of = [&](const std::string& seat) {
    for (const auto& g : groups)
      for (const auto& e : g.entries)
        if (e.seat == seat) return e.label;
    return seat;
  };
  // A waiting switch puts its own entries on top: what will happen, a way to do it at once and a
  // way to drop it. The seats below stay available, so another one can still be chosen.
  if (c.pending_seat) {
    const std::string pending = *c.pending_seat;
    items.push_back(kit::MenuItem::text("Moves to " + pending + " after this turn"));
    items.push_back(kit::MenuItem::action("seat-switch-now", "Switch now", act(SeatSwitch::Now, pending, label_of(pending)))
                        .with_secondary("Interrupts what it is doing"));
    // The seat and label are empty here because switch_account reads neither for a cancel.
    items.push_back(kit::MenuItem::action("seat-cancel", "Cancel the switch", act(SeatSwitch::Cancel, "", "")));
    items.push_back(kit::MenuItem::separator());
  }
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (g > 0) items.push_back(kit::MenuItem::separator());
    items.push_back(kit::MenuItem::heading(tool_display_name(groups[g].tool)));
    for (const auto& e : groups[g].entries) {
      // The current seat keeps this empty action: its entry carries the check mark and does
      // nothing when chosen.
      std::function<void(gui::Window&, gui::App&)> f = [](gui::Window&, gui::App&) {};
      if (e.switchable) f = act(SeatSwitch::AfterTurn, e.seat, e.label);
      auto item = kit::MenuItem::checkable("seat-" + e.seat, e.label, e.current, f).with_secondary(e.seat);
      // Seats of other tools are greyed out. The current seat is not switchable either but is left
      // enabled, so that it does not look unavailable.
      if (!e.current && !e.switchable) item = std::move(item).with_disabled();
      items.push_back(std::move(item));
    }
  }
  // An empty list still gives a menu with one disabled line, so the click has a visible answer.
  if (groups.empty()) items.push_back(kit::MenuItem::action("seat-none", "No seats", {}).with_disabled());
  kit::MenuOptions o;
  // 260 wide, yet wider (to the kit's limit) rather than cut "Switch now" beside its explanation.
  o.min_width = zoomed(260);
  place_popup(kit::PopupMenu::make(cx.app(), std::move(items), o), at, w, cx);
}

void Workbench::switch_account(const std::string& conversation, SeatSwitch what, const std::string& seat,
                               const std::string& label, gui::Window& w, gui::Context<Workbench>& cx) {
  // A cancel is passed on as a switch without a seat and asks no question, since it interrupts
  // nothing.
  if (what == SeatSwitch::Cancel) {
    start_account_switch(conversation, std::nullopt, false, w, cx);
    return;
  }
  // Read when the entry is chosen and not when the menu was built, since a turn may have begun or
  // ended in between. A conversation that is not listed counts as idle, as it does in the footer.
  api::AgentActivity activity = api::AgentActivity::Idle;
  for (const auto& c : conversations_)
    if (c.id == conversation) activity = c.activity;
  // An idle agent moves at once, also when the entry asked for the end of its turn.
  const bool after_turn = what == SeatSwitch::AfterTurn && activity != api::AgentActivity::Idle;
  // For an idle agent both functions return none, so the choice goes to ask_then without a
  // question. For a busy one the text follows the chosen entry: waiting for the turn's end or
  // interrupting it.
  auto question = what == SeatSwitch::AfterTurn ? switch_after_turn_warning(activity, label) : switch_now_warning(activity, label);
  ask_then(w, cx, std::move(question), [conversation, seat, after_turn](Workbench& me, gui::Window& win, gui::Context<Workbench>& c) {
    me.start_account_switch(conversation, seat, after_turn, win, c);
  });
}

}  // namespace views::workbench
