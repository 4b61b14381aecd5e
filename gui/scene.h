#pragma once
// The scene: what one frame of a window draws, as primitives in paint order, in device pixels.
//
// Every primitive carries its content mask (the clip rectangle, device pixels), an opacity (already
// folded into nothing else: the renderer multiplies the primitive's alpha by it) and an `order`.
// Orders never decrease in painting order, and two primitives that overlap differ in order when
// their painting order matters. The renderer draws `batches()` in sequence: each batch is a run of
// primitives of one kind that may be drawn with one instanced call.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "gui/color.h"
#include "gui/geometry.h"
#include "gui/shared_string.h"
#include "gui/text.h"

namespace gui {

using DeviceBounds = Bounds<float>;
using DevicePoint = Point<float>;

struct ContentMask {
  DeviceBounds bounds;
  bool operator==(const ContentMask&) const = default;
};

struct GradientStop {
  Rgba color;
  float position = 0;  // 0..1 along the gradient line
  bool operator==(const GradientStop&) const = default;
};

// A quad's fill: a solid colour, or a linear gradient of up to four stops at an angle in degrees
// (CSS convention: 0 points up, 90 to the right).
struct Background {
  enum class Kind : uint8_t { Solid, LinearGradient };
  Kind kind = Kind::Solid;
  Rgba solid;
  float angle = 180;
  uint8_t stop_count = 0;
  std::array<GradientStop, 4> stops{};
  bool operator==(const Background&) const = default;

  static Background color(Rgba c) { Background b; b.solid = c; return b; }
  bool is_transparent() const;
};

struct Quad {
  uint32_t order = 0;
  DeviceBounds bounds;
  ContentMask content_mask;
  Background background;
  Edges<float> border_widths;
  Edges<Rgba> border_colors;
  Corners<float> corner_radii;
  float opacity = 1;
};

// A box shadow: `bounds` already has the offset and spread applied; the blur extends beyond it.
struct Shadow {
  uint32_t order = 0;
  DeviceBounds bounds;
  Corners<float> corner_radii;
  ContentMask content_mask;
  Rgba color;
  float blur_radius = 0;
  float opacity = 1;
};

// Underlines and strikethroughs: a line `bounds.size.height` thick across `bounds`.
struct Underline {
  uint32_t order = 0;
  DeviceBounds bounds;
  ContentMask content_mask;
  Rgba color;
  bool wavy = false;
  float opacity = 1;
};

// What a monochrome sprite shows: a glyph, or an SVG icon (an asset path) rasterised at the
// sprite's device size. Either is a coverage mask tinted by the sprite's colour.
struct SvgKey {
  SharedString path;
  Size<int> size;  // device pixels
  uint8_t quarter_turns = 0;  // counter-clockwise turns of the drawing, 0..3
  bool operator==(const SvgKey&) const = default;
};
using MonochromeSource = std::variant<RenderGlyphParams, SvgKey>;

struct MonochromeSprite {
  uint32_t order = 0;
  DeviceBounds bounds;  // where the bitmap lands, device pixels
  ContentMask content_mask;
  Rgba color;
  MonochromeSource source;
  float opacity = 1;
};

// A decoded raster image shared by the image cache and the scene. Pixels are RGBA8, straight alpha,
// rows top to bottom. `id` is unique per decoded image, so the renderer caches uploads by it.
struct RenderImage {
  uint64_t id = 0;
  Size<int> size;
  std::vector<uint8_t> rgba;
  // The colours already multiplied by alpha, as the renderers draw them: an image of megabytes
  // made off the main thread comes so, and its first frame uploads it as it is instead of
  // converting a copy of it then.
  bool premultiplied = false;
};
using PolychromeSource = std::variant<RenderGlyphParams, std::shared_ptr<const RenderImage>>;

struct PolychromeSprite {
  uint32_t order = 0;
  DeviceBounds bounds;
  ContentMask content_mask;
  Corners<float> corner_radii;
  bool grayscale = false;
  PolychromeSource source;  // a colour glyph (emoji) or an image
  float opacity = 1;
};

// A path in device pixels: contours of straight segments (curves are flattened by the builder).
struct Path {
  enum class Mode : uint8_t { Fill, Stroke };
  uint32_t order = 0;
  Mode mode = Mode::Fill;
  std::vector<std::vector<DevicePoint>> contours;  // filled contours are closed implicitly
  bool closed = false;                              // strokes: join the last point to the first
  float stroke_width = 1;
  std::vector<float> dashes;  // strokes: on, off, on, ... lengths; empty for solid
  float dash_offset = 0;
  ContentMask content_mask;
  Rgba color;
  float opacity = 1;
  DeviceBounds bounds() const;
};

enum class PrimitiveKind : uint8_t { Shadow, Quad, Path, Underline, MonochromeSprite, PolychromeSprite };

struct PrimitiveBatch {
  PrimitiveKind kind;
  std::span<const Shadow> shadows;
  std::span<const Quad> quads;
  std::span<const Path> paths;
  std::span<const Underline> underlines;
  std::span<const MonochromeSprite> monochrome_sprites;
  std::span<const PolychromeSprite> polychrome_sprites;
};

class Scene {
 public:
  void clear();

