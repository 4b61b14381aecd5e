/*
 * Turns icon descriptions into drawable elements and scales menu sizes by the current zoom.
 * entity_icon makes the choice from the entity's kind, its appearance and its image, then hands
 * over to a letter tile, an image or a named icon. When the requested drawing is unavailable it
 * falls back to default_icon. Zoom and palette are read at call time, so elements must be rebuilt
 * to pick up a change.
 */
#include "views/menu_draw.h"

#include <string>

#include "state/shell_prefs.h"

namespace menu_draw {

// Zoom is a percentage: at 150, 14 becomes 21. The result is final pixels and must not be scaled
// again.
float zoomed(float px_at_100) { return px_at_100 * static_cast<float>(state::zoom::current()) / 100.0f; }

// The colour is set on the svg itself, so one inherited from a parent has no effect.
gui::AnyElement icon(std::string_view name, gui::Hsla color, gui::Pixels size) {
  std::string path = "icons/";
  path += name;
  path += ".svg";
  return gui::svg(gui::SharedString(std::move(path))).size(size).flex_none().text_color(color);
}

}  // namespace menu_draw

#include <cctype>

#include "state/icon_catalogue.h"
#include "theme/palette.h"

namespace menu_draw {

namespace {

// The casts matter because std::isspace is undefined for negative char values, which bytes of
// non-ASCII text can be. The result is a view into the caller's text.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

const gui::Hsla kWhite{0, 0, 1, 1};

// Takes the first UTF-8 character, whose length follows from its lead byte: 0xC3 >> 5 is 6, so "é"
// takes two bytes. The min guards against a name cut off mid-character. Only ASCII letters are
// uppercased, and a blank name gives "W".
std::string first_letter(std::string_view name) {
  name = trim(name);
  if (name.empty()) return "W";
  unsigned char c = static_cast<unsigned char>(name.front());
  std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
  std::string out(name.substr(0, std::min(len, name.size())));
  if (len == 1) out[0] = static_cast<char>(std::toupper(c));
  return out;
}

gui::AnyElement letter_tile(std::string_view name, std::optional<gui::Hsla> color, bool background, gui::Pixels size) {
  const auto& p = theme::palette();
  auto d = gui::div();
  d.flex().flex_none().items_center().justify_center().size(size).line_height(size)
      .font_weight(gui::FontWeight::Semibold);
  if (background) {
    // The letter is white on a given colour, but uses the theme's matching colour on the accent.
    d.rounded(size * 0.25f).bg(color.value_or(p.accent)).text_size(size * 0.6f).text_color(color ? kWhite : p.on_accent);
  } else {
    d.text_size(size * 0.8f).text_color(color.value_or(p.fg_subtle));
  }
  d.child(gui::SharedString(first_letter(name)));
  return d;
}

std::string_view default_icon_name(EntityKind kind) {
  switch (kind) {
    case EntityKind::Folder: return "folder";
    case EntityKind::Space: return "space";
    case EntityKind::Branch: return "branch";
    // default_icon draws a letter tile for this kind before asking for a name, so the empty string
    // is not turned into a path.
    case EntityKind::Workspace: return "";
    case EntityKind::Host: return "host";
    case EntityKind::Brain: return "brain";
    case EntityKind::Terminal: return "terminal";
  }
  return "space";
}

gui::AnyElement default_icon(EntityKind kind, std::string_view name, std::optional<gui::Hsla> color, gui::Pixels size) {
  const auto& p = theme::palette();
  if (kind == EntityKind::Workspace) return letter_tile(name, color, true, size);
  return icon(default_icon_name(kind), color.value_or(kind == EntityKind::Terminal ? p.fg_faint : p.fg_subtle), size);
}

// The image is not checked here; entity_icon calls this only with one that is set.
gui::AnyElement image_icon(const std::shared_ptr<const gui::RenderImage>& image, EntityKind kind, gui::Pixels size) {
  bool round = kind == EntityKind::Workspace || kind == EntityKind::Host;
  return gui::img(image).size(size).flex_none().rounded(round ? size * 0.25f : zpx(3));
}

}  // namespace

// Accepts exactly six hex digits after trimming spaces and leading '#' signs: " #1A2b3C " passes,
// while "#fff" and eight-digit forms give nullopt.
std::optional<gui::Hsla> parse_color(std::string_view text) {
  text = trim(text);
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 6) return std::nullopt;
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  auto value = theme::parse_color(text);
  if (!value) return std::nullopt;
  return theme::to_hsla(*value);
}

gui::AnyElement entity_icon(const std::optional<api::IconAppearance>& appearance, std::string_view name,
                            const std::shared_ptr<const gui::RenderImage>& image, EntityKind kind, gui::Pixels size) {
  const auto& p = theme::palette();
  // These kinds ignore both appearance and image.
  if (kind == EntityKind::Brain || kind == EntityKind::Terminal) return default_icon(kind, name, std::nullopt, size);
  const bool has_draw = appearance.has_value();
  // A branch keeps its default icon unless the appearance was set as custom; any other source is
  // ignored, along with the image.
  if (kind == EntityKind::Branch && !(has_draw && appearance->source == api::IconSource::Custom))
    return default_icon(kind, name, std::nullopt, size);
  if (!has_draw) return image ? image_icon(image, kind, size) : default_icon(kind, name, std::nullopt, size);
  const auto& a = *appearance;
  // An unreadable colour counts as none, so the theme's colours apply.
  std::optional<gui::Hsla> color = a.color ? parse_color(*a.color) : std::nullopt;
  bool background = kind == EntityKind::Workspace || kind == EntityKind::Host;
  // The outer fill wins over the custom one, and the kind's default holds only when neither is
  // set.
  if (a.fill) background = *a.fill == api::IconFill::Background;
  else if (a.custom && a.custom->fill) background = *a.custom->fill == api::IconFill::Background;

  if (const auto* g = std::get_if<api::IconGlyph>(&a.draw)) {
    // A glyph missing from the catalogue falls back before a path is built from it, keeping the
    // chosen colour.
    if (!icon_catalog::find_glyph(g->glyph)) return default_icon(kind, name, color, size);
    gui::SharedString path("glyphs/" + g->glyph + ".svg");
    if (!background) return gui::svg(path).size(size).flex_none().text_color(color.value_or(p.fg_subtle));
    return gui::div().flex().flex_none().items_center().justify_center().size(size).rounded(size * 0.25f)
        .bg(color.value_or(p.accent)).child(gui::svg(path).size(size * 0.7f).flex_none().text_color(kWhite));
  }
  if (std::holds_alternative<api::IconLetter>(a.draw)) return letter_tile(name, color, background, size);
  // Emoji are drawn without the colour or the background.
  if (const auto* e = std::get_if<api::IconEmoji>(&a.draw))
    return gui::div().flex().flex_none().items_center().justify_center().size(size).text_size(size * 0.85f)
        .line_height(size).child(gui::SharedString(e->emoji));
  // An image appearance without a loaded image shows the kind's default, without the chosen
  // colour.
  if (std::holds_alternative<api::IconImage>(a.draw))
    return image ? image_icon(image, kind, size) : default_icon(kind, name, std::nullopt, size);
  return default_icon(kind, name, color, size);
}

}  // namespace menu_draw
