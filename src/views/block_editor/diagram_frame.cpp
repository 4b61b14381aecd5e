/*
 * Builds a focusable box that shows either SVG text or a ready image, fitted to a column width.
 * Both factories fill the same fields, and render draws what raster_ holds, first making it from
 * svg_ when it is empty. A left press emits DiagramFrameEvent, and set_diagram swaps the drawing
 * and asks for a redraw.
 */
#include "views/block_editor/diagram_frame.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "gui/image/image_decoder.h"
#include "views/ui/common.h"

namespace views {

using gui::px;

gui::Entity<DiagramFrame> DiagramFrame::make(gui::App& app, std::string id, std::shared_ptr<const std::string> svg,
                                             float width, float height) {
  return app.new_entity<DiagramFrame>([&](gui::Context<DiagramFrame>& cx) {
    DiagramFrame f(std::move(id), "diagram", width, height, cx.focus_handle());
    f.svg_ = std::move(svg);
    return f;
  });
}

gui::Entity<DiagramFrame> DiagramFrame::with_label(gui::App& app, std::string id,
                                                   std::shared_ptr<const gui::RenderImage> picture, std::string label,
                                                   float width, float height) {
  return app.new_entity<DiagramFrame>([&](gui::Context<DiagramFrame>& cx) {
    DiagramFrame f(std::move(id), std::move(label), width, height, cx.focus_handle());
    f.raster_ = std::move(picture);
    f.picture_ = true;
    return f;
  });
}

void DiagramFrame::set_diagram(std::shared_ptr<const std::string> svg, float width, float height,
                               gui::Context<DiagramFrame>& cx) {
  if (svg && svg_ && *svg == *svg_) return;
  svg_ = std::move(svg);
  width_ = width;
  height_ = height;
  // Dropping the raster makes the next render draw the new SVG; clearing picture_ lets a frame
  // that held an image do so too.
  raster_.reset();
  picture_ = false;
  cx.notify();
}

gui::AnyElement DiagramFrame::render(gui::Window&, gui::Context<DiagramFrame>& cx) {
  // Shown at its natural size up to the width of a page column, never larger.
  float z = ui::zoom();
  // A width of 1360 gives 0.5 and one of 300 stays at 1; the inner max keeps a zero width from
  // dividing.
  float scale = std::min(1.0f, 680.0f / std::max(width_, 1.0f));
  float w = std::max(1.0f, width_ * scale * z), h = std::max(1.0f, height_ * scale * z);
  if (!raster_ && svg_ && !picture_) {
    int iw = static_cast<int>(std::lround(w)), ih = static_cast<int>(std::lround(h));
    // Sides above 8192 pixels are not rasterised, and the box then stays empty.
    if (iw > 0 && ih > 0 && iw <= 8192 && ih <= 8192) {
      auto bytes = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(svg_->data()), svg_->size());
      if (auto image = gui::render_svg(bytes, {iw, ih}); image.ok()) raster_ = image.value();
    }
  }
  // The press handler outlives this call, so it holds a weak handle.
  auto self = cx.weak_entity();
  auto box = gui::div();
  box.id(gui::SharedString(id_)).track_focus(focus_).w(px(w)).max_w(gui::relative(1)).h(px(h)).flex_none()
      .on_mouse_down(gui::MouseButton::Left, [self](const gui::MouseDownEvent&, gui::Window&, gui::App& app) {
        self.update(app, [](DiagramFrame&, gui::Context<DiagramFrame>& c) { c.emit(DiagramFrameEvent{}); });
      });
  if (raster_) box.child(gui::img(raster_).size_full());
  return box;
}

}  // namespace views
