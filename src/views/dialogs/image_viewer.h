#pragma once
// The shared image dialog: a header with the title, an optional subtitle and action button, over
// the picture fitted inside a box of the caller's size, or a line saying it could not be loaded.
//
//   dialogs::ImageViewer v{picture, "screenshot.png", "3m", {}, 800, 560};
//   dialogs::open_image_viewer(window, cx, std::move(v));
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gui/window.h"
#include "kit/root.h"

namespace dialogs {

struct ImageAction {
  std::string label;
  std::function<void(gui::Window&, gui::App&)> run;
};

struct ImageViewer {
  std::shared_ptr<const gui::RenderImage> image;
  std::string title;
  std::optional<std::string> subtitle;
  std::optional<ImageAction> action;
  float width = 800;   // px of the image box, already at the interface zoom
  float height = 560;

  // The dialog's title area and body; the dialog is 32 px (zoomed) wider than the box.
  kit::DialogContent dialog_content() const;
};

// The picture's size inside a box, keeping its proportions: it touches two opposite sides.
gui::Size<float> fit_inside(gui::Size<int> picture, float box_width, float box_height);

void open_image_viewer(gui::Window& w, gui::App& cx, ImageViewer viewer);

}  // namespace dialogs
