#pragma once
// Element builders of the file view: the path chip, the message placeholder and the rows of the
// line lists. Pure functions of their arguments and the palette.
#include <cstdint>
#include <string>
#include <vector>

#include "gui/element.h"
#include "state/documents/written_files.h"

namespace file_view {

// A chip 24 px high: the file-type icon (a check mark while `copied`), then the display path as
// folder part and name; the tooltip is the full path, or "Copied".
gui::Div path_chip(gui::SharedString id, const std::string& full_path, const std::string& display_path, bool copied);

// A full-size centred message with the "document" icon.
gui::AnyElement placeholder(std::string message);

// How the line rows are drawn (already zoomed).
struct LineParams {
  bool numbers = true;
  float gutter = 0;
  float line_height = 20;
  std::uint32_t foreground = 0x888888;
};

// One row of the unwrapped list: exactly one line high, never wrapping.
gui::AnyElement preview_row(const highlight::HighlightedText& line, std::size_t index, const LineParams& p);
std::vector<gui::AnyElement> preview_rows(const std::vector<highlight::HighlightedText>& lines, std::size_t from,
                                          std::size_t to, const LineParams& p);
// One row of the wrapped list: the full width, at least one line high, its text wrapping.
gui::AnyElement wrapped_row(const highlight::HighlightedText& line, std::size_t index, const LineParams& p);

}  // namespace file_view
