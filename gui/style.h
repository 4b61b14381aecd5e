/*
 * Generates two parallel shapes from one field list: Style, where each box field has a default,
 * and StyleFields, where each is optional. The builder methods of Styled write into either one
 * through the derived class's style(), and Style::refine then lays a StyleRefinement over a Style.
 * Text properties stay optional in both shapes, because what an element leaves unset comes from
 * its parent; apply_to writes the set ones into a complete TextStyle. TextPaint carries the few
 * text properties that can change without a new layout.
 */
#pragma once
// Styles: every layout and paint property of an element, and refinements that override some.
#include <optional>
#include <vector>

#include "gui/color.h"
#include "gui/geometry.h"
#include "gui/input.h"
#include "gui/shared_string.h"
#include "gui/text.h"

namespace gui {

// A length: auto, pixels, rems or a fraction of the parent's size.
struct Length {
  enum class Kind : uint8_t { Auto, Px, Rems, Relative };
  Kind kind = Kind::Auto;
  // Named and zeroed, so that equal lengths are equal bytes (layout compares nodes with memcmp).
  uint8_t padding_[3] = {};
  // Pixels, rems or a fraction, depending on `kind`. Auto has no use for it, but operator==
  // compares it all the same, so an auto length should keep the 0.
  float value = 0;
  constexpr Length() = default;
  // Implicit, as is the one for rems, so that px(8) or rems(1) can be passed wherever a Length is
  // expected, as the field defaults and builder calls do.
  constexpr Length(Pixels p) : kind(Kind::Px), value(p.value) {}
  constexpr Length(Rems r) : kind(Kind::Rems), value(r.value) {}
  constexpr Length(Kind k, float v) : kind(k), value(v) {}
  constexpr bool is_auto() const { return kind == Kind::Auto; }
  // None for auto, or for a fraction of an unknown parent size.
  std::optional<Pixels> resolve(std::optional<Pixels> parent, Pixels rem) const {
    // With a rem of 16px, rems(1.5) gives 24px; relative(0.5) gives 100px in a parent of 200px.
    // `parent` matters to Relative alone, so a pixel or rem length resolves even when the parent's
    // size is unknown.
    switch (kind) {
      case Kind::Auto: return std::nullopt;
      case Kind::Px: return px(value);
      case Kind::Rems: return rem * value;
      case Kind::Relative:
        if (parent) return *parent * value;
        return std::nullopt;
    }
    // Reached only if `kind` holds a value outside the enum; the switch returns for each named
    // kind.
    return std::nullopt;
  }
  constexpr bool operator==(const Length&) const = default;
};
constexpr Length auto_length() { return Length(); }
// Takes a fraction, not a percentage: relative(0.5f) is half. Nothing is clamped, so values above
// 1 or below 0 pass through.
constexpr Length relative(float fraction) { return Length(Length::Kind::Relative, fraction); }

enum class Display : uint8_t { Flex, None };
enum class Position : uint8_t { Relative, Absolute };
enum class FlexDirection : uint8_t { Row, Column, RowReverse, ColumnReverse };
enum class FlexWrap : uint8_t { NoWrap, Wrap, WrapReverse };
enum class AlignItems : uint8_t { Start, End, Center, Baseline, Stretch };
enum class AlignContent : uint8_t { Start, End, Center, Stretch, SpaceBetween, SpaceAround, SpaceEvenly };
enum class JustifyContent : uint8_t { Start, End, Center, SpaceBetween, SpaceAround, SpaceEvenly };
enum class Overflow : uint8_t { Visible, Hidden, Scroll };
enum class WhiteSpace : uint8_t { Normal, NoWrap };
enum class TextAlign : uint8_t { Left, Center, Right };

struct LinearGradient {
  float angle = 180;  // degrees, CSS: 0 up, 90 right
  // The scene's Background has room for four stops, so a longer list cannot be carried over whole.
  std::vector<std::pair<Hsla, float>> stops;  // colour and position 0..1
  bool operator==(const LinearGradient&) const = default;
};
// Either a plain colour or a gradient. Built from a gradient, `color` keeps its default value and
// says nothing about the fill, so look at `gradient` first, as Style::has_paint does. Both
// constructors are implicit, which lets bg() take an Hsla or a LinearGradient directly.
struct Fill {
  Hsla color;
  std::optional<LinearGradient> gradient;
  Fill() = default;
  Fill(Hsla c) : color(c) {}
  Fill(LinearGradient g) : gradient(std::move(g)) {}
  bool operator==(const Fill&) const = default;
};
LinearGradient linear_gradient(float angle, Hsla from, Hsla to);

// Offset and spread are kept as separate values here, while the scene's Shadow expects both
// already worked into its bounds.
struct BoxShadow {
  Hsla color;
  Point<Pixels> offset;
  Pixels blur_radius;
  Pixels spread_radius;
  bool operator==(const BoxShadow&) const = default;
};

// Serves strikethroughs as well as underlines.
struct UnderlineStyle {
  Pixels thickness = px(1);
  std::optional<Hsla> color;
  bool wavy = false;
  bool operator==(const UnderlineStyle&) const = default;
};

// Text properties; inherited down the tree, each unset field taken from the parent.
struct TextStyle {
  SharedString font_family = "sans-serif";
  Length font_size = rems(1);
  FontWeight font_weight = FontWeight::Normal;
  FontStyle font_style = FontStyle::Normal;
  Hsla color = black();
  // With a 20px font this gives lines of 26px.
  Length line_height = relative(1.3f);  // relative: a multiple of the font size
  std::optional<UnderlineStyle> underline;
  std::optional<UnderlineStyle> strikethrough;
  WhiteSpace white_space = WhiteSpace::Normal;
  bool ellipsis = false;
  std::optional<int> line_clamp;
  TextAlign align = TextAlign::Left;
};
// An unset field means "no opinion", which differs from a field set to its default: font_weight
// set to Normal overrides an inherited bold, an unset one lets it through.
struct TextStyleRefinement {
  std::optional<SharedString> font_family;
  std::optional<Length> font_size;
  std::optional<FontWeight> font_weight;
  std::optional<FontStyle> font_style;
  std::optional<Hsla> color;
  std::optional<Length> line_height;
  // The outer optional says whether this refinement has a say about the underline, the inner one
  // what it says. Outer unset leaves the inherited line, outer set with an empty inner removes it,
  // and both set replaces it. Assigning std::nullopt resets the outer one, so it means "leave
  // alone" and not "remove"; to remove, assign an empty std::optional<UnderlineStyle>.
  std::optional<std::optional<UnderlineStyle>> underline;
  std::optional<std::optional<UnderlineStyle>> strikethrough;
  std::optional<WhiteSpace> white_space;
  std::optional<bool> ellipsis;
  // Two levels as for underline: a set outer with an empty inner takes an inherited clamp away.
  std::optional<std::optional<int>> line_clamp;
  std::optional<TextAlign> align;

