#pragma once
// The layout tree of a tab: leaves are panes, inner nodes divide their area in two.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "json/fwd.h"
#include "result.h"

namespace json {
class Value;
}

namespace api {

enum class SplitDirection { Right, Down };
JSON_TYPE(SplitDirection);

// The word the hub takes for a direction, also when the client splits a pane.
std::string_view wire_name(SplitDirection direction);

struct LayoutRect {
  float x = 0, y = 0, w = 0, h = 0;
  bool operator==(const LayoutRect&) const = default;
};

// An owned node that copies deeply, so that a copy of a tab never shares layout nodes.
template <typename T>
class Boxed {
 public:
  Boxed() : p_(std::make_unique<T>()) {}
  Boxed(T v) : p_(std::make_unique<T>(std::move(v))) {}
  Boxed(const Boxed& o) : p_(std::make_unique<T>(*o.p_)) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& o) {
    if (this != &o) p_ = std::make_unique<T>(*o.p_);
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;

  T& operator*() { return *p_; }
  const T& operator*() const { return *p_; }
  T* operator->() { return p_.get(); }
  const T* operator->() const { return p_.get(); }

  bool operator==(const Boxed& o) const { return *p_ == *o.p_; }

 private:
  std::unique_ptr<T> p_;
};

class PaneLayout;

// A leaf: one pane fills the node's area.
struct PaneLeaf {
  std::string pane_id;
  bool operator==(const PaneLeaf&) const = default;
};

// An inner node: "first" takes `ratio` of the length along the division, "second" the rest.
struct PaneSplit {
  std::string id;
  SplitDirection direction = SplitDirection::Right;
  float ratio = 0.5f;  // as the hub sent it: any float, infinities included
  Boxed<PaneLayout> first;
  Boxed<PaneLayout> second;

  // The share that "first" takes when laid out: the ratio held to 0..1, a NaN splitting evenly, so
  // that no ratio from the hub gives a pane of negative or infinite size.
  float layout_ratio() const;
  // The two parts of `area`: first, then second.
  std::pair<LayoutRect, LayoutRect> split(LayoutRect area) const;

  bool operator==(const PaneSplit&) const;
};

class PaneLayout : public std::variant<PaneLeaf, PaneSplit> {
 public:
  using variant::variant;

  static PaneLayout pane(std::string pane_id) { return PaneLeaf{std::move(pane_id)}; }
  static PaneLayout split(std::string id, SplitDirection direction, float ratio, PaneLayout first,
                          PaneLayout second);

  bool is_pane() const { return index() == 0; }
  bool is_split() const { return index() == 1; }
  const PaneLeaf* as_pane() const { return std::get_if<PaneLeaf>(this); }
  const PaneSplit* as_split() const { return std::get_if<PaneSplit>(this); }
  PaneSplit* as_split() { return std::get_if<PaneSplit>(this); }

  // Calls `visit` with each pane leaf and its rectangle, depth first, "first" before "second".
  void place(LayoutRect area,
             const std::function<void(const std::string& pane_id, LayoutRect rect)>& visit) const;

  static corvex::Result<PaneLayout> from_json(std::string_view text);
  static corvex::Result<PaneLayout> from_value(const json::Value& value);

  bool operator==(const PaneLayout& o) const {
    return static_cast<const variant&>(*this) == static_cast<const variant&>(o);
  }
};
JSON_TYPE(PaneLayout);

}  // namespace api
