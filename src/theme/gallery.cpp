/*
 * Turns the embedded JSON gallery into structs once per process and answers lookups by id, by
 * position and by colour slot. The JSON_TYPE records describe the nesting that parse_gallery
 * reads, and gallery() keeps the parsed result for the rest of the run. gallery_index and
 * gallery_theme both go through gallery(), so whichever runs first pays for the parse and ends the
 * program if it fails. gallery_colors works from just the theme it is given.
 */
#include "theme/gallery.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "json/json.h"
#include "json/record.h"
#include "theme_data.h"

namespace theme {

JSON_TYPE(GalleryGroup) {
  static const auto r = json::Record<GalleryGroup>("GalleryGroup")
                            .required("id", &GalleryGroup::id)
                            .required("label", &GalleryGroup::label);
  return r;
}

JSON_TYPE(GallerySection) {
  static const auto r = json::Record<GallerySection>("GallerySection")
                            .required("id", &GallerySection::id)
                            .required("label", &GallerySection::label)
                            .required("groups", &GallerySection::groups);
  return r;
}

JSON_TYPE(GalleryTerminal) {
  static const auto r = json::Record<GalleryTerminal>("GalleryTerminal")
                            .required("foreground", &GalleryTerminal::foreground)
                            .required("cursor", &GalleryTerminal::cursor)
                            .required("cursorAccent", &GalleryTerminal::cursor_accent)
                            .required("selectionBackground", &GalleryTerminal::selection_background)
                            .required("selectionForeground", &GalleryTerminal::selection_foreground)
                            .required("ansi", &GalleryTerminal::ansi);
  return r;
}

JSON_TYPE(GalleryTheme) {
  static const auto r = json::Record<GalleryTheme>("GalleryTheme")
                            .required("id", &GalleryTheme::id)
                            .required("label", &GalleryTheme::label)
                            .required("description", &GalleryTheme::description)
                            .required("scheme", &GalleryTheme::scheme)
                            .required("section", &GalleryTheme::section)
                            .required("colors", &GalleryTheme::colors)
                            .required("extras", &GalleryTheme::extras)
                            .required("terminal", &GalleryTheme::terminal);
  return r;
}

// Sections and themes are separate lists: a theme names its section by a string, and nothing here
// checks that such a section exists.
JSON_TYPE(GalleryFile) {
  static const auto r = json::Record<GalleryFile>("GalleryFile")
                            .required("sections", &GalleryFile::sections)
                            .required("themes", &GalleryFile::themes);
  return r;
}

corvex::Result<GalleryFile> parse_gallery(std::string_view text) {
  auto r = json::from_text<GalleryFile>(text);
  if (!r) return corvex::Error(r.error().message);
  return std::move(*r);
}

const GalleryFile& gallery() {
  // A function-local static is initialised once even when threads race to it, and the result is
  // const, so indices and pointers into it stay good.
  static const GalleryFile file = [] {
    const theme_data::File* f = theme_data::find("themes/gallery.json");
    // A resource that is not found goes to the parser as empty text, so the null pointer is not
    // read.
    std::string_view text = f ? std::string_view(reinterpret_cast<const char*>(f->bytes.data()), f->bytes.size())
                              : std::string_view();
    auto r = parse_gallery(text);
    if (!r) {
      std::fprintf(stderr, "fatal: the embedded theme gallery is not valid: %s\n", r.error().message.c_str());
      std::abort();
    }
    return std::move(*r);
  }();
  return file;
}

// With a duplicate id the first theme wins. The index is a position in this gallery, so the theme
// file stores the id instead.
std::optional<std::size_t> gallery_index(std::string_view id) {
  const auto& themes = gallery().themes;
  for (std::size_t i = 0; i < themes.size(); ++i)
    if (themes[i].id == id) return i;
  return std::nullopt;
}

const GalleryTheme* gallery_theme(std::size_t index) {
  const auto& themes = gallery().themes;
  return index < themes.size() ? &themes[index] : nullptr;
}

// Goes by kColorSlots, so other keys in the theme are ignored. A theme without "menu", for
// instance, gets 0xff00ff in c[7].
ThemeColors gallery_colors(const GalleryTheme& t) {
  ThemeColors c;
  for (std::size_t i = 0; i < kBaseColorCount; ++i) {
    auto it = t.colors.find(std::string(kColorSlots[i].key));
    c[i] = it == t.colors.end() ? 0xff00ff : parse_color(it->second).value_or(0xff00ff);
  }
  return c;
}

}  // namespace theme