  // Writes into a complete style, whereas refine() merges into another set of overrides. Merging b
  // into a and applying the result gives the same style as applying a and then b.
  void apply_to(TextStyle& t) const;
  void refine(const TextStyleRefinement& o);
  // A field set to "no underline" still counts as set, so such a refinement is not empty.
  bool empty() const;
};

// The inherited text properties that only painting reads (a hover may change them after layout).
struct TextPaint {
  Hsla color;
  std::optional<UnderlineStyle> underline, strikethrough;
  TextPaint() = default;
  explicit TextPaint(const TextStyle& t) : color(t.color), underline(t.underline), strikethrough(t.strikethrough) {}
  // Takes these three fields and ignores the others in `r`. They are the same three that
  // StyleRefinement::paints_only clears from the text part; keep both lists in step, or a change
  // taken for paint-only would not reach the painted text.
  void refine(const TextStyleRefinement& r) {
    if (r.color) color = *r.color;
    if (r.underline) underline = *r.underline;
    if (r.strikethrough) strikethrough = *r.strikethrough;
  }
  // Overwrites all three, including with an empty underline or strikethrough, and leaves the
  // fields that layout depends on as they are in `t`.
  void apply_to(TextStyle& t) const {
    t.color = color;
    t.underline = underline;
    t.strikethrough = strikethrough;
  }
};

// The fields of Style, listed once: X(type, name, default).
#define GUI_STYLE_FIELDS(X)                                      \
  X(Display, display, Display::Flex)                             \
  X(Position, position, Position::Relative)                      \
  X(bool, visible, true)                                         \
  X(Overflow, overflow_x, Overflow::Visible)                     \
  X(Overflow, overflow_y, Overflow::Visible)                     \
  X(Length, inset_top, Length())                                 \
  X(Length, inset_right, Length())                               \
  X(Length, inset_bottom, Length())                              \
  X(Length, inset_left, Length())                                \
  X(Length, width, Length())                                     \
  X(Length, height, Length())                                    \
  X(Length, min_width, Length())                                 \
  X(Length, min_height, Length())                                \
  X(Length, max_width, Length())                                 \
  X(Length, max_height, Length())                                \
  X(std::optional<float>, aspect_ratio, std::nullopt)            \
  X(Length, margin_top, px(0))                                   \
  X(Length, margin_right, px(0))                                 \
  X(Length, margin_bottom, px(0))                                \
  X(Length, margin_left, px(0))                                  \
  X(Length, padding_top, px(0))                                  \
  X(Length, padding_right, px(0))                                \
  X(Length, padding_bottom, px(0))                               \
  X(Length, padding_left, px(0))                                 \
  X(Length, border_top, px(0))                                   \
  X(Length, border_right, px(0))                                 \
  X(Length, border_bottom, px(0))                                \
  X(Length, border_left, px(0))                                  \
  X(Length, row_gap, px(0))                                      \
  X(Length, column_gap, px(0))                                   \
  X(FlexDirection, flex_direction, FlexDirection::Row)           \
  X(FlexWrap, flex_wrap, FlexWrap::NoWrap)                       \
  X(AlignItems, align_items, AlignItems::Stretch)                \
  X(std::optional<AlignItems>, align_self, std::nullopt)         \
  X(AlignContent, align_content, AlignContent::Stretch)          \
  X(JustifyContent, justify_content, JustifyContent::Start)      \
  X(float, flex_grow, 0.0f)                                      \
  X(float, flex_shrink, 1.0f)                                    \
  X(Length, flex_basis, Length())                                \
  X(std::optional<Fill>, background, std::nullopt)               \
  X(std::optional<Hsla>, border_color, std::nullopt)             \
  X(Length, radius_top_left, px(0))                              \
  X(Length, radius_top_right, px(0))                             \
  X(Length, radius_bottom_right, px(0))                          \
  X(Length, radius_bottom_left, px(0))                           \
  X(std::vector<BoxShadow>, box_shadow, {})                      \
  X(float, opacity, 1.0f)                                        \
  X(std::optional<CursorStyle>, cursor, std::nullopt)

// Declared early because Style::refine names it before its definition, which in turn needs Styled.
struct StyleRefinement;

// The optional fields of a refinement (reach them as `StyleFields`: the builder methods of
// StyleRefinement have some of the same names).
struct StyleFields {
// The default is dropped and the type wrapped. Types that are optional already, such as background
// or cursor, become two levels deep: the outer tells whether the refinement sets the field, the
// inner whether there is a value.
#define GUI_X(type, name, def) std::optional<type> name;
  GUI_STYLE_FIELDS(GUI_X)
#undef GUI_X
  TextStyleRefinement text;
};


// A default Style is a visible flex row of automatic size that stretches its children, may shrink
// but does not grow, and paints nothing.
struct Style {
// The preprocessor splits arguments at commas that are not inside parentheses, and braces or angle
// brackets do not protect them, so a type or default with a bare comma needs an alias or
// parentheses.
#define GUI_X(type, name, def) type name = def;
  GUI_STYLE_FIELDS(GUI_X)
#undef GUI_X
  TextStyleRefinement text;

