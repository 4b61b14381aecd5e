/*
 * Picks and draws the picture that stands for an entity or a file name. icon_element narrows the
 * choice step by step: kinds that ignore the appearance leave first, then an appearance that draws
 * nothing of its own, then each drawing type in turn. Whatever can't be drawn ends in
 * default_icon, so a caller gets an element in every case. Colours arrive as text and pass through
 * parse_color, whose empty result means that a palette colour is used instead.
 */
#include "views/ui/entity_icons.h"

#include <algorithm>
#include <cmath>

#include "state/file_icon.h"
#include "state/icon_catalogue.h"
#include "base/unicode_text.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"

namespace entity_icon {

using gui::px;

// Converts RRGGBB text to HSL with every component in 0 to 1 and full alpha. For "#3b82f6" the
// channels are about 0.231, 0.510 and 0.965, which gives l 0.598, s 0.912 and h 0.603.
std::optional<gui::Hsla> parse_color(std::string_view text) {
  std::string_view t = unicode_text::trim(text);
  while (!t.empty() && t.front() == '#') t.remove_prefix(1);
  if (t.size() != 6) return std::nullopt;
  std::string_view digits = t;
  if (digits.front() == '+') digits.remove_prefix(1);
  uint32_t v = 0;
  for (char c : digits) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0 || digits.empty()) return std::nullopt;
    v = v * 16 + uint32_t(d);
  }
  if (digits.empty()) return std::nullopt;
  float r = float((v >> 16) & 0xff) / 255, g = float((v >> 8) & 0xff) / 255, b = float(v & 0xff) / 255;
  float mx = std::max({r, g, b}), mn = std::min({r, g, b});
  float l = (mx + mn) / 2, s = 0, h = 0;
  // Greys have no spread between channels and keep s and h at 0; the test on l also keeps both
  // divisors above zero.
  if (mx != mn && l > 0 && l < 1) s = l < 0.5f ? (mx - mn) / (2 * l) : (mx - mn) / (2 - 2 * l);
  if (mx != mn) {
    float d = mx - mn;
    // Adding 6 before the remainder keeps the hue positive when blue exceeds green: for ff0080 the
    // quotient is about -0.5, which becomes 5.5 and then 0.916 of a turn.
    if (mx == r) h = std::fmod((g - b) / d + 6, 6.0f);
    else if (mx == g) h = (b - r) / d + 2;
    else h = (r - g) / d + 4;
    h /= 6;
  }
  return gui::Hsla{h, s, l, 1};
}

namespace {

std::string_view default_icon_name(EntityIconKind k) {
  switch (k) {
    case EntityIconKind::Folder: return "folder";
    case EntityIconKind::Space: return "space";
    case EntityIconKind::Branch: return "branch";
    case EntityIconKind::Host: return "host";
    case EntityIconKind::Brain: return "brain";
    case EntityIconKind::Terminal: return "terminal";
    case EntityIconKind::Workspace: break;
  }
  return "folder";
}

// On a tile the letter is white over a given colour, but on_accent over the palette's accent.
// Without a tile the colour goes to the letter itself, which is drawn larger because it needs no
// margin.
gui::AnyElement letter_tile(std::string_view name, std::optional<gui::Hsla> color, bool background, float size) {
  const auto& p = ui::pal();
  auto box = gui::div().size(px(size)).flex().items_center().justify_center().flex_none().line_height(px(size))
                 .font_weight(gui::FontWeight::Semibold);
  if (background) {
    box.rounded(px(0.25f * size)).bg(color.value_or(p.accent)).text_size(px(0.6f * size))
        .text_color(color ? gui::Hsla{0, 0, 1, 1} : p.on_accent);
  } else {
    box.text_size(px(0.8f * size)).text_color(color.value_or(p.fg_subtle));
  }
  return box.child(gui::SharedString(initial(name)));
}

gui::AnyElement default_icon(const EntityIcon& e, std::optional<gui::Hsla> color, float size) {
  // A workspace has no icon of its own in default_icon_name, so its default is a filled letter
  // tile.
  if (e.kind == EntityIconKind::Workspace) return letter_tile(e.name, color, true, size);
  const auto& p = ui::pal();
  gui::Hsla fallback = e.kind == EntityIconKind::Terminal ? p.fg_faint : p.fg_subtle;
  return ui::icon(default_icon_name(e.kind), color.value_or(fallback), size);
}

gui::AnyElement image_element(const EntityIcon& e, float size) {
  bool tile = e.kind == EntityIconKind::Workspace || e.kind == EntityIconKind::Host;
  return gui::img(e.image).size(px(size)).flex_none().rounded(tile ? px(0.25f * size) : ui::zpx(3));
}

}  // namespace

