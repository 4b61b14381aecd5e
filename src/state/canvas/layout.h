#pragma once
// The canvas's layouts and scene: the card forest placed as a grid of islands, in columns by
// state, or as a tree of creators above what they created; the scene moves the placed cards by
// the free positions or a drag in progress. Coordinates are canvas units at 100 % zoom, origin
// top left, y downwards; zoom and pan are the view's.
#include <cstdint>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "state/canvas/card.h"

namespace canvas {

struct Pt {
  float x = 0, y = 0;
  bool operator==(const Pt&) const = default;
};

enum class SegmentTag : std::uint32_t { Move = 0, Line = 1, Quad = 2 };
// Move and line use p1; a quadratic curve has its control in p1 and its end in p2.
struct PathSegment {
  SegmentTag tag = SegmentTag::Move;
  Pt p1, p2;
  bool operator==(const PathSegment&) const = default;
};
using Path = std::vector<PathSegment>;
using Polyline = std::vector<Pt>;

struct PlacedCard {
  const CanvasCard* card = nullptr;  // into the layout's forest
  float x = 0, y = 0, w = 0, h = 0;
  std::uint32_t depth = 0;
};
struct CardEdge {
  std::string from, to;
  bool operator==(const CardEdge&) const = default;
};
struct RowBand {
  std::vector<std::string> keys;
  float top = 0, bottom = 0;
};
struct CreatorLink {
  std::string id, from, to;
  std::vector<std::string> keys;  // the cards under `to` that came with it
  Path path;
};
struct ColumnHeader {
  std::string key, label;
  std::size_t count = 0;
  float x = 0, y = 0, width = 0;
};

struct CanvasLayout {
  std::vector<PlacedCard> cards;  // in drawing order
  std::vector<Path> paths;
  std::vector<CardEdge> edges;  // edge i is drawn by path i
  std::vector<RowBand> bands;
  std::vector<CreatorLink> links;
  std::vector<ColumnHeader> headers;
  Pt origin, size;
  // The forest the placed cards point into when the layout built one of its own (the tree's
  // creator regrouping); else the caller's forest, which must outlive the layout.
  std::shared_ptr<const std::vector<CanvasCard>> owned;
};

enum class CanvasLayoutKind : std::uint8_t { Grid = 0, Tree = 1, Columns = 2, Free = 3 };

using SizeMap = std::map<std::string, std::pair<float, float>>;
using PositionMap = std::map<std::string, Pt>;

struct LayoutInput {
  const std::vector<CanvasCard>* top = nullptr;
  bool expert = false;
  const std::set<std::string>* collapsed = nullptr;
  const SizeMap* sizes = nullptr;
  float aspect = 16.f / 9.f;
};

// Width and height of a card before the scene moves it.
std::pair<float, float> card_size(bool expert, const SizeMap& sizes, const CanvasCard& card);
// The card reads its size from the sizes map (and a resize may store one).
bool sizable(const CanvasCard& card);

CanvasLayout grid_layout(const LayoutInput& in);
CanvasLayout columns_layout(const LayoutInput& in);
// `creators`: created card key to its creator card's key (from the creator regrouping).
CanvasLayout tree_layout(const LayoutInput& in, const std::map<std::string, std::string>& creators);

// The target aspect ratio of a viewport: (W − 96) ÷ max(H − 140, 1) to one decimal, clamped to
// 0.5 … 4; 16/9 without a positive size.
float target_aspect(float width, float height);

// Scene and pointer geometry.
using ParentMap = std::map<std::string, std::string>;
ParentMap parent_keys(const std::vector<CanvasCard>& top);
CanvasLayout scene(const CanvasLayout& layout, const ParentMap& parents, const PositionMap& positions);
PositionMap drag_positions(const PositionMap* stored, std::string_view key, const std::set<std::string>& present,
                           const ParentMap& parents, Pt start, Pt delta);
// A card drag over a still scene: each move places the dragged card, the cards under it and the
// lines that touch them as scene(layout, parents, drag_positions(…)) would, and leaves the rest.
struct DragScene {
  struct Edge {
    std::size_t placed = 0, drawn = 0;  // the edge's index in the layout and in the scene
    std::size_t from = 0, to = 0;       // its cards' indices
    bool from_moves = false, to_moves = false;
    Pt from_still, to_still;  // the offset of an end that stays
  };
  std::string key;
  Pt start;
  std::vector<std::size_t> cards;  // indices of the cards that move
  PositionMap places, stored;      // theirs: where the layout placed them, and their stored positions
  std::vector<Edge> edges;
};
// `stored`: the free positions; null in a layout that places every card itself.
DragScene drag_scene(const CanvasLayout& layout, const ParentMap& parents, const PositionMap* stored, std::string key, Pt start);
// `out`: the scene of the stored positions without the drag (the one to move over).
void move_drag(const DragScene& drag, const CanvasLayout& layout, const ParentMap& parents, const std::set<std::string>& present, Pt delta,
               CanvasLayout& out);
std::vector<std::string> sibling_keys(const std::vector<CanvasCard>& top, std::string_view key);
std::vector<Polyline> flatten_path(const Path& path);
float distance_to_paths(const std::vector<Polyline>& lines, Pt p, float start);
// The corners joined by lines with each interior corner rounded by a quadratic curve.
Path rounded_path(const std::vector<Pt>& points, float radius);
// Every key of the forest.
std::set<std::string> present_keys(const std::vector<CanvasCard>& top);

}  // namespace canvas
