#pragma once
// The icon of a workspace, group, space or host: the user's own choice and what the hub settled on.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "json/fwd.h"
#include "result.h"

namespace json {
class Value;
class Writer;
}  // namespace json

namespace api {

// Where the drawn appearance comes from; every word the reader does not know is Default.
enum class IconSource { Custom, Detected, Inherited, Default };

// What the colour paints.
enum class IconFill { Icon, Background };

JSON_TYPE(IconSource);
JSON_TYPE(IconFill);

std::string_view wire_name(IconSource source);
std::string_view wire_name(IconFill fill);

// The shapes an icon may take.
struct IconGlyph {  // a glyph of the icon catalogue, by its id
  std::string glyph;
  bool operator==(const IconGlyph&) const = default;
};
struct IconLetter {  // a letter of the item's name on a tile
  bool operator==(const IconLetter&) const = default;
};
struct IconEmoji {
  std::string emoji;
  bool operator==(const IconEmoji&) const = default;
};
struct IconImage {
  std::string url;
  bool operator==(const IconImage&) const = default;
};
struct IconDefault {  // the item kind's own icon
  bool operator==(const IconDefault&) const = default;
};
struct IconUnknown {  // a "type" word this client does not know; drawn like IconDefault
  bool operator==(const IconUnknown&) const = default;
};

// What is drawn: a union tagged by "type".
class IconShape
    : public std::variant<IconGlyph, IconLetter, IconEmoji, IconImage, IconDefault, IconUnknown> {
 public:
  using variant::variant;
  IconShape() : variant(IconDefault{}) {}

  // Drawn as the item kind's own icon.
  bool draws_default() const {
    return std::holds_alternative<IconDefault>(*this) || std::holds_alternative<IconUnknown>(*this);
  }

  static corvex::Result<IconShape> from_json(std::string_view text);
  static corvex::Result<IconShape> from_value(const json::Value& value);
  void to_json(json::Writer& out) const;

  bool operator==(const IconShape& o) const {
    return static_cast<const variant&>(*this) == static_cast<const variant&>(o);
  }
};
JSON_TYPE(IconShape);

// The user's own choice for an item.
struct IconCustom {
  IconShape shape;
  std::optional<std::string> color;
  std::optional<IconFill> fill;

  static corvex::Result<IconCustom> from_json(std::string_view text);
  static corvex::Result<IconCustom> from_value(const json::Value& value);
  void to_json(json::Writer& out) const;

  bool operator==(const IconCustom&) const = default;
};
JSON_TYPE(IconCustom);

struct IconAppearance {
  std::optional<IconCustom> custom;
  IconSource source = IconSource::Default;
  IconShape draw;
  std::optional<std::string> color;
  std::optional<IconFill> fill;

  // The fill to draw with: this appearance's own, else the custom choice's, else none (the item
  // kind's default).
  std::optional<IconFill> effective_fill() const;

  static corvex::Result<IconAppearance> from_json(std::string_view text);
  // An "appearance" that the hub may send as null: null gives none.
  static corvex::Result<std::optional<IconAppearance>> from_json_optional(std::string_view text);
  static corvex::Result<IconAppearance> from_value(const json::Value& value);
  void to_json(json::Writer& out) const;

  bool operator==(const IconAppearance&) const = default;
};
JSON_TYPE(IconAppearance);

}  // namespace api