  // Replaces whole values: a refinement's box_shadow list takes the place of the old one and is
  // not appended to it.
  void refine(const StyleRefinement& r);
  bool has_paint() const;
};

// The fluent builder methods, shared by elements and StyleRefinement. D provides `S& style()`:
// a refinement's optional fields, or (for an element that starts from the defaults) a Style
// written in place.
template <class D, class S = StyleFields>
class Styled {
 public:
  D&& display(Display v) { s().display = v; return me(); }
  D&& flex() { s().display = Display::Flex; return me(); }
  // Changes `display`, which paints_only treats as a layout change; invisible() sets only
  // `visible`, which counts as paint.
  D&& hidden() { s().display = Display::None; return me(); }
  D&& invisible() { s().visible = false; return me(); }
  D&& flex_row() { s().flex_direction = FlexDirection::Row; return me(); }
  D&& flex_col() { s().flex_direction = FlexDirection::Column; return me(); }
  D&& flex_row_reverse() { s().flex_direction = FlexDirection::RowReverse; return me(); }
  D&& flex_col_reverse() { s().flex_direction = FlexDirection::ColumnReverse; return me(); }
  D&& flex_wrap() { s().flex_wrap = FlexWrap::Wrap; return me(); }
  D&& flex_wrap_reverse() { s().flex_wrap = FlexWrap::WrapReverse; return me(); }
  D&& flex_nowrap() { s().flex_wrap = FlexWrap::NoWrap; return me(); }
  D&& flex_grow(float g = 1) { s().flex_grow = g; return me(); }
  D&& flex_shrink(float v = 1) { s().flex_shrink = v; return me(); }
  D&& flex_shrink_0() { s().flex_shrink = 0; return me(); }
  D&& flex_basis(Length l) { s().flex_basis = l; return me(); }
  // flex: 1 1 0%
  D&& flex_1() { s().flex_grow = 1; s().flex_shrink = 1; s().flex_basis = relative(0); return me(); }
  // Starts from the automatic size, where flex_1 starts from 0. By the CSS flex rules, children
  // 100px and 50px wide in a 250px row become 150px and 100px with flex_auto, but 125px each with
  // flex_1.
  D&& flex_auto() { s().flex_grow = 1; s().flex_shrink = 1; s().flex_basis = Length(); return me(); }
  // Leaves flex_basis alone, so a basis set earlier in the chain still holds.
  D&& flex_none() { s().flex_grow = 0; s().flex_shrink = 0; return me(); }
  D&& items_start() { s().align_items = AlignItems::Start; return me(); }
  D&& items_end() { s().align_items = AlignItems::End; return me(); }
  D&& items_center() { s().align_items = AlignItems::Center; return me(); }
  D&& items_baseline() { s().align_items = AlignItems::Baseline; return me(); }
  D&& items_stretch() { s().align_items = AlignItems::Stretch; return me(); }
  D&& self_start() { s().align_self = AlignItems::Start; return me(); }
  D&& self_end() { s().align_self = AlignItems::End; return me(); }
  D&& self_center() { s().align_self = AlignItems::Center; return me(); }
  D&& self_stretch() { s().align_self = AlignItems::Stretch; return me(); }
  D&& justify_start() { s().justify_content = JustifyContent::Start; return me(); }
  D&& justify_end() { s().justify_content = JustifyContent::End; return me(); }
  D&& justify_center() { s().justify_content = JustifyContent::Center; return me(); }
  D&& justify_between() { s().justify_content = JustifyContent::SpaceBetween; return me(); }
  D&& justify_around() { s().justify_content = JustifyContent::SpaceAround; return me(); }
  D&& justify_evenly() { s().justify_content = JustifyContent::SpaceEvenly; return me(); }
  D&& content_start() { s().align_content = AlignContent::Start; return me(); }
  D&& content_center() { s().align_content = AlignContent::Center; return me(); }
  D&& content_end() { s().align_content = AlignContent::End; return me(); }
  D&& content_between() { s().align_content = AlignContent::SpaceBetween; return me(); }
  D&& content_stretch() { s().align_content = AlignContent::Stretch; return me(); }
  D&& gap(Length l) { s().row_gap = l; s().column_gap = l; return me(); }
  // Horizontal space lies between columns, hence column_gap; gap_y sets row_gap for the same
  // reason.
  D&& gap_x(Length l) { s().column_gap = l; return me(); }
  D&& gap_y(Length l) { s().row_gap = l; return me(); }

