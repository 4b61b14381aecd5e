#pragma once
// The text system on FreeType, HarfBuzz, fontconfig and ICU: faces registered from memory or found
// through fontconfig, fallback for characters a face lacks (colour emoji included), shaping with
// weights and italics (synthesised when the family has no such face), wrapping on Unicode
// line-break opportunities, glyph rasterisation with subpixel positioning, and a cache of shaped
// lines kept while frames use them.
//
// Thread safety: every member may be called from any thread; calls are serialised.
#include <atomic>
#include <memory>
#include <mutex>
#include <string_view>

#include "gui/text.h"
#include "gui/text/line_cache.h"

namespace gui {

class FreeTypeTextSystem final : public TextSystem {
 public:
  FreeTypeTextSystem();
  ~FreeTypeTextSystem() override;
  FreeTypeTextSystem(const FreeTypeTextSystem&) = delete;
  FreeTypeTextSystem& operator=(const FreeTypeTextSystem&) = delete;

  // All of a batch loads or none is kept; the error names the file (by position) that failed.
  Result<void> add_fonts(std::vector<std::shared_ptr<const std::vector<uint8_t>>> fonts) override;
  // The same, with the faces also found under `family_alias` (a program's name for a bundled family).
  Result<void> add_fonts_as(std::vector<std::shared_ptr<const std::vector<uint8_t>>> fonts,
                            std::string_view family_alias) override;

  FontId resolve_font(const Font& font) override;
  FontMetrics metrics(FontId font) override;
  std::shared_ptr<const LineLayout> shape_line(const SharedString& text, Pixels font_size,
                                               std::span<const FontRun> runs,
                                               std::optional<Pixels> force_advance = {}) override;
  std::vector<WrapBoundary> wrap_line(const LineLayout& line, Pixels wrap_width) override;
  Bounds<int> glyph_raster_bounds(const RenderGlyphParams& params) override;
  bool rasterize_glyph(const RenderGlyphParams& params, GlyphBitmap& out) override;
  void end_frame() override;

  // The family name of a resolved face, whether it draws in colour, and one character's advance
  // in it (none when the face lacks the character; no fallback).
  std::string family_of(FontId font);
  bool is_color(FontId font);
  std::optional<Pixels> advance(FontId font, Pixels font_size, char32_t c);

  // How many lines were actually shaped (cache misses), for tests and benchmarks.
  uint64_t shape_count() const { return shape_count_.load(std::memory_order_relaxed); }

  struct Impl;

 private:
  bool rasterize_locked(const RenderGlyphParams& params, GlyphBitmap& out, Bounds<int>* bounds);

  std::unique_ptr<Impl> impl_;
  std::recursive_mutex mutex_;
  LineLayoutCache cache_;
  std::atomic<uint64_t> shape_count_{0};
};

}  // namespace gui
