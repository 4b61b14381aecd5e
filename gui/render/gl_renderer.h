#pragma once
// Draws a finished Scene with OpenGL ES 3: one instanced draw per batch of primitives of one kind
// (and one texture, for sprites), with signed-distance shaders for rounded corners, borders,
// shadows and wavy lines. Frames are drawn into an offscreen colour buffer that is then copied to
// the window, so the last frame can always be read back. Runs on Mesa's llvmpipe.
//
// Every call needs the GL context that was current at `create` to be current.
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "gui/result.h"
#include "gui/scene.h"
#include "gui/text.h"

namespace gui {

// Rasterises an SVG icon (by asset path) at a device size into one coverage byte per pixel
// (the icon's alpha); none when the asset is missing or not an SVG.
using SvgRasterizer = std::function<std::optional<std::vector<uint8_t>>(const SvgKey& key)>;

class GlRenderer {
 public:
  // Compiles the shaders in the current context; the error tells what failed.
  static Result<std::unique_ptr<GlRenderer>> create(TextSystem& text_system);
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  void set_svg_rasterizer(SvgRasterizer rasterizer) { svg_ = std::move(rasterizer); }

  // Draws `scene` (device pixels) into the offscreen buffer `target` (one per window) of `size`
  // device pixels, cleared to `clear`, and copies it to framebuffer 0 (the window current with the
  // context) unless `to_window` is false.
  void draw(const Scene& scene, Size<int> size, Rgba clear, bool to_window = true, uint32_t target = 0);
  // Copies the last frame of `target` to framebuffer 0 again (after the window was exposed).
  bool present(uint32_t target = 0);
  // Forgets a target's buffer (its window closed).
  void drop_target(uint32_t target);
  // Waits until the GPU has finished every draw issued so far (for measurements).
  void finish();
  // The last frame drawn into `target`, RGBA8 with straight alpha, rows top to bottom.
  std::optional<RenderImage> read_frame(uint32_t target = 0);

  struct Stats {
    std::size_t draw_calls = 0;
    std::size_t instances = 0;
  };
  const Stats& last_frame_stats() const { return stats_; }

  struct Impl;

 private:
  explicit GlRenderer(TextSystem& text_system);
  TextSystem& text_system_;
  std::unique_ptr<Impl> impl_;
  SvgRasterizer svg_;
  Stats stats_;
};

}  // namespace gui
