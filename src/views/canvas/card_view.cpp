/*
 * Draws one placed canvas card, and holds the rules for which form it takes at a given zoom.
 * render_card builds a short-lived CardRender, whose build picks the far form (glyph, title and
 * perhaps one line) or the full form. The full form has a header above either a live terminal or a
 * text summary with a footer. Live terminals are kept in the canvas's previews_ map across frames,
 * while the elements are built anew on each render. Placed positions and sizes are in canvas units
 * and are multiplied by the zoom here.
 */
#include "views/canvas/card_view.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "state/chat/last_action.h"
#include "state/chat/shell_tokens.h"
#include "state/relative_time.h"
#include "views/canvas/agent_canvas.h"
#include "views/canvas/card_glyph.h"
#include "views/canvas/card_handlers.h"
#include "views/chat/last_action_views.h"
#include "views/terminal/view.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/status.h"

namespace canvas {

using gui::px;

namespace {

// Looks at direct children only. A tab with panes stands for them, so other functions here treat
// it neither as live nor as an agent of its own.
bool has_pane_child(const CanvasCard& c) {
  return c.kind == CardKind::Tab &&
         std::any_of(c.children.begin(), c.children.end(), [](const CanvasCard& k) { return k.kind == CardKind::Pane; });
}

// Counts the agents below a card, at any depth, but not the card itself. A tab with panes is
// passed over and its panes are counted instead: one with a working and an idle pane adds one to
// each count, and nothing for the tab.
void count_states(const CanvasCard& c, api::AgentCounts& counts) {
  for (const CanvasCard& k : c.children) {
    if (!has_pane_child(k)) {
      if (k.state == CardState::Working) ++counts.working;
      else if (k.state == CardState::Idle) ++counts.idle;
      else if (k.state == CardState::Blocked) ++counts.blocked;
    }
    count_states(k, counts);
  }
}

// A card's box at `width` by `height` pixels: its border, fill, shadow and fade.
gui::Div card_box(float width, float height, float zoom, bool marked, bool stopped) {
  const auto& p = ui::pal();
  auto d = gui::div()
               .w(px(width))
               .h(px(height))
               .flex()
               .flex_col()
               .overflow_hidden()
               .rounded(px(8 * zoom))
               .border_1()
               .border_color(marked ? p.accent : p.panel_line)
               .bg(p.panel)
               .shadow(small_shadow());
  if (stopped) d.opacity(0.7f);
  return d;
}

// The far form with its glyph alone, centred both ways: the most cards of a zoomed-out canvas, so
// no header row around it.
gui::AnyElement glyph_only(gui::Div d, float font, gui::AnyElement glyph) {
  d.justify_center().px_(px(0.8f * font)).gap(px(0.15f * font)).text_size(px(font));
  d.items_center().child(std::move(glyph));
  return gui::AnyElement(std::move(d));
}

// Whether a shell would read a word in `text` (operators alone are none).
bool has_word(std::string_view text) {
  for (const std::string& t : corvex_command::tokenize(text).tokens)
    if (t != "&&" && t != ";" && t != "|" && t != "<<" && t != "<<<") return true;
  return false;
}

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::optional<PreviewTarget> preview_target(const CanvasCard& card, const std::vector<api::ConversationSummary>& conversations) {
  const api::ConversationSummary* row = nullptr;
  // The pointer leads into `conversations` and is used only during the call below; the target made
  // from it carries its own id.
  if (card.conversation_id)
    for (const auto& c : conversations)
      if (c.id == *card.conversation_id) {
        row = &c;
        break;
      }
  return preview_target(card, row);
}

std::optional<PreviewTarget> preview_target(const CanvasCard& card, const api::ConversationSummary* c) {
  if (card.kind == CardKind::Space || card.state == CardState::File || has_pane_child(card)) return std::nullopt;
  // A card with a conversation never falls through to the shell case, even if it also has a pane:
  // without a row that has an open terminal outside chat mode, there is nothing to preview.
  if (card.conversation_id) {
    if (c && c->terminal_open && c->mode != api::ConversationMode::Chat) return PreviewTarget{PreviewTarget::Kind::Agent, c->id};
    return std::nullopt;
  }
  if (card.pane_id) return PreviewTarget{PreviewTarget::Kind::Shell, *card.pane_id};
  return std::nullopt;
}

// Looser than preview_target, since it does not ask whether the conversation's terminal is open. A
// card can therefore be live and have no target, in which case live_body shows a text in place of
// the terminal.
bool is_live(const CanvasCard& card, bool expert) {
  return expert && card.kind != CardKind::Space && card.state != CardState::File && !has_pane_child(card) &&
         (card.pane_id || card.conversation_id);
}

// Live cards keep the full form further out, so that their terminals stay visible: at zoom 0.5 a
// live card is drawn in full and another one in the far form.
bool far_form(const CanvasCard& card, bool expert, float zoom) { return zoom < (is_live(card, expert) ? 0.3f : 0.65f); }

gui::CursorStyle card_cursor(const AgentCanvas& c) {
  // A drag that has moved wins over the tool and layout checks, so the closed hand stays for the
  // whole drag.
  if (c.dragging() && c.dragging()->moved) return gui::CursorStyle::ClosedHand;
  if (c.select_tool() && !c.space_held() && (c.layout() == CanvasLayoutKind::Grid || c.layout() == CanvasLayoutKind::Free))
    return gui::CursorStyle::OpenHand;
  return gui::CursorStyle::Arrow;
}

// The 72 px limit must match the one in CardRender::far, which leaves out the card's handlers
// below it. A non-live card 240 wide at zoom 0.25 is 60 px on screen and so is glyph only.
bool glyph_form(const CanvasCard& card, bool expert, float zoom, float width) { return far_form(card, expert, zoom) && width * zoom < 72; }

// 72 * zoom is the glyph's font size before its cap, so this holds below zoom 1/6: at 0.15 the
// glyph would be 10.8 px.
bool small_form(const CanvasCard& card, bool expert, float zoom, float width) { return glyph_form(card, expert, zoom, width) && 72 * zoom < 12; }

gui::Hsla status_color(const CanvasCard& card) {
  const auto& p = ui::pal();
  if (card.kind == CardKind::Space) return p.fg_muted;
  switch (card.state) {
    case CardState::Blocked: return p.blocked;
    case CardState::Working: return p.in_progress;
    case CardState::Idle:
      // Waiting is tested before done, the same order as the glyph's status dot, so colour and dot
      // tell the same thing.
      if (card.waiting) return *card.waiting == WaitingKind::Queued ? p.queued : p.background;
      return shows_done(card) ? p.done : p.status_backlog_glyph;
    default: return p.fg_faint;
  }
}

std::string activity_text(const CanvasCard& card) {
  // A space's detail is left out here because summary_body puts it in the footer, next to the
  // branch.
  if (card.kind == CardKind::Space) return {};
  if (card.detail) return *card.detail;
  if (card.state == CardState::Terminal) return "A plain terminal.";
  if (card.state == CardState::Stopped) return "Not running.";
  return {};
}

std::string footer_line(const CanvasCard& card, const std::optional<std::string>& space_label, std::int64_t now) {
  std::vector<std::string> parts;
  if (card.last_activity) parts.push_back(relative_time::short_age(*card.last_activity, now));
  if (space_label) parts.push_back(*space_label);
  if (card.caption) {
    std::string_view c = *card.caption;
    const std::string_view dot = "·";
    const auto at = c.find(dot);
    // Drops the tab's number from the caption: "Tab 2 · main" becomes "main", while "Tab 2"
    // without a dot stays whole. The cut uses the dot's length because the character takes more
    // than one byte in UTF-8.
    if (c.starts_with("Tab ") && at != std::string_view::npos) {
      c = c.substr(at + dot.size());
      while (!c.empty() && (c.front() == ' ' || c.front() == '\t')) c.remove_prefix(1);
    }
    parts.emplace_back(c);
  }
  std::string out;
  // The separator goes in only once something is there, so absent parts leave no stray dots; with
  // no parts at all the line is empty.
  for (const auto& p : parts) out += (out.empty() ? "" : " · ") + p;
  return out;
}

float preview_font_px(float zoom) { return std::max(std::round(24 * zoom) / 2, 2.f); }

// Holds references only and lives for a single render_card call. Closures made in its methods must
// therefore capture keys, ids and the weak handle by value, never `this` or the card.
struct CardRender {
  AgentCanvas& me;
  const PlacedCard& placed;
  const CanvasCard& card;
  const std::optional<std::string>& label;
  gui::Window& w;
  gui::Context<AgentCanvas>& cx;

