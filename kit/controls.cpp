#include "kit/controls.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <string_view>
#include <variant>
#include <vector>

#include "gui/lists.h"
#include "kit/focus_ring.h"
#include "kit/icons.h"
#include "kit/menu.h"
#include "kit/theme.h"

namespace kit {

using gui::px;

namespace {

struct StillFrames {
  bool still = false;
};

constexpr auto kTooltipFade = std::chrono::milliseconds(120);

struct TooltipView {
  std::function<gui::AnyElement(gui::Window&, gui::App&)> content;
  gui::AnyElement render(gui::Window& w, gui::Context<TooltipView>& cx) {
    const Theme& t = theme(cx.app());
    auto frame = [&t](gui::AnyElement body, float opacity) {
      return gui::AnyElement(gui::div()
                                 .id("kit-tooltip")
                                 .px_(t.px(8))
                                 .py(t.px(4))
                                 .rounded(t.px(4))
                                 .bg(t.popover)
                                 .border_1()
                                 .border_color(t.overlay_border())
                                 .text_color(t.popover_foreground)
                                 .text_size(t.px(12))
                                 .font_family(t.font_family)
                                 .shadow({gui::BoxShadow{t.shadow, {px(0), t.px(2)}, t.px(6), px(0)}})
                                 .opacity(opacity)
                                 .child(std::move(body)));
    };
    gui::AnyElement body = content(w, cx.app());
    if (cx.app().reduced_motion() || still_frames(cx.app())) return frame(std::move(body), 1.0f);
    auto shared = std::make_shared<gui::AnyElement>(std::move(body));
    // Keyed by a fixed id: the state lapses in the frames between two showings, so each fades in.
    return gui::with_animation("kit-tooltip-fade",
                               gui::Animation(kTooltipFade).with_easing(gui::ease_in_out),
                               [frame, shared](float p) { return frame(std::move(*shared), p); });
  }
};

// A ring with a gap, turning: the loading mark.
// `stroke` is the ring's line width.
gui::AnyElement spinner_frame(gui::Pixels size, gui::Pixels stroke, gui::Hsla color, float t) {
    return gui::AnyElement(gui::canvas({}, [size, stroke, color, t](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App&) {
                             std::vector<gui::Point<gui::Pixels>> arc;
                             float r = size.value / 2 - stroke.value;
                             auto c = b.center();
                             for (int i = 0; i <= 24; ++i) {
                               float a = 6.2831853f * (t + float(i) / 32.0f);
                               arc.push_back({c.x + px(r * std::cos(a)), c.y + px(r * std::sin(a))});
                             }
                             w.paint_path({arc}, color, false, stroke);
                           }).size(size));
}

gui::AnyElement spinner(gui::App& cx, gui::SharedString id, gui::Pixels size, gui::Pixels stroke, gui::Hsla color) {
  // A still frame shows the mark at its starting angle and requests no further frames.
  if (still_frames(cx)) return spinner_frame(size, stroke, color, 0.0f);
  return gui::with_animation(id, gui::Animation(std::chrono::milliseconds(900)).repeating(),
                             [size, stroke, color](float t) { return spinner_frame(size, stroke, color, t); });
}

}  // namespace

// The ring stands 2 px off the control, over a gap of the page's colour, so it shows around any
// fill: the primary button's fill is the ring's own colour.
void focus_ring(gui::Div& d, gui::Hsla ring, gui::Hsla gap, float scale) {
  d.focusable().focus([ring, gap, inner = px(2 * scale), outer = px(4 * scale)](gui::StyleRefinement& s) {
    s.border_color(ring).shadow({gui::BoxShadow{ring, {px(0), px(0)}, px(0), outer},
                                 gui::BoxShadow{gap, {px(0), px(0)}, px(0), inner}});
  });
}

static void focus_ring(gui::Div& d, const Theme& t) { focus_ring(d, t.ring, t.background, t.scale); }

void focus_ring(gui::Div& d, gui::App& cx) { focus_ring(d, theme(cx)); }

gui::AnyElement Button::build(gui::App& cx) const {
  const Theme& t = theme(cx);
  gui::Pixels h = size_ == ButtonSize::Small ? t.px(24) : size_ == ButtonSize::Large ? t.px(40) : t.px(32);
  gui::Pixels pad = size_ == ButtonSize::Small ? t.px(8) : size_ == ButtonSize::Large ? t.px(16) : t.px(12);
  gui::Pixels text = size_ == ButtonSize::Small ? t.px(12) : size_ == ButtonSize::Large ? t.px(15) : t.px(14);
  gui::Hsla bg = gui::transparent(), fg = t.foreground, hover = t.accent, border = gui::transparent();
  switch (variant_) {
    case ButtonVariant::Primary: bg = t.primary; fg = t.primary_foreground; hover = t.primary_hover_color(); break;
    case ButtonVariant::Danger: bg = t.danger; fg = t.danger_foreground; hover = t.danger_hover_color(); break;
    case ButtonVariant::Outlined: border = t.control_border(); break;
    case ButtonVariant::Default: bg = t.muted; border = t.border; break;
    case ButtonVariant::Ghost: break;
  }
  if (text_color_) fg = *text_color_;
  bool inert = disabled_ || loading_;
  auto d = gui::div();
  d.id(id_).flex().flex_none().items_center().justify_center().gap(t.px(6)).h(h).px_(label_.empty() ? px(0) : pad)
      .rounded(t.corner()).bg(bg).text_color(fg).text_size(text).font_family(t.font_family)
      .font_weight(gui::FontWeight::Medium).whitespace_nowrap().border_1().border_color(border);
  if (label_.empty()) d.w(h);
  if (inert) {
    d.opacity(disabled_ ? 0.5f : 0.8f).cursor_default();
  } else {
    d.cursor_pointer().hover([hover](gui::StyleRefinement& s) { s.bg(hover); });
    if (click_) {
      d.on_click(click_);
      focus_ring(d, t);
    }
  }
  if (tooltip_) d.tooltip(kit::tooltip(*tooltip_));
  if (loading_) d.child(spinner(cx, gui::SharedString(id_.str() + ".loading"), t.px(14), t.px(1.5f), fg));
  else if (icon_)
    if (auto path = icon_path(cx, *icon_)) d.child(gui::svg(*path).size(t.px(16)).text_color(fg));
  if (!label_.empty()) d.child(label_);
  if (trailing_) d.child(trailing_(cx));
  return d;
}

gui::AnyElement switch_toggle(gui::App& cx, gui::SharedString id, bool on, ToggleFn f, bool disabled) {
  const Theme& t = theme(cx);
  auto knob = gui::div().size(t.px(16)).rounded(t.px(8)).bg(gui::white());
  auto d = gui::div();
  d.id(id).flex().flex_none().items_center().w(t.px(36)).h(t.px(20)).p(t.px(2)).rounded(t.px(10))
      .bg(on ? t.primary : t.control_border()).border_1().border_color(gui::transparent())
      .child(gui::div().flex_grow(on ? 1.0f : 0.0f)).child(std::move(knob));
  if (disabled) {
    d.opacity(0.5f);
  } else {
    d.cursor_pointer().on_click([on, f](const gui::ClickEvent&, gui::Window& w, gui::App& app) { if (f) f(!on, w, app); });
    focus_ring(d, t);
  }
  return d;
}

gui::AnyElement checkbox(gui::App& cx, gui::SharedString id, bool checked, gui::SharedString label, ToggleFn f, bool disabled) {
  const Theme& t = theme(cx);
  auto box = gui::div();
  box.size(t.px(16)).flex_none().rounded(t.px(4)).border_1().border_color(checked ? t.primary : t.control_border())
      .bg(checked ? t.primary : gui::transparent()).flex().items_center().justify_center();
  if (checked)
    box.child(gui::canvas({}, [c = t.primary_foreground, k = t.scale](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App&) {
                auto o = b.origin;
                auto at = [k](float v) { return px(v * k); };
                w.paint_path({{{o.x + at(3), o.y + at(7)}, {o.x + at(6), o.y + at(10)}, {o.x + at(11), o.y + at(4)}}}, c, false, at(1.5f));
              }).size(t.px(14)));
  auto d = gui::div();
  d.id(id).flex().items_center().gap(t.px(8)).text_color(t.foreground).text_size(t.font_size).font_family(t.font_family)
      .child(std::move(box));
  if (!label.empty()) d.child(label);
  if (disabled) d.opacity(0.5f);
  else {
    d.cursor_pointer().rounded(t.px(4)).on_click([checked, f](const gui::ClickEvent&, gui::Window& w, gui::App& app) { if (f) f(!checked, w, app); });
    focus_ring(d, t);
  }
  return d;
}

float slider_value_at(gui::Bounds<gui::Pixels> b, gui::Pixels x, const SliderOptions& o) {
  float frac = b.size.width > px(0) ? std::clamp((x - b.origin.x) / b.size.width, 0.0f, 1.0f) : 0.0f;
  float v = o.min + frac * (o.max - o.min);
  if (o.step > 0) v = o.min + std::round((v - o.min) / o.step) * o.step;
  return std::clamp(v, std::min(o.min, o.max), std::max(o.min, o.max));
}

namespace {
// The sliders being dragged, by element id, with the last value they reported.
std::unordered_map<std::string, float>& held_sliders() {
  static std::unordered_map<std::string, float> held;
  return held;
}
}  // namespace

gui::AnyElement slider(gui::App& cx, gui::SharedString id, float value, SliderOptions o,
                       std::function<void(const SliderEvent&, gui::Window&, gui::App&)> f) {
  const Theme& t = theme(cx);
  float frac = o.max != o.min ? std::clamp((value - o.min) / (o.max - o.min), 0.0f, 1.0f) : 0.0f;
  std::string key = id.str();
  auto d = gui::div();
  d.id(id).relative_().w_full().h(t.px(20)).flex().items_center()
      // The unfilled track in the border colour: a slider sits on cards and panels, whose fill
      // `muted` may be.
      .child(gui::div().w_full().h(t.px(4)).rounded(t.px(2)).bg(t.border).child(gui::div().h_full().w(gui::relative(frac)).rounded(t.px(2)).bg(t.primary)))
      .child(gui::div().absolute().top(t.px(2)).left(gui::relative(frac)).ml(t.px(-8)).size(t.px(16)).rounded(t.px(8)).bg(gui::white())
                 .border_1().border_color(t.primary));
  if (o.disabled) return d.opacity(0.5f);
  auto report = [key, o, f](gui::Pixels x, gui::Window& w, gui::App& app) {
    auto b = w.bounds_of(key);
    if (!b) return;
    float v = slider_value_at(*b, x, o);
    held_sliders()[key] = v;
    if (f) f(SliderEvent{v, false}, w, app);
  };
  auto release = [key, f](gui::Window& w, gui::App& app) {
    auto it = held_sliders().find(key);
    if (it == held_sliders().end()) return;
    float v = it->second;
    held_sliders().erase(it);
    if (f) f(SliderEvent{v, true}, w, app);
  };
  d.cursor_pointer().on_mouse_down(gui::MouseButton::Left, [report](const gui::MouseDownEvent& e, gui::Window& w, gui::App& app) {
    report(e.position.x, w, app);
    w.refresh();
  });
  // While held, the pointer is followed over the whole window until it lets go.
  d.child(gui::canvas({}, [key, report, release](gui::Bounds<gui::Pixels>, gui::Window& w, gui::App&) {
             if (!held_sliders().count(key)) return;
             w.on_mouse_event([key, report, release](const gui::PlatformInput& input, gui::DispatchPhase phase, gui::Window& w, gui::App& app) {
               if (phase != gui::DispatchPhase::Bubble || !held_sliders().count(key)) return;
               if (const auto* m = std::get_if<gui::MouseMoveEvent>(&input)) {
                 if (m->pressed_button == gui::MouseButton::Left) report(m->position.x, w, app);
                 else release(w, app);
               } else if (std::holds_alternative<gui::MouseUpEvent>(input)) {
                 release(w, app);
               }
               w.refresh();
             });
           }).absolute().size(px(0)));
  return d;
}

std::function<gui::AnyView(gui::Window&, gui::App&)> tooltip_with(std::function<gui::AnyElement(gui::Window&, gui::App&)> content) {
  return [content = std::move(content)](gui::Window&, gui::App& cx) {
    return gui::AnyView(cx.new_entity<TooltipView>([&](auto&) { return TooltipView{content}; }));
  };
}

std::function<gui::AnyView(gui::Window&, gui::App&)> tooltip(gui::SharedString text) {
  // A line break starts a line of its own (a title and its place beneath).
  if (text.view().find('\n') == std::string_view::npos)
    return tooltip_with([text](gui::Window&, gui::App&) { return gui::AnyElement(text); });
  std::vector<gui::SharedString> lines;
  std::string_view rest = text.view();
  for (std::size_t nl; (nl = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(nl + 1))
    lines.emplace_back(std::string(rest.substr(0, nl)));
  lines.emplace_back(std::string(rest));
  return tooltip_with([lines = std::move(lines)](gui::Window&, gui::App&) {
    auto col = gui::div();
    col.flex().flex_col();
    for (const auto& l : lines) col.child(l);
    return gui::AnyElement(std::move(col));
  });
}

void set_still_frames(gui::App& cx, bool still) {
  // Unchanged, no news: a frame that reads it is not drawn again for nothing.
  if (cx.has_global<StillFrames>() && cx.global<StillFrames>().still == still) return;
  cx.set_global(StillFrames{still});
}
bool still_frames(const gui::App& cx) { return cx.has_global<StillFrames>() && cx.global<StillFrames>().still; }

}  // namespace kit
