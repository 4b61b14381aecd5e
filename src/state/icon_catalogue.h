#pragma once
// The fixed vocabulary of custom icons: stroked line glyphs, colour swatches and emoji, and each
// glyph as a standalone SVG document for the asset path "glyphs/{id}.svg".
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "json/fwd.h"
#include "result.h"

namespace icon_catalog {

struct CatalogGlyph {
  std::string id;
  std::string label;
  std::vector<std::string> paths;  // path data in a 24 x 24 box, stroked
};

struct CatalogColor {
  std::string name;
  std::string hex;
};

struct CatalogEmoji {
  std::string emoji;
  std::string name;  // search words
};

struct IconCatalog {
  std::vector<CatalogGlyph> glyphs;
  std::vector<CatalogColor> colors;
  std::vector<CatalogEmoji> emoji;
};

JSON_TYPE(CatalogGlyph);
JSON_TYPE(CatalogColor);
JSON_TYPE(CatalogEmoji);
JSON_TYPE(IconCatalog);

corvex::Result<IconCatalog> parse_catalog(std::string_view text);
// The embedded catalogue, parsed on first use (from any thread).
const IconCatalog& catalog();
// One self-closing path element per path data string.
std::string path_markup(const std::vector<std::string>& paths);
std::string glyph_document(const CatalogGlyph& glyph);
// The 24 × 24 stroke document around already built markup.
std::string glyph_document(std::string_view inner_markup);
const std::unordered_map<std::string, std::string>& glyph_documents();
// The glyph document for "glyphs/{id}.svg", or none.
std::optional<std::string_view> glyph_asset(std::string_view path);
const CatalogGlyph* find_glyph(std::string_view id);

}  // namespace icon_catalog
