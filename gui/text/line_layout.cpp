/*
 * Converts between byte offsets, UTF-16 offsets and x positions for one shaped line and for its
 * wrapped rows. The UTF-16 functions step through the text with decode_utf8, while the x functions
 * search the ascending caret stops in `clusters`. WrappedLine picks a row from y, adds that row's
 * x_offset to reach the unwrapped layout, asks LineLayout there and holds the answer to the row's
 * bytes.
 */
#include "gui/text/line_layout.h"

#include <algorithm>
#include <cmath>

namespace gui {

char32_t decode_utf8(std::string_view s, size_t i, size_t* length) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  auto cont = [&](size_t k) { return k < s.size() && (byte(k) & 0xC0) == 0x80; };
  if (c < 0x80) {
    *length = 1;
    return c;
  }
  // Lead bytes 0xC0 and 0xC1 are left out because they could only encode ASCII in two bytes.
  if (c >= 0xC2 && c < 0xE0 && cont(i + 1)) {
    *length = 2;
    return (char32_t(c & 0x1F) << 6) | (byte(i + 1) & 0x3F);
  }
  if (c >= 0xE0 && c < 0xF0 && cont(i + 1) && cont(i + 2)) {
    char32_t v = (char32_t(c & 0x0F) << 12) | (char32_t(byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
    // Refuses values that fit a shorter form, and surrogates. E2 82 AC gives 0x2000 + 0x80 + 0x2C
    // = 0x20AC, which passes.
    if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) {
      *length = 3;
      return v;
    }
  }
  if (c >= 0xF0 && c < 0xF5 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
    char32_t v = (char32_t(c & 0x07) << 18) | (char32_t(byte(i + 1) & 0x3F) << 12) |
                 (char32_t(byte(i + 2) & 0x3F) << 6) | (byte(i + 3) & 0x3F);
    if (v >= 0x10000 && v <= 0x10FFFF) {
      *length = 4;
      return v;
    }
  }
  *length = 1;
  // Length 1 keeps callers' loops moving and lets decoding resume at the very next byte.
  return 0xFFFD;
}

size_t floor_char_boundary(std::string_view text, size_t i) {
  if (i >= text.size()) return text.size();
  while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  return i;
}

size_t utf8_to_utf16_offset(std::string_view text, size_t byte_offset) {
  byte_offset = std::min(byte_offset, text.size());
  size_t units = 0;
  for (size_t i = 0; i < byte_offset;) {
    size_t n;
    char32_t c = decode_utf8(text, i, &n);
    if (i + n > byte_offset) break;  // offset inside a character: its start
    units += c >= 0x10000 ? 2 : 1;
    i += n;
  }
  return units;
}

size_t utf16_to_utf8_offset(std::string_view text, size_t utf16_offset) {
  size_t units = 0;
  size_t i = 0;
  while (i < text.size()) {
    size_t n;
    char32_t c = decode_utf8(text, i, &n);
    size_t w = c >= 0x10000 ? 2 : 1;
    // A target between the two units of a surrogate pair stops before the character: with "a" and
    // an emoji, offset 2 gives 1 + 2 > 2 and returns byte 1.
    if (units + w > utf16_offset) break;
    units += w;
    i += n;
  }
  return i;
}

size_t utf16_length(std::string_view text) { return utf8_to_utf16_offset(text, text.size()); }

float LineLayout::x_for_index(size_t index) const {
  if (clusters.empty()) return 0;
  if (index >= text.size()) return width;
  // Finds the first stop after `index`, so the one before it starts the cluster that holds
  // `index`.
  auto it = std::upper_bound(clusters.begin(), clusters.end(), index,
                             [](size_t i, const auto& c) { return i < c.first; });
  if (it == clusters.begin()) return clusters.front().second;
  auto prev = std::prev(it);
  if (prev->first == index || it == clusters.end()) return prev->second;
  // Inside a multi-character cluster: share its width out by bytes.
  float t = float(index - prev->first) / float(it->first - prev->first);
  // With stops (4, 10) and (6, 22), index 5 gives t = 0.5 and x = 16.
  return prev->second + t * (it->second - prev->second);
}

std::optional<size_t> LineLayout::index_for_x(float x) const {
  if (clusters.size() < 2 || x < 0 || x >= width) return std::nullopt;
  // The closing (len, width) stop stays out of the search, so the result is a real cluster's start
  // and not the text's end.
  auto it = std::upper_bound(clusters.begin(), clusters.end() - 1, x,
                             [](float v, const auto& c) { return v < c.second; });
  if (it == clusters.begin()) return clusters.front().first;
  return std::prev(it)->first;
}

size_t LineLayout::closest_index_for_x(float x) const {
  if (clusters.size() < 2 || x <= 0) return 0;
  if (x >= width) return text.size();
  auto it = std::upper_bound(clusters.begin(), clusters.end(), x,
                             [](float v, const auto& c) { return v < c.second; });
  if (it == clusters.begin()) return clusters.front().first;
  if (it == clusters.end()) return text.size();
  auto prev = std::prev(it);
  // A tie goes to the later stop: between x 10 and 20, x = 15 compares 5 < 5 and picks the one at
  // 20.
  return (x - prev->second) < (it->second - x) ? prev->first : it->first;
}

std::optional<FontId> LineLayout::font_for_index(size_t index) const {
  std::optional<FontId> found;
  for (const auto& run : runs) {
    if (run.glyphs.empty()) continue;
    // Relies on runs standing in ascending text order. The `found` test lets the first run with
    // glyphs answer even for an index before its first glyph.
    if (run.glyphs.front().index > index && found) return found;
    found = run.font;
  }
  return found;
}

size_t LineLayout::utf16_len() const { return utf16_length(text); }

float LineLayout::x_for_utf16_index(size_t utf16_index) const {
  return x_for_index(utf16_to_utf8_offset(text, utf16_index));
}

size_t LineLayout::closest_utf16_index_for_x(float x) const {
  return utf8_to_utf16_offset(text, closest_index_for_x(x));
}

float WrappedLine::width() const {
  float w = 0;
  for (const auto& r : rows) w = std::max(w, r.width);
  return w;
}

size_t WrappedLine::row_for_index(size_t index) const {
  // Counts from the last row down to row 1, so row 0 is the answer when no later row starts at or
  // before `index`.
  for (size_t r = rows.size(); r-- > 1;)
    if (index >= rows[r].start) return r;
  return 0;
}

WrappedLine::Point WrappedLine::position_for_index(size_t index, float line_height) const {
  if (!layout || rows.empty()) return {};
  size_t r = row_for_index(index);
  return {layout->x_for_index(index) - rows[r].x_offset, line_height * float(r)};
}

static size_t clamp_row(const WrappedLine& line, float y, float line_height) {
  if (y <= 0 || line_height <= 0) return 0;
  size_t r = static_cast<size_t>(std::floor(y / line_height));
  // `rows` must not be empty here, or size() - 1 would wrap round; both callers check first. With
  // line_height 20, y = 45 gives row 2, or the last row if there are fewer.
  return std::min(r, line.rows.size() - 1);
}

size_t WrappedLine::closest_index_for_position(Point p, float line_height) const {
  if (!layout || rows.empty()) return 0;
  const WrapRow& row = rows[clamp_row(*this, p.y, line_height)];
  size_t i = layout->closest_index_for_x(p.x + row.x_offset);
  // The caret may stand at the row's end only on the last row; on earlier rows the end is the
  // next row's start, so stop before the break instead.
  size_t hi = row.end;
  // Steps back over continuation bytes to the row's last character. With rows [0, 3) and [3, 5) of
  // "ab cd", a point far right on the first row is held to 2, since 3 would show the caret on the
  // second row.
  if (&row != &rows.back() && hi > row.start) {
    size_t k = hi;
    while (k > row.start && k > 0) {
      --k;
      if ((static_cast<unsigned char>(layout->text[k]) & 0xC0) != 0x80) break;
    }
    hi = k;
  }
  return std::clamp(i, row.start, hi);
}

std::optional<size_t> WrappedLine::index_for_position(Point p, float line_height) const {
  if (!layout || rows.empty() || p.y < 0 || p.y >= height(line_height)) return std::nullopt;
  const WrapRow& row = rows[clamp_row(*this, p.y, line_height)];
  if (p.x < 0 || p.x >= row.width) return std::nullopt;
  auto i = layout->index_for_x(p.x + row.x_offset);
  // The layout knows nothing of rows, so a cluster found just across a row's edge is turned down
  // here.
  if (!i || *i < row.start || *i >= row.end) return std::nullopt;
  return i;
}

}  // namespace gui
