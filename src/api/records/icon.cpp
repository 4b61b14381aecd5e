/*
 * Binds the icon types to their JSON form and implements the readers and writers declared for
 * them. Each JSON_TYPE body builds a static table on its first call and keeps it for later ones.
 * The tables nest: an appearance holds a drawn shape and perhaps a custom choice, which holds a
 * shape of its own, and a shape is one of six records picked by its "type" word. Reading goes
 * through the shared records helpers, while writing hands the object to the JSON writer.
 */
#include "api/records/icon.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

namespace {

// The fallback keeps an unfamiliar word from failing the whole appearance. A source of "shared"
// reads as Default and is named "default" from then on, so the original word is lost.
const json::Enum<IconSource>& sources() {
  static const auto t = json::Enum<IconSource>("IconSource", {{"custom", IconSource::Custom},
                                                              {"detected", IconSource::Detected},
                                                              {"inherited", IconSource::Inherited},
                                                              {"default", IconSource::Default}})
                            .other(IconSource::Default);
  return t;
}

// Unlike sources(), this table has no fallback, so a word other than "icon" or "background"
// matches no fill.
const json::Enum<IconFill>& fills() {
  static const json::Enum<IconFill> t("IconFill",
                                      {{"icon", IconFill::Icon}, {"background", IconFill::Background}});
  return t;
}

}  // namespace

JSON_TYPE(IconSource) { return sources(); }
JSON_TYPE(IconFill) { return fills(); }

std::string_view wire_name(IconSource source) { return sources().name_of(source); }
std::string_view wire_name(IconFill fill) { return fills().name_of(fill); }

JSON_TYPE(IconGlyph) {
  static const auto r =
      json::Record<IconGlyph>::variant("IconShape::Glyph").required("glyph", &IconGlyph::glyph);
  return r;
}
JSON_TYPE(IconLetter) {
  static const auto r = json::Record<IconLetter>::variant("IconShape::Letter");
  return r;
}
JSON_TYPE(IconEmoji) {
  static const auto r =
      json::Record<IconEmoji>::variant("IconShape::Emoji").required("emoji", &IconEmoji::emoji);
  return r;
}
JSON_TYPE(IconImage) {
  static const auto r =
      json::Record<IconImage>::variant("IconShape::Image").required("url", &IconImage::url);
  return r;
}
JSON_TYPE(IconDefault) {
  static const auto r = json::Record<IconDefault>::variant("IconShape::Default");
  return r;
}
// Holds no fields, so neither the unfamiliar "type" word nor the data beside it survives a read.
JSON_TYPE(IconUnknown) {
  static const auto r = json::Record<IconUnknown>::variant("IconShape::Unknown");
  return r;
}

// The "type" word picks the record that reads the rest: "image" leads to IconImage, which then
// requires "url". A word outside the five listed becomes IconUnknown instead of an error, which
// draws_default() treats like IconDefault.
JSON_TYPE(IconShape) {
  static const auto u = json::Union<IconShape>("IconShape", "type")
                            .variant<IconGlyph>("glyph")
                            .variant<IconLetter>("letter")
                            .variant<IconEmoji>("emoji")
                            .variant<IconImage>("image")
                            .variant<IconDefault>("default")
                            .other<IconUnknown>("unknown");
  return u;
}

JSON_TYPE(IconCustom) {
  static const auto r = json::Record<IconCustom>("IconCustom")
                            .required("shape", &IconCustom::shape)
                            .optional("color", &IconCustom::color)
                            .write_null()
                            .optional_default("fill", &IconCustom::fill);
  return r;
}

// Each write_null applies to the field named just before it, so "custom" and "color" are written
// as null when empty. It must stay directly behind its field when the chain is edited.
JSON_TYPE(IconAppearance) {
  static const auto r = json::Record<IconAppearance>("IconAppearance")
                            .optional("custom", &IconAppearance::custom)
                            .write_null()
                            .required("source", &IconAppearance::source)
                            .required("draw", &IconAppearance::draw)
                            .optional("color", &IconAppearance::color)
                            .write_null()
                            .optional_default("fill", &IconAppearance::fill);
  return r;
}

// The source plays no part here. With no fill of its own and a custom fill of Background the
// result is Background; a custom choice without a fill gives none, just as having no custom choice
// does.
std::optional<IconFill> IconAppearance::effective_fill() const {
  if (fill) return fill;
  if (custom) return custom->fill;
  return std::nullopt;
}

corvex::Result<IconShape> IconShape::from_json(std::string_view text) {
  return records::read_text<IconShape>(text);
}
corvex::Result<IconShape> IconShape::from_value(const json::Value& value) {
  return records::read_value<IconShape>(value);
}
void IconShape::to_json(json::Writer& out) const { out.write(*this); }

corvex::Result<IconCustom> IconCustom::from_json(std::string_view text) {
  return records::read_text<IconCustom>(text);
}
corvex::Result<IconCustom> IconCustom::from_value(const json::Value& value) {
  return records::read_value<IconCustom>(value);
}
void IconCustom::to_json(json::Writer& out) const { out.write(*this); }

corvex::Result<IconAppearance> IconAppearance::from_json(std::string_view text) {
  return records::read_text<IconAppearance>(text);
}
corvex::Result<std::optional<IconAppearance>> IconAppearance::from_json_optional(std::string_view text) {
  // Reading into an optional keeps two cases apart: null is a success holding nothing, while
  // malformed text is a failed Result.
  return records::read_text<std::optional<IconAppearance>>(text);
}
corvex::Result<IconAppearance> IconAppearance::from_value(const json::Value& value) {
  return records::read_value<IconAppearance>(value);
}
void IconAppearance::to_json(json::Writer& out) const { out.write(*this); }

}  // namespace api
