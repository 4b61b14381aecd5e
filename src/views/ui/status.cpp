/*
 * Draws small status marks: dots for agents and queues, a stacked marker of agent counts, a round
 * icon button, a progress ring and a fading flash. The dot functions build on each other, with
 * status_dot at the bottom, so an activity looks the same whichever of them is called. Nothing is
 * kept between calls: colours are read while an element is built, and the ring's painter and the
 * flash's animation carry the values they need.
 */
#include "views/ui/status.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "gui/lists.h"
#include "kit/controls.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"

namespace ui {

using gui::px;

// 0 is idle, 1 is working, and every other value, not just 2, is drawn as blocked.
gui::AnyElement status_dot(uint8_t activity, float size) {
  const auto& p = pal();
  switch (activity) {
    case 0: return icon("status-idle", p.status_backlog_glyph, size);
    case 1: return icon("status-working", p.in_progress, size);
    default: return icon("status-blocked", p.blocked, size);
  }
}

// A kind other than 0 and 1 is drawn as the idle dot.
gui::AnyElement queue_status_dot(uint8_t kind, float size) {
  const auto& p = pal();
  switch (kind) {
    case 0: return icon("status-queued", p.queued, size);
    case 1: return icon("status-background", p.background, size);
    default: return status_dot(0, size);
  }
}

// `done` wins: when it is set, the activity is not looked at.
gui::AnyElement done_status_dot(uint8_t activity, bool done, float size) {
  if (done) return icon("status-done", pal().done, size);
  return status_dot(activity, size);
}

// Maps each kind to the numbers the functions above take. Idle leaves the switch for the last
// return, which also catches a value outside the enum.
gui::AnyElement status_dot_for(StatusDotKind kind, float size) {
  switch (kind) {
    case StatusDotKind::Blocked: return status_dot(2, size);
    case StatusDotKind::Working: return status_dot(1, size);
    case StatusDotKind::Queued: return queue_status_dot(0, size);
    case StatusDotKind::Background: return queue_status_dot(1, size);
    case StatusDotKind::Done: return done_status_dot(0, true, size);
    case StatusDotKind::Idle: break;
  }
  return status_dot(0, size);
}

// Kinds with a count of zero are left out, so 1, 2, 0 and 3 give "1 needs you · 2 working · 3
// done". Only the first word changes with its number, and four zeros give an empty string.
std::string agent_marker_tooltip(uint32_t blocked, uint32_t working, uint32_t idle, uint32_t done) {
  std::string out;
  auto part = [&](uint32_t n, const char* word) {
    if (n == 0) return;
    if (!out.empty()) out += " \u00b7 ";
    out += std::to_string(n) + " " + word;
  };
  part(blocked, blocked == 1 ? "needs you" : "need you");
  part(working, "working");
  part(idle, "idle");
  part(done, "done");
  return out;
}

std::optional<gui::AnyElement> agent_marker(const api::AgentCounts& c) {
  // Widened before adding, because the sum of four 32-bit counts may not fit in 32 bits. Casting
  // the first is enough: the others are converted as they are added.
  uint64_t total = uint64_t(c.working) + c.idle + c.blocked + c.done;
  if (total == 0) return std::nullopt;
  std::string tip = agent_marker_tooltip(c.blocked, c.working, c.idle, c.done);
  const auto& p = pal();
  float z = zoom();
  auto row = gui::div().id(gui::SharedString("agent-marker-" + tip)).flex().flex_row().flex_none().items_center()
                 .tooltip(kit::tooltip(gui::SharedString(tip)));
  struct Kind {
    uint32_t count;
    uint8_t activity;
    bool done;
  };
  // This order decides who gets the three places, blocked agents first. With 1 blocked, 1 working
  // and 4 idle, one dot of each is drawn and the text after them reads "+3".
  const Kind kinds[] = {{c.blocked, 2, false}, {c.working, 1, false}, {c.idle, 0, false}, {c.done, 0, true}};
  int shown = 0;
  for (const Kind& k : kinds) {
    // `shown` runs on across the kinds while `i` starts again for each, so the loops stop at three
    // dots in all, however large a count is.
    for (uint32_t i = 0; i < k.count && shown < 3; ++i, ++shown) {
      auto dot = gui::div().size(px(16 * z)).rounded(px(9999)).flex().items_center().justify_center().flex_none().bg(p.app)
                     .child(done_status_dot(k.activity, k.done, 12 * z));
      // Each dot after the first is pulled 6 px over the one before it; its own disc in the `app`
      // colour keeps the two apart.
      if (shown > 0) dot.ml(px(-6 * z));
      row.child(std::move(dot));
    }
  }
  if (total > 3)
    row.child(gui::div().text_size(px(11 * z)).text_color(p.fg_subtle).ml(gui::rems(0.25f))
                  .child(gui::SharedString("+" + std::to_string(total - 3))));
  return gui::AnyElement(std::move(row));
}

// `enabled` changes the look alone: a disabled button is dimmed and has no hover colour or hand
// pointer. Whether a click does anything depends on the handler the caller attaches.
gui::Div round_icon_button(gui::SharedString id, std::string_view icon_name, bool active, bool enabled, gui::SharedString tooltip) {
  const auto& p = pal();
  float z = zoom();
  auto b = gui::div().id(std::move(id)).size(px(28 * z)).rounded(px(9999)).flex().items_center().justify_center().flex_none()
               .flex_basis(gui::auto_length());
  if (active) b.bg(p.control_active);
  if (enabled) b.cursor_pointer().hover([h = p.hover](gui::StyleRefinement& s) { s.bg(h); });
  else b.opacity(0.4f);
  b.child(icon(icon_name, active ? p.fg : p.fg_subtle, 16 * z));
  b.tooltip(kit::tooltip(std::move(tooltip)));
  return b;
}

namespace {

// A total of 0 counts as no progress, which also avoids dividing by zero. More done than the total
// is cut to 1.
float ring_ratio(uint64_t done, uint64_t total) {
  if (total == 0) return 0;
  return std::min(1.0f, static_cast<float>(done) / static_cast<float>(total));
}

}  // namespace

// Gives 0 at both ends: an empty ring has no arc, and a full one is drawn by the circle itself. In
// between, a whole turn is 48 segments and the share is rounded up, so 1 of 4 gives 12 and 1 of
// 1000 still gives 1.
uint32_t progress_arc_segments(uint64_t done, uint64_t total) {
  float r = ring_ratio(done, total);
  if (!(r > 0 && r < 1)) return 0;
  return std::max<uint32_t>(1, static_cast<uint32_t>(std::ceil(r * 48)));
}

gui::AnyElement progress_ring(uint64_t done, uint64_t total, float size) {
  const auto& p = pal();
  float ratio = ring_ratio(done, total);
  uint32_t arc = progress_arc_segments(done, total);
  float stroke = 1.5f * zoom();
  gui::Hsla accent = p.accent, line = p.line;
  return gui::canvas({}, [ratio, arc, stroke, accent, line](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App&) {
           float d = std::min(b.size.width.value, b.size.height.value);
           float cx = b.origin.x.value + d / 2, cy = b.origin.y.value + d / 2, r = (d - 1.5f) / 2;
           // The points run clockwise from the top: an angle of 0 gives (cx, cy - r) and a quarter
           // turn gives (cx + r, cy). `n` is a divisor and must not be 0; the calls below pass 48
           // or an `arc` already tested. n segments need n + 1 points, hence the `<=`.
           auto points = [&](float sweep, uint32_t n) {
             std::vector<gui::Point<gui::Pixels>> pts;
             pts.reserve(n + 1);
             for (uint32_t i = 0; i <= n; ++i) {
               float th = sweep * static_cast<float>(i) / static_cast<float>(n);
               pts.push_back({px(cx + r * std::sin(th)), px(cy - r * std::cos(th))});
             }
             return pts;
           };
           constexpr float kTurn = 2 * std::numbers::pi_v<float>;
           // The circle is painted first so that the arc lies on top of it. At a ratio of 1 the
           // circle takes the accent colour and no arc follows.
           w.paint_path({points(kTurn, 48)}, ratio >= 1 ? accent : line, false, px(stroke));
           if (arc > 0) w.paint_path({points(ratio * kTurn, arc)}, accent, false, px(stroke));
         })
      .size(px(size)).flex_none();
}

// With `t` going from 0 to 1 the alpha is 0.22 × (1 - t)^5: 0.22 at the start, about 0.007 halfway
// and 0 at the end, so most of the fade happens early.
float flash_alpha(float t) {
  float e = 1 - std::pow(1 - t, 5.0f);
  return std::clamp(0.22f * (1 - e), 0.0f, 1.0f);
}

// Kind 1 takes the warning colour, 2 the done colour, and any other the accent. The sequence
// number is part of the animation's id, so a new mark under the same key starts a fade of its own
// instead of carrying on the last one.
gui::AnyElement flash(std::string_view key, FlashMark mark, bool steady) {
  const auto& p = pal();
  gui::Hsla color = mark.kind == 1 ? p.warning : mark.kind == 2 ? p.done : p.accent;
  // Holds the strength the animation starts with and does not fade, so it stays until the caller
  // stops adding it.
  if (steady) return gui::div().absolute().inset(px(0)).bg(with_alpha(color, 0.22f));
  gui::SharedString id("flash-" + std::string(key) + "-" + std::to_string(mark.sequence));
  return gui::with_animation(id, gui::Animation(std::chrono::milliseconds(600)), [id, color](float t) {
    return gui::AnyElement(gui::div().id(id).absolute().inset(px(0)).bg(with_alpha(color, flash_alpha(t))));
  });
}

}  // namespace ui
