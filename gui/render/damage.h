#pragma once
// What changed on a window between the frame its buffer holds and the next: the renderers redraw
// only that. The frame is cut into tiles of `kTile` device pixels; a tile's signature hashes, in
// drawing order, every primitive whose drawn extent (what its program may touch, cut to its
// content mask) reaches the tile. A tile whose signature differs was damaged. Redrawing a damaged
// region draws every primitive that reaches it, in the same order, so the region's pixels are the
// ones a whole redraw gives.
#include <cstdint>
#include <vector>

#include "gui/geometry.h"
#include "gui/scene.h"

namespace gui::render {

// A rectangle of device pixels, rows from the top.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  bool intersects(const DeviceBounds& b) const {
    return b.size.width > 0 && b.size.height > 0 && b.left() < float(x + width) && b.right() > float(x) &&
           b.top() < float(y + height) && b.bottom() > float(y);
  }
  bool operator==(const PixelRect&) const = default;
};

struct Damage {
  bool full = true;              // draw the whole frame
  std::vector<PixelRect> rects;  // otherwise these (none: nothing changed)
  bool none() const { return !full && rects.empty(); }
  // Does a primitive whose drawn extent is `b` reach what is redrawn?
  bool reaches(const DeviceBounds& b) const {
    if (full) return true;
    for (const PixelRect& r : rects)
      if (r.intersects(b)) return true;
    return false;
  }
  // The pixels redrawn.
  int64_t area(Size<int> frame) const;
};

// The pixels a primitive's program may touch: its bounds with the reach of its edges, blur or
// wave, cut to its content mask.
DeviceBounds drawn_extent(const Quad& q);
DeviceBounds drawn_extent(const Shadow& s);
DeviceBounds drawn_extent(const Underline& u);
DeviceBounds drawn_extent(const MonochromeSprite& s);
DeviceBounds drawn_extent(const PolychromeSprite& s);
DeviceBounds drawn_extent(const Path& p);

// A primitive's look, hashed: equal for two that draw the same pixels (where they stand, their
// colours, mask and source), whatever their layer.
uint64_t signature(const Quad& q);
uint64_t signature(const Shadow& s);
uint64_t signature(const Underline& u);
uint64_t signature(const MonochromeSprite& s);
uint64_t signature(const PolychromeSprite& s);
uint64_t signature(const Path& p);

// The signatures of a buffer's last frame, and the damage of the next one.
class DamageTracker {
 public:
  static constexpr int kTile = 32;
  // At most this many rectangles; more are merged into their bounding box.
  static constexpr std::size_t kMaxRects = 16;

  // The damage of drawing `scene` at `size` over the last frame given here (all of it when there
  // is none, the size changed or `forget` was called since), and remembers this one. When the
  // scene is the last one with bands replaced (an animation drawn alone), the damage is the tiles
  // those bands touch, found without looking at the rest of the scene.
  Damage next(const Scene& scene, Size<int> size);
  // The buffer no longer holds the last frame.
  void forget() { known_ = false; }

 private:
  // Tiles redrawn for a replaced band without their signature: they count as damaged at the
  // next whole comparison.
  static constexpr uint64_t kUnsigned = 0;
  Damage patched(Size<int> size);
  static void bound(Damage& d, Size<int> size);
  std::vector<uint64_t> tiles_, scratch_;
  std::vector<DeviceBounds> changed_;
  Size<int> size_{};
  uint64_t version_ = 0;
  bool known_ = false;
};

}  // namespace gui::render