  float z() const { return me.zoom_; }

  gui::AnyElement glyph(float size) const { return card_glyph_with_status(me.conversation_of(card), card, card_glyph(card, size)); }

  // Shows the number of direct children and a caret, turned a quarter back when folded. Live cards
  // carry it in the header, since they have no footer; the others carry it in the footer.
  gui::AnyElement fold_button() const {
    const auto& p = ui::pal();
    auto self = cx.weak_entity();
    const bool folded = me.scope_.collapsed.contains(card.key);
    return gui::AnyElement(
        gui::div()
            .id(gui::SharedString("canvas-fold-" + card.key))
            .h(px(24 * z()))
            .flex_none()
            .flex()
            .items_center()
            .gap(px(4 * z()))
            .rounded(px(6 * z()))
            .px_(px(6 * z()))
            .text_color(p.fg_faint)
            .cursor_pointer()
            .hover([h = p.hover, m = p.fg_muted](gui::StyleRefinement& s) { s.bg(h).text_color(m); })
            .child(std::to_string(card.children.size()))
            .child(gui::AnyElement(ui::icon("caret", p.fg_faint, 10 * z()).rotate_quarter_turns(folded ? -1 : 0)))
            // The press goes on to the card (it selects it); the click stays here, so that a
            // second quick click folds back instead of opening the card as a double click.
            .on_click([self, key = card.key](const gui::ClickEvent&, gui::Window& win, gui::App& a) {
              win.stop_propagation();
              self.update(a, [&](AgentCanvas& c, gui::Context<AgentCanvas>& cc) { c.toggle_collapsed(key, cc); });
            }));
  }

