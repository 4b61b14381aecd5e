/*
 * Shows a drawing as a box in the page and, on request, as an overlay over the whole window, each
 * with its own camera for pan and zoom. Pointer, wheel, pinch, key and button handlers change the
 * camera of their mode and ask for a redraw. Rendering then runs the fit, has an SVG rastered in
 * the background at a factor that suits the zoom, and places the one shared bitmap by the camera.
 * The viewport size comes from a probe in the laid-out element, so a render works with the bounds
 * of the layout before it.
 */
#include "views/graph/diagram_frame.h"

#include <cmath>
#include <functional>
#include <span>

#include "gui/image/image_decoder.h"
#include "gui/lists.h"
#include "gui/window.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/tooltips.h"

namespace diagram {

using diagram_camera::DiagramCamera;
using diagram_camera::DragState;
using gui::px;

namespace {

// Goes into element ids, which keeps the inline and the full viewport and their buttons apart
// while both are in the window.
std::string_view mode_name(Mode m) { return m == Mode::Inline ? "inline" : "full"; }

// The drawing's size on screen at camera zoom 1: its own pixels grow with the interface zoom.
float zoomed(float v) { return v * ui::zoom(); }
// The fit's margins grow with it too, or a fitted drawing would shrink below 100 %.
float margin() { return zoomed(diagram_camera::kMargin); }

}  // namespace

gui::Entity<DiagramFrame> DiagramFrame::make(gui::App& cx, std::string id, std::string svg, float width, float height) {
  // The lambda holds the parameters by reference and moves the strings out of them, so it must run
  // once, before this function returns.
  return cx.new_entity<DiagramFrame>([&](gui::Context<DiagramFrame>& c) {
    return DiagramFrame(std::move(id), std::move(svg), width, height, c.focus_handle());
  });
}

gui::Entity<DiagramFrame> DiagramFrame::with_label(gui::App& cx, std::string id_prefix, std::shared_ptr<const gui::RenderImage> picture,
                                                   std::string label, float width, float height) {
  return cx.new_entity<DiagramFrame>([&](gui::Context<DiagramFrame>& c) {
    // The entity id makes the element ids differ between frames made with the same prefix; the
    // hover group is named by this id too. The SVG text stays empty because the picture is already
    // a bitmap.
    DiagramFrame f(id_prefix + std::to_string(c.entity_id()), std::string(), width, height, c.focus_handle());
    f.title_ = std::move(label);
    f.raster_ = std::move(picture);
    // Keeps ensure_raster from replacing the given picture with a raster of the empty SVG text.
    f.picture_ = true;
    return f;
  });
}

// Asking for the full camera creates it when it is missing, and render shows the overlay whenever
// that camera exists. Callers that may run after the overlay was closed have to check full_camera_
// first.
DiagramCamera& DiagramFrame::camera(Mode mode) {
  if (mode == Mode::Inline) return inline_camera_;
  if (!full_camera_) full_camera_.emplace();
  return *full_camera_;
}

// Without an anchor the zoom is centred on the viewport: the buttons and keys pass none, the wheel
// and pinch pass the pointer.
void DiagramFrame::zoom_by(Mode mode, std::optional<gui::Point<gui::Pixels>> anchor, float factor, gui::Context<DiagramFrame>& cx) {
  DiagramCamera& c = camera(mode);
  const auto v = *c.viewport;
  diagram_camera::Point a{v.w / 2, v.h / 2};
  // Window coordinates become viewport coordinates: with the viewport's left edge at 100, a
  // pointer at 340 gives an anchor of 240.
  if (anchor) a = {anchor->x.value - v.x, anchor->y.value - v.y};
  diagram_camera::zoom_by(c, a, factor, zoomed(content_w_), zoomed(content_h_), margin());
  cx.notify();
}

void DiagramFrame::fit(Mode mode, gui::Context<DiagramFrame>& cx) {
  // Pan and zoom stay untouched here; the redraw hands the camera, no longer marked as adjusted by
  // the user, to diagram_camera::fit.
  camera(mode).adjusted = false;
  cx.notify();
}

void DiagramFrame::open_full(gui::Window& window, gui::Context<DiagramFrame>& cx) {
  // The focus has to be noted before the overlay takes it, so that close_full can give it back.
  if (auto f = window.focused()) restore_focus_ = *f;
  // Replaces any earlier camera, so the full view starts without an old pan or zoom.
  full_camera_.emplace();
  window.focus(focus_);
  cx.notify();
}

void DiagramFrame::close_full(gui::Window& window, gui::Context<DiagramFrame>& cx) {
  full_camera_.reset();
  // The exchange empties the saved focus, so a second close does not move the focus again.
  if (auto f = std::exchange(restore_focus_, std::nullopt)) window.focus_id(*f);
  cx.notify();
}

// Called from every render with a measured viewport, so it must return quickly when there is
// nothing to do: for a given picture, a raster already at this factor, or one under way at it.
void DiagramFrame::ensure_raster(std::uint32_t factor, gui::Context<DiagramFrame>& cx) {
  if (picture_ || (raster_ && raster_factor_ == factor) || pending_factor_ == factor) return;
  // Written as a negation so that a NaN size is turned away along with zero and negative ones.
  if (!(content_w_ > 0 && content_h_ > 0)) return;
  pending_factor_ = factor;
  // A drawing of 300 by 150 at factor 2 is rastered at 600 by 300 pixels.
  const int iw = static_cast<int>(std::lround(content_w_ * static_cast<float>(factor)));
  const int ih = static_cast<int>(std::lround(content_h_ * static_cast<float>(factor)));
  std::string text = diagram_camera::scale_svg_size(*svg_, factor);
  raster_task_ = cx.spawn([text = std::move(text), iw, ih, factor](gui::WeakEntity<DiagramFrame> self, gui::AsyncApp acx) -> gui::Task<void> {
    auto work = acx.background_spawn([text, iw, ih]() -> std::shared_ptr<const gui::RenderImage> {
      // Only a view of the bytes; the text captured by this lambda owns them for as long as the
      // rendering runs.
      auto bytes = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
      auto image = gui::render_svg(bytes, {iw, ih});
      return image.ok() ? image.value() : nullptr;
    });
    std::shared_ptr<const gui::RenderImage> image = co_await work;
    self.update(acx, [&image, factor](DiagramFrame& me, gui::Context<DiagramFrame>& c) {
      // Cleared on failure as well, or this factor could not be requested again. A failed
      // rendering leaves the previous raster in place and asks for no redraw.
      me.pending_factor_.reset();
      if (!image) return;
      me.raster_ = std::move(image);
      me.raster_factor_ = factor;
      c.notify();
    });
  });
}

// Stores where the press began and the camera at that moment. Whether it becomes a click or a drag
// is decided by on_move and on_up.
void DiagramFrame::on_down(Mode mode, gui::Point<gui::Pixels> at) {
  DiagramCamera& c = camera(mode);
  c.drag_origin = {at.x.value, at.y.value};
  c.drag_pan = c.pan;
  c.drag_zoom = c.zoom;
  c.drag_state = DragState::Pressed;
}

void DiagramFrame::on_move(Mode mode, gui::Point<gui::Pixels> at, bool left_held, gui::Context<DiagramFrame>& cx) {
  DiagramCamera& c = camera(mode);
  if (c.drag_state == DragState::Idle) return;
  if (!left_held) {
    // The button was released without this viewport hearing of it, so the drag ends here instead
    // of following a pointer with no button down.
    c.drag_state = DragState::Idle;
    cx.notify();
    return;
  }
  const float dx = at.x.value - c.drag_origin.x, dy = at.y.value - c.drag_origin.y;
  // Small jitter still counts as a click: a move of 3 by 2 (about 3.6) is ignored, 3 by 3 (about
  // 4.2) starts the drag. Once dragging, the distance is not tested again, so coming back to the
  // start does not turn it into a click.
  if (c.drag_state == DragState::Pressed && std::hypot(dx, dy) < 4) return;
  c.drag_state = DragState::Dragging;
  // The state is already Dragging at this point, so pulling at a drawing that fits moves nothing
  // but also does not end as a click.
  if (!diagram_camera::overflows(c, c.drag_zoom, zoomed(content_w_), zoomed(content_h_), margin())) return;
  // Counted from the pan at the press, not from the last move, so clamping at an edge does not add
  // up to an offset between pointer and drawing.
  c.pan = {c.drag_pan.x + dx, c.drag_pan.y + dy};
  c.zoom = c.drag_zoom;
  const auto v = *c.viewport;
  c = diagram_camera::clamp_pan(c, v.w, v.h, zoomed(content_w_), zoomed(content_h_), margin());
  c.adjusted = true;
  cx.notify();
}

void DiagramFrame::on_up(Mode mode, bool inside, gui::Context<DiagramFrame>& cx) {
  DiagramCamera& c = camera(mode);
  // Read before the state is reset: Pressed means that no move went past the drag threshold. A
  // release without a press here finds Idle and is no click.
  const bool click = c.drag_state == DragState::Pressed;
  c.drag_state = DragState::Idle;
  if (inside && click && mode == Mode::Inline) cx.emit(DiagramClicked{});
  cx.notify();
}

gui::AnyElement DiagramFrame::tool_button(Mode mode, const char* button, const char* icon, const char* tooltip,
                                          std::function<void(DiagramFrame&, gui::Window&, gui::Context<DiagramFrame>&)> act,
                                          gui::Context<DiagramFrame>& cx) {
  const auto& p = ui::pal();
  // The mode is part of the id because the same button can exist inline and in the overlay at
  // once.
  std::string id = id_ + "-" + button + "-" + std::string(mode_name(mode));
  return gui::div()
      .id(gui::SharedString(std::move(id)))
      .size(ui::zpx(28))
      .flex()
      .items_center()
      .justify_center()
      .rounded(ui::zpx(6))
      .cursor_pointer()
      .hover([h = p.hover](gui::StyleRefinement& s) { s.bg(h); })
      .child(ui::icon(icon, p.fg_subtle, 14 * ui::zoom()))
      .tooltip(ui::text_tooltip(gui::SharedString(std::string(tooltip)), ""))
      .on_mouse_down(gui::MouseButton::Left, [](const gui::MouseDownEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); })
      .on_click(gui::listener(cx.weak_entity(), [act = std::move(act)](DiagramFrame& me, const gui::ClickEvent&, gui::Window& w,
                                                                         gui::Context<DiagramFrame>& c) { act(me, w, c); }));
}

