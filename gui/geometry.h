#pragma once
// Geometry of the framework: logical pixels, rems, points, sizes, bounds, edges and corners.
//
// Layout and input work in logical pixels (`Pixels`). The scene and the renderer work in device
// pixels (plain `float`), which are logical pixels times the window's scale factor.
#include <algorithm>
#include <cmath>
#include <compare>

namespace gui {

// A length in logical pixels.
struct Pixels {
  float value = 0;

  constexpr Pixels() = default;
  constexpr explicit Pixels(float v) : value(v) {}

  constexpr Pixels operator-() const { return Pixels(-value); }
  constexpr Pixels operator+(Pixels o) const { return Pixels(value + o.value); }
  constexpr Pixels operator-(Pixels o) const { return Pixels(value - o.value); }
  constexpr Pixels operator*(float f) const { return Pixels(value * f); }
  constexpr Pixels operator/(float f) const { return Pixels(value / f); }
  constexpr float operator/(Pixels o) const { return value / o.value; }
  constexpr Pixels& operator+=(Pixels o) { value += o.value; return *this; }
  constexpr Pixels& operator-=(Pixels o) { value -= o.value; return *this; }
  constexpr Pixels& operator*=(float f) { value *= f; return *this; }
  constexpr auto operator<=>(const Pixels&) const = default;
  constexpr bool operator==(const Pixels&) const = default;

  Pixels round() const { return Pixels(std::round(value)); }
  Pixels floor() const { return Pixels(std::floor(value)); }
  Pixels ceil() const { return Pixels(std::ceil(value)); }
  Pixels abs() const { return Pixels(std::fabs(value)); }
  // Device pixels at a scale factor.
  constexpr float scale(float factor) const { return value * factor; }
};
constexpr Pixels operator*(float f, Pixels p) { return Pixels(p.value * f); }

// A length in rems: multiples of the window's rem size (16 px at 100 %).
struct Rems {
  float value = 0;
  constexpr Rems() = default;
  constexpr explicit Rems(float v) : value(v) {}
  constexpr Pixels to_pixels(Pixels rem_size) const { return rem_size * value; }
  constexpr bool operator==(const Rems&) const = default;
};

constexpr Pixels px(float v) { return Pixels(v); }
constexpr Rems rems(float v) { return Rems(v); }

constexpr Pixels min(Pixels a, Pixels b) { return a < b ? a : b; }
constexpr Pixels max(Pixels a, Pixels b) { return a < b ? b : a; }

template <class T>
struct Point {
  T x{}, y{};
  constexpr Point operator+(Point o) const { return {x + o.x, y + o.y}; }
  constexpr Point operator-(Point o) const { return {x - o.x, y - o.y}; }
  constexpr Point& operator+=(Point o) { x += o.x; y += o.y; return *this; }
  constexpr Point& operator-=(Point o) { x -= o.x; y -= o.y; return *this; }
  constexpr bool operator==(const Point&) const = default;
};

template <class T>
struct Size {
  T width{}, height{};
  constexpr bool operator==(const Size&) const = default;
};

template <class T>
struct Bounds {
  Point<T> origin{};
  Size<T> size{};

  static constexpr Bounds from_corners(Point<T> a, Point<T> b) {
    return {{a.x, a.y}, {b.x - a.x, b.y - a.y}};
  }
  constexpr T left() const { return origin.x; }
  constexpr T top() const { return origin.y; }
  constexpr T right() const { return origin.x + size.width; }
  constexpr T bottom() const { return origin.y + size.height; }
  constexpr Point<T> top_left() const { return origin; }
  constexpr Point<T> top_right() const { return {right(), top()}; }
  constexpr Point<T> bottom_left() const { return {left(), bottom()}; }
  constexpr Point<T> bottom_right() const { return {right(), bottom()}; }
  constexpr Point<T> center() const {
    return {origin.x + size.width / 2, origin.y + size.height / 2};
  }
  // Half-open: the right and bottom edges are outside.
  constexpr bool contains(Point<T> p) const {
    return p.x >= left() && p.x < right() && p.y >= top() && p.y < bottom();
  }
  constexpr bool intersects(const Bounds& o) const {
    return left() < o.right() && o.left() < right() && top() < o.bottom() && o.top() < bottom();
  }
  // The overlap of two bounds; empty (zero size) when they do not overlap.
  Bounds intersect(const Bounds& o) const {
    T l = std::max(left(), o.left()), t = std::max(top(), o.top());
    T r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
    if (r < l) r = l;
    if (b < t) b = t;
    return from_corners({l, t}, {r, b});
  }
  Bounds union_with(const Bounds& o) const {
    return from_corners({std::min(left(), o.left()), std::min(top(), o.top())},
                        {std::max(right(), o.right()), std::max(bottom(), o.bottom())});
  }
  constexpr bool empty() const { return !(size.width > T{}) || !(size.height > T{}); }
  constexpr Bounds offset(Point<T> d) const { return {origin + d, size}; }
  constexpr bool operator==(const Bounds&) const = default;
};

template <class T>
struct Edges {
  T top{}, right{}, bottom{}, left{};
  static constexpr Edges all(T v) { return {v, v, v, v}; }
  constexpr bool operator==(const Edges&) const = default;
};

template <class T>
struct Corners {
  T top_left{}, top_right{}, bottom_right{}, bottom_left{};
  static constexpr Corners all(T v) { return {v, v, v, v}; }
  constexpr bool operator==(const Corners&) const = default;
};

enum class Axis { Horizontal, Vertical };

// Logical pixels to device pixels.
inline Point<float> scale(Point<Pixels> p, float f) { return {p.x.value * f, p.y.value * f}; }
inline Size<float> scale(Size<Pixels> s, float f) { return {s.width.value * f, s.height.value * f}; }
inline Bounds<float> scale(const Bounds<Pixels>& b, float f) {
  return {scale(b.origin, f), scale(b.size, f)};
}

}  // namespace gui