  // `handlers` false: the canvas takes the card's presses and clicks (a glyph-only card).
  gui::Div root(bool handlers = true) const {
    const auto& p = ui::pal();
    const bool marked = me.selected == card.key || me.highlighted_.contains(card.key);
    const gui::CursorStyle cursor = card_cursor(me);
    auto self = cx.weak_entity();
    auto d = card_box(placed.w * z(), placed.h * z(), z(), marked, card.state == CardState::Stopped);
    // Canvas to screen: the position is scaled first and the pan, already in pixels, is added
    // after. A card at x 100 with zoom 0.5 and pan 20 lands at 70.
    d.id(gui::SharedString("canvas-card-" + card.key)).absolute().left(px(placed.x * z() + me.pan_.x)).top(px(placed.y * z() + me.pan_.y)).cursor(cursor);
    // A marked card gets no hover style, which would replace its accent border.
    if (!marked) d.hover([c = p.fg_faint](gui::StyleRefinement& s) { s.border_color(c); });
    if (!handlers) return d;
    // The position is passed in canvas units, without zoom or pan, unlike the box above.
    d.on_mouse_down(gui::MouseButton::Left, on_card_press(self, card.key, placed.x, placed.y));
    // By key: a copy of the card (and all it holds) for each card of each frame costs more than
    // the lookup of the rare click.
    d.on_mouse_down(gui::MouseButton::Right, [self, key = card.key](const gui::MouseDownEvent& e, gui::Window& win, gui::App& a) {
      win.stop_propagation();
      self.update(a, [&](AgentCanvas& me2, gui::Context<AgentCanvas>& cc) { me2.open_card_menu(key, e.position, win, cc); });
    });
    d.on_click([self, key = card.key](const gui::ClickEvent& e, gui::Window&, gui::App& a) {
      // Exactly two: a third quick click does not open the card again, and keyboard clicks do not
      // count.
      if (e.click_count() != 2 || e.keyboard) return;
      self.update(a, [&](AgentCanvas& me2, gui::Context<AgentCanvas>& cc) { me2.open_card(key, cc); });
    });
    return d;
  }

