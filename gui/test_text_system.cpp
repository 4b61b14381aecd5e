/*
 * Turns text into line layouts with one fixed advance per code point, so a test can work out
 * widths by hand. Font ids are positions in a list, and they go into the cache key with the text,
 * size, run lengths and forced advance. Shaping looks in the current frame's map, then the
 * previous frame's, and lays out a line only when both miss. Wrapping needs just a finished
 * layout, since it reads the advance back from the glyph positions.
 */
#include "gui/test_text_system.h"

#include <algorithm>
#include <bit>

namespace gui {

Result<void> FixedAdvanceTextSystem::add_fonts(std::vector<std::shared_ptr<const std::vector<uint8_t>>> fonts) {
  // The whole batch is checked before it is counted, so one null or empty font leaves registered_
  // unchanged.
  for (auto& f : fonts)
    if (!f || f->empty()) return fail("empty font data");
  registered_ += fonts.size();
  return {};
}

FontId FixedAdvanceTextSystem::resolve_font(const Font& font) {
  // Equal fonts share an id. Entries must keep their places, because cached keys and layouts hold
  // these indices.
  for (std::size_t i = 0; i < fonts_.size(); ++i)
    if (fonts_[i] == font) return FontId{static_cast<uint32_t>(i)};
  fonts_.push_back(font);
  return FontId{static_cast<uint32_t>(fonts_.size() - 1)};
}

std::shared_ptr<const LineLayout> FixedAdvanceTextSystem::shape_line(const SharedString& text, Pixels font_size,
                                                                     std::span<const FontRun> runs,
                                                                     std::optional<Pixels> force_advance) {
  // No forced advance is keyed as -1, which keeps it apart from a forced advance of 0.
  Key key{text, font_size.value, force_advance ? force_advance->value : -1.0f, {}, 0, {}};
  for (auto& r : runs) {
    if (key.run_count < key.runs.size()) key.runs[key.run_count] = {r.len, r.font.value};
    else key.more.emplace_back(r.len, r.font.value);
    ++key.run_count;
  }
  key.hash = hash_key(key);
  if (auto it = current_.find(key); it != current_.end()) return it->second;
  if (auto it = previous_.find(key); it != previous_.end()) {
    // Moves the entry over as it is: no allocation for a line the last frame also used.
    auto entry = previous_.extract(it);
    auto line = entry.mapped();
    current_.insert(std::move(entry));
    return line;
  }
  ++shaped_;
  auto line = std::make_shared<LineLayout>();
  line->text = text;
  line->font_size = font_size;
  Pixels adv = force_advance ? *force_advance : font_size * advance_;
  FontMetrics m;
  line->ascent = font_size * m.ascent;
  line->descent = font_size * m.descent;
  std::string_view s = text.view();
  std::size_t run_ix = 0, run_end = runs.empty() ? s.size() : runs[0].len;
  Pixels x;
  ShapedRun current{runs.empty() ? FontId{} : runs[0].font, {}};
  for (std::size_t i = 0; i < s.size();) {
    // A zero-length run is passed over here and pushed without glyphs. The last run is never left,
    // so text beyond the summed run lengths falls to it.
    while (i >= run_end && run_ix + 1 < runs.size()) {
      line->runs.push_back(std::move(current));
      current = ShapedRun{runs[++run_ix].font, {}};
      run_end += runs[run_ix].len;
    }
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the UTF-8 length, and glyph indices stay byte offsets: "aéb" at 12 px
    // and advance 0.5 has indices 0, 1, 3 at x 0, 6, 12.
    std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    current.glyphs.push_back({static_cast<GlyphId>(c), {x, px(0)}, i, false});
    x += adv;
    i += len;
  }
  line->runs.push_back(std::move(current));
  line->width = x;
  current_.emplace(std::move(key), line);
  return line;
}

std::size_t FixedAdvanceTextSystem::KeyHash::operator()(const Key& k) const noexcept { return k.hash; }

std::size_t FixedAdvanceTextSystem::hash_key(const Key& k) {
  std::size_t h = std::hash<std::string_view>()(k.text.view());
  // The floats by their bits (std::hash<float> runs the byte hash over four bytes); both zeros
  // compare equal, so they hash alike.
  auto bits = [](float f) { return f == 0 ? std::size_t(0) : static_cast<std::size_t>(std::bit_cast<uint32_t>(f)); };
  h ^= bits(k.size) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  h ^= bits(k.advance) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  // Runs in `more` are left out of the hash; keys that differ only there collide and are told
  // apart by operator==.
  for (uint32_t i = 0; i < k.run_count && i < k.runs.size(); ++i)
    h ^= (k.runs[i].first * 31 + k.runs[i].second) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}

Bounds<int> FixedAdvanceTextSystem::glyph_raster_bounds(const RenderGlyphParams& p) {
  if (p.glyph == ' ') return {};
  float size = p.font_size * p.scale_factor;
  FontMetrics m;
  return {{0, static_cast<int>(-size * m.ascent)}, {std::max(1, static_cast<int>(size * advance_)), std::max(1, static_cast<int>(size))}};
}

void FixedAdvanceTextSystem::end_frame() {
  // After the swap, current_ holds the lines of the frame before last that were not used again;
  // clearing it drops them. Layouts still held elsewhere survive through their shared_ptr.
  previous_.swap(current_);
  current_.clear();
  current_.reserve(previous_.size());  // the next frame fills it again without rehashing
}

std::vector<WrapBoundary> FixedAdvanceTextSystem::wrap_line(const LineLayout& line, Pixels wrap_width) {
  std::vector<WrapBoundary> out;
  std::vector<ShapedGlyph> glyphs;
  for (auto& r : line.runs) glyphs.insert(glyphs.end(), r.glyphs.begin(), r.glyphs.end());
  std::string_view s = line.text.view();
  Pixels adv = glyphs.size() > 1 ? glyphs[1].position.x - glyphs[0].position.x : line.width;
  Pixels line_start;
  std::size_t last_space = SIZE_MAX;  // glyph index after a space
  for (std::size_t g = 0; g < glyphs.size(); ++g) {
    Pixels end = glyphs[g].position.x + adv;
    // A space never starts a new line but may hang past the width. The first glyph of a line
    // always stays, so even a width below one advance makes progress.
    if (end - line_start > wrap_width && glyphs[g].position.x > line_start && s[glyphs[g].index] != ' ') {
      // With advance 6 and width 30, "aaa bbb" overflows at glyph 5 (end 36) and breaks back at
      // glyph 4, x 24; "aaaaaaa" has no space and breaks at glyph 5 itself.
      std::size_t at = last_space != SIZE_MAX && glyphs[last_space].position.x > line_start ? last_space : g;
      out.push_back({glyphs[at].index, glyphs[at].position.x});
      line_start = glyphs[at].position.x;
      last_space = SIZE_MAX;
      // Goes back to the break so that the glyphs after it are measured again from the new line
      // start.
      g = at;
      continue;
    }
    if (s[glyphs[g].index] == ' ' && g + 1 < glyphs.size()) last_space = g + 1;
  }
  return out;
}

}  // namespace gui