// The order of the tests matters: the early returns settle kinds whose appearance must not be
// looked at further down.
gui::AnyElement icon_element(const EntityIcon& e, float size) {
  const api::IconAppearance& a = e.appearance;
  // These two kinds ignore the appearance completely, its colour included.
  if (e.kind == EntityIconKind::Brain || e.kind == EntityIconKind::Terminal) return default_icon(e, std::nullopt, size);
  bool drawn = !a.draw.draws_default();
  // A branch leaves its plain icon only for a drawing whose source is Custom; a colour alone
  // changes nothing.
  if (e.kind == EntityIconKind::Branch && !(drawn && a.source == api::IconSource::Custom)) return default_icon(e, std::nullopt, size);
  std::optional<gui::Hsla> color = a.color ? parse_color(*a.color) : std::nullopt;
  // Without an effective fill, workspaces and hosts get a coloured tile and the other kinds a
  // coloured glyph.
  api::IconFill fill = a.effective_fill().value_or(
      e.kind == EntityIconKind::Workspace || e.kind == EntityIconKind::Host ? api::IconFill::Background : api::IconFill::Icon);
  if (!drawn) {
    // The hub drew nothing of its own: the entity's picture, else its kind's icon.
    if (e.image) return image_element(e, size);
    return default_icon(e, color, size);
  }
  if (auto* g = std::get_if<api::IconGlyph>(&a.draw)) {
    const auto& glyphs = icon_catalog::catalog().glyphs;
    bool known = std::any_of(glyphs.begin(), glyphs.end(), [&](const auto& c) { return c.id == g->glyph; });
    // An id that the catalogue lacks falls back here, before a path to an asset is built from it.
    if (!known) return default_icon(e, color, size);
    gui::SharedString path("glyphs/" + g->glyph + ".svg");
    if (fill == api::IconFill::Icon)
      return gui::svg(path).size(px(size)).flex_none().flex_basis(gui::auto_length()).text_color(color.value_or(ui::pal().fg_subtle));
    return gui::div().size(px(size)).rounded(px(0.25f * size)).flex().items_center().justify_center().flex_none()
        .bg(color.value_or(ui::pal().accent))
        .child(gui::svg(path).size(px(0.7f * size)).flex_none().text_color(gui::Hsla{0, 0, 1, 1}));
  }
  if (std::holds_alternative<api::IconLetter>(a.draw)) return letter_tile(e.name, color, fill == api::IconFill::Background, size);
  if (auto* em = std::get_if<api::IconEmoji>(&a.draw))
    return gui::div().size(px(size)).flex().items_center().justify_center().flex_none().text_size(px(0.85f * size))
        .line_height(px(size)).child(gui::SharedString(em->emoji));
  if (std::holds_alternative<api::IconImage>(a.draw)) {
    if (e.image) return image_element(e, size);
    // The caller has not supplied the picture, so the kind's icon stands in, without the
    // appearance's colour.
    return default_icon(e, std::nullopt, size);
  }
  return default_icon(e, color, size);
}

}  // namespace entity_icon

namespace ui {

gui::Svg file_icon(std::string_view name, float size) {
  file_icon::FileKind k = file_icon::for_name(name);
  // A colour text that does not parse leaves the icon in fg_faint.
  auto c = entity_icon::parse_color(pal().is_dark ? k.dark : k.light);
  return gui::svg(gui::SharedString(std::string(k.asset))).size(gui::px(size)).flex_none().text_color(c.value_or(pal().fg_faint));
}

}  // namespace ui