  gui::AnyElement far() const {
    const auto& p = ui::pal();
    // The text shrinks with the zoom and stops growing at 13 px, from a zoom of about 0.18 on; at
    // 0.1 it is 7.2 px.
    const float f = std::min(72 * z(), 13.f);
    const float sw = placed.w * z(), sh = placed.h * z();
    // Below 72 px the handlers are left off, and the canvas itself has to find the card under the
    // pointer.
    auto d = root(sw >= 72);
    if (sw < 72) return glyph_only(std::move(d), f, glyph(f));
    d.justify_center().px_(px(0.8f * f)).gap(px(0.15f * f)).text_size(px(f));
    auto header = gui::div().flex().items_center().gap(px(0.4f * f));
    header.child(glyph(f));
    if (card.kind != CardKind::Space && card.number) header.child(gui::div().flex_none().text_color(p.fg_faint).child(*card.number));
    header.child(gui::div().min_w(px(0)).flex_shrink(1).truncate().font_weight(gui::FontWeight::Medium).text_color(p.fg).child(card.title));
    d.child(std::move(header));
    if (card.kind != CardKind::Space && sw >= 72 && sh >= 44) {
      // The space's label stands in when the card has no detail; with neither, the second line is
      // left out.
      std::optional<std::string> line = card.detail ? card.detail : label;
      if (line) d.child(gui::div().text_size(px(0.92f * f)).text_color(p.fg_subtle).truncate().child(*line));
    }
    return gui::AnyElement(std::move(d));
  }

  gui::AnyElement full() const {
    const auto& p = ui::pal();
    const bool live = is_live(card, me.expert_);
    // Only live cards get here below 0.65, and none below 0.3, where the far form takes over.
    const bool compact = live && z() < 0.65f;
    // Keeps a compact header readable: at zoom 0.3 the text is 9 px, and from 0.4 on it is 12 px
    // in a header 28.8 px high, where plain scaling by 32 would leave 12.8 px.
    const float g = std::min(30 * z(), 12.f);
    auto d = root();
    auto header = gui::div()
                      .id(gui::SharedString("canvas-card-head-" + card.key))
                      .h(px(compact ? 2.4f * g : 32 * z()))
                      .flex_none()
                      .flex()
                      .items_center()
                      .gap(px(compact ? 0.5f * g : 6 * z()))
                      .pl(px(12 * z()))
                      .pr(px(6 * z()))
                      .text_size(px(compact ? g : 12 * z()));
    header.child(glyph(compact ? 1.1f * g : 14 * z()));
    if (card.kind != CardKind::Space && card.number) header.child(gui::div().flex_none().text_color(p.fg_faint).child(*card.number));
    header.child(gui::div()
                     .flex_grow(1)
                     .flex_shrink(1)
                     .flex_basis(px(0))
                     .min_w(px(0))
                     .truncate()
                     .font_weight(gui::FontWeight::Medium)
                     .text_color(p.fg)
                     .child(card.title));
    if (card.kind != CardKind::Space && card.steps_done) {
      header.child(gui::div().flex_none().text_color(p.fg_faint).child(std::to_string(*card.steps_done) + "/" + std::to_string(card.steps_total)));
    } else if (card.kind == CardKind::Space) {
      // A space has no agent state of its own in the header; its marker sums up the cards beneath
      // it, and is absent when agent_marker returns none.
      api::AgentCounts counts;
      count_states(card, counts);
      if (auto marker = ui::agent_marker(counts)) header.child(std::move(*marker));
    }
    if (live && !card.children.empty()) header.child(fold_button());
    d.child(std::move(header));
    if (live) live_body(d);
    else summary_body(d);
    return gui::AnyElement(std::move(d));
  }

  // The activity text, wrapped to two lines; a last action with a detail as its tool's chip and
  // the detail on one line.
  gui::AnyElement activity_body(const CanvasCard& c) const {
    std::string text = activity_text(c);
    // The chip form needs a real word after the tool's prefix; a detail that is empty or only
    // operators falls back to the wrapped text.
    if (c.detail_is_last_action && has_word(last_action::split_tool_prefix(text).detail))
      // At the top of the body, as the wrapped text is: the line alone would stretch to its height.
      return gui::AnyElement(gui::div().flex().flex_col().min_w(px(0)).child(last_action::summary_line(text, ui::pal().fg_subtle, 12 * z())));
    return gui::AnyElement(gui::div().line_clamp(2).child(std::move(text)));
  }

