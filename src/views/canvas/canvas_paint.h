#pragma once
// The canvas's link layer: one paint element beneath the cards that draws the dot backdrop, the
// unlit and lit connector lines, dashed, and the flights between cards.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "gui/element.h"
#include "gui/window.h"
#include "state/canvas/layout.h"

namespace canvas {

class AgentCanvas;

struct FlightFrame {
  Pt p0, p1, p2, p3;
  float progress = 0;  // 0 … 1
};

// The lines of the last frame flattened, and snapped to device pixels at its zoom at pan 0: a
// still or panned canvas moves them instead of making them again, a zoom snaps them again. A line
// is known by an identity that its owner keeps while its path stands and renews when it changes,
// so that a frame neither copies nor compares the paths.
struct LineCache {
  float zoom = 0, scale = 0, x = 0, y = 0;  // the snapped lines': and the origin they were snapped at
  struct Entry {
    std::shared_ptr<const std::vector<Polyline>> flat;  // canvas units; shared with a far image being made
    std::uint64_t snapped_at = 0;  // the `stamp` of `lines`
    std::vector<Polyline> lines;
    std::vector<std::array<float, 4>> boxes;  // each line's x0, y0, x1, y1
    std::uint64_t held_at = 0;  // the last `frame` that held it
  };
  std::uint64_t stamp = 0;  // counts the changes of zoom, scale and origin
  std::unordered_map<std::uint64_t, Entry> entries;  // by the line's identity, which is never reused
  std::uint64_t frame = 1;
  std::size_t held = 0;  // this frame's
  // A paint's run of lines end to end, and where each ends: storage kept from frame to frame.
  std::vector<gui::Point<gui::Pixels>> run_points;
  std::vector<std::size_t> run_ends;
  // Keeps line `id` for the frames to come, flattening `path` when it is new.
  void hold(std::uint64_t id, const Path& path);
  // Ends the frame: drops what it did not hold once that outnumbers what it held.
  void drop_unheld();
  // Line `id` flattened, from the cache when it is there (without holding it).
  std::shared_ptr<const std::vector<Polyline>> flat_of(std::uint64_t id, const Path& path) const;
  // Takes the flattened lines of a far image for those it does not have, unheld: frames drawn
  // from the image hold none, and the first drawn as shapes again need not flatten them afresh.
  void adopt(const std::vector<std::uint64_t>& ids, const std::vector<std::shared_ptr<const std::vector<Polyline>>>& flats);
};

// A line painted on its own.
inline constexpr std::size_t kLoneLine = static_cast<std::size_t>(-1);

struct LinkLayer {
  Pt pan;
  float zoom = 1;
  std::vector<std::uint64_t> unlit, lit;  // the identities of lines held in `cache`
  // Of each unlit line: the group it is painted with, one path a run of the same group.
  std::vector<std::size_t> unlit_group;
  std::vector<FlightFrame> flights;
  std::shared_ptr<LineCache> cache;
  // The unlit lines, the island frames and the small cards as one image (see FarImage), painted
  // at `far_box` (window coordinates) in place of `unlit`.
  std::shared_ptr<const gui::RenderImage> far;
  gui::Bounds<gui::Pixels> far_box;
};

// The colours a far image is made with: a change of theme makes it again.
using FarColours = std::array<gui::Hsla, 11>;
FarColours far_colours();

// What a far image shows, made on the main thread and drawn on any: the small cards, the island
// frames and the unlit lines of a view of the canvas, in the window coordinates of the frame that
// asked for it, around that view.
struct FarInput {
  // What it depends on besides the view: a frame layout, and what the cards' looks are made of.
  std::uint64_t layout = 0;
  bool expert = false;
  std::optional<std::string> selected;
  FarColours colours{};
  // The view: the canvas's origin in the window, its pan and zoom, and the device scale.
  gui::Point<gui::Pixels> origin;
  Pt pan;
  float zoom = 1, scale = 1;
  // The device pixels the image covers, in the window: its top left and size.
  int x0 = 0, y0 = 0, width = 0, height = 0;
  std::vector<gui::Window::QuadPaint> islands, cards;  // relative to the canvas, in paint order
  std::vector<std::shared_ptr<const std::vector<Polyline>>> lines;  // flattened, canvas units
  std::vector<std::size_t> groups;  // of each line, as LinkLayer::unlit_group
  std::vector<std::uint64_t> line_ids;  // of each line, its identity in the canvas's LineCache
};
// Whether images of `a` and `b` are the same picture, whatever layouts they were made from.
bool same_picture(const FarInput& a, const FarInput& b);

// A view's image, made off the main thread.
struct FarImage {
  std::shared_ptr<const FarInput> input;  // what it shows, for the frames to tell whether it still does
  std::shared_ptr<const gui::RenderImage> image;  // none when it could not be made
};

// The device pixels a far image for a `width` by `height` view at `origin` (window coordinates)
// covers: the view grown by half its size on every side, at most 4096 pixels a side; none (zero
// size) when the view alone is larger.
struct FarArea {
  int x0 = 0, y0 = 0, width = 0, height = 0;
};
FarArea far_area(gui::Point<gui::Pixels> origin, float width, float height, float scale);

// Draws `input` as the link layer and the cards would: the same shapes on the same device pixels.
std::shared_ptr<const gui::RenderImage> make_far_image(const FarInput& input);

// Where the image lies in a frame at `origin` and `pan` (window coordinates, on whole device
// pixels): moved as the frame's lines move.
gui::Bounds<gui::Pixels> far_box(const FarInput& input, gui::Point<gui::Pixels> origin, Pt pan);

// The grid of dots 20 px apart that follows the pan: the offsets of the first column or row.
float first_dot(float pan);
// A point snapped to device pixels for a line `width` wide at `scale`.
float snap(float c, float scale, float width);
// The box of a path's points and curve controls, which holds the curve: x0, y0, x1, y1 (x0 > x1
// when it has no points).
std::array<float, 4> path_box(const Path& path);
// A path of that box drawn at `pan` and `zoom` misses the `width` by `height` view, even `margin`
// wide.
bool box_off_view(const std::array<float, 4>& box, Pt pan, float zoom, float width, float height, float margin);
// The visible stretch of a flight: nine points in canvas units; empty when nothing shows.
std::vector<Pt> flight_points(const FlightFrame& f);

// A card in its small form, relative to the canvas.
using SmallCardPaint = gui::Window::QuadPaint;
// The small cards in one element: a quad each, not a tree of elements each.
gui::AnyElement small_cards(std::vector<SmallCardPaint> cards);

// Cards drawn as their glyph alone, relative to the canvas: each the picture of its look, of which
// a frame has a few (one per tool, status, size and mark) for up to thousands of cards.
struct GlyphCardPaint {
  gui::Point<gui::Pixels> origin;
  std::size_t look = 0;
};
// Each look is laid out once and painted at every card of it: no element, layout node or hitbox
// per card.
gui::AnyElement glyph_cards(std::vector<gui::AnyElement> looks, std::vector<GlyphCardPaint> cards);

// Writes the laid-out bounds into `viewport`; when they change, fits the canvas once it has data.
gui::AnyElement link_layer(LinkLayer layer, std::shared_ptr<gui::Bounds<gui::Pixels>> viewport, gui::WeakEntity<AgentCanvas> canvas);

}  // namespace canvas
