/*
 * Turns a ChatView's state into elements and turns clicks, keys and scrolling back into calls on
 * the view. `render` first decides whether the list follows its newest row, from what a probe
 * stored in `list_watch_` when the list was last laid out, and then builds the page. `message_row`
 * maps a list index through `row_refs` to a message and one of its segments, and passes the
 * agent's parts on to `render_part`. Click handlers hold a weak handle and change state through
 * the view's methods, so what they change shows at a later render. Row heights are cached by the
 * list, so code that changes what a row shows has to splice that row for it to be measured again.
 */
#include "views/chat/view.h"

// The chat view drawn: its message rows and their parts, the agent row and the composer, and the
// page that holds them over the list. What it loads and sends is view.cpp.

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "kit/controls.h"
#include "kit/menu.h"
#include "state/home/prefs.h"
#include "state/chat/last_action.h"
#include "views/chat/last_action.h"
#include "views/chat/rows.h"
#include "views/dialogs/dialogs.h"
#include "views/markdown/markdown.h"
#include "views/menu/menu.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "kit/theme.h"
#include "remote/health.h"
#include "state/changes.h"
#include "state/shell_prefs.h"

namespace chat {
namespace {

using Self = gui::WeakEntity<ChatView>;

// Read afresh at each call, so a change of app mode shows at the next draw. It hides the agent row
// and the meta line under finished messages.
bool studio_mode() { return state::app_mode::current() == api::AppMode::Studio; }

}  // namespace

namespace {

constexpr const char kMono[] = "JetBrainsMono Nerd Font";

// Makes a click handler out of a call on the view. The handler holds the view weakly, so a click
// that comes after the view is released does nothing. `f` is copied into the handler and runs long
// after the drawing function has returned, so its captures must be values, not references to
// locals.
template <class F>
std::function<void(const gui::ClickEvent&, gui::Window&, gui::App&)> on_view(const Self& self, F f) {
  return [self, f](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    if (auto e = self.upgrade()) e->update(app, [&](ChatView& v, gui::Context<ChatView>& c) { f(v, c); });
  };
}

// The shared pill in its accent or filled look; half transparent while not `enabled` (the caller
// then attaches no handler).
gui::Div pill_button(gui::SharedString id, gui::SharedString label, bool primary, bool enabled) {
  auto b = ui::button(std::move(id), std::nullopt, std::move(label), primary ? ui::ButtonStyle::Accent : ui::ButtonStyle::Filled);
  if (!enabled) b.opacity(0.5f).cursor_default();
  return b;
}

using last_action::tool_badge;

// Shows the text whole, unlike `mono_line`, so a long command or output makes its row taller
// instead of being cut.
gui::AnyElement code_block(std::string text) {
  const auto& p = ui::pal();
  return gui::AnyElement(gui::div().font_family(kMono).text_size(ui::zpx(12)).line_height(ui::zpx(20)).text_color(p.fg_muted)
                             .bg(p.control).rounded(ui::zpx(6)).py(gui::rems(0.25f)).px_(gui::rems(0.5f)).min_w(gui::px(0))
                             .child(std::move(text)));
}

// Cut to one line with an ellipsis: it stands in fold headers of fixed height, where a second line
// would not fit.
gui::AnyElement mono_line(std::string text) {
  return gui::AnyElement(gui::div().font_family(kMono).text_size(ui::zpx(12)).text_color(ui::pal().fg_muted).min_w(gui::px(0))
                             .truncate().child(std::move(text)));
}

// Used in the user's bubbles and for attachment parts of other messages. A long name is cut inside
// the 256 px limit. The icon takes a plain number, so the zoom is multiplied in by hand.
gui::AnyElement attachment_chip(const std::string& name) {
  const auto& p = ui::pal();
  return gui::AnyElement(gui::div().flex().items_center().gap(gui::rems(0.25f)).h(ui::zpx(24)).max_w(ui::zpx(256)).px_(ui::zpx(6))
                             .rounded(ui::zpx(6)).bg(p.hover).text_size(ui::zpx(12)).text_color(p.fg_subtle).flex_none()
                             .child(ui::icon("paperclip", p.fg_subtle, 12 * ui::zoom()))
                             .child(gui::div().min_w(gui::px(0)).truncate().child(name)));
}

// Accepts a part of whatever kind and gives an empty element for one that is not a notice. That
// lets `render_part` use it as its last resort, and system messages pass their first part without
// looking at its kind.
gui::AnyElement notice_line(const api::ChatPart& part) {
  const auto* n = std::get_if<api::ChatNoticePart>(&part);
  if (!n) return gui::AnyElement(gui::div());
  return gui::AnyElement(gui::div().text_size(ui::zpx(12)).px_(gui::rems(0.5f))
                             .text_color(n->level == "error" ? ui::pal().danger : ui::pal().fg_faint).child(n->text));
}

// The common frame of permission and question cards: header, then rows, then the buttons. Callers
// pass no `actions` once the request has stopped waiting, which leaves the card as a record of the
// outcome.
gui::AnyElement request_card(gui::AnyElement header, std::vector<gui::AnyElement> rows, std::optional<gui::AnyElement> actions,
                             std::string id) {
  const auto& p = ui::pal();
  auto card = gui::div().id(std::move(id)).flex().flex_col().gap(gui::rems(0.5f)).p(gui::rems(0.75f)).rounded(ui::zpx(8)).border_1()
                  .border_color(p.line).bg(p.panel).text_size(ui::zpx(13));
  card.child(gui::div().font_weight(gui::FontWeight::Medium).text_color(p.fg).min_w(gui::px(0)).child(std::move(header)));
  for (auto& r : rows) card.child(std::move(r));
  if (actions) card.child(std::move(*actions));
  return gui::AnyElement(std::move(card));
}

// The open state lives in `view.expanded` under `key`, not in the element, so it survives redraws
// and the row leaving the screen. `rows` are dropped when the block is closed; a caller whose rows
// are costly to build should check the state first, as the tool part does.
gui::AnyElement fold_block(const ChatView& view, const Self& self, const std::string& key, gui::AnyElement header,
                           std::optional<gui::AnyElement> trailing, std::vector<gui::AnyElement> rows) {
  const auto& p = ui::pal();
  bool open = view.expanded.count(key) > 0;
  auto head = gui::div().id("fold-" + key).h(ui::zpx(24)).flex().items_center().px_(ui::zpx(6)).gap(ui::zpx(6)).rounded(ui::zpx(4))
                  .text_size(ui::zpx(13)).text_color(p.fg_subtle).cursor_pointer()
                  .hover([c = p.hover](gui::StyleRefinement& s) { s.bg(c); })
                  .on_click(on_view(self, [key](ChatView& v, gui::Context<ChatView>& c) { v.toggle_fold(key, c); }));
  head.child(ui::icon(open ? "chevron-down" : "chevron", p.fg_faint, 12 * ui::zoom()));
  head.child(gui::div().flex_1().flex_basis(gui::px(0)).min_w(gui::px(0)).child(std::move(header)));
  if (trailing) head.child(std::move(*trailing));
  // The margin of -6 cancels the header's padding of 6, so the chevron lines up with the text
  // around the block while the hover background reaches past it.
  auto block = gui::div().flex().flex_col().mx(ui::zpx(-6)).min_w(gui::px(0)).child(std::move(head));
  if (open) {
    // The indent of 24 is the header's padding 6, the chevron 12 and the gap 6, so the body starts
    // right under the header's text.
    auto body = gui::div().flex().flex_col().mt(gui::rems(0.25f)).pl(ui::zpx(24)).pr(ui::zpx(6)).gap(ui::zpx(6));
    for (auto& r : rows) body.child(std::move(r));
    block.child(std::move(body));
  }
  return gui::AnyElement(std::move(block));
}

// The labels to light up for one question. A pending request takes them from the user's choices
// held in the view; a settled one takes them from the answers stored in the part. Both are looked
// up by the question's full text, and an empty result means nothing was chosen.
std::vector<std::string> chosen_labels(const ChatView& view, const api::ChatQuestionPart& q, const std::string& question) {
  if (q.status == "pending") {
    auto r = view.question_choices.find(q.id);
    if (r == view.question_choices.end()) return {};
    auto c = r->second.find(question);
    return c == r->second.end() ? std::vector<std::string>{} : c->second;
  }
  std::vector<std::string> out;
  if (!q.answers || !q.answers->is_object()) return out;
  const auto* v = q.answers->find(question);
  if (!v) return out;
  // An answer may be one string or an array of them; values of other types are passed over.
  if (v->is_string()) out.push_back(v->as_string());
  else if (v->is_array())
    for (const auto& e : v->as_array())
      if (e.is_string()) out.push_back(e.as_string());
  return out;
}

// Draws one part by its kind. `ix` must be a valid index into `m.parts`. `range` is a byte range
// [first, second) that applies to text parts alone, for a long text spread over several rows, and
// `piece` is that row's number within the text.
gui::AnyElement render_part(ChatView& view, const Self& self, const api::ChatMessage& m, std::size_t ix, gui::Window& w,
                            gui::App& cx, std::optional<std::pair<std::size_t, std::size_t>> range = std::nullopt,
                            std::size_t piece = 0) {
  const auto& p = ui::pal();
  const api::ChatPart& part = m.parts[ix];
  // The key under which `expanded` remembers the fold: part 2 of message "m1" gives "m1:2".
  // `toggle_fold` cuts the message id off again at the last colon, so the two must keep the same
  // form.
  std::string key = m.id + ":" + std::to_string(ix);
  if (const auto* t = std::get_if<api::ChatTextPart>(&part)) {
    std::string_view text = t->text;
    // `substr` wants a length, not an end: the range {100, 250} takes 150 bytes from byte 100. An
    // end past the text is clipped, but a start past it would throw.
    if (range) text = text.substr(range->first, range->second - range->first);
    // Pieces of one text need ids of their own: piece 2 of "m1:0" is "chat-m1:0-2". Piece 0 has no
    // suffix, so a text keeps the id of its beginning when it grows from one row into several.
    std::string id = "chat-" + key + (piece ? "-" + std::to_string(piece) : std::string());
    return gui::AnyElement(gui::div().w_full().min_w(gui::px(0)).child(forge_text::render_markdown(w, cx, id, text, true)));
  }
  if (const auto* t = std::get_if<api::ChatThinkingPart>(&part)) {
    std::vector<gui::AnyElement> rows;
    rows.push_back(gui::AnyElement(gui::div().text_size(ui::zpx(13)).italic().text_color(p.fg_subtle).child(t->text)));
    return fold_block(view, self, key, gui::AnyElement(gui::div().text_color(p.fg_faint).child("Thinking")), std::nullopt, std::move(rows));
  }
  if (const auto* t = std::get_if<api::ChatToolPart>(&part)) {
    auto header = gui::div().flex().items_center().gap(ui::zpx(6)).min_w(gui::px(0)).child(tool_badge(t->tool));
    header.child(gui::div().flex_1().min_w(gui::px(0)).child(mono_line(t->summary)));
    std::optional<gui::AnyElement> trailing;
    // These three statuses are spelled out at the right end of the header, with "failed" in the
    // danger colour; a tool call in another status shows no word.
    if (t->status == "running" || t->status == "failed" || t->status == "denied")
      trailing = gui::AnyElement(gui::div().flex_none().text_size(ui::zpx(11))
                                     .text_color(t->status == "failed" ? p.danger : p.fg_faint).child(t->status));
    std::vector<gui::AnyElement> rows;
    bool open = view.expanded.count(key) > 0;
    // Input and output are formatted just for an open block. `fold_block` would throw the rows of
    // a closed one away, and this runs again whenever the row is drawn.
    if (open) {
      if (auto in = input_text(t->input)) rows.push_back(code_block(std::move(*in)));
      if (t->output && !t->output->empty()) rows.push_back(code_block(shown_output(*t->output)));
    }
    return fold_block(view, self, key, gui::AnyElement(std::move(header)), std::move(trailing), std::move(rows));
  }
  if (const auto* a = std::get_if<api::ChatAttachmentPart>(&part)) return attachment_chip(a->attachment.name);
  if (const auto* q = std::get_if<api::ChatPermissionPart>(&part)) {
    bool pending = q->status == "pending";
    auto header = gui::div().flex().items_center().gap(gui::rems(0.5f)).min_w(gui::px(0)).child(tool_badge(q->tool))
                      .child(gui::div().min_w(gui::px(0)).truncate().child(pending ? std::string("Wants to run") : request_state_label(q->status)));
    std::vector<gui::AnyElement> rows;
    if (q->reason) rows.push_back(gui::AnyElement(gui::div().text_color(p.fg_subtle).child(*q->reason)));
    // A string "command" in the input is shown whole, so the user can read what they are about to
    // allow. Without one the card falls back to the one-line summary, which may be cut.
    const json::Value* command = q->input.is_object() ? q->input.find("command") : nullptr;
    if (command && command->is_string()) rows.push_back(code_block(command->as_string()));
    else rows.push_back(mono_line(q->summary));
    std::optional<gui::AnyElement> actions;
    if (pending) {
      // The ledger is shared and keyed by conversation and request, so the buttons depend on it
      // and not on a flag in this view. While it holds a state for the request they are dimmed and
      // get no handler, which keeps a second click from answering again.
      bool busy = AnswerLedger::shared().state(view.conversation_id, q->id).has_value();
      auto allow = pill_button("allow-" + q->id, "Allow", true, !busy);
      auto deny = pill_button("deny-" + q->id, "Deny", false, !busy);
      if (!busy) {
        allow.on_click(on_view(self, [id = q->id](ChatView& v, gui::Context<ChatView>& c) { v.answer(id, true, std::nullopt, c); }));
        deny.on_click(on_view(self, [id = q->id](ChatView& v, gui::Context<ChatView>& c) { v.answer(id, false, std::nullopt, c); }));
      }
      actions = gui::AnyElement(gui::div().flex().gap(gui::rems(0.5f)).child(std::move(allow)).child(std::move(deny)));
    }
    // Joins the rows, so it stands above the buttons, which `request_card` adds last.
    if (auto f = view.answer_failures.find(q->id); f != view.answer_failures.end())
      rows.push_back(gui::AnyElement(gui::div().id("chat-answer-error-" + q->id).text_size(ui::zpx(12)).text_color(p.danger).child(f->second)));
    return request_card(gui::AnyElement(std::move(header)), std::move(rows), std::move(actions), "chat-permission-" + q->id);
  }
  if (const auto* q = std::get_if<api::ChatQuestionPart>(&part)) {
    bool pending = q->status == "pending";
    std::vector<gui::AnyElement> rows;
    // Stays true only if each question has at least one chosen label. With two questions and one
    // answered, "Send answer" remains dimmed.
    bool complete = true;
    for (const auto& question : q->questions) {
      auto chosen = chosen_labels(view, *q, question.question);
      if (chosen.empty()) complete = false;
      auto title = gui::div().flex().items_center().gap(ui::zpx(6)).text_color(p.fg);
      if (!question.header.empty())
        title.child(gui::div().rounded(ui::zpx(4)).bg(p.control).px_(gui::rems(0.25f)).text_size(ui::zpx(11))
                        .font_weight(gui::FontWeight::Medium).text_color(p.fg_subtle).child(question.header));
      title.child(gui::div().min_w(gui::px(0)).child(question.question));
      auto options = gui::div().flex().flex_wrap().gap(ui::zpx(6));
      for (const auto& option : question.options) {
        // Options are matched by label, the same value the click passes to `toggle_choice`; two
        // options with equal labels in one question would light up together.
        bool on = std::find(chosen.begin(), chosen.end(), option.label) != chosen.end();
        auto chip = gui::div().id("option-" + q->id + "-" + question.question + "-" + option.label).h(ui::zpx(28)).px_(ui::zpx(10))
                        .flex().items_center().rounded(gui::px(9999)).border_1().text_size(ui::zpx(12))
                        .font_weight(gui::FontWeight::Medium).flex_none();
        if (on) chip.border_color(p.accent).bg(ui::with_alpha(p.accent, 0.15f)).text_color(p.fg);
        else chip.border_color(p.line).bg(p.control).text_color(p.fg_subtle);
        // A settled request keeps its chips, lit by the stored answers, but they no longer react.
        if (pending) {
          chip.cursor_pointer().on_click(on_view(self, [id = q->id, text = question.question, label = option.label,
                                                         multi = question.multi_select](ChatView& v, gui::Context<ChatView>& c) {
            v.toggle_choice(id, text, label, multi, c);
          }));
        }
        chip.child(option.label);
        options.child(std::move(chip));
      }
      rows.push_back(gui::AnyElement(gui::div().flex().flex_col().gap(ui::zpx(6)).child(std::move(title)).child(std::move(options))));
    }
    std::optional<gui::AnyElement> actions;
    if (pending) {
      bool busy = AnswerLedger::shared().state(view.conversation_id, q->id).has_value();
      bool can = complete && !busy;
      auto send = pill_button("answer-" + q->id, "Send answer", true, can);
      // The questions are copied into the handler, since the part may be replaced by the live
      // stream before the click. The choices are read from the view at click time.
      if (can)
        send.on_click(on_view(self, [id = q->id, questions = q->questions](ChatView& v, gui::Context<ChatView>& c) {
          v.answer(id, true, question_answers(questions, v.question_choices[id]), c);
        }));
      // Needs no choices, unlike sending: it answers with `allow` false, so a question can be
      // turned down while still incomplete.
      auto dismiss = pill_button("dismiss-" + q->id, "Dismiss", false, !busy);
      if (!busy)
        dismiss.on_click(on_view(self, [id = q->id](ChatView& v, gui::Context<ChatView>& c) { v.answer(id, false, std::nullopt, c); }));
      actions = gui::AnyElement(gui::div().flex().gap(gui::rems(0.5f)).child(std::move(send)).child(std::move(dismiss)));
    }
    if (auto f = view.answer_failures.find(q->id); f != view.answer_failures.end())
      rows.push_back(gui::AnyElement(gui::div().id("chat-answer-error-" + q->id).text_size(ui::zpx(12)).text_color(p.danger).child(f->second)));
    std::string title = pending ? std::string("The agent asks") : request_state_label(q->status);
    return request_card(gui::AnyElement(gui::div().child(title)), std::move(rows), std::move(actions), "chat-question-" + q->id);
  }
  // Notices end up here, and so does a part of a kind not handled above, which draws as an empty
  // element.
  return notice_line(part);
}

}  // namespace

namespace {

// The last row of the list, after the messages: "Thinking…" while the reply has not begun, then
// the send's failure with Retry, or the load's error. It scrolls with the messages.
gui::AnyElement tail_row(ChatView& view, const gui::WeakEntity<ChatView>& self) {
  // The failure comes before the load's error and the two exclude each other, while the working
  // line can stand above either. What this row shows must be reflected in `tail_key()`, because
  // `render` measures the row again only when that key changes.
  const auto& p = ui::pal();
  auto tail = gui::div().id("chat-tail").w_full().max_w(ui::zpx(768)).mx_auto().flex().flex_col().gap(ui::zpx(8));
  bool any = false;
  if (view.current_activity() == ChatActivity::Waiting) {
    // Three dots that brighten one after the other over 1.4 s; still while animations are off.
    auto dots_at = [c = p.fg_faint](float t) {
      auto row = gui::div().flex().items_center().gap(ui::zpx(3));
      for (int i = 0; i < 3; ++i) {
        // `t` runs from 0 to 1 over one cycle and dot i lags it by 0.2 · i. Subtracting the floor
        // wraps negative values round: at t = 0.1 dot 1 has -0.1, which becomes 0.9.
        float phase = t - static_cast<float>(i) * 0.2f;
        phase -= std::floor(phase);
        // A triangle with its peak at phase 0.25: there the opacity is 1.0, at 0.125 it is 0.65,
        // and from 0.5 to the end of the cycle it rests at 0.3.
        float o = 0.3f + 0.7f * std::max(0.0f, 1.0f - std::fabs(phase - 0.25f) * 4.0f);
        row.child(gui::div().w(ui::zpx(4)).h(ui::zpx(4)).rounded(gui::px(9999)).bg(c).opacity(o));
      }
      return gui::AnyElement(std::move(row));
    };
    auto working = gui::div().id("chat-thinking").h(ui::zpx(24)).flex().items_center().gap(gui::rems(0.5f)).text_size(ui::zpx(13))
                       .text_color(p.fg_faint);
    // The still picture is the moment t = 0.25, where the first dot is fully bright and the last
    // is at its faintest.
    if (view.animate) working.child(gui::with_animation("chat-working", gui::Animation(std::chrono::milliseconds(1400)).repeating(), dots_at));
    else working.child(dots_at(0.25f));
    working.child("Thinking\u2026");
    tail.child(std::move(working));
    any = true;
  }
  if (view.turn.failure) {
    // Whether the failure's text can already be read just above, as the error or a notice of one
    // of the two newest displayed messages. Then the banner leaves the text out but keeps its
    // buttons.
    bool repeated = false;
    std::size_t seen = 0;
    auto shown = display_messages(view.messages);
    for (auto it = shown.rbegin(); it != shown.rend() && seen < 2; ++it, ++seen) {
      if ((*it)->error && *(*it)->error == *view.turn.failure) repeated = true;
      for (const auto& part : (*it)->parts)
        if (const auto* n = std::get_if<api::ChatNoticePart>(&part); n && n->text == *view.turn.failure) repeated = true;
    }
    auto banner = gui::div().id("chat-failure").flex().flex_wrap().items_center().gap(gui::rems(0.5f));
    if (!repeated) banner.child(gui::div().id("chat-failure-text").text_size(ui::zpx(12)).text_color(p.danger).child(*view.turn.failure));
    // Retry needs a message to send again; without `last_sent` the banner can merely be dismissed.
    if (view.turn.last_sent)
      banner.child(gui::div().id("chat-retry").h(ui::zpx(24)).px_(ui::zpx(10)).flex().items_center().rounded(gui::px(9999)).border_1()
                       .border_color(p.line).bg(p.control).text_size(ui::zpx(12)).font_weight(gui::FontWeight::Medium)
                       .text_color(p.fg_subtle).cursor_pointer().hover([c = p.control_active](gui::StyleRefinement& s) { s.bg(c); })
                       .child("Retry").on_click(on_view(self, [](ChatView& v, gui::Context<ChatView>& c) { v.retry(c); })));
    banner.child(gui::div().id("chat-dismiss-failure").w(ui::zpx(28)).h(ui::zpx(28)).rounded(ui::zpx(6)).flex().items_center()
                     .justify_center().cursor_pointer().hover([c = p.hover](gui::StyleRefinement& s) { s.bg(c); })
                     .child(ui::icon("close", p.fg_subtle, 14 * ui::zoom()))
                     .on_click(on_view(self, [](ChatView& v, gui::Context<ChatView>& c) { v.dismiss_failure(c); })));
    tail.child(std::move(banner));
    any = true;
  } else if (view.error) {
    any = true;
    tail.child(gui::div().id("chat-error").text_size(ui::zpx(12)).text_color(p.danger).child(*view.error));
  }
  // Padding is added only when there is content, so an idle tail row leaves no gap under the last
  // message.
  if (any) tail.pt(ui::zpx(10)).pb(ui::zpx(10));
  return gui::AnyElement(gui::div().flex().flex_col().child(std::move(tail)));
}

}  // namespace

// Builds one row from its index by way of `row_refs`, `messages` and `segments`. If the three
// disagree, because a message or segment is gone, the row is drawn empty instead of reading past
// an end.
gui::AnyElement message_row(ChatView& view, const gui::WeakEntity<ChatView>& self, std::size_t ix, gui::Window& w,
                            gui::App& cx) {
  // The list has one row more than `row_refs`: with 5 message rows, indexes 0 to 4 are messages, 5
  // is the tail and 6 gives an empty element.
  if (ix >= view.row_refs.size()) return ix == view.row_refs.size() ? tail_row(view, self) : gui::AnyElement(gui::div());
  const RowRef& ref = view.row_refs[ix];
  auto found = view.messages.find(ref.message);
  auto segs = view.segments.find(ref.message);
  if (found == view.messages.end() || segs == view.segments.end() || ref.segment >= segs->second.size())
    return gui::AnyElement(gui::div());
  const api::ChatMessage& m = found->second;
  const Segment& seg = segs->second[ref.segment];
  const auto& p = ui::pal();
  // The first segment keeps the plain id, "chat-message-m1"; segment 2 becomes
  // "chat-message-m1-2".
  std::string id = "chat-message-" + m.id + (ref.segment ? "-" + std::to_string(ref.segment) : std::string());
  // Rows of one message sit closer than messages do.
  auto row = gui::div().id(id).flex().flex_col().pt(seg.first ? ui::zpx(10) : ui::zpx(4)).pb(seg.last ? ui::zpx(10) : ui::zpx(4));
  auto column = gui::div().w_full().max_w(ui::zpx(768)).mx_auto().flex().flex_col().min_w(gui::px(0));
  // The user's text is shown as typed, not as markdown. The whole message is drawn without regard
  // to the segment's range, so a user message must have a single row or it would appear twice.
  if (m.role == api::ChatRole::User) {
    auto bubble = gui::div().flex().flex_col().gap(gui::rems(0.25f)).max_w(gui::relative(0.85f)).min_w(gui::px(0)).py(ui::zpx(8))
                      .px_(ui::zpx(14)).rounded(ui::zpx(14)).bg(p.control).text_size(ui::zpx(14)).line_height(ui::zpx(24)).text_color(p.fg);
    for (const auto& part : m.parts) {
      if (const auto* t = std::get_if<api::ChatTextPart>(&part)) bubble.child(gui::div().child(t->text));
      else if (const auto* a = std::get_if<api::ChatAttachmentPart>(&part)) bubble.child(attachment_chip(a->attachment.name));
    }
    column.items_end().child(std::move(bubble));
  } else if (m.role == api::ChatRole::System) {
    // Only the first part is drawn, and a system message without parts leaves an empty row.
    if (!m.parts.empty()) column.child(notice_line(m.parts.front()));
  } else {
    auto body = gui::div().flex().flex_col().gap(gui::rems(0.5f)).min_w(gui::px(0));
    // `seg.end` means two things. In a piece, `begin` and `end` are byte offsets into the text of
    // part `seg.part`. Otherwise the segment covers whole parts from `part` up to but not
    // including `end`: part 1 and end 4 draw parts 1, 2 and 3.
    if (seg.piece) {
      std::size_t piece = 0;
      // Counts back over the neighbouring segments cut from the same text. If segment 0 holds
      // whole parts and segments 1 to 3 are pieces of one text, segment 3 counts 2 and 1, stops at
      // 0, and is piece 2.
      for (std::size_t k = ref.segment; k-- > 0;) {
        if (!segs->second[k].piece || segs->second[k].part != seg.part) break;
        ++piece;
      }
      body.child(render_part(view, self, m, seg.part, w, cx, std::pair{seg.begin, seg.end}, piece));
    } else {
      // The second bound covers a segment laid out for more parts than the message holds now.
      for (std::size_t i = seg.part; i < seg.end && i < m.parts.size(); ++i) body.child(render_part(view, self, m, i, w, cx));
    }
    // The error and the meta line belong to the message, not the row, so they go on its last row
    // and appear once however many rows it has.
    if (seg.last) {
      if (m.error) body.child(gui::div().text_size(ui::zpx(12)).text_color(p.danger).child(*m.error));
      if (m.done && !studio_mode()) {
        std::string meta = meta_line(m);
        if (!meta.empty()) body.child(gui::div().id("chat-meta-" + m.id).text_size(ui::zpx(11)).text_color(p.fg_faint).child(meta));
      }
    }
    column.child(std::move(body));
  }
  row.child(std::move(column));
  return gui::AnyElement(std::move(row));
}

namespace {

// The composer sits at the foot of the view: its menus open upwards over it, right-aligned with
// their button.
kit::MenuOptions composer_menu() {
  kit::MenuOptions o;
  o.above = true;
  return o;
}
// The agent row's pickers: 240 px wide.
kit::MenuOptions agent_row_menu() {
  kit::MenuOptions o = composer_menu();
  o.min_width = o.max_width = ui::zpx(240);
  return o;
}

gui::AnyElement key_chip(const char* key) {
  const auto& p = ui::pal();
  return gui::AnyElement(gui::div().px_(ui::zpx(4)).rounded(ui::zpx(4)).border_1().border_color(p.line).text_size(ui::zpx(11))
                             .child(key));
}

// Needs `v.history` with at least one mode; `composer_row` checks both before calling.
gui::AnyElement mode_button(ChatView& v, gui::Context<ChatView>& cx) {
  const auto& p = ui::pal();
  const auto& modes = v.history->modes;
  // The first mode stands in when the history names no permission mode, or names one that is not
  // in the list.
  std::string label = modes.front().label;
  for (const auto& m : modes)
    if (v.history->permission_mode && m.id == *v.history->permission_mode) label = m.label;
  Self self = cx.weak_entity();
  // In a narrow pane the label gives way with an ellipsis rather than wrapping out of the button.
  auto trigger = gui::div().h(ui::zpx(28)).min_w(gui::px(0)).px_(gui::rems(0.5f)).flex().items_center().gap(gui::rems(0.25f))
                     .rounded(ui::zpx(6)).text_size(ui::zpx(12)).text_color(p.fg_subtle).cursor_pointer()
                     .hover([c = p.hover](gui::StyleRefinement& s) { s.bg(c); })
                     .child(gui::div().id("chat-mode-label").min_w(gui::px(0)).truncate().child(label))
                     .child(ui::icon("chevron-down", p.fg_faint, 12 * ui::zoom()).flex_none());
  // Takes the modes from the view when the menu is built, not from a copy made while drawing, so
  // it lists the current ones. It gives an empty menu if the view or its history is gone.
  auto build = [self](gui::Window&, gui::App& app) {
    std::vector<menu::MenuEntry> entries;
    auto view = self.upgrade();
    if (!view) return entries;
    const ChatView& me = view->read(app);
    if (!me.history) return entries;
    for (const auto& m : me.history->modes) {
      auto e = menu::MenuEntry::item(gui::SharedString(m.label)).click([self, id = m.id](const gui::ClickEvent&, gui::Window&, gui::App& a) {
        if (auto e2 = self.upgrade())
          e2->update(a, [&](ChatView& cv, gui::Context<ChatView>& c) { cv.set_permission_mode(id, c); });
      });
      if (!m.hint.empty()) e.detail = gui::SharedString(m.hint);
      // With no mode set, the first one counts as chosen. It is recognised by its address, so `m`
      // must remain a reference into the vector; a copy would not match.
      e.checked = me.history->permission_mode ? *me.history->permission_mode == m.id : &m == &me.history->modes.front();
      entries.push_back(std::move(e));
    }
    return entries;
  };
  return kit::dropdown_menu(cx.app(), "chat-mode", std::move(trigger), menu::factory(build, composer_menu()));
}

// The agent row over the composer: the model picker and the agent picker, whose menus pick
// another model, effort, tool or account for this chat.
gui::AnyElement agent_row(ChatView& v, gui::Context<ChatView>& cx) {
  // Dereferences `v.options` and `v.context` unchecked; `composer_row` calls this only when both
  // are loaded.
  const auto& p = ui::pal();
  const api::AgentOptionsCatalog& options = *v.options;
  AgentPick choice = current_pick(*v.context);
  // A tool the user has picked but the loaded context does not show yet takes precedence, so both
  // pickers already describe the new tool.
  if (v.chosen_tool) choice.tool = *v.chosen_tool;
  // Points into `v.options`, so it is good for this call only; the menu factory copies the
  // provider instead. It stays null when the catalogue does not list the tool, and then there is
  // no model picker.
  const api::AgentProviderOption* provider = nullptr;
  for (const auto& pr : options.providers)
    if (pr.tool == choice.tool) provider = &pr;
  // A change waits for the next message anyway, so only a switch under way holds the pickers.
  bool disabled = v.switching;
  Self self = cx.weak_entity();
  // An entry carries a complete pick, not a change to one, so `apply_pick` gets the tool, seat,
  // model and effort as they were when the menu was built.
  auto pick_entry = [self](std::string label, AgentPick pick, bool checked) {
    auto e = menu::MenuEntry::item(gui::SharedString(std::move(label))).click([self, pick](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
      if (auto view = self.upgrade())
        view->update(a, [&](ChatView& me, gui::Context<ChatView>& c) { me.apply_pick(pick, w, c); });
    });
    e.checked = checked;
    return e;
  };
  auto group = gui::div().flex().items_center().gap(gui::rems(0.25f)).min_w(gui::px(0));
  // The shared shape of both pickers. While disabled it is dimmed without hover or pointer, and
  // the code below then adds it without a menu.
  auto picker = [&](gui::SharedString id, bool boxed) {
    auto b = gui::div().id(std::move(id)).relative_().h(ui::zpx(26)).px_(gui::rems(0.5f)).min_w(gui::px(0)).flex().items_center()
                 .gap(gui::rems(0.25f)).rounded(ui::zpx(6)).text_size(ui::zpx(12));
    if (boxed) b.border_1().border_color(p.line).bg(p.control).text_color(p.fg_muted);
    else b.text_color(p.fg_subtle);
    if (disabled) b.opacity(0.5f);
    else b.cursor_pointer().hover([c = p.hover](gui::StyleRefinement& st) { st.bg(c); });
    return b;
  };
  std::string model_mode = provider ? std::string(home::model_input_kind(*provider)) : "none";
  // Left out when there is nothing to choose, that is, when the provider takes no model and has no
  // efforts.
  if (provider && !(model_mode == "none" && provider->efforts.empty())) {
    auto trigger = picker("chat-model-picker", false)
                       .child(gui::div().max_w(ui::zpx(180)).truncate().child(model_label(provider, choice.model, choice.effort)))
                       .child(ui::icon("chevron-down", p.fg_faint, 12 * ui::zoom()));
    if (disabled) {
      group.child(std::move(trigger));
    } else {
      auto build = [choice, pick_entry, prov = *provider, model_mode](gui::Window&, gui::App&) {
        std::vector<menu::MenuEntry> entries;
        if (model_mode == "list") {
          // "Default model" is a pick with the model unset. The effort is left as it is, as it is
          // when one of the listed models is picked.
          AgentPick none = choice;
          none.model.reset();
          entries.push_back(pick_entry("Default model", none, !choice.model));
          for (const auto& m : prov.models) {
            AgentPick next = choice;
            next.model = m.id;
            entries.push_back(pick_entry(m.label, next, choice.model == m.id));
          }
        }
        if (!prov.efforts.empty()) {
          // The separator is wanted only between two groups; without a model list the efforts
          // start the menu.
          if (!entries.empty()) entries.push_back(menu::MenuEntry::sep());
          for (const auto& e : prov.efforts) {
            AgentPick next = choice;
            next.effort = e;
            entries.push_back(pick_entry(effort_label(e), next, choice.effort == e));
          }
        }
        return entries;
      };
      group.child(kit::dropdown_menu(cx.app(), "chat-model-picker", std::move(trigger), menu::factory(build, agent_row_menu())));
    }
  }
  // The agent picker stays lit while one of the row's menus is open.
  const bool menu_open = kit::open_menu_of("dropdown-menu:chat-agent-picker", cx.app()).has_value() ||
                         kit::open_menu_of("dropdown-menu:chat-model-picker", cx.app()).has_value();
  auto agent = picker("chat-agent-picker", true)
                   .child(ui::tool_logo(choice.tool, 12 * ui::zoom()))
                   .child(gui::div().max_w(ui::zpx(200)).truncate().child(agent_picker_label(choice, options)))
                   .child(ui::icon("chevron-down", p.fg_faint, 12 * ui::zoom()));
  // `menu_open` looks the menus up as "dropdown-menu:" plus the ids given to `kit::dropdown_menu`
  // in this function. An id changed in one place only would leave the button unlit.
  if (menu_open) agent.bg(p.hover);
  if (disabled) {
    group.child(std::move(agent));
  } else {
    // Captures the whole catalogue by value, because the menu can be built after `v.options` has
    // been replaced by a new load. The seat pointers collected below point into that copy.
    auto build = [choice, pick_entry, options](gui::Window&, gui::App&) {
      std::vector<menu::MenuEntry> entries;
      for (const auto& prov : options.providers) {
        if (!prov.available) continue;
        std::vector<const api::SeatAccount*> seats;
        for (const auto& s : options.seats)
          if (s.tool == prov.tool) seats.push_back(&s);
        AgentPick tool_pick;
        tool_pick.tool = prov.tool;
        // A provider without seats gets one entry under its own name, others one per seat. A
        // provider with two seats and another with none make three entries.
        if (seats.empty()) {
          entries.push_back(pick_entry(prov.name, tool_pick, choice.tool == prov.tool));
          continue;
        }
        for (const auto* s : seats) {
          AgentPick seat_pick = tool_pick;
          seat_pick.seat = s->seat;
          // Another seat of the same tool keeps the model and effort. A seat of a different tool
          // starts with neither, since both are listed per provider and may not exist there.
          if (prov.tool == choice.tool) {
            seat_pick.model = choice.model;
            seat_pick.effort = choice.effort;
          }
          // The account is named by its email, else its name, else the seat id, so the entry has a
          // label even when the account has no details.
          std::string who = s->email ? *s->email : s->name ? *s->name : s->seat;
          entries.push_back(pick_entry(prov.name + " · " + who, seat_pick, choice.tool == prov.tool && choice.seat == s->seat));
        }
      }
      return entries;
    };
    group.child(kit::dropdown_menu(cx.app(), "chat-agent-picker", std::move(agent), menu::factory(build, agent_row_menu())));
  }
  // A tab on the composer's top edge, open at the bottom where the composer box meets it; with no
  // controls of its own it stands at the right end, as wide as its pickers.
  return gui::AnyElement(gui::div().id("chat-agent-row").flex().items_center().justify_between().gap(gui::rems(0.5f))
                             .pt(ui::zpx(6)).px_(ui::zpx(6)).pb(ui::zpx(18)).mx(gui::rems(0.5f))
                             .border_t(ui::zpx(1)).border_l(ui::zpx(1)).border_r(ui::zpx(1)).border_color(p.line)
                             .rounded_t(ui::zpx(12)).bg(p.app).self_end().child(std::move(group)));
}

// Stacks the agent row over the box, and in the box the attachment chips, the text field and the
// button bar. `v.composer` must already be created, since it is dereferenced for the field.
gui::AnyElement composer_row(ChatView& v, gui::Context<ChatView>& cx) {
  Self self = cx.weak_entity();
  const auto& p = ui::pal();
  auto box = gui::div().id("chat-composer").flex().flex_col().w_full().gap(ui::zpx(6)).py(gui::rems(0.5f)).px_(gui::rems(0.75f))
                 .rounded(ui::zpx(12)).border_1().border_color(p.line).bg(p.panel);
  if (!v.attachments.empty()) {
    auto chips = gui::div().flex().flex_wrap().gap(gui::rems(0.25f));
    // The remove button carries the position, not the name, so of two files with the same name the
    // clicked one goes. Positions shift after a removal, which is why the chips are rebuilt from
    // `attachments` at each draw.
    for (std::size_t i = 0; i < v.attachments.size(); ++i)
      chips.child(gui::div().id("attachment-" + std::to_string(i)).flex().items_center().gap(ui::zpx(4)).h(ui::zpx(24)).px_(ui::zpx(6))
                      .rounded(ui::zpx(6)).bg(p.hover).text_size(ui::zpx(12)).text_color(p.fg_subtle)
                      .child(v.attachments[i].name)
                      .child(kit::Button("attachment-remove-" + std::to_string(i))
                                 .icon("close")
                                 .size(kit::ButtonSize::Small)
                                 .on_click(on_view(self, [i](ChatView& me, gui::Context<ChatView>& c) { me.remove_attachment(i, c); }))
                                 .build(cx.app())));
    box.child(std::move(chips));
  }
  box.child(gui::div().id("chat-input").text_size(ui::zpx(14)).line_height(ui::zpx(24)).child(gui::AnyView(*v.composer)));
  auto bar = gui::div().flex().items_center();
  bar.child(gui::div().id("chat-attach").w(ui::zpx(28)).h(ui::zpx(28)).rounded(ui::zpx(6)).flex().items_center().justify_center()
                .cursor_pointer().hover([c = p.hover](gui::StyleRefinement& s) { s.bg(c); }).tooltip_text("Attach")
                .child(ui::icon("paperclip", p.fg_subtle, 14 * ui::zoom()))
                .on_click(on_view(self, [](ChatView& me, gui::Context<ChatView>& c) { me.attach(c); })));
  if (v.history && !v.history->modes.empty()) bar.child(mode_button(v, cx));
  // An empty stretch that takes the free width and pushes the stop or send button to the right
  // end.
  bar.child(gui::div().flex_1());
  // Stop and send share one place: while the agent works there is no send button to click.
  if (v.is_working()) {
    bar.child(gui::div().id("chat-stop").w(ui::zpx(28)).h(ui::zpx(28)).rounded(gui::px(9999)).bg(p.fg).flex().items_center()
                  .justify_center().cursor_pointer().hover([](gui::StyleRefinement& s) { s.opacity(0.85f); })
                  .child(ui::icon("stop", p.panel, 12 * ui::zoom()))
                  .on_click(on_view(self, [](ChatView& me, gui::Context<ChatView>& c) { me.interrupt(c); })));
  } else {
    // `live` decides the look alone; the click goes to `submit` in both cases.
    bool live = v.can_send(cx.app());
    auto send = gui::div().id("chat-send").w(ui::zpx(28)).h(ui::zpx(28)).rounded(gui::px(9999)).flex().items_center().justify_center();
    if (live) send.bg(p.accent).cursor_pointer().hover([c = p.accent_bright](gui::StyleRefinement& s) { s.bg(c); });
    send.child(ui::icon("arrow-up", live ? p.on_accent : p.fg_faint, 14 * ui::zoom()));
    send.on_click(on_view(self, [](ChatView& me, gui::Context<ChatView>& c) { me.submit(c); }));
    bar.child(std::move(send));
  }
  box.child(std::move(bar));
  auto outer = gui::div().w_full().max_w(ui::zpx(768)).mx_auto().flex_none().pb(gui::rems(0.5f)).flex().flex_col();
  // The studio steers no agent choice and shows no costs.
  if (v.context && v.options && !studio_mode()) outer.child(agent_row(v, cx));
  return gui::AnyElement(std::move(outer).child(std::move(box)));
}

// Whether the list's last row ends within `slack` px of the list's bottom (nothing drawn counts).
bool list_at_bottom(const gui::ListState& rows, const gui::Bounds<gui::Pixels>& area, float slack) {
  auto drawn = rows.drawn_items();
  if (rows.item_count() == 0 || drawn.empty()) return true;
  const auto& last = drawn.back();
  // If the last drawn row is not the list's last, there is more below, however close the drawn
  // rows come to the edge.
  if (last.first + 1 != rows.item_count()) return false;
  float bottom = last.second.origin.y.value + last.second.size.height.value;
  // With the list's bottom at 600 and a slack of 24, a last row ending at 620 counts as at the
  // bottom and one ending at 630 does not. Content shorter than the list gives a negative distance
  // and counts too.
  return bottom - (area.origin.y.value + area.size.height.value) <= slack;
}

}  // namespace

// The steps before the page is built depend on their order: a zoom change is settled first so it
// is not taken for scrolling, then the user's scrolling decides `follow`, and only then is the
// list moved to its end. `rows` and `composer` must exist by the time the page is built.
gui::AnyElement ChatView::render(gui::Window& w, gui::Context<ChatView>& cx) {
  const auto& p = ui::pal();
  Self weak = cx.weak_entity();
  // Follow the bottom. What the list showed comes from the probe of the last laid-out frame; a
  // recheck (the user scrolled towards the bottom or let go of the list) waits for a frame laid
  // out after it.
  ListWatch& lw = *list_watch_;
  // Heights measured at another zoom are measured again; the row at the top stays there.
  if (const float z = ui::zoom(); rows && rows_zoom_ != z) {
    // `rows_zoom_` is 0 until the first render with a list, so there are no older heights to
    // discard then and the zoom is just recorded.
    if (rows_zoom_ > 0 && rows->item_count() > 0) {
      const auto top = rows->scroll_top();
      // Replacing the rows by as many new ones drops their measured heights. The top position is
      // read beforehand because it has to be set again afterwards.
      rows->splice(0, rows->item_count(), rows->item_count());
      // The offset within the top row grows with the row: 30 px at zoom 1.0 becomes 45 px at zoom
      // 1.5.
      rows->scroll_to({top.item_ix, top.offset_in_item * (z / rows_zoom_)});
      // Moves the reference point along, or the check below would take this jump for the user's
      // scrolling and could stop following.
      if (lw.top) lw.top = rows->scroll_top();
    }
    rows_zoom_ = z;
  }
  // The list scrolled by itself since it was laid out (the wheel, its scroll bar): towards older
  // rows stops following, towards newer ones asks for a recheck.
  if (rows && lw.top && !(rows->scroll_top() == *lw.top)) {
    auto now = rows->scroll_top();
    // Compares the row first and the offset second: going from row 7 at offset 10 to row 6 at
    // offset 40 is a move up, despite the larger offset.
    bool up = now.item_ix < lw.top->item_ix || (now.item_ix == lw.top->item_ix && now.offset_in_item < lw.top->offset_in_item);
    if (up) follow = false;
    else recheck_follow = true;
    // One movement is judged once, even if another render comes before the next layout.
    lw.top = now;
  }
  if (recheck_follow) {
    // Remembers the frame count at the first render after the request. If that is 12, renders
    // still at 12 keep waiting; once the probe has counted 13 and the list is still not at the
    // bottom, the request is given up and `follow` stays as it was.
    if (!recheck_since_) recheck_since_ = lw.frames;
    if (lw.at_bottom) {
      follow = true;
      recheck_follow = false;
      recheck_since_.reset();
    } else if (lw.frames > *recheck_since_) {
      recheck_follow = false;
      recheck_since_.reset();
    }
  }
  // When the content all but fits there is hardly anything to scroll back to, so following resumes
  // even after a press or a wheel turn stopped it.
  if (lw.hardly) follow = true;
  // The tail row (after the messages) is measured again whenever what it shows changes.
  std::string tail = tail_key();
  // The tail's index is `row_refs.size()`. It is replaced by one unmeasured row, so the number of
  // rows stays the same.
  if (rows && tail != tail_key_) {
    tail_key_ = std::move(tail);
    list_spliced(row_refs.size(), row_refs.size() + 1, 1);
  }
  // Aims at the tail row with an offset larger than its height could be, which asks for the very
  // end without knowing that height. This is repeated at each render while following, so text that
  // grows stays in view.
  if (follow && !row_refs.empty()) rows->scroll_to({row_refs.size(), gui::px(1e9f)});
  bool at_bottom = lw.at_bottom;

  auto frame = gui::div().id("chat-view").flex().flex_col().size_full().px_(ui::zpx(8)).bg(p.app).text_color(p.fg)
                   .on_key_down([weak](const gui::KeyDownEvent& e, gui::Window& win, gui::App& app) {
                     if (e.keystroke.key != "escape" || menu::open_menu_count() > 0) return;
                     if (auto v = weak.upgrade()) {
                       bool working = v->read(app).is_working();
                       if (!working) return;
                       // Escape is consumed only when it stops the agent. With a menu open or the
                       // agent idle, the handler has already returned and the key goes on to other
                       // listeners.
                       win.stop_propagation();
                       v->update(app, [](ChatView& me, gui::Context<ChatView>& c) { me.interrupt(c); });
                     }
                   });
  ChatActivity act = current_activity();
  auto list_area = gui::div().relative_().flex_1().min_h(gui::px(0)).flex().flex_col();
  auto list = gui::div().id("chat-list").flex().flex_col().h_full().mx(ui::zpx(-6)).px_(ui::zpx(6));
  list.on_scroll_wheel([weak](const gui::ScrollWheelEvent& e, gui::Window&, gui::App& app) {
    float dy = e.delta.kind == gui::ScrollDelta::Kind::Lines ? e.delta.lines.y : e.delta.pixels.y.value;
    weak.update(app, [dy](ChatView& me, gui::Context<ChatView>& c) {
      // A positive `dy` goes towards older rows and stops following at once. A negative one may or
      // may not reach the bottom, and the list has not been laid out at its new place yet, so it
      // only asks for a recheck.
      if (dy > 0) me.follow = false;
      else if (dy < 0) me.recheck_follow = true;
      c.notify();
    });
  });
  // Holds the list still during a press, so arriving text does not move the rows under the pointer
  // while the user clicks or drags.
  list.on_mouse_down(gui::MouseButton::Left, [weak](const gui::MouseDownEvent&, gui::Window&, gui::App& app) {
    weak.update(app, [](ChatView& me, gui::Context<ChatView>&) { me.follow = false; });
  });
  // Following was switched off by the press; the recheck switches it on again if the list is still
  // at the bottom.
  list.on_mouse_up(gui::MouseButton::Left, [weak](const gui::MouseUpEvent&, gui::Window&, gui::App& app) {
    weak.update(app, [](ChatView& me, gui::Context<ChatView>& c) {
      me.recheck_follow = true;
      c.notify();
    });
  });
  // Shown above the list while it has no message rows: grey bars during loading, or the
  // introduction once the chat is known to be empty. A load error or failed send leaves it blank,
  // because the tail row reports those.
  auto head = gui::div().w_full().max_w(ui::zpx(768)).mx_auto().flex().flex_col().gap(ui::zpx(20)).flex_none();
  bool any_rows = !row_refs.empty();
  if (!any_rows && loading) {
    head.id("chat-loading").pt(gui::rems(1)).child(gui::div().w(ui::zpx(240)).h(ui::zpx(40)).rounded(ui::zpx(14)).bg(p.control_active))
        .child(gui::div().w(ui::zpx(420)).h(ui::zpx(16)).rounded(ui::zpx(4)).bg(p.control_active));
  } else if (!any_rows && act == ChatActivity::Idle && !error && !turn.failure) {
    auto empty = gui::div().id("chat-empty").pt(gui::rems(1)).flex().flex_col().gap(gui::rems(0.5f));
    // A chat opened without its tool (the studio's) shows the one its agent context names.
    const std::string* logo = tool ? &*tool : context && !context->tool.empty() ? &context->tool : nullptr;
    if (logo) empty.child(gui::div().id("chat-empty-logo").flex_none().child(ui::tool_logo(*logo, 20 * ui::zoom())));
    empty.child(gui::div().text_size(ui::zpx(15)).font_weight(gui::FontWeight::Medium).text_color(p.fg).child("What should the agent do?"));
    empty.child(gui::div().text_size(ui::zpx(13)).text_color(p.fg_subtle)
                    .child("It answers here, with its tool calls as rows and its questions as cards."));
    empty.child(gui::div().flex().flex_wrap().items_center().gap(gui::rems(0.25f)).text_size(ui::zpx(12)).text_color(p.fg_faint)
                    .child(key_chip("Enter")).child("sends \u00b7").child(key_chip("Shift")).child(key_chip("Enter"))
                    .child("adds a line \u00b7").child(key_chip("Esc")).child("stops the agent"));
    head.child(std::move(empty));
  }
  list.child(std::move(head));
  // The probe runs later, during layout, so it shares ownership of the record and does not capture
  // `this`.
  auto cell = list_watch_;
  auto watch = [cell, st = *rows](gui::Bounds<gui::Pixels> b, gui::Window& win, gui::App&) {
    // This count is how `render` knows that a layout has happened since a recheck was asked for.
    ++cell->frames;
    // The baseline for the next render: a different position then means the list was scrolled in
    // between.
    cell->top = st.scroll_top();
    bool bottom = list_at_bottom(st, b, 24);
    // At the bottom and at the very top at once means the content overflows by no more than the
    // slack of 24.
    bool hardly = bottom && st.scroll_top() == gui::ListState::ScrollTop{};
    // Asks for a new frame only when something changed; doing so unconditionally would make each
    // frame cause the next, without end.
    if (bottom != cell->at_bottom || hardly != cell->hardly) {
      cell->at_bottom = bottom;
      cell->hardly = hardly;
      win.refresh();
    }
  };
  // The probe is laid over the list at the same size, so the bounds `watch` receives are the
  // list's visible area. The relative wrapper is what its absolute position refers to.
  list.child(gui::div().relative_().flex_1().min_h(gui::px(0)).flex().flex_col()
                 .child(gui::list(*rows).flex_1().min_h(gui::px(0)))
                 .child(gui::probe(std::move(watch)).absolute().top(gui::px(0)).left(gui::px(0)).size_full()));
  list_area.child(std::move(list));
  // Hidden while following, even if the last layout was not at the bottom, because the scroll
  // above already takes the list there.
  if (!at_bottom && !follow) {
    list_area.child(gui::div().absolute().left(gui::px(0)).right(gui::px(0)).bottom(ui::zpx(12)).flex().justify_center()
                        // Over the rows: a click on it is its own, not also the row's beneath it.
                        .child(gui::div().id("chat-latest").occlude().h(ui::zpx(28)).px_(gui::rems(0.75f)).gap(ui::zpx(6)).flex().items_center()
                                   .rounded(gui::px(9999)).border_1().border_color(p.line).bg(p.panel).text_size(ui::zpx(12))
                                   .font_weight(gui::FontWeight::Medium).text_color(p.fg_subtle).cursor_pointer()
                                   .hover([c = p.hover](gui::StyleRefinement& s) { s.bg(c); })
                                   .child(ui::icon("arrow-down", p.fg_subtle, 12 * ui::zoom())).child("Latest")
                                   .on_click(on_view(weak, [](ChatView& v, gui::Context<ChatView>& c) {
                                     // Setting the flag is enough: the render that `notify` asks
                                     // for does the scrolling.
                                     v.follow = true;
                                     c.notify();
                                   }))));
  }
  frame.child(std::move(list_area));
  frame.child(composer_row(*this, cx));
  (void)w;
  return gui::AnyElement(std::move(frame));
}

// `key` has the form "{message}:{index}" that `render_part` builds. A key without a colon would
// still be toggled, but no row would be measured again.
void ChatView::toggle_fold(const std::string& key, gui::Context<ChatView>& cx) {
  // `erase` returns how many entries it removed, so 0 means the block was closed and is now to be
  // opened.
  if (!expanded.erase(key)) expanded.insert(key);
  // Otherwise a block opened near the end would be carried upwards as the list jumped to its
  // newest row.
  follow = false;
  // The fold's row changes height: measure it again.
  for (std::size_t i = 0; i < row_refs.size(); ++i) {
    // Cut at the last colon, so a message id may contain colons itself: "a:b:2" belongs to message
    // "a:b". The key does not tell which segment holds the part, so each row of the message is
    // measured again. One row replaces one, which keeps the loop's indexes right.
    const auto colon = key.rfind(':');
    if (colon != std::string::npos && row_refs[i].message == key.substr(0, colon)) list_spliced(i, i + 1, 1);
  }
  cx.notify();
}

}  // namespace chat