gui::AnyElement DiagramFrame::render_viewport(Mode mode, gui::Window& window, gui::Context<DiagramFrame>& cx) {
  const auto& p = ui::pal();
  DiagramCamera& cam = camera(mode);
  const float cw = zoomed(content_w_), ch = zoomed(content_h_);
  // Has to come before the overflow test and the placing of the image, which read the zoom and pan
  // it may set.
  diagram_camera::fit(cam, cw, ch, margin());
  const auto v = *cam.viewport;
  const bool overflow = diagram_camera::overflows(cam, cam.zoom, cw, ch, margin());
  auto vp = gui::div();
  vp.id(gui::SharedString(id_ + "-" + std::string(mode_name(mode))))
      .size_full()
      .relative_()
      .overflow_hidden()
      .cursor(cam.drag_state == DragState::Dragging ? gui::CursorStyle::ClosedHand
              : overflow                            ? gui::CursorStyle::OpenHand
              : mode == Mode::Inline                ? gui::CursorStyle::IBeam
                                                    : gui::CursorStyle::Arrow)
      .on_mouse_down(gui::MouseButton::Left,
                     gui::listener(cx.weak_entity(), [mode](DiagramFrame& me, const gui::MouseDownEvent& e, gui::Window& w, gui::Context<DiagramFrame>&) {
                       me.on_down(mode, e.position);
                       w.stop_propagation();
                     }))
      .on_mouse_move(gui::listener(cx.weak_entity(), [mode](DiagramFrame& me, const gui::MouseMoveEvent& e, gui::Window&, gui::Context<DiagramFrame>& c) {
        me.on_move(mode, e.position, e.pressed_button == gui::MouseButton::Left, c);
      }))
      .on_mouse_up(gui::MouseButton::Left,
                   gui::listener(cx.weak_entity(), [mode](DiagramFrame& me, const gui::MouseUpEvent&, gui::Window&, gui::Context<DiagramFrame>& c) {
                     me.on_up(mode, true, c);
                   }))
      .on_mouse_up_out(gui::MouseButton::Left,
                       gui::listener(cx.weak_entity(), [mode](DiagramFrame& me, const gui::MouseUpEvent&, gui::Window&, gui::Context<DiagramFrame>& c) {
                         // The handler can still be called after the overlay was closed; on_up
                         // would then create the full camera again through camera() and so reopen
                         // the overlay.
                         if (mode == Mode::Full && !me.full_camera_) return;
                         me.on_up(mode, false, c);
                       }))
      .on_scroll_wheel(gui::listener(cx.weak_entity(), [mode](DiagramFrame& me, const gui::ScrollWheelEvent& e, gui::Window& w, gui::Context<DiagramFrame>& c) {
        // A plain wheel turn over the inline box is left to the page, which can scroll on; zooming
        // there needs control or the platform key. The full view zooms without them.
        if (mode == Mode::Inline && !e.modifiers.control && !e.modifiers.platform) return;
        const bool lines = e.delta.kind == gui::ScrollDelta::Kind::Lines;
        const float dy = lines ? e.delta.lines.y : e.delta.pixels.y.value;
        // The exponential makes equal turns up and down cancel out. Five lines or 500 pixels
        // double the zoom, one line gives a factor of about 1.15.
        me.zoom_by(mode, e.position, std::exp2((lines ? 0.2f : 0.002f) * dy), c);
        w.stop_propagation();
      }))
      .on_pinch(gui::listener(cx.weak_entity(), [mode](DiagramFrame& me, const gui::PinchEvent& e, gui::Window& w, gui::Context<DiagramFrame>& c) {
        // The floor keeps the factor positive: a delta of -1.5 would give -0.5 and becomes 0.1.
        me.zoom_by(mode, e.position, std::max(1 + e.delta, 0.1f), c);
        w.stop_propagation();
      }));
  // The viewport's bounds for the fit and the handlers; a change draws the window again.
  auto cell = cam.viewport;
  vp.child(gui::probe([cell](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App&) {
              const diagram_camera::Viewport now{b.origin.x.value, b.origin.y.value, b.size.width.value, b.size.height.value};
              // Without this test each paint would request another one, endlessly.
              if (now == *cell) return;
              *cell = now;
              w.refresh();
            })
               .absolute()
               .inset(px(0)));
  // The width is zero until the probe has run once, and there is no viewport yet to choose a
  // raster factor for.
  if (v.w > 0) {
    // Rastered in the drawing's own pixels, so the interface zoom counts as more device pixels.
    ensure_raster(diagram_camera::raster_factor(window.scale_factor() * ui::zoom(), cam.zoom, content_w_, content_h_), cx);
    // The image is sized by the drawing and the zoom, not by the bitmap's pixels, so an older
    // raster fills the same place, only scaled, until the new one arrives.
    if (raster_)
      vp.child(gui::img(raster_).absolute().left(px(cam.pan.x)).top(px(cam.pan.y)).w(px(cw * cam.zoom)).h(px(ch * cam.zoom)));
  }
  auto bar = gui::div()
                 .absolute()
                 .top(ui::zpx(8))
                 .right(ui::zpx(8))
                 .flex()
                 .gap(ui::zpx(2))
                 .p(ui::zpx(2))
                 .rounded(ui::zpx(8))
                 .border_1()
                 .border_color(p.panel_line)
                 .bg(p.panel)
                 .shadow(ui::large_shadow());
  // The group is the outer box built in render, so pointing anywhere at the diagram reveals the
  // buttons.
  if (mode == Mode::Inline) bar.opacity(0).group_hover(gui::SharedString(id_), [](gui::StyleRefinement& s) { s.opacity(1); });
  // The steps 0.8 and 1.25 multiply to 1, so one zoom in undoes one zoom out as long as no limit
  // cuts in.
  bar.child(tool_button(mode, "zoom-out", "minus", "Zoom out", [mode](DiagramFrame& me, gui::Window&, gui::Context<DiagramFrame>& c) {
    me.zoom_by(mode, std::nullopt, 0.8f, c);
  }, cx));
  bar.child(tool_button(mode, "zoom-in", "plus", "Zoom in", [mode](DiagramFrame& me, gui::Window&, gui::Context<DiagramFrame>& c) {
    me.zoom_by(mode, std::nullopt, 1.25f, c);
  }, cx));
  bar.child(tool_button(mode, "fit", "fit", "Fit to window", [mode](DiagramFrame& me, gui::Window&, gui::Context<DiagramFrame>& c) { me.fit(mode, c); }, cx));
  if (mode == Mode::Inline)
    bar.child(tool_button(mode, "full", "expand", "Full screen", [](DiagramFrame& me, gui::Window& w, gui::Context<DiagramFrame>& c) { me.open_full(w, c); }, cx));
  vp.child(std::move(bar));
  return vp;
}

