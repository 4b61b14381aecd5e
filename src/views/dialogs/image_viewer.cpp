/*
 * Builds the content of a modal that shows one picture at a size worked out from the caller's box.
 * The viewer is moved into shared constant storage when it is opened, and the content callback
 * rebuilds header and body from it. The box keeps its size whether or not there is a picture, so
 * the dialog's width depends only on the box and the zoom.
 */
#include "views/dialogs/image_viewer.h"

#include <algorithm>

#include "views/ui/common.h"
#include "views/ui/icons.h"

namespace dialogs {

using gui::px;
using gui::rems;

// The smaller of the two ratios wins, so neither side overflows: 1600x1200 in 800x560 has ratios
// 0.5 and about 0.467 and becomes about 747x560. Small pictures are enlarged: 100x50 becomes
// 800x400. A picture with a zero or negative side gets the whole box, which also avoids dividing
// by zero.
gui::Size<float> fit_inside(gui::Size<int> picture, float box_width, float box_height) {
  if (picture.width <= 0 || picture.height <= 0) return {box_width, box_height};
  float scale = std::min(box_width / static_cast<float>(picture.width), box_height / static_cast<float>(picture.height));
  return {static_cast<float>(picture.width) * scale, static_cast<float>(picture.height) * scale};
}

kit::DialogContent ImageViewer::dialog_content() const {
  const auto& p = ui::pal();
  auto header = gui::div().flex().flex_row().items_center().gap(rems(0.5f)).min_w_0().flex_shrink().overflow_hidden();
  // Only the title gives way when the header is narrow; the subtitle and the button keep their
  // full width.
  header.child(gui::div().id("image-viewer-title").flex_1().min_w_0().truncate()
                   .text_size(ui::zpx(13)).font_weight(gui::FontWeight::Medium).text_color(p.fg).child(gui::SharedString(title)));
  if (subtitle)
    header.child(gui::div().id("image-viewer-subtitle").flex_none().whitespace_nowrap().text_size(ui::zpx(12)).text_color(p.fg_faint)
                     .child(gui::SharedString(*subtitle)));
  if (action) {
    auto run = action->run;
    header.child(gui::div()
                     .id("image-viewer-open")
                     .flex_none()
                     .h(ui::zpx(24))
                     .px_(rems(0.5f))
                     .flex()
                     .flex_row()
                     .items_center()
                     .gap(rems(0.25f))
                     .rounded(ui::zpx(6))
                     .cursor_pointer()
                     .text_size(ui::zpx(12))
                     .text_color(p.fg_subtle)
                     .hover([h = p.hover, fg = p.fg](gui::StyleRefinement& s) { s.bg(h).text_color(fg); })
                     .child(ui::icon("open", p.fg_subtle, 12 * ui::zoom()))
                     .child(gui::SharedString(action->label))
                     .on_click([run](const gui::ClickEvent&, gui::Window& w, gui::App& cx) {
                       // Closing comes before `run`, so a dialog that `run` opens cannot be the
                       // one closed here.
                       kit::close_dialog(w, cx);
                       if (run) run(w, cx);
                     }));
  }
  auto body = gui::div().id("image-viewer-box").w(px(width)).h(px(height)).flex().items_center().justify_center();
  if (image) {
    auto fit = fit_inside(image->size, width, height);
    body.child(gui::div().id("image-viewer-image").w(px(fit.width)).h(px(fit.height)).flex_none().child(gui::img(image).size_full()));
  } else {
    body.child(gui::div().id("image-viewer-failed").flex().flex_col().items_center().gap(rems(0.5f)).text_size(ui::zpx(13))
                   .text_color(p.fg_subtle).child(ui::icon("image", p.fg_faint, 24 * ui::zoom()))
                   .child("The image could not be loaded."));
  }
  // The dialog's body pads its content more than the 16 px a side the dialog leaves the box: the
  // box stays centred, spilling evenly into that padding.
  auto centred = gui::div().w_full().flex().flex_row().justify_center().child(body.flex_none());
  kit::DialogContent content{gui::AnyElement(std::move(header)), gui::AnyElement(std::move(centred)), {}, {}};
  // `width` already includes the zoom, so only the 32 px margin is scaled: at zoom 1.5 a 1200 px
  // box gives 1248. `open_image_viewer` computes the same sum for its options, and the two must
  // stay equal.
  content.width = px(width + 32 * ui::zoom());
  return content;
}

void open_image_viewer(gui::Window& w, gui::App& cx, ImageViewer viewer) {
  // The callback may run many times; sharing one constant viewer spares a copy of its strings and
  // action for each.
  auto shared = std::make_shared<const ImageViewer>(std::move(viewer));
  kit::DialogOptions o;
  o.width = px(shared->width + 32 * ui::zoom());
  o.close_on_overlay_click = true;
  kit::open_dialog(w, cx, o, [shared](gui::Window&, gui::App&) { return shared->dialog_content(); });
}

}  // namespace dialogs
