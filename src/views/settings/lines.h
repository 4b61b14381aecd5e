#pragma once
// The rows of a plain list of text lines on a settings page: one quiet 12 px line per row, a thin
// divider between rows.
#include <string>
#include <vector>

#include "gui/element.h"

namespace settings {

std::vector<gui::AnyElement> line_rows(const std::vector<std::string>& lines);

}  // namespace settings
