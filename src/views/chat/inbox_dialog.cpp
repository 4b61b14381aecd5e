/*
 * Builds the dialog for one queued inbox message and the chips that name its two ends. The dialog
 * keeps its own copy of the entry and message, but reads the shared inbox store on every build for
 * the queue place, names and tabs. A chip's label and its click target come from the same
 * candidate ids, looked up in the same order. Two thread-local hooks, installed from outside,
 * supply agent status and tab navigation; both may be empty. Discard and Deliver now hand a write
 * to the background and close the dialog without waiting for the answer.
 */
#include "views/chat/inbox_dialog.h"

#include <cctype>
#include <chrono>
#include <memory>

#include "kit/controls.h"
#include "kit/root.h"
#include "state/agent_status.h"
#include "state/listing/rows.h"
#include "state/relative_time.h"
#include "state/workbench/titles.h"
#include "views/chat/inbox_watch.h"
#include "views/markdown/markdown.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/rows.h"
#include "views/ui/status.h"

namespace inbox {
namespace {

// One hook per thread, empty until installed, so the install must run on the thread that draws and
// clicks the chips. Returning a reference lets the installer assign in place.
RevealHook& reveal_slot() {
  static thread_local RevealHook hook;
  return hook;
}

AgentLookup& agent_slot() {
  static thread_local AgentLookup lookup;
  return lookup;
}

// The agent's tool logo with its state's dot, holding its status tooltip.
gui::AnyElement agent_glyph(const std::string& key, const api::ConversationSummary& agent, const std::optional<std::string>& tool) {
  const auto& pal = ui::pal();
  const float z = ui::zoom();
  // Only an idle agent with a specific waiting kind gets the queue dot. A busy agent, or one
  // waiting for `Other`, falls through to the activity dot. The test also guarantees that
  // `agent.waiting` holds a value where the next statement reads its kind.
  const bool queued = agent.activity == api::AgentActivity::Idle && agent.waiting && agent.waiting->kind != api::WaitingKind::Other;
  auto dot = queued ? ui::queue_status_dot(static_cast<std::uint8_t>(agent.waiting->kind), 9 * z)
                    : ui::done_status_dot(static_cast<std::uint8_t>(agent.activity), listing::finished_unseen(agent), 9 * z);
  auto badged = ui::badged_icon(ui::tool_logo(tool ? *tool : listing::tool_of(agent.seat), 16 * z), std::move(dot), pal.panel);
  return entity_icon::glyph(std::move(badged), gui::SharedString("inbox-glyph-" + key), agent_status::for_row(agent, tool));
}

// An empty string counts as absent: {nullopt, "", "c1"} gives "c1". The choice is made before any
// lookup, so a key without a tab does not lead to the next candidate.
std::optional<std::string> first_key(const std::vector<std::optional<std::string>>& candidates) {
  for (const auto& c : candidates)
    if (c && !c->empty()) return c;
  return std::nullopt;
}

// Wall-clock milliseconds since the epoch, the scale the message's creation time is compared on.
double now_ms() {
  return static_cast<double>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// A label that is just "3" reads as "tab 3"; any other label is shown unchanged.
std::string shown_name(const InboxParticipant& p) { return p.label_is_number ? "tab " + p.name : p.name; }

// The icon has three levels: the status glyph when the agent is found, the bare tool logo when
// only the tool is known, otherwise none. Without a target the chip is plain text, with no
// pointer, hover or click.
gui::AnyElement chip(const std::string& key, const InboxParticipant& who, const std::optional<std::string>& agent_id,
                     std::optional<InboxGoTo> target, gui::App& app) {
  const auto& pal = ui::pal();
  auto c = gui::div().id("waiting-agent-" + key).h(ui::zpx(28)).rounded(ui::zpx(10)).px_(ui::zpx(6)).flex().items_center()
               .gap(ui::zpx(4)).font_weight(gui::FontWeight::Medium).text_color(pal.fg).text_size(ui::zpx(13)).flex_none();
  std::optional<api::ConversationSummary> agent;
  // The hook is tested before the call because calling an empty std::function throws.
  if (agent_id && !agent_id->empty() && agent_slot()) agent = agent_slot()(*agent_id, app);
  if (agent) c.child(agent_glyph(key, *agent, who.tool));
  else if (who.tool) c.child(ui::tool_logo(*who.tool, 16 * ui::zoom()));
  if (who.number) c.child(gui::div().text_color(pal.fg_faint).child(*who.number));
  c.child(shown_name(who));
  if (target) {
    c.cursor_pointer().hover([h = pal.hover](gui::StyleRefinement& s) { s.bg(h); }).tooltip_text("Go to tab");
    // The target is captured by value, since the click comes long after this function's arguments
    // are gone. The dialog closes before the hook runs, and the hook is read at click time, so a
    // later install takes effect on chips already drawn.
    c.on_click([to = *target](const gui::ClickEvent&, gui::Window& w, gui::App& cx) {
      kit::close_dialog(w, cx);
      if (auto& hook = reveal_slot()) hook(to, w, cx);
    });
  }
  return gui::AnyElement(std::move(c));
}

}  // namespace

// The minimum width equals the height and the radius is half of it, so one digit sits in a circle
// and longer numbers stretch it into a pill.
gui::AnyElement count_badge(std::size_t n) {
  const auto& pal = ui::pal();
  return gui::AnyElement(gui::div().min_w(ui::zpx(16)).h(ui::zpx(16)).px_(ui::zpx(4)).rounded(ui::zpx(8))
                             .bg(ui::with_alpha(pal.accent, 0.15f)).text_color(pal.accent).text_size(ui::zpx(10)).flex()
                             .items_center().justify_center().child(std::to_string(n)));
}

// A tab found in the store wins over the passed name, so a renamed tab shows its current label.
// Without a tab the passed name is used, or "an agent" if there is none, and the number stays
// unset.
InboxParticipant participant_name(const InboxStore& store, const std::vector<std::optional<std::string>>& candidates,
                                  const std::optional<std::string>& name, const std::optional<std::string>& tool) {
  InboxParticipant p;
  p.tool = tool;
  auto key = first_key(candidates);
  std::optional<api::TabTarget> target = key ? store.tab_target(*key) : std::nullopt;
  if (!target) {
    p.name = name ? *name : std::string("an agent");
    return p;
  }
  auto parts = tab_rows::tab_number_and_label(target->tab);
  p.number = parts.number;
  p.name = parts.label;
  p.label_is_number = target->tab.label_source == api::LabelSource::Number;
  // The target pane's own tool replaces the passed one; a pane without a tool leaves the passed
  // one in place.
  for (const auto& pane : target->tab.panes)
    if (pane.id == target->pane_id && pane.tool) p.tool = pane.tool;
  return p;
}

// Pass the same candidates as to participant_name, or the chip could lead to a tab other than the
// one it names.
std::optional<InboxGoTo> participant_target(const InboxStore& store, const std::vector<std::optional<std::string>>& candidates) {
  auto key = first_key(candidates);
  if (!key) return std::nullopt;
  auto target = store.tab_target(*key);
  if (!target) return std::nullopt;
  InboxGoTo to{target->tab.space_id, target->tab.id, std::nullopt};
  // An empty pane id becomes nullopt, so the hook sees either a real id or none.
  if (!target->pane_id.empty()) to.pane_id = target->pane_id;
  return to;
}

// The first and last characters tell a span from a date: "5m" starts with a digit and ends with a
// letter, giving "Queued 5m ago", while "Dec 6, 2025" gives "Queued Dec 6, 2025". The casts to
// unsigned char matter because isdigit and isalpha are undefined for negative values.
std::string age_line(double created_at_ms, double now) {
  std::string age = relative_time::short_age(static_cast<std::int64_t>(created_at_ms), static_cast<std::int64_t>(now));
  if (age == "now") return "Queued just now";
  // Past a few weeks the age is the day itself ("Dec 6, 2025"), which takes no "ago".
  const bool span = !age.empty() && std::isdigit(static_cast<unsigned char>(age.front())) && std::isalpha(static_cast<unsigned char>(age.back()));
  return span ? "Queued " + age + " ago" : "Queued " + age;
}

// Replaces the earlier hook. With an empty one, clicking a chip just closes the dialog.
void install_reveal(RevealHook hook) { reveal_slot() = std::move(hook); }
void install_agent_lookup(AgentLookup lookup) { agent_slot() = std::move(lookup); }

void open_message(gui::Window& w, gui::App& cx, const api::InboxEntry& entry, const api::InboxMessage& message) {
  kit::DialogOptions o;
  o.width = ui::zpx(620);
  // The builder can outlive the caller's references, so it shares ownership of one immutable copy.
  auto copy = std::make_shared<const std::pair<api::InboxEntry, api::InboxMessage>>(entry, message);
  kit::open_dialog(w, cx, o, [copy](gui::Window& win, gui::App& app) {
    const api::InboxEntry& e = copy->first;
    const api::InboxMessage& m = copy->second;
    const auto& pal = ui::pal();
    const InboxStore& store = state(app).store;
    std::optional<std::string> position;
    std::optional<std::size_t> place;
    // The place is shown only while the store still holds the entry and the message and at least
    // two messages are queued. A pair of 2 and 3 reads "2 of 3 in the queue"; a lone message gets
    // no place.
    if (auto stored = store.entry_by_id(e.id))
      if (auto qp = queue_position(stored->messages, m.id); qp && qp->second >= 2) {
        place = qp->first;
        position = std::to_string(qp->first) + " of " + std::to_string(qp->second) + " in the queue";
      }
    auto sender = participant_name(store, {m.from.pane_id, m.from.conversation_id}, m.from.name, m.from.tool);
    // The recipient has a third candidate, the tab id, for an entry with neither pane nor
    // conversation.
    auto recipient = participant_name(store, {e.pane_id, e.conversation_id, e.tab_id}, e.name, e.tool);
    std::string age = age_line(m.created_at, now_ms());

    auto body = gui::div().flex().flex_col().gap(ui::zpx(12)).text_size(ui::zpx(13)).text_color(pal.fg_subtle);
    body.child(gui::div().flex().items_center().gap(ui::zpx(6))
                   .child(chip("sender", sender, m.from.conversation_id,
                               participant_target(store, {m.from.pane_id, m.from.conversation_id}), app))
                   .child(ui::icon("chevron", pal.fg_faint, 12 * ui::zoom()))
                   .child(chip("recipient", recipient, e.conversation_id,
                               participant_target(store, {e.pane_id, e.conversation_id, e.tab_id}), app)));
    auto time = gui::div().id("waiting-time").flex().items_center().gap(ui::zpx(6));
    // `position` and `place` are set together, so `*place` has a value in this branch. Without a
    // place, the clock time fills the line instead.
    if (position) {
      time.child(gui::div().id("waiting-position").child(count_badge(*place))).child(*position).child("\u00b7").child(ui::icon("clock", pal.fg_faint, 12 * ui::zoom())).child(age);
    } else {
      time.child(ui::icon("clock", pal.fg_faint, 12 * ui::zoom())).child(age + " \u00b7 " + clock_time(m.created_at));
    }
    body.child(std::move(time));
    // The outer box caps the height and draws the border; the inner one scrolls, so a long message
    // does not push the buttons away.
    body.child(gui::div().id("waiting-message-" + m.id).max_h(ui::zpx(320)).border_1().border_color(pal.line).bg(pal.panel)
                   .rounded(ui::zpx(8)).py(ui::zpx(8)).px_(ui::zpx(12)).flex().flex_col()
                   .child(gui::div().id("waiting-message-scroll-" + m.id).overflow_y_scroll().text_color(pal.fg)
                              .child(forge_text::render_markdown(win, app, "waiting-text-" + m.id, m.text, false))));
    // reason_line takes seconds, whereas age_line takes milliseconds.
    double now_s = now_ms() / 1000.0;
    body.child(gui::div().id("waiting-reason").flex().items_center().gap(ui::zpx(6))
                   .child(ui::icon("status-waiting", pal.fg_faint, 14 * ui::zoom()))
                   .child(reason_line(e.delivery, e.resets_at, now_s)));

    auto close = [](const gui::ClickEvent&, gui::Window& w2, gui::App& a) { kit::close_dialog(w2, a); };
    auto footer = gui::div().flex().justify_end().gap(ui::zpx(8));
    footer.child(kit::Button("waiting-discard", "Discard")
                     .variant(kit::ButtonVariant::Outlined)
                     .on_click([id = e.id, mid = m.id](const gui::ClickEvent&, gui::Window& w2, gui::App& a) {
                       // The ids were copied into the handler, so the write does not depend on the
                       // dialog, which closes at once. A failure does not show here.
                       spawn_call(a, DiscardMessage{id, mid});
                       kit::close_dialog(w2, a);
                     })
                     .build(app));
    footer.child(kit::Button("waiting-close", "Close").variant(kit::ButtonVariant::Outlined).on_click(close).build(app));
    auto deliver = kit::Button("waiting-deliver", "Deliver now")
                       .variant(kit::ButtonVariant::Primary)
                       .on_click([id = e.id](const gui::ClickEvent&, gui::Window& w2, gui::App& a) {
                         // Names the entry alone, unlike Discard, which also names the message.
                         spawn_call(a, DeliverNow{id});
                         kit::close_dialog(w2, a);
                       });
    if (e.draft) deliver.tooltip("Types it into your draft");
    footer.child(deliver.build(app));
    // Uses the sender chip's wording, so a numbered tab gives "Message from tab 3".
    return kit::DialogContent{gui::AnyElement(gui::div().child("Message from " + shown_name(sender))), gui::AnyElement(std::move(body)),
                              gui::AnyElement(std::move(footer)), {}, ui::zpx(620)};
  });
}

}  // namespace inbox
