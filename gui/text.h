#pragma once
// The text system interface. Layout measures text through it; the renderer rasterises glyphs through
// it. The real implementation (FreeType, HarfBuzz, fontconfig) lives in gui/text/; tests may use
// `FixedAdvanceTextSystem` (gui/test_text_system.h), which gives every character one advance.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "gui/geometry.h"
#include "gui/result.h"
#include "gui/shared_string.h"

namespace gui {

enum class FontWeight : uint16_t {
  Thin = 100, ExtraLight = 200, Light = 300, Normal = 400, Medium = 500,
  Semibold = 600, Bold = 700, ExtraBold = 800, Black = 900,
};
enum class FontStyle : uint8_t { Normal, Italic, Oblique };

// What a style asks for. The text system picks the closest face it has.
struct Font {
  SharedString family;
  FontWeight weight = FontWeight::Normal;
  FontStyle style = FontStyle::Normal;
  bool operator==(const Font&) const = default;
};

struct FontId {
  uint32_t value = 0;
  bool operator==(const FontId&) const = default;
};
using GlyphId = uint32_t;

// Vertical metrics as fractions of the font size (multiply by the size in pixels).
struct FontMetrics {
  float ascent = 0.8f;    // above the baseline, positive
  float descent = 0.2f;   // below the baseline, positive
  float line_gap = 0;
  float underline_position = 0.1f;  // below the baseline, positive
  float underline_thickness = 0.06f;
  float strikethrough_position = 0.3f;  // above the baseline, positive
  float cap_height = 0.7f;
  float x_height = 0.5f;
};

// A stretch of `len` bytes of the line's UTF-8 text shaped with one font.
struct FontRun {
  std::size_t len = 0;
  FontId font;
};

struct ShapedGlyph {
  GlyphId id = 0;
  Point<Pixels> position;  // pen position relative to the line origin on the baseline
  std::size_t index = 0;   // byte index in the line's text of the cluster this glyph starts
  bool is_emoji = false;   // drawn in colour (polychrome sprite)
};

struct ShapedRun {
  FontId font;
  std::vector<ShapedGlyph> glyphs;
};

// One shaped line of text, no line breaks. Immutable; shared across frames through the cache.
struct LineLayout {
  SharedString text;
  Pixels font_size;
  Pixels width;    // advance of the whole line
  Pixels ascent;   // the largest ascent of the fonts used, in pixels
  Pixels descent;  // the largest descent, in pixels, positive
  std::vector<ShapedRun> runs;

  // x of the caret before byte `index` (the end of the line for index >= text.size()).
  Pixels x_for_index(std::size_t index) const;
  // Byte index of the caret closest to `x` (always a cluster boundary).
  std::size_t closest_index_for_x(Pixels x) const;
  // Byte index of the cluster that contains `x`; none outside the line.
  std::optional<std::size_t> index_for_x(Pixels x) const;
  // The same in UTF-16 code units, which input methods and text input handlers speak.
  Pixels x_for_utf16_index(std::size_t utf16_index) const;
  std::size_t closest_utf16_index_for_x(Pixels x) const;
};

// Where a wrapped line breaks: the visual line that starts at byte `index` begins at `x` of the
// unwrapped layout.
struct WrapBoundary {
  std::size_t index = 0;
  Pixels x;
  bool operator==(const WrapBoundary&) const = default;
};

// What the renderer asks to rasterise. Device pixels are font_size * scale_factor.
struct RenderGlyphParams {
  FontId font;
  GlyphId glyph = 0;
  float font_size = 0;     // logical pixels
  float scale_factor = 1;
  uint8_t subpixel_x = 0;  // 0 .. kSubpixelVariants-1: horizontal phase of the origin
  uint8_t subpixel_y = 0;
  bool is_emoji = false;
  bool operator==(const RenderGlyphParams&) const = default;
};
inline constexpr int kSubpixelVariantsX = 4;
inline constexpr int kSubpixelVariantsY = 1;

struct GlyphBitmap {
  Size<int> size;
  bool color = false;          // RGBA8 (straight alpha) when set, A8 coverage otherwise
  std::vector<uint8_t> bytes;  // rows top to bottom, tightly packed
};

class TextSystem {
 public:
  virtual ~TextSystem() = default;

  // Registers font files (TTF, OTF or TTC) held in memory. Their families resolve by name afterwards.
  virtual Result<void> add_fonts(std::vector<std::shared_ptr<const std::vector<uint8_t>>> fonts) = 0;
  // The same, with the faces also found under `family_alias` (a program's name for a bundled
  // family). A text system without aliases registers them under their own names only.
  virtual Result<void> add_fonts_as(std::vector<std::shared_ptr<const std::vector<uint8_t>>> fonts,
                                    std::string_view family_alias) {
    (void)family_alias;
    return add_fonts(std::move(fonts));
  }
  // The face closest to `font`; falls back to a default face, never fails.
  virtual FontId resolve_font(const Font& font) = 0;
  virtual FontMetrics metrics(FontId font) = 0;

  // Shapes one line (the text holds no line breaks). The runs cover the text exactly. With
  // `force_advance` every glyph advances by exactly that width (the terminal grid). Falls back to
  // other faces for characters the run's font lacks. Cached by everything that determines the
  // result: a frame that shapes the same lines as the last one shapes nothing.
  virtual std::shared_ptr<const LineLayout> shape_line(const SharedString& text, Pixels font_size,
                                                       std::span<const FontRun> runs,
                                                       std::optional<Pixels> force_advance = {}) = 0;

  // Where `line` breaks when wrapped at `wrap_width`, after the Unicode line-breaking rules (a word
  // longer than the width breaks between clusters). Empty when it fits.
  virtual std::vector<WrapBoundary> wrap_line(const LineLayout& line, Pixels wrap_width) = 0;

  // Renderer side. The box of the glyph's bitmap relative to the (floored) device origin.
  virtual Bounds<int> glyph_raster_bounds(const RenderGlyphParams& params) = 0;
  // Rasterises a glyph; false when it has no pixels (a space).
  virtual bool rasterize_glyph(const RenderGlyphParams& params, GlyphBitmap& out) = 0;

  // Called once after each frame: caches may drop what the frame did not use.
  virtual void end_frame() {}
};

// UTF-8 byte offsets and UTF-16 code unit offsets of the same text.
std::size_t utf8_to_utf16_offset(std::string_view text, std::size_t byte_offset);
std::size_t utf16_to_utf8_offset(std::string_view text, std::size_t utf16_offset);

}  // namespace gui