  D&& w(Length l) { s().width = l; return me(); }
  D&& h(Length l) { s().height = l; return me(); }
  D&& size(Length l) { s().width = l; s().height = l; return me(); }
  // A fraction of the parent, so Length::resolve yields nothing for a side whose parent size is
  // unknown.
  D&& size_full() { s().width = relative(1); s().height = relative(1); return me(); }
  D&& w_full() { s().width = relative(1); return me(); }
  D&& h_full() { s().height = relative(1); return me(); }
  D&& min_w(Length l) { s().min_width = l; return me(); }
  D&& min_h(Length l) { s().min_height = l; return me(); }
  D&& max_w(Length l) { s().max_width = l; return me(); }
  D&& max_h(Length l) { s().max_height = l; return me(); }
  // Not the same as the default, which is auto: by the CSS flex rules an automatic minimum keeps
  // an item from shrinking below its content, and 0 lifts that.
  D&& min_w_0() { s().min_width = px(0); return me(); }
  D&& aspect_ratio(float r) { s().aspect_ratio = r; return me(); }

  // Calls take effect in the order written, here and in the other shorthands: m(px(8)).mt(px(0))
  // leaves 0 on top and 8 elsewhere, while mt(px(0)).m(px(8)) leaves 8 on all four sides.
  D&& m(Length l) { s().margin_top = s().margin_right = s().margin_bottom = s().margin_left = l; return me(); }
  D&& mx(Length l) { s().margin_left = s().margin_right = l; return me(); }
  D&& my(Length l) { s().margin_top = s().margin_bottom = l; return me(); }
  D&& mt(Length l) { s().margin_top = l; return me(); }
  D&& mr(Length l) { s().margin_right = l; return me(); }
  D&& mb(Length l) { s().margin_bottom = l; return me(); }
  D&& ml(Length l) { s().margin_left = l; return me(); }
  // Margins default to 0, so auto has to be asked for; in flex layout auto margins on both sides
  // share the free space and centre the element.
  D&& mx_auto() { s().margin_left = s().margin_right = Length(); return me(); }
  D&& p(Length l) { s().padding_top = s().padding_right = s().padding_bottom = s().padding_left = l; return me(); }
  // The underscore keeps the name clear of the free function px(), which border_1 and min_w_0
  // call; a member named px would hide it inside this class.
  D&& px_(Length l) { s().padding_left = s().padding_right = l; return me(); }
  D&& py(Length l) { s().padding_top = s().padding_bottom = l; return me(); }
  D&& pt(Length l) { s().padding_top = l; return me(); }
  D&& pr(Length l) { s().padding_right = l; return me(); }
  D&& pb(Length l) { s().padding_bottom = l; return me(); }
  D&& pl(Length l) { s().padding_left = l; return me(); }

