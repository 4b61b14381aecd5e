#pragma once
// An agent's plan folded into the groups the details show: In progress, To do and Done.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "api/records/progress.h"

namespace step_rows {

enum class StepGroupKind : std::uint8_t { InProgress, Todo, Done };

struct StepGroup {
  StepGroupKind kind = StepGroupKind::Todo;
  std::vector<std::size_t> steps;  // indices into the step list, in its order
  bool operator==(const StepGroup&) const = default;
};

std::string_view id_word(StepGroupKind kind);  // "progress", "todo", "done"
std::string_view title(StepGroupKind kind);    // "In progress", "To do", "Done"
// The index of the group's fold flag among the details flags (2, 3, 4).
std::uint8_t section_index(StepGroupKind kind);

// The non-empty groups in kind order. With `allow_in_progress`, the first current step that is not
// done is in progress alone; every other open step is to do; done steps are done.
std::vector<StepGroup> build(const std::vector<api::ConversationStep>& steps, bool allow_in_progress);

}  // namespace step_rows