  void summary_body(gui::Div& d) const {
    const auto& p = ui::pal();
    // The body starts from a zero basis with no minimum height, so it takes just the room that
    // header and footer leave and clips longer text instead of pushing the footer out.
    d.child(gui::div()
                .id(gui::SharedString("canvas-card-body-" + card.key))
                .flex_grow(1)
                .flex_shrink(1)
                .flex_basis(px(0))
                .min_h(px(0))
                .overflow_hidden()
                .mx(px(12 * z()))
                .text_size(px(12 * z()))
                .text_color(p.fg_subtle)
                .child(activity_body(card)));
    auto footer = gui::div()
                      .id(gui::SharedString("canvas-card-foot-" + card.key))
                      .h(px(32 * z()))
                      .flex_none()
                      .flex()
                      .items_center()
                      .gap(px(8 * z()))
                      .pl(px(12 * z()))
                      .pr(px(6 * z()))
                      .text_size(px(12 * z()))
                      .text_color(p.fg_faint);
    if (card.kind == CardKind::Space) {
      auto row = gui::div().flex().items_center().gap(px(8 * z())).min_w(px(0)).flex_shrink(1);
      if (card.branch)
        row.child(gui::div()
                      .id(gui::SharedString("canvas-branch-" + card.key))
                      .h(px(18 * z()))
                      .max_w(gui::relative(0.5f))
                      .min_w(px(0))
                      .flex_shrink(1)
                      .flex()
                      .items_center()
                      .gap(px(4 * z()))
                      .rounded(px(6 * z()))
                      .bg(p.control)
                      .px_(px(6 * z()))
                      .text_size(px(11 * z()))
                      .text_color(p.fg_subtle)
                      .child(gui::AnyElement(ui::icon("branch", p.fg_subtle, 10 * z())))
                      .child(gui::div().min_w(px(0)).truncate().child(*card.branch)));
      row.child(gui::div().min_w(px(0)).flex_shrink(1).truncate().child(card.detail.value_or("")));
      footer.child(std::move(row));
    } else {
      // The clock is read while rendering, so the age shown moves on only when the card is drawn
      // again.
      footer.child(gui::div().min_w(px(0)).flex_shrink(1).truncate().child(footer_line(card, label, now_ms())));
    }
    // An empty growing spacer pushes the fold button to the right edge.
    footer.child(gui::div().flex_grow(1));
    if (!card.children.empty()) footer.child(fold_button());
    d.child(std::move(footer));
  }

  void live_body(gui::Div& d) const {
    const auto& p = ui::pal();
    auto self = cx.weak_entity();
    std::optional<PreviewTarget> target = preview_target(card, me.conversation_of(card));
    // Stays empty both when the card has no target and when the canvas has no API client; either
    // way the text below is shown.
    std::optional<gui::Entity<views::TerminalView>> view;
    if (target) view = preview(*target);
    if (view) {
      auto box = gui::div()
                     .id(gui::SharedString("canvas-preview-" + card.key))
                     .flex_grow(1)
                     .flex_shrink(1)
                     .flex_basis(px(0))
                     .min_h(px(0))
                     .relative_()
                     .overflow_hidden()
                     .border_t(px(1))
                     .border_color(p.panel_line)
                     .on_mouse_down(gui::MouseButton::Left, [self, key = card.key](const gui::MouseDownEvent&, gui::Window& win, gui::App& a) {
                       // Keeps a press in the terminal from also reaching the card's own press
                       // handler. The card is marked as seen here instead.
                       win.stop_propagation();
                       self.update(a, [&](AgentCanvas& c, gui::Context<AgentCanvas>& cc) { c.mark_seen(key, cc); });
                     })
                     // The middle button pans the canvas here as anywhere else; the terminal
                     // would take it first and paste the selection into the agent.
                     .capture_mouse_down(gui::MouseButton::Middle, [self](const gui::MouseDownEvent& e, gui::Window& win, gui::App& a) {
                       win.stop_propagation();
                       self.update(a, [&](AgentCanvas& c, gui::Context<AgentCanvas>& cc) { c.on_middle_mouse_down(e, win, cc); });
                     })
                     .child(gui::AnyElement(gui::AnyView(*view)));
      // Added after the terminal so that it lies on top: during a drag it shows the closed hand
      // over the preview and takes left presses before the terminal can.
      if (me.dragging_ && me.dragging_->moved)
        box.child(gui::div().absolute().inset(px(0)).cursor(gui::CursorStyle::ClosedHand).on_mouse_down(
            gui::MouseButton::Left, [](const gui::MouseDownEvent&, gui::Window& win, gui::App&) { win.stop_propagation(); }));
      d.child(std::move(box));
    } else {
      d.child(gui::div()
                  .id(gui::SharedString("canvas-card-body-" + card.key))
                  .flex_grow(1)
                  .flex_shrink(1)
                  .flex_basis(px(0))
                  .min_h(px(0))
                  .mx(px(12 * z()))
                  .text_size(px(12 * z()))
                  .text_color(p.fg_faint)
                  .child("Not running. Open its tab to start it again."));
    }
    // Comes last so that the grip lies above the preview's corner. It stays 16 px at any zoom, and
    // hands on the card's size in canvas units.
    if (card.state != CardState::Stopped)
      d.child(gui::div()
                  .id(gui::SharedString("canvas-resize-" + card.key))
                  .absolute()
                  .right(px(0))
                  .bottom(px(0))
                  .size(px(16))
                  .cursor(gui::CursorStyle::ResizeUpLeftDownRight)
                  .child(gui::AnyElement(ui::icon("resize", p.fg_faint, 16)))
                  .on_mouse_down(gui::MouseButton::Left, start_card_resize(self, card.key, placed.w, placed.h)));
  }

