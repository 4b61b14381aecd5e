#pragma once
// The pixel size of an attached picture, read from its file header without decoding it, and the
// caption text that shows it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace blocks {

// PNG (IHDR), GIF87a/GIF89a (logical screen) and JPEG (first start-of-frame marker); none for
// other formats, data too short, or a size of zero.
std::optional<std::pair<std::uint32_t, std::uint32_t>> image_dimensions(std::string_view bytes);
// "640×480".
std::string dimension_text(std::uint32_t width, std::uint32_t height);
// A link target clicked in drawn markdown as the host opens it: a wiki target gets its encoded
// blanks back ("wiki:Meeting%20notes" → "wiki:Meeting notes"); others pass unchanged.
std::string opened_link(std::string_view target);
// A table row's text for the markdown renderer: wiki links become links to "wiki:" targets (blanks
// as "%20"), each kept in one cell.
std::string table_preview_text(std::string_view table);

}  // namespace blocks
