/*
 * Reads and writes the layout tree of a tab and turns it into rectangles. The tree is recursive: a
 * split holds two boxed layouts, and the Boxed codec passes each one back to the PaneLayout union.
 * For drawing, place walks down from the root, and each split divides the area it was given before
 * its children see their parts. The ratio is stored as received and only brought into range by
 * layout_ratio during that walk.
 */
#include "api/records/pane_layout.h"

#include <algorithm>
#include <cmath>

#include "api/records/read.h"
#include "json/record.h"

namespace json {
// A boxed node reads and writes as the node itself.
template <typename T>
struct Codec<api::Boxed<T>> {
  // Reads into the node the box already holds; a default-built box always has one. A box that was
  // moved from holds none and must be assigned first.
  static bool read(Input& in, api::Boxed<T>& out) { return Codec<T>::read(in, *out); }
  static void write(Writer& w, const api::Boxed<T>& v) { Codec<T>::write(w, *v); }
};
}  // namespace json

namespace api {

namespace {

const json::Enum<SplitDirection>& directions() {
  static const json::Enum<SplitDirection> t(
      "SplitDirection", {{"right", SplitDirection::Right}, {"down", SplitDirection::Down}});
  return t;
}

}  // namespace

JSON_TYPE(SplitDirection) { return directions(); }

std::string_view wire_name(SplitDirection direction) { return directions().name_of(direction); }

JSON_TYPE(PaneLeaf) {
  static const auto r =
      json::Record<PaneLeaf>::variant("PaneLayout::Pane").required("paneId", &PaneLeaf::pane_id);
  return r;
}

JSON_TYPE(PaneSplit) {
  static const auto r = json::Record<PaneSplit>::variant("PaneLayout::Split")
                            .required("id", &PaneSplit::id)
                            .required("direction", &PaneSplit::direction)
                            .required("ratio", &PaneSplit::ratio)
                            .required("first", &PaneSplit::first)
                            .required("second", &PaneSplit::second);
  return r;
}

// The "kind" key picks the alternative: "pane" reads a PaneLeaf, "split" a PaneSplit.
JSON_TYPE(PaneLayout) {
  static const auto u =
      json::Union<PaneLayout>("PaneLayout", "kind").variant<PaneLeaf>("pane").variant<PaneSplit>("split");
  return u;
}

// Written out here because PaneLayout is still incomplete where the header defines PaneSplit.
// Children are compared by content, not by address, so equal trees in separate boxes are equal.
bool PaneSplit::operator==(const PaneSplit& o) const {
  return id == o.id && direction == o.direction && ratio == o.ratio && first == o.first &&
         second == o.second;
}

float PaneSplit::layout_ratio() const {
  // NaN has to be caught first: it fails both comparisons in clamp and would come out unchanged.
  // Infinities need no such care, as they clamp to 0 or 1.
  if (std::isnan(ratio)) return 0.5f;
  return std::clamp(ratio, 0.0f, 1.0f);
}

// With ratio 0.25 and direction Right, an area of 800 by 600 at 0,0 gives first 200 by 600 at 0,0
// and second 600 by 600 at 200,0. Down does the same with y and height.
std::pair<LayoutRect, LayoutRect> PaneSplit::split(LayoutRect a) const {
  const float r = layout_ratio();
  if (direction == SplitDirection::Right) {
    const float w1 = r * a.w;
    return {{a.x, a.y, w1, a.h}, {a.x + w1, a.y, (1.0f - r) * a.w, a.h}};
  }
  const float h1 = r * a.h;
  return {{a.x, a.y, a.w, h1}, {a.x, a.y + h1, a.w, (1.0f - r) * a.h}};
}

PaneLayout PaneLayout::split(std::string id, SplitDirection direction, float ratio, PaneLayout first,
                             PaneLayout second) {
  return PaneSplit{std::move(id), direction, ratio, std::move(first), std::move(second)};
}

void PaneLayout::place(LayoutRect area,
                       const std::function<void(const std::string&, LayoutRect)>& visit) const {
  if (const PaneLeaf* leaf = as_pane()) {
    visit(leaf->pane_id, area);
    return;
  }
  // A layout that is not a leaf is a split, so the pointer is not tested.
  const PaneSplit& s = *as_split();
  auto [a, b] = s.split(area);
  s.first->place(a, visit);
  s.second->place(b, visit);
}

corvex::Result<PaneLayout> PaneLayout::from_json(std::string_view text) {
  return records::read_text<PaneLayout>(text);
}
corvex::Result<PaneLayout> PaneLayout::from_value(const json::Value& value) {
  return records::read_value<PaneLayout>(value);
}

}  // namespace api
