/*
 * Reduces three kinds of scroll state to the closures of a ScrollModel, and draws and drives one
 * bar from any of them. thumb_for turns offset and content size into a thumb, and move_to inside
 * bar does the reverse, from pointer to offset. A press stores its grab point in drags() under the
 * bar's id, since the bar's elements are rebuilt at layout and cannot hold it. While that entry
 * exists, each paint registers a mouse handler on the window, which moves the thumb and removes
 * the entry when the drag ends. Bars with the same id would share a drag.
 */
#include "kit/scrollbar.h"

#include <algorithm>
#include <unordered_map>
#include <variant>

#include "kit/theme.h"

namespace kit {

using gui::Pixels;
using gui::px;

ScrollModel scroll_model(gui::ScrollHandle h, bool vertical) {
  ScrollModel m;
  m.viewport = [h, vertical] { return vertical ? h.bounds().size.height : h.bounds().size.width; };
  m.content = [h, vertical] {
    return vertical ? h.bounds().size.height + h.max_offset().height : h.bounds().size.width + h.max_offset().width;
  };
  m.offset = [h, vertical] { return vertical ? h.offset().y : h.offset().x; };
  m.set_offset = [h, vertical](Pixels v) mutable {
    // Starts from the current offset so that the other axis keeps its place.
    auto o = h.offset();
    if (vertical) o.y = std::clamp(v, px(0), h.max_offset().height);
    else o.x = std::clamp(v, px(0), h.max_offset().width);
    h.set_offset(o);
  };
  return m;
}

// `count` is fixed in the closures, so a list whose length changes needs a new model.
ScrollModel scroll_model(gui::UniformListScrollHandle h, std::size_t count) {
  ScrollModel m;
  m.viewport = [h] { return h.s_->viewport; };
  m.content = [h, count] { return h.item_height() * float(count); };
  m.offset = [h] { return h.offset(); };
  m.set_offset = [h, count](Pixels v) mutable {
    // Without the floor at zero, a list shorter than its viewport would give std::clamp an upper
    // bound below the lower one, which is undefined.
    Pixels max = gui::max(px(0), h.item_height() * float(count) - h.s_->viewport);
    h.set_offset(std::clamp(v, px(0), max));
  };
  return m;
}

namespace {
// Rows not yet measured count as the average of those that were; the list keeps the totals, so
// none of this walks the rows.
Pixels average(const gui::RowHeights& h) {
  // The fixed 20 px also avoids dividing by zero before any row is measured.
  return h.measured() ? h.measured_total() / float(h.measured()) : px(20);
}
}  // namespace

ScrollModel scroll_model(gui::ListState s) {
  ScrollModel m;
  // The list's viewport is the span of the rows it drew last.
  auto viewport = [s] {
    const auto& drawn = s.s_->drawn;
    if (drawn.empty()) return px(0);
    Pixels top = drawn.front().second.top(), bottom = drawn.back().second.bottom();
    return bottom - top;
  };
  m.viewport = viewport;
  m.viewport_is_track = true;
  m.content = [s] {
    const auto& h = s.s_->heights;
    // With 10 rows, 4 of them measured at 100 px in total, the average is 25 and the content 100 +
    // 25 * 6 = 250 px. The estimate shifts as more rows are measured.
    return h.measured_total() + average(h) * float(h.size() - h.measured());
  };
  m.offset = [s] {
    const auto& h = s.s_->heights;
    const auto top = s.scroll_top();
    const std::size_t upto = std::min(top.item_ix, h.size());
    const auto [known, n] = h.measured_above(upto);
    return known + average(h) * float(upto - n) + top.offset_in_item;
  };
  // Passes row_at the same average that `offset` uses, so both directions place unmeasured rows
  // alike. When row_at finds no row, the list stays where it is.
  m.set_offset = [s](Pixels v) mutable {
    const auto& h = s.s_->heights;
    if (auto at = h.row_at(v, average(h))) s.scroll_to({at->first, at->second});
  };
  return m;
}

namespace {
Pixels viewport_of(const ScrollModel& m, Pixels track) { return m.viewport_is_track ? track : m.viewport(); }
}  // namespace

std::optional<Thumb> thumb_for(const ScrollModel& m, Pixels track, Pixels min_length) {
  Pixels view = viewport_of(m, track), content = m.content();
  // Half a pixel of overflow counts as fitting, so rounding does not bring up a bar. Past this
  // test the range below is above zero and safe to divide by.
  if (content <= view + px(0.5f) || track <= px(0) || content <= px(0)) return std::nullopt;
  // A 200 px track and view over 1000 px of content give a 40 px thumb; at offset 400 of the 800
  // px range it starts at 160 * 0.5 = 80. With 10000 px of content the share would be 4 px, so
  // min_length applies.
  Pixels len = gui::max(min_length, track * (view / content));
  len = gui::min(len, track);
  Pixels range = content - view;
  float frac = std::clamp(m.offset() / range, 0.0f, 1.0f);
  return Thumb{(track - len) * frac, len};
}

namespace {

struct DragState {
  std::optional<Pixels> grab;  // where on the thumb it was taken
};
std::unordered_map<std::string, DragState>& drags() {
  static std::unordered_map<std::string, DragState> d;
  return d;
}

// An element built when it is laid out, from the app's theme: its callers have no app to hand.
class Themed : public gui::Element {
 public:
  explicit Themed(std::function<gui::AnyElement(const Theme&)> build) : build_(std::move(build)) {}
  gui::LayoutId request_layout(gui::Window& w, gui::App& cx) override {
    // The child exists only from here on, so layout must come before prepaint and paint.
    child_ = build_(theme(cx));
    return child_.request_layout(w, cx);
  }
  void prepaint(gui::Bounds<Pixels>, gui::Window& w, gui::App& cx) override { child_.prepaint(w, cx); }
  void paint(gui::Bounds<Pixels>, gui::Window& w, gui::App& cx) override { child_.paint(w, cx); }
  bool inherit_text_paint(const gui::TextPaint& inherited, gui::Window& w) override {
    return !child_ || child_.get()->inherit_text_paint(inherited, w);
  }

