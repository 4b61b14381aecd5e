#pragma once
// The caption text that shows an attached picture's size, and the link and table texts of drawn markdown.
#include <cstdint>
#include <string>
#include <string_view>

namespace blocks {

// "640×480".
std::string dimension_text(std::uint32_t width, std::uint32_t height);
// A link target clicked in drawn markdown as the host opens it: a wiki target gets its encoded
// blanks back ("wiki:Meeting%20notes" → "wiki:Meeting notes"); others pass unchanged.
std::string opened_link(std::string_view target);
// A table row's text for the markdown renderer: wiki links become links to "wiki:" targets (blanks
// as "%20"), each kept in one cell.
std::string table_preview_text(std::string_view table);

}  // namespace blocks
