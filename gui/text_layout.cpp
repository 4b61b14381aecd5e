/*
 * Converts between UTF-8 and UTF-16 offsets and between offsets and x positions in a shaped line.
 * The x look-ups scan the glyphs in run order and work in bytes; the UTF-16 variants convert
 * around them.
 */
#include "gui/text.h"

namespace gui {

std::size_t utf8_to_utf16_offset(std::string_view text, std::size_t byte_offset) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size() && i < byte_offset;) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // A four-byte character is a surrogate pair in UTF-16, so it counts as two units.
    units += len == 4 ? 2 : 1;
    i += len;
  }
  return units;
}

std::size_t utf16_to_utf8_offset(std::string_view text, std::size_t utf16_offset) {
  std::size_t units = 0, i = 0;
  while (i < text.size() && units < utf16_offset) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    units += len == 4 ? 2 : 1;
    i += len;
  }
  // An offset inside a surrogate pair lands after the character; the min holds the result in the
  // text when its last character is cut short.
  return std::min(i, text.size());
}

// An offset inside a cluster gives the next cluster's x: with glyphs at bytes 2 and 4, index 3
// returns the x of the one at 4.
Pixels LineLayout::x_for_index(std::size_t index) const {
  for (auto& run : runs)
    for (auto& g : run.glyphs)
      if (g.index >= index) return g.position.x;
  return width;
}

std::optional<std::size_t> LineLayout::index_for_x(Pixels x) const {
  if (x < px(0) || x >= width) return std::nullopt;
  std::optional<std::size_t> found;
  for (auto& run : runs)
    for (auto& g : run.glyphs) {
      if (g.position.x > x) return found;
      found = g.index;
    }
  return found;
}

std::size_t LineLayout::closest_index_for_x(Pixels x) const {
  // Caret stops are the glyph starts and the end; pick the nearest.
  std::size_t best = text.size();
  Pixels best_dist = (width - x).abs();
  for (auto& run : runs)
    for (auto& g : run.glyphs) {
      Pixels d = (g.position.x - x).abs();
      if (d < best_dist) best_dist = d, best = g.index;
    }
  return best;
}

Pixels LineLayout::x_for_utf16_index(std::size_t utf16_index) const {
  return x_for_index(utf16_to_utf8_offset(text.view(), utf16_index));
}

std::size_t LineLayout::closest_utf16_index_for_x(Pixels x) const {
  return utf8_to_utf16_offset(text.view(), closest_index_for_x(x));
}

}  // namespace gui
