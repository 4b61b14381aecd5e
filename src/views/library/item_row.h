#pragma once
// One library item as a compact row: its kind's mark, title, detail line, age and, for pull or
// merge requests, a button that opens the request on its forge.
#include <cstdint>
#include <optional>
#include <string>

#include "api/records/library.h"
#include "gui/element.h"

namespace library {

// `label` names the agent behind the item; `chip_bg` is the pull request chip's badge colour.
gui::Div item_row(const std::string& id, const api::LibraryItem& item, const std::optional<std::string>& label, std::int64_t now_ms,
                  bool highlighted, gui::Hsla chip_bg);

// Milliseconds since the epoch by the wall clock (0 before it).
std::int64_t wall_now_ms();

}  // namespace library
