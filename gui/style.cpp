/*
 * Lays optional overrides over a style field by field: a set field in the incoming refinement
 * wins, an unset one leaves the target alone. Box fields are walked through GUI_STYLE_FIELDS, so
 * one added to that list is merged here without further edits. Text fields are spelled out by hand
 * in apply_to, refine and empty, and a new one has to join all three.
 */
#include "gui/style.h"

namespace gui {

LinearGradient linear_gradient(float angle, Hsla from, Hsla to) { return LinearGradient{angle, {{from, 0.0f}, {to, 1.0f}}}; }

void TextStyleRefinement::apply_to(TextStyle& t) const {
#define GUI_T(name) if (name) t.name = *name;
  GUI_T(font_family) GUI_T(font_size) GUI_T(font_weight) GUI_T(font_style) GUI_T(color) GUI_T(line_height)
  GUI_T(underline) GUI_T(strikethrough) GUI_T(white_space) GUI_T(ellipsis) GUI_T(line_clamp)
#undef GUI_T
  if (align) t.align = *align;
}

void TextStyleRefinement::refine(const TextStyleRefinement& o) {
#define GUI_T(name) if (o.name) name = o.name;
  GUI_T(font_family) GUI_T(font_size) GUI_T(font_weight) GUI_T(font_style) GUI_T(color) GUI_T(line_height)
  GUI_T(underline) GUI_T(strikethrough) GUI_T(white_space) GUI_T(ellipsis) GUI_T(line_clamp) GUI_T(align)
#undef GUI_T
}

bool TextStyleRefinement::empty() const {
  return !font_family && !font_size && !font_weight && !font_style && !color && !line_height && !underline &&
         !strikethrough && !white_space && !ellipsis && !line_clamp && !align;
}

void Style::refine(const StyleRefinement& r) {
  const StyleFields& f = r.fields();
#define GUI_X(type, name, def) if (f.name) name = *f.name;
  GUI_STYLE_FIELDS(GUI_X)
#undef GUI_X
  text.refine(f.text);
}

// A gradient counts even if its stops are transparent. A border needs both a colour and a side
// wider than 0, so border_1() alone gives false.
bool Style::has_paint() const {
  return (background && (background->gradient || !background->color.is_transparent())) || !box_shadow.empty() ||
         (border_color && (border_top.value > 0 || border_right.value > 0 || border_bottom.value > 0 || border_left.value > 0));
}

void StyleRefinement::refine(const StyleRefinement& o) {
  const StyleFields& f = o.fields();
  StyleFields& m = fields();
#define GUI_X(type, name, def) if (f.name) m.name = f.name;
  GUI_STYLE_FIELDS(GUI_X)
#undef GUI_X
  m.text.refine(f.text);
}

bool StyleRefinement::empty() const {
  const StyleFields& f = fields();
#define GUI_X(type, name, def) if (f.name) return false;
  GUI_STYLE_FIELDS(GUI_X)
#undef GUI_X
  return f.text.empty();
}

// Clears the paint-only fields on a copy and sees whether anything is left, so a field newly added
// to the list counts as layout until it is reset here too. An empty refinement gives true.
bool StyleRefinement::paints_only() const {
  StyleRefinement r;
  static_cast<StyleFields&>(r) = fields();
  r.StyleFields::visible.reset();
  r.StyleFields::background.reset();
  r.StyleFields::border_color.reset();
  r.StyleFields::radius_top_left.reset();
  r.StyleFields::radius_top_right.reset();
  r.StyleFields::radius_bottom_right.reset();
  r.StyleFields::radius_bottom_left.reset();
  r.StyleFields::box_shadow.reset();
  r.StyleFields::opacity.reset();
  r.StyleFields::cursor.reset();
  r.text.color.reset();
  r.text.underline.reset();
  r.text.strikethrough.reset();
  return r.empty();
}

}  // namespace gui
