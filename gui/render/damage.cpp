/*
 * Works out which parts of a frame differ from the one a buffer already holds. Each primitive
 * becomes a 64-bit hash of its look and a rectangle it may touch; the hash is folded, in drawing
 * order, into the tiles under that rectangle, and tiles that differ from the last frame's are
 * joined into rectangles. A scene that can report its own changes skips the hashing. Both paths
 * end by cutting the rectangles to the frame and settling for one box or a whole redraw when there
 * are too many. The stored tiles must describe what the buffer holds, so the caller has to draw
 * the damage it is given.
 */
#include "gui/render/damage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>

namespace gui::render {

namespace {

// Running 64-bit hash. Order counts: the state is mixed with shifted copies of itself and
// multiplied on each step, so the same values added in another order give another result. Callers
// cast integers to uint64_t because a plain int would fit the integer and float overloads equally
// well and not compile.
struct Hasher {
  uint64_t h = 0x9e3779b97f4a7c15ull;
  void add(uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h *= 0xff51afd7ed558ccdull;
  }
  // Hashes the bit pattern, so 0.0 and -0.0 count as different. That costs at most a needless
  // redraw, never a missed one.
  void add(float v) { add(uint64_t(std::bit_cast<uint32_t>(v))); }
  void add(const Rgba& c) { add(c.r), add(c.g), add(c.b), add(c.a); }
  void add(const DeviceBounds& b) { add(b.origin.x), add(b.origin.y), add(b.size.width), add(b.size.height); }
  void add(const Corners<float>& c) { add(c.top_left), add(c.top_right), add(c.bottom_right), add(c.bottom_left); }
  void add(const Edges<float>& e) { add(e.top), add(e.right), add(e.bottom), add(e.left); }
  void add(const Edges<Rgba>& e) { add(e.top), add(e.right), add(e.bottom), add(e.left); }
  void add(std::string_view s) {
    // The length goes in ahead of the bytes, so even an empty string moves the state.
    add(uint64_t(s.size()));
    for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
  }
  void add(const RenderGlyphParams& p) {
    add(uint64_t(p.font.value)), add(uint64_t(p.glyph)), add(p.font_size), add(p.scale_factor);
    // Packs three small fields into one step: subpixel_x 2, subpixel_y 1 and an emoji give 2 + 256
    // + 65536 = 65794. The fields stay apart as long as the subpixel steps are below 256.
    add(uint64_t(p.subpixel_x) | uint64_t(p.subpixel_y) << 8 | uint64_t(p.is_emoji) << 16);
  }
};

}  // namespace

// The kind goes in first, so a quad and a shadow with equal numbers still differ. A field that
// affects the pixels must be added here when the primitive gains one, or a change to it leaves old
// pixels on screen. The solid colour and the whole stop array are hashed whatever the background's
// kind, which can only cause extra redraws.
uint64_t signature(const Quad& q) {
  Hasher h;
  h.add(uint64_t(PrimitiveKind::Quad));
  h.add(q.bounds), h.add(q.content_mask.bounds);
  const Background& b = q.background;
  h.add(uint64_t(b.kind)), h.add(b.solid), h.add(b.angle), h.add(uint64_t(b.stop_count));
  for (const GradientStop& s : b.stops) h.add(s.color), h.add(s.position);
  h.add(q.border_widths), h.add(q.border_colors), h.add(q.corner_radii), h.add(q.opacity);
  return h.h;
}
uint64_t signature(const Shadow& s) {
  Hasher h;
  h.add(uint64_t(PrimitiveKind::Shadow));
  h.add(s.bounds), h.add(s.corner_radii), h.add(s.content_mask.bounds), h.add(s.color), h.add(s.blur_radius), h.add(s.opacity);
  return h.h;
}
uint64_t signature(const Underline& u) {
  Hasher h;
  h.add(uint64_t(PrimitiveKind::Underline));
  h.add(u.bounds), h.add(u.content_mask.bounds), h.add(u.color), h.add(uint64_t(u.wavy)), h.add(u.opacity);
  return h.h;
}
uint64_t signature(const MonochromeSprite& s) {
  Hasher h;
  h.add(uint64_t(PrimitiveKind::MonochromeSprite));
  h.add(s.bounds), h.add(s.content_mask.bounds), h.add(s.color), h.add(s.opacity);
  if (const auto* g = std::get_if<RenderGlyphParams>(&s.source)) {
    // The 1 or 2 ahead of the source tells a glyph from an icon before their fields are mixed in.
    h.add(uint64_t(1)), h.add(*g);
  } else {
    const SvgKey& k = std::get<SvgKey>(s.source);
    h.add(uint64_t(2)), h.add(k.path.view()), h.add(uint64_t(k.size.width)), h.add(uint64_t(k.size.height)),
        h.add(uint64_t(k.quarter_turns));
  }
  return h.h;
}
uint64_t signature(const PolychromeSprite& s) {
  Hasher h;
  h.add(uint64_t(PrimitiveKind::PolychromeSprite));
  h.add(s.bounds), h.add(s.content_mask.bounds), h.add(s.corner_radii), h.add(uint64_t(s.grayscale)), h.add(s.opacity);
  if (const auto* g = std::get_if<RenderGlyphParams>(&s.source)) {
    h.add(uint64_t(1)), h.add(*g);
  } else {
    // An image's id is unique to its decoded pixels.
    const auto& image = std::get<std::shared_ptr<const RenderImage>>(s.source);
    h.add(uint64_t(2)), h.add(image ? image->id : 0);
  }
  return h.h;
}
uint64_t signature(const Path& p) {
  Hasher h;
  h.add(uint64_t(PrimitiveKind::Path));
  h.add(uint64_t(p.mode)), h.add(uint64_t(p.closed)), h.add(p.stroke_width), h.add(p.dash_offset);
  // Counts go in before the points, so contours of 3 and 1 points do not hash like two of 2 points
  // holding the same coordinates.
  h.add(uint64_t(p.contours.size()));
  for (const auto& c : p.contours) {
    h.add(uint64_t(c.size()));
    for (const DevicePoint& pt : c) h.add(pt.x), h.add(pt.y);
  }
  h.add(uint64_t(p.dashes.size()));
  for (float d : p.dashes) h.add(d);
  h.add(p.content_mask.bounds), h.add(p.color), h.add(p.opacity);
  return h.h;
}

namespace {

DeviceBounds grown(const DeviceBounds& b, float dx, float dy) {
  return DeviceBounds::from_corners({b.left() - dx, b.top() - dy}, {b.right() + dx, b.bottom() + dy});
}
// Cuts an extent to its mask and turns any empty result into the zero rectangle, which later steps
// skip. The test is written as a negated "greater than" so that a NaN size also ends up empty.
DeviceBounds masked(const DeviceBounds& b, const ContentMask& m) {
  if (!(b.size.width > 0 && b.size.height > 0)) return {};
  DeviceBounds r = b.intersect(m.bounds);
  return r.size.width > 0 && r.size.height > 0 ? r : DeviceBounds{};
}

}  // namespace

// The reaches match the programs' (and the CPU renderer's) own: a quad's antialiased edge one
// pixel out, a shadow's blur 1.5 radii and a pixel, a wavy line one and a half thicknesses and a
// pixel above and below; a path's coverage one pixel around its outline.
DeviceBounds drawn_extent(const Quad& q) { return masked(grown(q.bounds, 1, 1), q.content_mask); }
DeviceBounds drawn_extent(const Shadow& s) {
  // A blur radius of 8 reaches 8 * 1.5 + 1 = 13 pixels on each side.
  const float m = s.blur_radius * 1.5f + 1;
  return masked(grown(s.bounds, m, m), s.content_mask);
}
DeviceBounds drawn_extent(const Underline& u) {
  return masked(grown(u.bounds, 0, u.wavy ? u.bounds.size.height * 1.5f + 1 : 1), u.content_mask);
}
DeviceBounds drawn_extent(const MonochromeSprite& s) { return masked(grown(s.bounds, 1, 1), s.content_mask); }
DeviceBounds drawn_extent(const PolychromeSprite& s) { return masked(grown(s.bounds, 1, 1), s.content_mask); }
DeviceBounds drawn_extent(const Path& p) { return masked(grown(p.bounds(), 2, 2), p.content_mask); }

// Sums in 64 bits, as a product of two ints could overflow. Rectangles that overlap are counted
// once each, so the sum can exceed the pixels really covered.
int64_t Damage::area(Size<int> frame) const {
  if (full) return int64_t(frame.width) * frame.height;
  int64_t a = 0;
  for (const PixelRect& r : rects) a += int64_t(r.width) * r.height;
  return a;
}

Damage DamageTracker::next(const Scene& scene, Size<int> size) {
  // The short path needs tiles_ laid out for this same size, because patched() writes into them
  // without resizing.
  if (known_ && size == size_) {
    changed_.clear();
    if (scene.changed_since(version_, changed_)) {
      version_ = scene.version();
      return patched(size);
    }
  }
  version_ = scene.version();
  // Rounds up so a partial tile at the edge counts: a 100 by 50 frame has (100 + 31) / 32 = 4
  // columns and 2 rows.
  const int tw = (size.width + kTile - 1) / kTile, th = (size.height + kTile - 1) / kTile;
  constexpr uint64_t kEmpty = 0x51ed270b27d1a4f3ull;
  // Old values may remain here after the resize; they are all overwritten by one of the two fills
  // below before anything is compared.
  scratch_.resize(size_t(std::max(tw, 0)) * size_t(std::max(th, 0)));
  // While every tile holds the same signature (kEmpty, then whatever covered the whole frame: a
  // window's background, a full-window view's own) a primitive over the whole frame changes them
  // all alike, so it is hashed once; the tiles are written at the first primitive that covers
  // only some, or at the end.
  bool uniform = true;
  uint64_t shared = kEmpty;
  auto mix = [](uint64_t tile, uint64_t hash) { return (tile ^ hash) * 0x100000001b3ull + 0x9e3779b97f4a7c15ull; };
  auto touch = [&](const DeviceBounds& e, uint64_t hash) {
    if (!(e.size.width > 0 && e.size.height > 0)) return;  // draws nothing
    // Half-open tile ranges, clamped to the frame: an extent from 31.5 to 64 gives floor(0.98) = 0
    // and ceil(2) = 2, so columns 0 and 1. One wholly outside collapses to an empty range.
    const int x0 = std::clamp(int(std::floor(e.left() / kTile)), 0, tw), x1 = std::clamp(int(std::ceil(e.right() / kTile)), 0, tw);
    const int y0 = std::clamp(int(std::floor(e.top() / kTile)), 0, th), y1 = std::clamp(int(std::ceil(e.bottom() / kTile)), 0, th);
    if (x0 >= x1 || y0 >= y1) return;
    if (uniform) {
      if (x0 == 0 && y0 == 0 && x1 == tw && y1 == th) {
        shared = mix(shared, hash);
        return;
      }
      std::fill(scratch_.begin(), scratch_.end(), shared);
      uniform = false;
    }
    for (int y = y0; y < y1; ++y) {
      uint64_t* row = &scratch_[size_t(y) * size_t(tw)];
      for (int x = x0; x < x1; ++x) row[x] = mix(row[x], hash);
    }
  };
  for (const PrimitiveBatch& batch : scene.batches()) {
    switch (batch.kind) {
      case PrimitiveKind::Quad:
        for (const Quad& q : batch.quads) touch(drawn_extent(q), signature(q));
        break;
      case PrimitiveKind::Shadow:
        for (const Shadow& s : batch.shadows) touch(drawn_extent(s), signature(s));
        break;
      case PrimitiveKind::Underline:
        for (const Underline& u : batch.underlines) touch(drawn_extent(u), signature(u));
        break;
      case PrimitiveKind::MonochromeSprite:
        for (const MonochromeSprite& s : batch.monochrome_sprites) touch(drawn_extent(s), signature(s));
        break;
      case PrimitiveKind::PolychromeSprite:
        for (const PolychromeSprite& s : batch.polychrome_sprites) touch(drawn_extent(s), signature(s));
        break;
      case PrimitiveKind::Path:
        for (const Path& p : batch.paths) touch(drawn_extent(p), signature(p));
        break;
    }
  }
  if (uniform) std::fill(scratch_.begin(), scratch_.end(), shared);
  Damage d;
  // Must be worked out before the swap and before size_ is overwritten, since it asks about the
  // previous frame. After the swap tiles_ holds the new signatures and scratch_ the old ones.
  const bool comparable = known_ && size == size_ && tiles_.size() == scratch_.size();
  tiles_.swap(scratch_);
  size_ = size;
  known_ = true;
  // With nothing to compare against, the default Damage is returned, which means the whole frame.
  if (!comparable) return d;
  d.full = false;
  // Runs of damaged tiles in each row; a run that continues one of the row above with the same
  // columns lengthens its rectangle.
  std::vector<std::size_t> open;  // rectangles that reached the row above
  for (int y = 0; y < th; ++y) {
    // Most rows of tiles are unchanged: compared whole first.
    const size_t at = size_t(y) * size_t(tw);
    if (std::memcmp(&tiles_[at], &scratch_[at], size_t(tw) * sizeof(uint64_t)) == 0) {
      // An unchanged row ends the rectangles above it; a later run must start a new one.
      open.clear();
      continue;
    }
    std::vector<std::size_t> still_open;
    for (int x = 0; x < tw;) {
      const size_t i = size_t(y) * size_t(tw) + size_t(x);
      if (tiles_[i] == scratch_[i]) {
        ++x;
        continue;
      }
      int end = x;
      while (end < tw && tiles_[size_t(y) * size_t(tw) + size_t(end)] != scratch_[size_t(y) * size_t(tw) + size_t(end)]) ++end;
      const PixelRect run{x * kTile, y * kTile, (end - x) * kTile, kTile};
      bool merged = false;
      for (std::size_t r : open) {
        PixelRect& o = d.rects[r];
        // Heights are still whole tiles here, so the bottom of a rectangle meets the next row
        // exactly. Cutting to the frame has to wait for bound().
        if (o.x == run.x && o.width == run.width && o.y + o.height == run.y) {
          o.height += kTile;
          still_open.push_back(r);
          merged = true;
          break;
        }
      }
      if (!merged) {
        still_open.push_back(d.rects.size());
        d.rects.push_back(run);
      }
      x = end;
    }
    open = std::move(still_open);
  }
  bound(d, size);
  return d;
}

// Turns the areas the scene reported into tile-aligned rectangles, without computing signatures.
Damage DamageTracker::patched(Size<int> size) {
  const int tw = (size.width + kTile - 1) / kTile, th = (size.height + kTile - 1) / kTile;
  Damage d;
  d.full = false;
  for (const DeviceBounds& e : changed_) {
    if (!(e.size.width > 0 && e.size.height > 0)) continue;
    const int x0 = std::clamp(int(std::floor(e.left() / kTile)), 0, tw), x1 = std::clamp(int(std::ceil(e.right() / kTile)), 0, tw);
    const int y0 = std::clamp(int(std::floor(e.top() / kTile)), 0, th), y1 = std::clamp(int(std::ceil(e.bottom() / kTile)), 0, th);
    if (x0 >= x1 || y0 >= y1) continue;
    // The stored signatures no longer describe these tiles. Left in place, they would match if a
    // later scene went back to the old look, and the patched pixels would stay on screen.
    for (int y = y0; y < y1; ++y)
      std::fill_n(&tiles_[size_t(y) * size_t(tw) + size_t(x0)], x1 - x0, kUnsigned);
    const PixelRect r{x0 * kTile, y0 * kTile, (x1 - x0) * kTile, (y1 - y0) * kTile};
    // Drops exact repeats only; partly overlapping rectangles are kept.
    if (std::find(d.rects.begin(), d.rects.end(), r) == d.rects.end()) d.rects.push_back(r);
  }
  bound(d, size);
  return d;
}

void DamageTracker::bound(Damage& d, Size<int> size) {
  // Tiles on the right and bottom edge stop at the frame.
  for (PixelRect& r : d.rects) {
    // In a frame 100 wide the last column starts at 96 and shrinks from 32 to 4. This comes before
    // the area test so pixels outside the frame do not count.
    r.width = std::min(r.width, size.width - r.x);
    r.height = std::min(r.height, size.height - r.y);
  }
  if (d.rects.size() > kMaxRects) {
    // Starts inside out, so the first rectangle sets all four edges.
    int x0 = size.width, y0 = size.height, x1 = 0, y1 = 0;
    for (const PixelRect& r : d.rects) x0 = std::min(x0, r.x), y0 = std::min(y0, r.y), x1 = std::max(x1, r.x + r.width), y1 = std::max(y1, r.y + r.height);
    d.rects.assign(1, PixelRect{x0, y0, x1 - x0, y1 - y0});
  }
  // Most of the frame: one whole redraw costs less than many pieces.
  if (d.area(size) * 4 >= int64_t(size.width) * size.height * 3) {
    // The limit is three quarters: in a 1000 by 800 frame, 600000 damaged pixels or more become a
    // whole redraw.
    d.full = true;
    d.rects.clear();
  }
}

}  // namespace gui::render
