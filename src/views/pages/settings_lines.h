#pragma once
// The rows of a plain list of text lines on a settings page: one row per line, in order, at least
// 40 px tall, 12 px text in fg-subtle, a 1 px divider under every row but the last.
#include <string>
#include <vector>

#include "gui/element.h"

namespace settings {

std::vector<gui::AnyElement> line_rows(const std::vector<std::string>& lines);

}  // namespace settings
