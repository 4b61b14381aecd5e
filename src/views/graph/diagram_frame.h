#pragma once
// A diagram the hub drew as SVG, shown inline in its host with pan and zoom, a fit, and a full-
// screen view over the whole window with a camera of its own. A left click on the inline view that
// never became a drag is reported, so that the host can act on it (the block editor moves the
// focus to the diagram's source).
//
//   auto frame = diagram::DiagramFrame::make(app, "diagram-frame-3", svg, 400, 300);
//   cx.subscribe<diagram::DiagramClicked>(frame, ...);   // then draw gui::AnyView(frame)
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "gui/app.h"
#include "gui/element.h"
#include "gui/scene.h"
#include "state/graph/diagram_camera.h"

namespace diagram {

struct DiagramClicked {
  bool operator==(const DiagramClicked&) const = default;
};

enum class Mode : std::uint8_t { Inline, Full };

class DiagramFrame {
 public:
  using Event = DiagramClicked;

  static gui::Entity<DiagramFrame> make(gui::App& cx, std::string id, std::string svg, float width, float height);
  // A frame over an already decoded picture, with `label` as its full-screen title. Its element id
  // is `id_prefix` followed by the new entity's id.
  static gui::Entity<DiagramFrame> with_label(gui::App& cx, std::string id_prefix, std::shared_ptr<const gui::RenderImage> picture,
                                              std::string label, float width, float height);

  gui::AnyElement render(gui::Window& window, gui::Context<DiagramFrame>& cx);

  // Zooms the view's camera by `factor` around a window position (none: the viewport's centre).
  void zoom_by(Mode mode, std::optional<gui::Point<gui::Pixels>> anchor, float factor, gui::Context<DiagramFrame>& cx);
  // The view is fitted again on every render until the user pans or zooms.
  void fit(Mode mode, gui::Context<DiagramFrame>& cx);
  void open_full(gui::Window& window, gui::Context<DiagramFrame>& cx);
  void close_full(gui::Window& window, gui::Context<DiagramFrame>& cx);

  const std::string& id() const { return id_; }
  const std::string& svg() const { return *svg_; }
  float content_width() const { return content_w_; }
  float content_height() const { return content_h_; }
  const diagram_camera::DiagramCamera& inline_camera() const { return inline_camera_; }
  const std::optional<diagram_camera::DiagramCamera>& full_camera() const { return full_camera_; }
  std::uint32_t raster_factor() const { return raster_factor_; }
  bool has_raster() const { return raster_ != nullptr; }

  DiagramFrame(std::string id, std::string svg, float width, float height, gui::FocusHandle focus)
      : id_(std::move(id)), svg_(std::make_shared<const std::string>(std::move(svg))), content_w_(width), content_h_(height),
        focus_(std::move(focus)) {}

 private:
  diagram_camera::DiagramCamera& camera(Mode mode);
  gui::AnyElement render_viewport(Mode mode, gui::Window& window, gui::Context<DiagramFrame>& cx);
  gui::AnyElement tool_button(Mode mode, const char* button, const char* icon, const char* tooltip,
                              std::function<void(DiagramFrame&, gui::Window&, gui::Context<DiagramFrame>&)> act,
                              gui::Context<DiagramFrame>& cx);
  void ensure_raster(std::uint32_t factor, gui::Context<DiagramFrame>& cx);
  void on_down(Mode mode, gui::Point<gui::Pixels> at);
  void on_move(Mode mode, gui::Point<gui::Pixels> at, bool left_held, gui::Context<DiagramFrame>& cx);
  void on_up(Mode mode, bool inside, gui::Context<DiagramFrame>& cx);

  std::string id_;
  std::string title_ = "Diagram";
  std::shared_ptr<const std::string> svg_;
  float content_w_ = 0, content_h_ = 0;
  gui::FocusHandle focus_;
  std::optional<gui::FocusId> restore_focus_;
  std::shared_ptr<const gui::RenderImage> raster_;
  std::uint32_t raster_factor_ = 0;
  bool picture_ = false;  // the raster is the content itself, never drawn again from SVG
  std::optional<std::uint32_t> pending_factor_;
  gui::Task<void> raster_task_;
  diagram_camera::DiagramCamera inline_camera_;
  std::optional<diagram_camera::DiagramCamera> full_camera_;
};

}  // namespace diagram
