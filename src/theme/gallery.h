#pragma once
// The gallery of named themes embedded in the program, parsed once on first use.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/fwd.h"
#include "result.h"
#include "theme/palette.h"

namespace theme {

struct GalleryGroup {
  std::string id;
  std::string label;
};

struct GallerySection {
  std::string id;
  std::string label;
  std::vector<GalleryGroup> groups;
};

struct GalleryTerminal {
  std::string foreground, cursor, cursor_accent, selection_background, selection_foreground;
  std::vector<std::string> ansi;
};

struct GalleryTheme {
  std::string id, label, description, scheme, section;
  std::map<std::string, std::string> colors;
  std::map<std::string, std::string> extras;
  GalleryTerminal terminal;
};

struct GalleryFile {
  std::vector<GallerySection> sections;
  std::vector<GalleryTheme> themes;
};

// Parses a gallery document (the embedded one, or a test's).
corvex::Result<GalleryFile> parse_gallery(std::string_view text);

// The embedded gallery; the first call parses it. A gallery that does not parse is a defect of
// the build and stops the program.
const GalleryFile& gallery();
std::optional<std::size_t> gallery_index(std::string_view id);
const GalleryTheme* gallery_theme(std::size_t index);

// The theme's fourteen base colours; a missing or unparsable one is magenta.
ThemeColors gallery_colors(const GalleryTheme& t);

JSON_TYPE(GalleryGroup);
JSON_TYPE(GallerySection);
JSON_TYPE(GalleryTerminal);
JSON_TYPE(GalleryTheme);
JSON_TYPE(GalleryFile);

}  // namespace theme
