/*
 * Makes the small pictures that other builders place, mostly as tinted SVG assets found by a path
 * made from a name. tool_logo looks its tool up in a fixed table and either tints the asset, hands
 * it to tool_logo_picture, or settles for a generic icon. Decoded logos live in one cache shared
 * by all calls. Avatars use a supplied picture or else the letter from initial.
 */
#include "views/ui/icons.h"

#include <unicode/unistr.h>
#include <unicode/locid.h>

#include <array>
#include <string>

#include "assets/assets.h"
#include "gui/image/image_cache.h"
#include "base/unicode_text.h"
#include "views/ui/common.h"

namespace ui {

using gui::px;

gui::Svg icon(std::string_view name, gui::Hsla color, float size) {
  std::string path;
  // The 10 covers "icons/" (6) and ".svg" (4), so the appends need no second allocation.
  path.reserve(name.size() + 10);
  path.append("icons/").append(name).append(".svg");
  return gui::svg(gui::SharedString(std::move(path))).size(px(size)).flex_none().text_color(color);
}

gui::AnyElement caret(bool expanded) {
  // The artwork points down; a closed fold turns it a quarter counter-clockwise, pointing right.
  auto c = icon("caret", pal().fg_faint, 10 * zoom());
  if (!expanded) return std::move(c).rotate_quarter_turns(1);
  return c;
}

namespace {

// Picture keeps the asset's own colours, Tinted paints it in the text colour, and Bot has no asset
// and shows the shared bot icon.
enum class LogoKind { Picture, Tinted, Bot };
struct LogoEntry {
  std::string_view id;
  LogoKind kind;
};
// For Picture and Tinted the id is also the file name under logos/, so both must change together.
// Keep the array size equal to the number of rows: a larger one adds entries with an empty id,
// which an empty tool id would match.
constexpr std::array<LogoEntry, 17> kLogos{{
    {"claude", LogoKind::Picture},   {"gemini", LogoKind::Picture}, {"kimi", LogoKind::Picture},
    {"opencode", LogoKind::Picture}, {"antigravity", LogoKind::Picture},
    {"codex", LogoKind::Tinted},     {"cursor", LogoKind::Tinted},  {"copilot", LogoKind::Tinted},
    {"qwen", LogoKind::Tinted},      {"grok", LogoKind::Tinted},    {"kilo", LogoKind::Tinted},
    {"pi", LogoKind::Bot},           {"amp", LogoKind::Bot},        {"kiro", LogoKind::Bot},
    {"devin", LogoKind::Bot},        {"aider", LogoKind::Bot},      {"commandcode", LogoKind::Bot},
}};

gui::ImageCache& logo_cache() {
  static gui::ImageCache cache(8u << 20);
  return cache;
}

}  // namespace

// The loader runs through the cache and copies the asset's bytes into a shared buffer. If the
// asset is absent or the cache reports a failure, the same path is drawn as an SVG in the text
// colour instead.
gui::AnyElement tool_logo_picture(std::string_view asset, float size) {
  std::string path(asset);
  auto r = logo_cache().get("asset:" + path, [&]() -> std::optional<gui::Bytes> {
    auto bytes = assets::find(path);
    if (!bytes) return std::nullopt;
    return std::make_shared<const std::vector<uint8_t>>(bytes->begin(), bytes->end());
  });
  if (!r.ok()) return gui::svg(gui::SharedString(std::move(path))).size(px(size)).flex_none().text_color(pal().fg);
  return gui::img(r.value()).size(px(size)).flex_none();
}

gui::AnyElement tool_logo(std::string_view tool_id, float size) {
  const auto& p = pal();
  for (const LogoEntry& e : kLogos) {
    if (e.id != tool_id) continue;
    std::string path = "logos/" + std::string(tool_id) + ".svg";
    switch (e.kind) {
      // Bot icons, like the terminal icon for unknown tools, ignore `size` and stay at 12 px times
      // the zoom.
      case LogoKind::Bot: return icon("bot", p.fg_subtle, 12 * zoom());
      case LogoKind::Tinted: return gui::svg(gui::SharedString(std::move(path))).size(px(size)).flex_none().text_color(p.fg);
      case LogoKind::Picture: return tool_logo_picture(path, size);
    }
  }
  return icon("terminal", p.fg_subtle, 12 * zoom());
}

gui::AnyElement badged_icon(gui::AnyElement main, gui::AnyElement badge, gui::Hsla badge_bg, std::optional<BadgeHover> hover,
                            float scale) {
  // Every measure below scales together. At factor 1 the 11 px holder spans 7 to 18 across and 6
  // to 17 down on the 14 px box, so it passes the 3 px right margin by 1 px.
  float z = zoom() * scale;
  auto box = gui::div().relative_().flex_none().size(px(14 * z)).mr(px(3 * z)).flex().items_center().justify_center()
                 .child(std::move(main));
  if (badge) {
    auto holder = gui::div().absolute().right(px(-4 * z)).bottom(px(-3 * z)).size(px(11 * z)).flex().items_center()
                      .justify_center().rounded(px(9999)).bg(badge_bg);
    // When the named group is hovered, the holder changes its fill along with the surface behind
    // it, so the ring around the badge stays invisible as a shape of its own.
    if (hover) {
      gui::Hsla c = hover->color;
      holder.group_hover(hover->group, [c](gui::StyleRefinement& s) { s.bg(c); });
    }
    holder.child(std::move(badge));
    box.child(std::move(holder));
  }
  return box;
}

gui::Div pill() {
  return gui::div().absolute().top(zpx(4)).bottom(zpx(4)).w(zpx(2)).rounded(px(9999)).bg(pal().accent);
}

// The probe shares ownership of the cell, so the cell outlives the caller's copy; a null cell is
// accepted and simply not written.
gui::Canvas bounds_probe(BoundsCell cell) {
  return gui::probe([cell = std::move(cell)](gui::Bounds<gui::Pixels> b, gui::Window&, gui::App&) {
    if (cell) *cell = b;
  });
}

}  // namespace ui

namespace entity_icon {

std::string initial(std::string_view name) {
  std::string_view t = unicode_text::trim(name);
  // Covers names of nothing but white space as well as empty ones.
  if (t.empty()) return "W";
  std::size_t i = 0;
  // Reads a whole code point, not a byte, so " élan" gives "É".
  char32_t c = unicode_text::next(t, i);
  std::string first;
  unicode_text::append(first, c);
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(first.data(), static_cast<int32_t>(first.size())));
  u.toUpper(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

gui::AnyElement avatar(std::string_view name, std::shared_ptr<const gui::RenderImage> picture, float size, float font_size) {
  using gui::px;
  if (picture) return gui::img(std::move(picture)).size(px(size)).flex_none().rounded(px(size / 4));
  const auto& p = ui::pal();
  return gui::div().size(px(size)).flex_none().flex().items_center().justify_center().rounded(px(size / 4)).bg(p.accent)
      .text_size(px(font_size)).font_weight(gui::FontWeight::Semibold).text_color(p.on_accent)
      .child(gui::SharedString(initial(name)));
}

}  // namespace entity_icon
