#pragma once
// Host pictures kept as text (SVG markup, or "png:" and the like with base64 bytes), the letter
// of a host's letter avatar, the host name rule, and the icons of hosts kept on this computer.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/value.h"
#include "result.h"

namespace corvex::remote {

class HostRegistry;

struct IconBytes {
  std::string kind;  // "svg", "png", "jpeg", "webp" or "gif"
  std::string bytes;
  bool operator==(const IconBytes&) const = default;
};

namespace icon_change {
struct Set {
  json::Value value;
};
struct Upload {
  std::string bytes;
};
struct FromUrl {
  std::string url;
};
struct Reset {};
}  // namespace icon_change
using IconChange = std::variant<icon_change::Set, icon_change::Upload, icon_change::FromUrl, icon_change::Reset>;

namespace registry {
std::optional<IconBytes> icon_from_text(std::string_view text);
std::optional<std::string> icon_to_text(std::string_view bytes);
// The first character upper-cased ("H" for an empty label), escaped for SVG markup.
std::string avatar_letter(std::string_view label);
// None for a blank text; a refusal for more than 64 characters.
Result<std::optional<std::string>> clean_host_name(std::string_view text);
// The five markup characters as numeric entities.
std::string escape_markup(std::string_view text);
}  // namespace registry

namespace hosts {
// The path data texts of a catalogue glyph, none when no glyph has that id.
using GlyphLookup = std::function<std::optional<std::vector<std::string>>(std::string_view id)>;

// The path data texts of the embedded icon catalogue's glyph with that id.
std::optional<std::vector<std::string>> catalogue_glyph(std::string_view id);

// The icon text of a drawn icon choice, or the refusal.
Result<std::string> local_icon_svg(const json::Value& choice, std::string_view label, const GlyphLookup& glyphs);
// Turns an icon choice for a host without a hub into its stored icon and saves it.
Result<void> apply_local_icon(const HostRegistry& registry, std::string_view label, const std::string& key,
                              const IconChange& change, const GlyphLookup& glyphs = catalogue_glyph);
}  // namespace hosts

}  // namespace corvex::remote
