#pragma once
// Draws a finished Scene with OpenGL ES 3: one instanced draw per batch of primitives of one kind
// (and one texture, for sprites), with signed-distance shaders for rounded corners, borders,
// shadows and wavy lines. Frames are drawn into an offscreen colour buffer that is then copied to
// the window, so the last frame can always be read back. Runs on Mesa's llvmpipe.
//
// A frame redraws only what changed since the frame its buffer holds (`render::DamageTracker`):
// the damaged rectangles are cleared and drawn under a scissor, with the primitives that reach
// them, so their pixels are those a whole redraw gives; and where the window's buffer keeps its
// content across swaps (`set_window_keeps_frames`), only they are copied to the window.
//
// Every call needs the GL context that was current at `create` to be current.
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "gui/render/damage.h"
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
  // context) unless `to_window` is false. Only what changed since the buffer's last frame is
  // drawn (`last_damage`); false when nothing reached the window, which then needs no swap.
  bool draw(const Scene& scene, Size<int> size, Rgba clear, bool to_window = true, uint32_t target = 0);
  // Copies the last frame of `target` to framebuffer 0 again (after the window was exposed).
  bool present(uint32_t target = 0);
  // The window of `target` keeps what its buffer showed across swaps (EGL_BUFFER_PRESERVED):
  // a frame then copies only its damage there. Off by default: a whole frame is copied.
  void set_window_keeps_frames(uint32_t target, bool keeps);
  // The window's buffer no longer holds the last frame copied to it (a new surface).
  void forget_window_frame(uint32_t target);
  // The next frame of `target` is drawn whole (benchmarks of whole frames).
  void redraw_whole(uint32_t target = 0);
  // What the last `draw` redrew, and what it copied to the window (both `full` for a whole frame).
  const render::Damage& last_damage() const { return damage_; }
  const render::Damage& last_window_damage() const { return window_damage_; }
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
  // Paths stroked or filled so far: those whose mask was not kept from an earlier frame.
  std::size_t paths_rasterized() const;

  struct Impl;

 private:
  explicit GlRenderer(TextSystem& text_system);
  TextSystem& text_system_;
  std::unique_ptr<Impl> impl_;
  SvgRasterizer svg_;
  Stats stats_;
  render::Damage damage_, window_damage_;
};

}  // namespace gui