  // Painting appends; `order` is assigned by the scene so that a primitive is drawn after every
  // earlier one it overlaps, and primitives that overlap nothing share layers for batching.
  void insert(Shadow s);
  void insert(Quad q);
  void insert(Path p);
  // A path whose bounds() its painter made as it wrote the points.
  void insert(Path p, const DeviceBounds& bounds);
  void insert(Underline u);
  void insert(MonochromeSprite s);
  void insert(PolychromeSprite s);
  // Sprites of one painter's layer that do not overlap each other (the glyphs of a line), sharing
  // one content mask: pushed between `begin_run` and `end_run`, and ordered once, by
  // their joint bounds, instead of one grid lookup each.
  // `joint` is the union of the run's bounds (from the first sprite on, as `union_with` makes it),
  // kept by the writer as it goes.
  std::size_t begin_run() const { return monochrome_.size(); }
  void push_run_sprite(MonochromeSprite&& s) { monochrome_.push_back(std::move(s)); }
  void end_run(std::size_t begin, const DeviceBounds& joint);
  // Quads the same way: one painter's many boxes (cards on a canvas), ordered once by their joint
  // bounds. Quads of a run may overlap each other: a batch draws them in the order pushed.
  std::size_t begin_quad_run() const { return quads_.size(); }
  void push_run_quad(Quad&& q) { quads_.push_back(std::move(q)); }
  void end_quad_run(std::size_t begin, const DeviceBounds& joint);

  // Sorts every kind by order. Called once when painting ends, before `batches()`.
  void finish();

  // A band of layers kept for one painter inside `region` (an animation drawn alone in later
  // frames): what was painted before that reaches the region lies below the band, what is
  // painted after it above, so the band's primitives can be swapped for others by themselves.
  // `open_band` returns the band's base; the painter's primitives take the orders above it.
  static constexpr uint32_t kBandLayers = 16;
  uint32_t open_band(const DeviceBounds& region);
  void close_band(const DeviceBounds& region, uint32_t base);
  // How many primitives of each kind are painted so far (what a painter added, before `finish`).
  struct Marks {
    std::size_t shadows = 0, quads = 0, paths = 0, underlines = 0, monochrome = 0, polychrome = 0;
  };
  Marks marks() const;
  // Do the visible primitives painted since `from` lie inside `region` and inside the band?
  bool band_holds(const Marks& from, const DeviceBounds& region, uint32_t base) const;
  // After `finish`: the band's primitives inside `region` give way to those of `fresh` (painted
  // by itself, from the first layer). False, changing nothing, when `fresh` needs more layers
  // than the band has or reaches out of the region.
  bool replace_band(const DeviceBounds& region, uint32_t base, Scene& fresh);
  // A band's primitive taken out or put in, by look and layer: those in both cancel out.
  struct Swapped {
    uint64_t key;
    DeviceBounds extent;
  };

  // The content's version: painting gives it a new one, as does each `replace_band`, which notes
  // what it changed. A renderer that drew version `v` learns from `changed_since` what to redraw
  // without looking at the rest: the pixels the primitives each band took out and put in may touch
  // (their render::drawn_extent), appended to `out`. False when the content did not come from
  // `v` by bands replaced alone (or from too long ago).
  uint64_t version() const;
  bool changed_since(uint64_t v, std::vector<DeviceBounds>& out) const;

  // Runs of one kind, in drawing order.
  std::vector<PrimitiveBatch> batches() const;

  const std::vector<Shadow>& shadows() const { return shadows_; }
  const std::vector<Quad>& quads() const { return quads_; }
  const std::vector<Path>& paths() const { return paths_; }
  const std::vector<Underline>& underlines() const { return underlines_; }
  const std::vector<MonochromeSprite>& monochrome_sprites() const { return monochrome_; }
  const std::vector<PolychromeSprite>& polychrome_sprites() const { return polychrome_; }
  std::size_t size() const;

  // For tests: is a quad with this solid background painted?
  bool has_quad_with_background(Hsla color) const;

 private:
  uint32_t next_order(DeviceBounds bounds, const ContentMask& mask, PrimitiveKind kind);
  // Notes a barrier of a band at `order`: above it, whatever reaches `b` is painted.
  void record_barrier(const DeviceBounds& b, uint32_t order);

  std::vector<Shadow> shadows_;
  std::vector<Quad> quads_;
  std::vector<Path> paths_;
  std::vector<Underline> underlines_;
  std::vector<MonochromeSprite> monochrome_;
  std::vector<PolychromeSprite> polychrome_;
  // Layer assignment: every primitive painted so far (its visible bounds, order and kind), in
  // each cell of a coarse grid it touches, and those reaching beyond the grid in a list of their own.
  struct Painted {
    DeviceBounds bounds;
    uint32_t order;
    PrimitiveKind kind;
  };
  struct Cell {
    std::vector<Painted> painted;
    uint32_t top = 0;  // the highest order in the cell
  };
  static constexpr float kCellW = 128, kCellH = 32;  // device pixels
  static constexpr int kMaxCells = 1024;             // a side
  void grow_grid(int w, int h);
  std::vector<Cell> grid_;
  std::vector<Painted> beyond_;
  std::vector<Painted> wide_;  // primitives over many cells, kept out of the cells
  static constexpr int kWideCells = 64;
  static constexpr std::size_t kMaxWide = 4;
  int grid_w_ = 0, grid_h_ = 0;
  // Sorting by order: buffers kept from frame to frame.
  struct {
    std::vector<Shadow> shadows;
    std::vector<Quad> quads;
    std::vector<Path> paths;
    std::vector<Underline> underlines;
    std::vector<MonochromeSprite> monochrome;
    std::vector<PolychromeSprite> polychrome;
  } scratch_;
  std::vector<uint32_t> sort_counts_;
  // 0: changed since it was last named; `version()` names it.
  mutable uint64_t version_ = 0;
  struct Patch {
    uint64_t from, to;
    std::vector<DeviceBounds> touched;  // what the primitives that changed may touch; none: nothing shown changed
  };
  std::vector<Swapped> gone_, came_;
  static constexpr std::size_t kMaxPatches = 32;
  std::vector<Patch> patches_;  // the last replaced bands, oldest first
};

}  // namespace gui