  // Named with an underscore for the same reason: flex_1, size_full and others here call the free
  // function relative().
  D&& relative_() { s().position = Position::Relative; return me(); }
  D&& absolute() { s().position = Position::Absolute; return me(); }
  D&& top(Length l) { s().inset_top = l; return me(); }
  D&& right(Length l) { s().inset_right = l; return me(); }
  D&& bottom(Length l) { s().inset_bottom = l; return me(); }
  D&& left(Length l) { s().inset_left = l; return me(); }
  D&& inset(Length l) { s().inset_top = s().inset_right = s().inset_bottom = s().inset_left = l; return me(); }

  D&& overflow_hidden() { s().overflow_x = s().overflow_y = Overflow::Hidden; return me(); }
  D&& overflow_x_hidden() { s().overflow_x = Overflow::Hidden; return me(); }
  D&& overflow_y_hidden() { s().overflow_y = Overflow::Hidden; return me(); }
  D&& overflow_scroll() { s().overflow_x = s().overflow_y = Overflow::Scroll; return me(); }
  D&& overflow_x_scroll() { s().overflow_x = Overflow::Scroll; return me(); }
  D&& overflow_y_scroll() { s().overflow_y = Overflow::Scroll; return me(); }

  D&& bg(Fill f) { s().background = std::move(f); return me(); }
  // Sets widths only. Without a border_color as well, Style::has_paint sees no border.
  D&& border(Length l) { s().border_top = s().border_right = s().border_bottom = s().border_left = l; return me(); }
  D&& border_1() { return border(px(1)); }
  D&& border_t(Length l) { s().border_top = l; return me(); }
  D&& border_r(Length l) { s().border_right = l; return me(); }
  D&& border_b(Length l) { s().border_bottom = l; return me(); }
  D&& border_l(Length l) { s().border_left = l; return me(); }
  D&& border_color(Hsla c) { s().border_color = c; return me(); }
  D&& rounded(Length l) { s().radius_top_left = s().radius_top_right = s().radius_bottom_right = s().radius_bottom_left = l; return me(); }
  D&& rounded_t(Length l) { s().radius_top_left = s().radius_top_right = l; return me(); }
  D&& rounded_b(Length l) { s().radius_bottom_left = s().radius_bottom_right = l; return me(); }
  D&& rounded_l(Length l) { s().radius_top_left = s().radius_bottom_left = l; return me(); }
  D&& rounded_r(Length l) { s().radius_top_right = s().radius_bottom_right = l; return me(); }
  D&& rounded_tl(Length l) { s().radius_top_left = l; return me(); }
  D&& rounded_tr(Length l) { s().radius_top_right = l; return me(); }
  D&& rounded_br(Length l) { s().radius_bottom_right = l; return me(); }
  D&& rounded_bl(Length l) { s().radius_bottom_left = l; return me(); }
  // Sets the whole list. On a refinement an empty vector still counts as set, so it takes away the
  // shadows of the style it is laid over.
  D&& shadow(std::vector<BoxShadow> v) { s().box_shadow = std::move(v); return me(); }
  D&& opacity(float o) { s().opacity = o; return me(); }
  D&& cursor(CursorStyle c) { s().cursor = c; return me(); }
  D&& cursor_pointer() { return cursor(CursorStyle::PointingHand); }
  D&& cursor_default() { return cursor(CursorStyle::Arrow); }
  D&& cursor_text() { return cursor(CursorStyle::IBeam); }