gui::AnyElement DiagramFrame::render(gui::Window& window, gui::Context<DiagramFrame>& cx) {
  const auto& p = ui::pal();
  // The inline box is sized as at 100 % on the width the zoom leaves, then magnified.
  const float z = ui::zoom();
  // With an interface zoom of 1.5 a measured width of 900 counts as 600, and the height found for
  // 600 is then multiplied by 1.5.
  const float height = diagram_camera::inline_height(inline_camera_.viewport->w / z, content_w_, content_h_) * z;
  auto inline_view = render_viewport(Mode::Inline, window, cx);
  auto outer = gui::div();
  outer.group(gui::SharedString(id_)).w_full().flex_none().self_start().rounded(ui::zpx(6)).border_1().border_color(p.line).child(
      gui::div().w_full().h(px(height)).rounded(ui::zpx(6)).overflow_hidden().flex().flex_col().child(
          gui::div().flex_1().flex_basis(px(0)).min_h(px(0)).flex().flex_col().child(std::move(inline_view))));
  if (full_camera_) {
    auto full_view = render_viewport(Mode::Full, window, cx);
    const auto size = window.viewport_size();
    auto overlay =
        gui::div()
            .id(gui::SharedString(id_ + "-overlay"))
            .w(size.width)
            .h(size.height)
            .flex()
            .flex_col()
            .bg(p.panel)
            .track_focus(focus_)
            .on_mouse_down(gui::MouseButton::Left, [focus = focus_](const gui::MouseDownEvent&, gui::Window& w, gui::App&) {
              // The overlay's keys work only while it has the focus, so a press on its bar takes
              // the focus back; the page below does not get the press.
              w.focus(focus);
              w.stop_propagation();
            })
            .on_key_down(gui::listener(cx.weak_entity(), [](DiagramFrame& me, const gui::KeyDownEvent& e, gui::Window& w, gui::Context<DiagramFrame>& c) {
              const std::string& k = e.keystroke.key;
              // Both + and = zoom in, so the key works without shift where they share one. Keys
              // not listed return before the stop and travel on to other handlers.
              if (k == "escape") me.close_full(w, c);
              else if (k == "+" || k == "=") me.zoom_by(Mode::Full, std::nullopt, 1.25f, c);
              else if (k == "-") me.zoom_by(Mode::Full, std::nullopt, 0.8f, c);
              else if (k == "0") me.fit(Mode::Full, c);
              else return;
              w.stop_propagation();
            }))
            .child(gui::div()
                       .h(ui::zpx(45))
                       .flex_none()
                       .flex()
                       .items_center()
                       .justify_between()
                       .px_(ui::zpx(8))
                       .border_b(px(1))
                       .border_color(p.panel_line)
                       .child(gui::div().pl(gui::rems(0.5f)).font_weight(gui::FontWeight::Medium).text_color(p.fg).child(gui::SharedString(title_)))
                       .child(gui::div()
                                  .id(gui::SharedString(id_ + "-close"))
                                  .size(ui::zpx(28))
                                  .flex()
                                  .items_center()
                                  .justify_center()
                                  .rounded(ui::zpx(6))
                                  .cursor_pointer()
                                  .hover([h = p.hover](gui::StyleRefinement& s) { s.bg(h); })
                                  .child(ui::icon("close", p.fg_subtle, 14 * ui::zoom()))
                                  .tooltip(ui::text_tooltip("Close full screen (Esc)", ""))
                                  .on_click(gui::listener(cx.weak_entity(), [](DiagramFrame& me, const gui::ClickEvent&, gui::Window& w,
                                                                               gui::Context<DiagramFrame>& c) { me.close_full(w, c); }))))
            .child(gui::div().w_full().flex_1().flex_basis(px(0)).min_h(px(0)).flex().flex_col().child(std::move(full_view)));
    // Anchored at the window's origin and as large as the window, the overlay covers it wherever
    // the diagram sits in the page; being deferred, it is drawn over the rest.
    outer.child(gui::deferred(gui::anchored().position({px(0), px(0)}).child(std::move(overlay))).priority(10));
  }
  return outer;
}

}  // namespace diagram
