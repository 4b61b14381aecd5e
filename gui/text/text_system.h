#pragma once
// The text system: faces registered from memory or found through fontconfig, fallback for
// characters a face lacks (colour emoji included), HarfBuzz shaping into line layouts, wrapping at
// a width on Unicode line-break opportunities, ellipsis truncation and line clamps, glyph
// rasterisation for the atlases, and a cache of layouts reused across frames.
//
// Thread safety: every public member may be called from any thread; calls are serialised.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/text/font.h"
#include "gui/text/line_cache.h"
#include "gui/text/line_layout.h"

namespace gui {

// Faces for a stretch of text: `len` bytes drawn in `font`.
struct FontRun {
  size_t len = 0;
  FontId font;
  bool operator==(const FontRun&) const = default;
};

// Horizontal positions a glyph may be rasterised at, in fractions of a pixel.
inline constexpr int kSubpixelVariants = 4;

struct GlyphRasterParams {
  FontId font;
  uint32_t glyph = 0;
  float font_size = 0;          // in device pixels (logical size times the scale factor)
  uint8_t subpixel_variant = 0; // 0 .. kSubpixelVariants-1, the pen's fractional x
  bool operator==(const GlyphRasterParams&) const = default;
};

struct RasterizedGlyph {
  int32_t left = 0;   // from the pen position to the bitmap's left edge, device pixels
  int32_t top = 0;    // from the baseline up to the bitmap's top edge
  uint32_t width = 0;
  uint32_t height = 0;
  bool color = false;           // RGBA premultiplied when set, else one coverage byte per pixel
  std::vector<uint8_t> pixels;  // rows top to bottom, tightly packed
};

// Lines cut to a number of rows with an ellipsis, and the byte offset where the source text was cut.
struct LaidOutText {
  std::vector<WrappedLine> lines;  // one per hard line kept
  bool truncated = false;
  size_t source_end = 0;           // bytes of the source text shown (before the ellipsis)
};

struct TextLayoutOptions {
  std::optional<float> width;        // the box's width
  bool wrap = true;                  // wrap at `width`; otherwise one row per hard line
  std::optional<size_t> max_rows;    // line clamp
  std::string ellipsis;              // ends the last row shown when text was cut ("…")
};

class TextSystem {
 public:
  TextSystem();
  ~TextSystem();
  TextSystem(const TextSystem&) = delete;
  TextSystem& operator=(const TextSystem&) = delete;

  // Registers font files held in memory, as one batch: either every file loads or none is kept.
  // With `family_alias` the faces are also found under that family name. Returns the error text
  // on failure.
  std::optional<std::string> add_fonts(const std::vector<std::span<const uint8_t>>& files,
                                       std::string_view family_alias = {});

  // The face for a family, weight and style: registered faces first, then fontconfig (which
  // substitutes its default when the family is unknown). None only when no face can be found.
  std::optional<FontId> font_id(const Font& font);
  // The family name of a resolved face.
  std::string family_of(FontId id);

  FontMetrics metrics(FontId id, float font_size);
  // Advance of one character in the face (without fallback); none when the face lacks it.
  std::optional<float> advance(FontId id, float font_size, char32_t c);
  bool is_color(FontId id);

  // Shapes one line (no line feeds expected) in runs covering the text; runs that fall short leave
  // the rest in the last run's face. With `forced_advance` every cluster advances exactly that far
  // (grids). Cached: unchanged input returns the same layout object and shapes nothing.
  std::shared_ptr<const LineLayout> layout_line(std::string_view text, float font_size,
                                                std::span<const FontRun> runs,
                                                std::optional<float> forced_advance = {});
  // One hard line wrapped at `wrap_width` (none: a single row). Cached like layout_line.
  WrappedLine wrap_line(std::string_view text, float font_size, std::span<const FontRun> runs,
                        std::optional<float> wrap_width);
  // Text with line feeds: one wrapped line per hard line (see TextLayoutOptions).
  LaidOutText layout_text(std::string_view text, float font_size, std::span<const FontRun> runs,
                          const TextLayoutOptions& options);

  // Ends a frame for the layout cache: layouts not used since the previous call are dropped.
  void finish_frame();
  // How many times text was actually shaped (cache misses), for tests and benchmarks.
  uint64_t shape_count() const { return shape_count_.load(std::memory_order_relaxed); }

  std::optional<RasterizedGlyph> rasterize_glyph(const GlyphRasterParams& params);

  struct Impl;

 private:
  std::shared_ptr<const LineLayout> layout_line_locked(std::string_view text, float font_size,
                                                       std::span<const FontRun> runs,
                                                       std::optional<float> forced_advance);
  WrappedLine wrap_line_locked(std::string_view text, float font_size, std::span<const FontRun> runs,
                               std::optional<float> wrap_width);

  std::unique_ptr<Impl> impl_;
  std::recursive_mutex mutex_;
  LineLayoutCache cache_;
  std::atomic<uint64_t> shape_count_{0};
};

// Byte offset at which a line must be cut so that it and an ellipsis of `ellipsis_width` fit in
// `max_width`; none when the whole line fits.
std::optional<size_t> truncation_point(const LineLayout& layout, float start_x, float max_width,
                                       float ellipsis_width);

}  // namespace gui
