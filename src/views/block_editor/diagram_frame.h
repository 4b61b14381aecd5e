#pragma once
// A drawn diagram (SVG text) or a decoded picture at its natural size, shrunk to fit the width it
// gets. The block editor shows mermaid drawings and attached images in one; any press or scroll
// on it is reported, so that the editor can move the focus to the row's source.
#include <memory>
#include <optional>
#include <string>

#include "gui/app.h"
#include "gui/element.h"
#include "gui/scene.h"

namespace views {

struct DiagramFrameEvent {
  bool operator==(const DiagramFrameEvent&) const = default;
};

class DiagramFrame {
 public:
  // An SVG drawing, labelled "diagram"; it is rasterised when first drawn.
  static gui::Entity<DiagramFrame> make(gui::App& app, std::string id, std::shared_ptr<const std::string> svg,
                                        float width, float height);
  // A decoded picture with a label of its own.
  static gui::Entity<DiagramFrame> with_label(gui::App& app, std::string id,
                                              std::shared_ptr<const gui::RenderImage> picture, std::string label,
                                              float width, float height);

  // Another drawing: the raster is dropped and drawn again. The same SVG text changes nothing,
  // not even the size, so an unchanged diagram is not rasterised twice.
  void set_diagram(std::shared_ptr<const std::string> svg, float width, float height, gui::Context<DiagramFrame>& cx);

  const std::string& id() const { return id_; }
  void set_id(std::string id) { id_ = std::move(id); }
  const std::string& label() const { return label_; }
  const std::string* svg() const { return svg_.get(); }
  float width() const { return width_; }
  float height() const { return height_; }
  bool has_raster() const { return raster_ != nullptr; }

  gui::AnyElement render(gui::Window& w, gui::Context<DiagramFrame>& cx);

  DiagramFrame(std::string id, std::string label, float width, float height, gui::FocusHandle focus)
      : id_(std::move(id)), label_(std::move(label)), width_(width), height_(height), focus_(std::move(focus)) {}

 private:
  std::string id_;
  std::string label_;
  std::shared_ptr<const std::string> svg_;
  std::shared_ptr<const gui::RenderImage> raster_;
  bool picture_ = false;  // the raster is the content itself, not drawn from SVG
  float width_ = 0;
  float height_ = 0;
  gui::FocusHandle focus_;
};

}  // namespace views
