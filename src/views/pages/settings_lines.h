#pragma once
// A plain list of text lines inside a settings card (found folders, notes): one 40 px row per
// line, a divider under all but the last.
//
//   settings::card(settings::line_rows({"~/code/api", "~/code/web"}))
#include <string>
#include <vector>

#include "gui/element.h"

namespace settings {

std::vector<gui::AnyElement> line_rows(const std::vector<std::string>& lines);

}  // namespace settings
