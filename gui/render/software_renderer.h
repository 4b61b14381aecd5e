#pragma once
// Draws a finished Scene on the CPU into premultiplied 32-bit pixels, with the same meaning as
// GlRenderer's programs (rounded quads with borders and gradients, box shadows, lines, glyph and
// icon sprites, images, paths, content masks). It lets a window show its first frame before the
// GL driver is loaded; afterwards GlRenderer draws the same scenes on the same window.
#include <cstdint>
#include <memory>
#include <vector>

#include "gui/render/damage.h"
#include "gui/render/gl_renderer.h"
#include "gui/scene.h"
#include "gui/text.h"

namespace gui {

class SoftwareRenderer {
 public:
  explicit SoftwareRenderer(TextSystem& text_system);
  ~SoftwareRenderer();
  SoftwareRenderer(const SoftwareRenderer&) = delete;
  SoftwareRenderer& operator=(const SoftwareRenderer&) = delete;

  void set_svg_rasterizer(SvgRasterizer rasterizer) { svg_ = std::move(rasterizer); }

  // Draws `scene` (device pixels) into `pixels`, `size` device pixels, rows top to bottom, each
  // pixel 0xAARRGGBB premultiplied, after clearing it to `clear`.
  void draw(const Scene& scene, Size<int> size, Rgba clear, std::vector<uint32_t>& pixels);
  // The same into `size.width × size.height` words at `pixels`, whatever they held before.
  void draw(const Scene& scene, Size<int> size, Rgba clear, uint32_t* pixels);
  // Only what changed since the frame `pixels` hold, which `tracker` saw last (all of it when it
  // saw none): the damaged rectangles are cleared and drawn with what reaches them, so they end
  // as a whole redraw leaves them. Returns the damage.
  render::Damage draw(const Scene& scene, Size<int> size, Rgba clear, uint32_t* pixels, render::DamageTracker& tracker);

  // Paths turned into masks so far: a path drawn again in another colour, or moved by whole
  // pixels, reuses the mask it had.
  std::size_t paths_rasterized() const;

  // `pixels` of `size` as straight-alpha RGBA8, rows top to bottom (what GlRenderer::read_frame gives).
  static RenderImage to_image(const std::vector<uint32_t>& pixels, Size<int> size);

  struct Impl;

 private:
  void draw_regions(const Scene& scene, Size<int> size, Rgba clear, uint32_t* pixels, const render::Damage& damage);
  TextSystem& text_system_;
  std::unique_ptr<Impl> impl_;
  SvgRasterizer svg_;
};

}  // namespace gui
