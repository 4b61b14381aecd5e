#pragma once
// A text system for tests: every character (code point) advances by one fixed width, lines wrap at
// spaces (or anywhere inside a word longer than the width); glyphs are boxes with no pixels.
#include <array>
#include <unordered_map>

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
  void end_frame() override;
  // Every glyph but a space covers its advance box, so tests can find text in the scene.
  Bounds<int> glyph_raster_bounds(const RenderGlyphParams& p) override;
  bool rasterize_glyph(const RenderGlyphParams&, GlyphBitmap&) override { return false; }

  // Lines shaped afresh (not served from the cache).
  std::size_t shaped_count() const { return shaped_; }
  std::size_t font_count() const { return fonts_.size(); }

 private:
  float advance_;
  std::vector<Font> fonts_;
  std::size_t shaped_ = 0;
  std::size_t registered_ = 0;
  // Shaped lines by text, size, runs and advance; a line unused for a whole frame is dropped.
  struct Key {
    SharedString text;
    float size;
    float advance;
    // Up to two runs inline (the common case); more go to `more`.
    std::array<std::pair<std::size_t, uint32_t>, 2> runs{};
    uint32_t run_count = 0;
    std::vector<std::pair<std::size_t, uint32_t>> more;
    // Computed once: the maps rehash and compare neighbours often, and hashing the text is the
    // dear part.
    std::size_t hash = 0;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const noexcept;
  };
  static std::size_t hash_key(const Key& k);
  std::unordered_map<Key, std::shared_ptr<const LineLayout>, KeyHash> current_, previous_;
};

}  // namespace gui
