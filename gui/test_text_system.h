#pragma once
// A text system for tests: every character (code point) advances by one fixed width, lines wrap at
// spaces (or anywhere inside a word longer than the width), no glyph has pixels.
#include "gui/text.h"

namespace gui {

class FixedAdvanceTextSystem : public TextSystem {
 public:
  // `advance` is a fraction of the font size: 0.5 gives 6 px per character at 12 px.
  explicit FixedAdvanceTextSystem(float advance = 0.5f) : advance_(advance) {}

  Result<void> add_fonts(std::vector<std::shared_ptr<const std::vector<uint8_t>>> fonts) override;
  FontId resolve_font(const Font& font) override;
  FontMetrics metrics(FontId) override { return FontMetrics{}; }
  std::shared_ptr<const LineLayout> shape_line(const SharedString& text, Pixels font_size,
                                               std::span<const FontRun> runs,
                                               std::optional<Pixels> force_advance) override;
  std::vector<WrapBoundary> wrap_line(const LineLayout& line, Pixels wrap_width) override;
  Bounds<int> glyph_raster_bounds(const RenderGlyphParams&) override { return {}; }
  bool rasterize_glyph(const RenderGlyphParams&, GlyphBitmap&) override { return false; }

  std::size_t shaped_count() const { return shaped_; }
  std::size_t font_count() const { return fonts_.size(); }

 private:
  float advance_;
  std::vector<Font> fonts_;
  std::size_t shaped_ = 0;
  std::size_t registered_ = 0;
};

}  // namespace gui
