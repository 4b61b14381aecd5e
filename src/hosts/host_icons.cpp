/*
 * Converts host pictures between raw image bytes and a one-string form, and draws the icons that
 * are built here rather than uploaded. Bytes go in through icon_to_text, which recognises the
 * format from the content, and come back through icon_from_text, which reads the prefix or the
 * leading "<". The hosts half sits on top: apply_local_icon turns each kind of change into such a
 * text, a clearing or a refusal, and only then asks the registry to save. Everything put into SVG
 * markup from a label or a JSON colour passes through escape_markup first.
 */
#include "hosts/host_icons.h"

#include <glib.h>

#include "remote/base64.h"
#include "hosts/registry.h"
#include "remote/text.h"
#include "state/icon_catalogue.h"

namespace corvex::remote {
namespace registry {

// Tells the two stored forms apart: markup if the first character after any white space is "<",
// otherwise a kind, a colon and base64. Unknown kinds, a missing colon and undecodable base64 all
// give none.
std::optional<IconBytes> icon_from_text(std::string_view text) {
  const char* p = text.data();
  const char* end = text.data() + text.size();
  while (p < end) {
    gunichar c = g_utf8_get_char_validated(p, end - p);
    // GLib returns -1 for an invalid sequence and -2 for one cut short by the end; stopping on
    // both keeps g_utf8_next_char from stepping past the text.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || !g_unichar_isspace(c)) break;
    p = g_utf8_next_char(p);
  }
  if (p < end && *p == '<') return IconBytes{"svg", std::string(text)};
  auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view kind = text.substr(0, colon);
  if (kind != "png" && kind != "gif" && kind != "jpeg" && kind != "webp") return std::nullopt;
  auto bytes = base64::decode(text.substr(colon + 1));
  if (!bytes) return std::nullopt;
  return IconBytes{std::string(kind), std::move(*bytes)};
}

std::optional<std::string> icon_to_text(std::string_view bytes) {
  // Only the first 256 bytes are searched, so an XML declaration or comment may precede the tag.
  // The cut can split a character, which matters only to this lower-cased copy.
  std::string head = ascii_lower(utf8_lossy(bytes.substr(0, 256)));
  if (head.find("<svg") != std::string::npos) {
    // SVG is stored as plain text, so the whole input has to be valid UTF-8: a lossy conversion
    // that changes anything means refusal, not a silently altered picture.
    if (utf8_lossy(bytes) != bytes) return std::nullopt;
    return std::string(bytes);
  }
  // The size is tested before substr, which throws when its start lies past the end. WebP needs
  // the offset: "RIFF", four bytes of length, then "WEBP" at byte 8.
  auto starts = [&](std::string_view sig, size_t at = 0) {
    return bytes.size() >= at + sig.size() && bytes.substr(at, sig.size()) == sig;
  };
  std::string kind;
  if (bytes.size() >= 4 && starts("\x89PNG"))
    kind = "png";
  else if (starts("\xFF\xD8"))
    kind = "jpeg";
  else if (starts("GIF8"))
    kind = "gif";
  else if (bytes.size() >= 13 && starts("RIFF") && starts("WEBP", 8))
    kind = "webp";
  else
    return std::nullopt;
  // The kind written here has to be one that icon_from_text accepts, or the stored icon could not
  // be read back.
  return kind + ":" + base64::encode(bytes);
}

std::string escape_markup(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&#38;"; break;
      case '<': out += "&#60;"; break;
      case '>': out += "&#62;"; break;
      case '"': out += "&#34;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Works on a repaired copy, since the GLib calls need valid UTF-8. Upper-casing can yield more
// than one character ("ß" becomes "SS"), so the result is a string, and it is escaped last: "&co"
// gives "&#38;".
std::string avatar_letter(std::string_view label) {
  std::string valid = utf8_lossy(label);
  const char* p = valid.c_str();
  while (*p && g_unichar_isspace(g_utf8_get_char(p))) p = g_utf8_next_char(p);
  if (!*p) return "H";
  const char* next = g_utf8_next_char(p);
  gchar* upper = g_utf8_strup(p, next - p);
  std::string letter(upper);
  g_free(upper);
  return escape_markup(letter);
}

// Splits the text at white space and joins the words with single spaces, so "  My   host " becomes
// "My host".
Result<std::optional<std::string>> clean_host_name(std::string_view text) {
  std::string valid = utf8_lossy(text);
  std::string out, word;
  size_t chars = 0;
  const char* p = valid.c_str();
  auto flush = [&] {
    if (word.empty()) return;
    if (!out.empty()) out += ' ';
    out += word;
    word.clear();
  };
  while (*p) {
    gunichar c = g_utf8_get_char(p);
    const char* next = g_utf8_next_char(p);
    if (g_unichar_isspace(c))
      flush();
    else
      word.append(p, next - p);
    p = next;
  }
  // The last word has no white space after it to flush it.
  flush();
  if (out.empty()) return std::optional<std::string>();
  // Counted after the joining and in characters, not bytes: dropped spaces do not use up the
  // limit, and accented letters count once.
  chars = g_utf8_strlen(out.c_str(), static_cast<gssize>(out.size()));
  if (chars > 64) return fail("A host name has at most 64 characters.");
  return std::optional<std::string>(std::move(out));
}

}  // namespace registry

namespace hosts {
namespace {

// Null for a value that is not an object as well as for a missing key, so callers need no type
// check of their own.
const json::Value* member(const json::Value& v, std::string_view key) {
  return v.is_object() ? v.find(key) : nullptr;
}
// A member of another type counts as absent, which lets the defaults in local_icon_svg apply.
std::optional<std::string> text_at(const json::Value& v, std::string_view key) {
  const auto* m = member(v, key);
  if (m && m->is_string()) return m->as_string();
  return std::nullopt;
}

// The tag is left open: each user adds its own attributes, if any, and the closing ">".
constexpr const char* kSvgOpen =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\"";

}  // namespace

std::optional<std::vector<std::string>> catalogue_glyph(std::string_view id) {
  if (const auto* glyph = icon_catalog::find_glyph(id)) return glyph->paths;
  return std::nullopt;
}

Result<std::string> local_icon_svg(const json::Value& choice, std::string_view label, const GlyphLookup& glyphs) {
  const auto fill = text_at(choice, "fill");
  // Anything but "icon", a missing fill included, means a coloured tile with a white drawing;
  // "icon" draws in the colour itself with no background.
  const bool tile = !(fill && *fill == "icon");
  // The colour comes from a JSON value; escaped so that it can only ever be an attribute value.
  const std::string colour =
      registry::escape_markup(text_at(choice, "color").value_or(tile ? "#db2777" : "#8b8d98"));
  const json::Value* shape = member(choice, "shape");
  std::optional<std::string> type = shape ? text_at(*shape, "type") : std::nullopt;
  const std::string rect = "<rect width=\"24\" height=\"24\" rx=\"6\" fill=\"" + colour + "\"/>";

  // An absent type equals neither string, so a choice without a usable shape ends at the refusal
  // below. Past a match, shape cannot be null.
  if (type == "letter") {
    const std::string letter = registry::avatar_letter(label);
    // Centred by a shift of the baseline: the SVG renderer this program draws with (librsvg)
    // ignores dominant-baseline and would put the letter in the tile's top half.
    std::string text_open =
        "<text x=\"12\" y=\"12\" dy=\"0.35em\" text-anchor=\"middle\" "
        "font-family=\"Inter, system-ui, sans-serif\" ";
    // The baseline shift follows the font size: at 15 it is 5.25, which puts the baseline at
    // 17.25.
    if (tile)
      return std::string(kSvgOpen) + ">" + rect + text_open + "font-size=\"15\" font-weight=\"600\" fill=\"#ffffff\">" +
             letter + "</text></svg>";
    return std::string(kSvgOpen) + ">" + text_open + "font-size=\"17\" font-weight=\"600\" fill=\"" + colour + "\">" +
           letter + "</text></svg>";
  }
  if (type == "glyph") {
    const std::string id = text_at(*shape, "glyph").value_or("");
    // An empty lookup function is treated like an unknown id; calling it would throw.
    auto paths = glyphs ? glyphs(id) : std::nullopt;
    if (!paths) return fail("Unknown icon.");
    // The catalogue's own path markup, so the stored document stays on one line.
    const std::string markup = icon_catalog::path_markup(*paths);
    // Scaling the 24-unit glyph by 0.7 gives 16.8, and 3.6 on either side makes up 24 again, so it
    // sits centred. The stroke of 2.4 shrinks to 1.68.
    if (tile)
      return std::string(kSvgOpen) + ">" + rect +
             "<g transform=\"translate(3.6 3.6) scale(0.7)\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2.4\" "
             "stroke-linecap=\"round\" stroke-linejoin=\"round\">" +
             markup + "</g></svg>";
    return std::string(kSvgOpen) + " fill=\"none\" stroke=\"" + colour +
           "\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">" + markup + "</svg>";
  }
  return fail("Emoji need this host in this computer's hub; pick an icon or upload a picture.");
}

// Each refusal returns before the registry is touched, so a failed change leaves the stored icon
// as it was.
Result<void> apply_local_icon(const HostRegistry& registry, std::string_view label, const std::string& key,
                              const IconChange& change, const GlyphLookup& glyphs) {
  FieldChange icon;
  if (const auto* set = std::get_if<icon_change::Set>(&change)) {
    auto text = local_icon_svg(set->value, label, glyphs);
    if (!text) return text.error();
    icon = FieldChange::set(std::move(*text));
  } else if (const auto* up = std::get_if<icon_change::Upload>(&change)) {
    // The limit is on the raw bytes, exactly 512 KB still passing; the base64 text that gets
    // stored is about a third longer.
    if (up->bytes.size() > 524288) return fail("Icons can be at most 512 KB.");
    auto text = registry::icon_to_text(up->bytes);
    if (!text) return fail("Pick a PNG, JPEG, GIF, WebP or SVG image.");
    icon = FieldChange::set(std::move(*text));
  } else if (std::holds_alternative<icon_change::FromUrl>(change)) {
    return fail("Add this host to this computer's hub to take its icon from a URL.");
  } else {
    icon = FieldChange::clear();
  }
  // The look has another field besides the icon, and keep() leaves that one alone.
  return registry.set_host_look(key, FieldChange::keep(), icon);
}

}  // namespace hosts
}  // namespace corvex::remote
