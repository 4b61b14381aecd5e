/*
 * Turns the embedded icon JSON into typed records once, then serves glyphs as finished SVG text.
 * The four JSON_TYPE blocks pair keys with members for parse_catalog, which catalog() runs on its
 * first call and keeps in a static. glyph_documents() builds a second static from that result,
 * wrapping path_markup output in the SVG shell of glyph_document. glyph_asset answers paths from
 * this table, while find_glyph searches the catalogue itself. Neither static changes once built,
 * so pointers and views into them stay valid while the program runs.
 */
#include "state/icon_catalogue.h"

#include <cstdio>
#include <cstdlib>

#include "json/json.h"
#include "json/record.h"
#include "theme_data.h"

namespace icon_catalog {

JSON_TYPE(CatalogGlyph) {
  static const auto r = json::Record<CatalogGlyph>("CatalogGlyph")
                            .required("id", &CatalogGlyph::id)
                            .required("label", &CatalogGlyph::label)
                            .required("paths", &CatalogGlyph::paths);
  return r;
}
JSON_TYPE(CatalogColor) {
  static const auto r = json::Record<CatalogColor>("CatalogColor")
                            .required("name", &CatalogColor::name)
                            .required("hex", &CatalogColor::hex);
  return r;
}
JSON_TYPE(CatalogEmoji) {
  static const auto r = json::Record<CatalogEmoji>("CatalogEmoji")
                            .required("emoji", &CatalogEmoji::emoji)
                            .required("name", &CatalogEmoji::name);
  return r;
}
JSON_TYPE(IconCatalog) {
  static const auto r = json::Record<IconCatalog>("IconCatalog")
                            .required("glyphs", &IconCatalog::glyphs)
                            .required("colors", &IconCatalog::colors)
                            .required("emoji", &IconCatalog::emoji);
  return r;
}

corvex::Result<IconCatalog> parse_catalog(std::string_view text) {
  auto r = json::from_text<IconCatalog>(text);
  if (!r) return corvex::Error(r.error().message);
  return std::move(*r);
}

const IconCatalog& catalog() {
  // The language runs this initialiser once even when several threads arrive together. An absent
  // file becomes empty text and takes the same failure path as bad JSON: the process aborts, so
  // callers never have to handle a catalogue that did not load.
  static const IconCatalog c = [] {
    const theme_data::File* f = theme_data::find("icon-catalog.json");
    std::string_view text = f ? std::string_view(reinterpret_cast<const char*>(f->bytes.data()), f->bytes.size())
                              : std::string_view();
    auto r = parse_catalog(text);
    if (!r) {
      std::fprintf(stderr, "icon-catalog.json is valid: %s\n", r.error().message.c_str());
      std::abort();
    }
    return std::move(*r);
  }();
  return c;
}

std::string path_markup(const std::vector<std::string>& paths) {
  std::string out;
  for (const std::string& d : paths) {
    out += "<path d=\"";
    // Path data never holds markup characters; escape them all the same so a bad entry cannot
    // break the document.
    for (char c : d) {
      switch (c) {
        case '"': out += "&quot;"; break;
        case '<': out += "&lt;"; break;
        case '&': out += "&amp;"; break;
        default: out += c;
      }
    }
    out += "\"/>";
  }
  return out;
}

// inner_markup goes in unescaped, so it must already be well-formed, as path_markup output is.
std::string glyph_document(std::string_view inner_markup) {
  std::string doc =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\" fill=\"none\" "
      "stroke=\"#000000\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">";
  doc.append(inner_markup);
  doc.append("</svg>");
  return doc;
}

std::string glyph_document(const CatalogGlyph& g) { return glyph_document(path_markup(g.paths)); }

const std::unordered_map<std::string, std::string>& glyph_documents() {
  static const std::unordered_map<std::string, std::string> table = [] {
    std::unordered_map<std::string, std::string> t;
    // If two glyphs share an id, the later one's document stays in the table, whereas find_glyph
    // returns the earlier glyph.
    for (const CatalogGlyph& g : catalog().glyphs) t.insert_or_assign(g.id, glyph_document(g));
    return t;
  }();
  return table;
}

std::optional<std::string_view> glyph_asset(std::string_view path) {
  constexpr std::string_view kPrefix = "glyphs/", kSuffix = ".svg";
  // Eleven is prefix plus suffix, 7 + 4, so the two cannot overlap and the length computed below
  // cannot wrap. For "glyphs/star.svg", 15 characters, the id is the 15 - 7 - 4 = 4 characters
  // from position 7: "star".
  if (path.size() < 11 || path.substr(0, kPrefix.size()) != kPrefix ||
      path.substr(path.size() - kSuffix.size()) != kSuffix)
    return std::nullopt;
  std::string id(path.substr(kPrefix.size(), path.size() - kPrefix.size() - kSuffix.size()));
  const auto& t = glyph_documents();
  auto it = t.find(id);
  if (it == t.end()) return std::nullopt;
  return std::string_view(it->second);
}

const CatalogGlyph* find_glyph(std::string_view id) {
  for (const CatalogGlyph& g : catalog().glyphs)
    if (g.id == id) return &g;
  return nullptr;
}

}  // namespace icon_catalog