 private:
  std::function<gui::AnyElement(const Theme&)> build_;
  gui::AnyElement child_;
};

gui::AnyElement bar(gui::SharedString id, ScrollModel m, bool vertical, const Theme& t) {
  Pixels min_thumb = t.px(20), inset = t.px(2), rad = t.px(3);
  auto along = [vertical](gui::Point<Pixels> p) { return vertical ? p.y : p.x; };
  auto start_of = [vertical](const gui::Bounds<Pixels>& b) { return vertical ? b.top() : b.left(); };
  auto len_of = [vertical](const gui::Bounds<Pixels>& b) { return vertical ? b.size.height : b.size.width; };
  std::string key = id.str();
  // Undoes thumb_for: with that 40 px thumb in a 200 px track, a pointer at 90 holding the thumb
  // 10 px in gives (90 - 10) / 160 = 0.5, so offset 400.
  auto move_to = [m, key, along, start_of, len_of, min_thumb](gui::Point<Pixels> p, gui::Bounds<Pixels> b, Pixels grab) {
    auto th = thumb_for(m, len_of(b), min_thumb);
    if (!th) return;
    Pixels free = len_of(b) - th->length;
    // A thumb that fills the track has nowhere to go, and `free` is the divisor below.
    if (free <= px(0)) return;
    float frac = std::clamp((along(p) - start_of(b) - grab) / free, 0.0f, 1.0f);
    m.set_offset((m.content() - viewport_of(m, len_of(b))) * frac);
  };
  auto d = gui::div();
  d.id(id).absolute().flex_none();
  if (vertical) d.top(px(0)).bottom(px(0)).right(px(0)).w(t.px(10));
  else d.left(px(0)).right(px(0)).bottom(px(0)).h(t.px(10));
  d.on_mouse_down(gui::MouseButton::Left, [m, key, move_to, along, start_of, len_of, min_thumb](const gui::MouseDownEvent& e, gui::Window& w, gui::App&) {
     auto b = w.bounds_of(key);
     if (!b) return;
     auto th = thumb_for(m, len_of(*b), min_thumb);
     if (!th) return;
     Pixels at = along(e.position) - start_of(*b);
     // On the thumb: drag from where it was taken; on the track: centre the thumb there.
     Pixels grab = at >= th->start && at < th->start + th->length ? at - th->start : th->length / 2;
     // For a thumb at 80 to 120, a press at 90 stores 10 and nothing jumps. A press at 150 stores
     // 20, and the thumb moves to 130 to 170.
     drags()[key].grab = grab;
     move_to(e.position, *b, grab);
     // The window handler is registered during paint, and only once drags() has this key, so a
     // drag needs this redraw to start.
     w.refresh();
     w.stop_propagation();
   });
  d.child(gui::canvas({}, [m, vertical, len_of, key, move_to, min_thumb, inset, rad](gui::Bounds<Pixels> b, gui::Window& w, gui::App& app) {
            // While the thumb is held the pointer may leave the bar: follow it over the window.
            if (drags().count(key))
              w.on_mouse_event([key, move_to](const gui::PlatformInput& input, gui::DispatchPhase phase, gui::Window& w, gui::App&) {
                if (phase != gui::DispatchPhase::Bubble) return;
                auto it = drags().find(key);
                // The entry is looked up again for each event because an earlier one may have
                // ended the drag before the next paint.
                if (it == drags().end() || !it->second.grab) return;
                if (std::holds_alternative<gui::MouseUpEvent>(input)) {
                  drags().erase(it);
                  return;
                }
                const auto* e = std::get_if<gui::MouseMoveEvent>(&input);
                if (!e) return;
                // A move without the left button means the release was not seen here; without this
                // check the thumb would go on following the pointer.
                if (e->pressed_button != gui::MouseButton::Left) {
                  drags().erase(it);
                  return;
                }
                if (auto bounds = w.bounds_of(key)) move_to(e->position, *bounds, *it->second.grab);
                w.refresh();
              });
            // Comes after the handler is registered, so a drag can still end if the content
            // shrinks to fit while the thumb is held.
            auto th = thumb_for(m, len_of(b), min_thumb);
            if (!th) return;
            // The inset applies only across the bar, leaving 6 of its 10 units, which the radius
            // of 3 rounds fully. Along the bar the thumb is drawn just where the press test
            // expects it.
            gui::Bounds<Pixels> r = vertical ? gui::Bounds<Pixels>{{b.left() + inset, b.top() + th->start}, {b.size.width - inset * 2, th->length}}
                                             : gui::Bounds<Pixels>{{b.left() + th->start, b.top() + inset}, {th->length, b.size.height - inset * 2}};
            w.paint_quad(r, {rad, rad, rad, rad}, gui::Fill(theme(app).scrollbar_thumb), {}, gui::transparent());
          }).size_full());
  return d;
}

}  // namespace

gui::AnyElement vertical_scrollbar(gui::SharedString id, ScrollModel model) {
  return Themed([id = std::move(id), model = std::move(model)](const Theme& t) { return bar(id, model, true, t); });
}
gui::AnyElement horizontal_scrollbar(gui::SharedString id, ScrollModel model) {
  return Themed([id = std::move(id), model = std::move(model)](const Theme& t) { return bar(id, model, false, t); });
}

gui::AnyElement scrollable(gui::SharedString id, gui::AnyElement content, gui::ScrollHandle handle) {
  // The bar sits beside the scrolling element, not in it, so it stays put while the content moves.
  // It needs its own id, as that keys its bounds and its drag.
  std::string bar_id = id.str() + ".scrollbar";
  return gui::div().relative_().size_full().child(
      gui::div().id(id).flex().flex_col().size_full().overflow_y_scroll().track_scroll(handle).child(std::move(content))).child(
      vertical_scrollbar(gui::SharedString(bar_id), handle));
}

}  // namespace kit