  // This and the text methods below write to `text`, a TextStyleRefinement whether S is Style or
  // StyleFields, so what they leave out stays unset.
  D&& text_color(Hsla c) { t().color = c; return me(); }
  D&& text_size(Length l) { t().font_size = l; return me(); }
  D&& font_family(SharedString f) { t().font_family = std::move(f); return me(); }
  D&& font_weight(FontWeight w) { t().font_weight = w; return me(); }
  D&& italic() { t().font_style = FontStyle::Italic; return me(); }
  D&& line_height(Length l) { t().line_height = l; return me(); }
  D&& underline(UnderlineStyle u = {}) { t().underline = std::optional<UnderlineStyle>(u); return me(); }
  D&& line_through(UnderlineStyle u = {}) { t().strikethrough = std::optional<UnderlineStyle>(u); return me(); }
  D&& whitespace_nowrap() { t().white_space = WhiteSpace::NoWrap; return me(); }
  D&& whitespace_normal() { t().white_space = WhiteSpace::Normal; return me(); }
  D&& text_ellipsis() { t().ellipsis = true; return me(); }
  D&& text_center() { t().align = TextAlign::Center; return me(); }
  D&& text_right() { t().align = TextAlign::Right; return me(); }
  D&& line_clamp(int n) { t().line_clamp = std::optional<int>(n); return me(); }
  // One line cut with an ellipsis: overflow hidden, no wrapping, "…" at the cut.
  D&& truncate() { overflow_hidden(); whitespace_nowrap(); return text_ellipsis(); }

 private:
  // Returns the same object as an rvalue, so a chain on a temporary can be moved into its
  // destination without a copy. On a named object this means that `auto b = a.flex();` may move
  // from `a`; call the builder as a statement of its own to go on using `a`. A reference kept to a
  // chain on a temporary dangles once the full expression ends.
  D&& me() { return std::move(static_cast<D&>(*this)); }
  // The cast holds only if D really derives from this Styled, as in `struct X : Styled<X>`. Going
  // through S& also reaches the fields past builder methods with the same names.
  S& s() { return static_cast<D&>(*this).style(); }
  TextStyleRefinement& t() { return s().text; }
};

// Optional overrides of a style (the hover, active, focus, group hover and drag-over states).
struct StyleRefinement : StyleFields, Styled<StyleRefinement> {
  using Styled::display;
  using Styled::flex_grow;
  using Styled::flex_shrink;
  using Styled::flex_basis;
  using Styled::aspect_ratio;
  using Styled::border_color;
  using Styled::opacity;
  using Styled::cursor;

  // What Styled asks of D: the refinement is its own storage, and converts to the StyleFields&
  // that s() returns.
  StyleRefinement& style() { return *this; }
  // A plain upcast. Through it `opacity` or `display` names the field, where on the refinement
  // itself it names the builder method.
  StyleFields& fields() { return *this; }
  const StyleFields& fields() const { return *this; }
  // Lays `o` on top: opacity 0.8 here and 0.5 in `o` gives 0.5, and unset in `o` keeps 0.8. The
  // optionals are copied as they are, so a field set to "none" in `o` stays set to "none".
  void refine(const StyleRefinement& o);
  // Asks whether a field is set, not whether it changes something: opacity(1) makes a refinement
  // non-empty although 1 is the default.
  bool empty() const;
  // Sets nothing that layout reads: colours, radii, shadows, opacity, visibility, cursor and the
  // painted text properties.
  bool paints_only() const;
};

}  // namespace gui