  // The card's live terminal, made on first need and kept by key while the card is in view.
  std::optional<gui::Entity<views::TerminalView>> preview(const PreviewTarget& target) const {
    const std::string key = target.key();
    auto it = me.previews_.find(key);
    if (it == me.previews_.end()) {
      // Nothing is stored on this path, so a later render tries again once a client is there.
      if (!me.api_) return std::nullopt;
      views::TerminalView::TargetFactory factory;
      // The factories own copies of the client and the id, because the view can call them long
      // after this render.
      if (target.kind == PreviewTarget::Kind::Agent)
        factory = [client = *me.api_, id = target.id](std::uint16_t c, std::uint16_t r) { return client.conversation_terminal_target(id, c, r); };
      else
        factory = [client = *me.api_, id = target.id](std::uint16_t c, std::uint16_t r) { return client.pane_shell_target(id, c, r); };
      auto view = views::TerminalView::create(cx.app(), std::move(factory));
      // A preview answers and takes keys only once focused, but its program always gets the
      // card's grid; ctrl-wheel over it zooms the canvas.
      view.update(cx.app(), [](views::TerminalView& v, gui::Context<views::TerminalView>&) {
        v.size_on_focus = true;
        v.size_always = true;
      });
      it = me.previews_.emplace(key, AgentCanvas::Preview{view, 0}).first;
    }
    const float font = preview_font_px(z());
    // A new entry starts at 0 and preview_font_px gives at least 2, so a fresh view gets its font
    // on the first pass. Afterwards the view is updated only when the zoom crosses into another
    // half-pixel step, not on each frame of a zoom.
    if (it->second.font_px != font) {
      it->second.font_px = font;
      const float zoom = z();
      it->second.view.update(cx.app(), [zoom](views::TerminalView& v, gui::Context<views::TerminalView>& c) { v.set_fixed_font(zoom, c); });
    }
    return it->second.view;
  }

  gui::AnyElement build() const { return far_form(card, me.expert_, z()) ? far() : full(); }
};

// Draws the glyph-only form without a canvas: no position, handlers or hover. Width and height are
// already in screen pixels here, and the font formula must stay equal to the one in
// CardRender::far for the two to look alike.
gui::AnyElement glyph_card_picture(const CanvasCard& card, float width, float height, float zoom, bool marked) {
  const float f = std::min(72 * zoom, 13.f);
  gui::AnyElement glyph = card_glyph(card, f);
  // A box like the status tooltip's holder, without its handlers: the glyph sits where the built
  // card's does.
  if (card_glyph_has_status(card)) glyph = gui::AnyElement(gui::div().flex_none().flex_basis(gui::auto_length()).child(std::move(glyph)));
  return glyph_only(card_box(width, height, zoom, marked, card.state == CardState::Stopped), f, std::move(glyph));
}

// `card.card` must not be null. The references need to last only for this call, as the returned
// element keeps none of them.
gui::AnyElement render_card(AgentCanvas& canvas, const PlacedCard& card, const std::optional<std::string>& space_label, gui::Window& w,
                            gui::Context<AgentCanvas>& cx) {
  return CardRender{canvas, card, *card.card, space_label, w, cx}.build();
}

}  // namespace canvas
