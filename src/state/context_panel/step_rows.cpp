/*
 * Sorts plan steps by index into up to three groups and gives each group its words and fold-flag
 * index. build copies no step, so its result is only meaningful beside the list it was given.
 */
#include "state/context_panel/step_rows.h"

#include <optional>

namespace step_rows {

std::string_view id_word(StepGroupKind kind) {
  switch (kind) {
    case StepGroupKind::InProgress: return "progress";
    case StepGroupKind::Todo: return "todo";
    case StepGroupKind::Done: return "done";
  }
  // Reached only by a value outside the enum, which then counts as to do; title falls back the
  // same way.
  return "todo";
}

std::string_view title(StepGroupKind kind) {
  switch (kind) {
    case StepGroupKind::InProgress: return "In progress";
    case StepGroupKind::Todo: return "To do";
    case StepGroupKind::Done: return "Done";
  }
  return "To do";
}

// Depends on the enumerator order: InProgress is 0 and gives 2, Done is 2 and gives 4.
std::uint8_t section_index(StepGroupKind kind) { return static_cast<std::uint8_t>(static_cast<std::uint8_t>(kind) + 2); }

std::vector<StepGroup> build(const std::vector<api::ConversationStep>& steps, bool allow_in_progress) {
  std::optional<std::size_t> current;
  if (allow_in_progress)
    for (std::size_t i = 0; i < steps.size(); ++i)
      if (!steps[i].done && steps[i].current) {
        current = i;
        break;
      }
  StepGroup progress{StepGroupKind::InProgress, {}}, todo{StepGroupKind::Todo, {}}, done{StepGroupKind::Done, {}};
  if (current) progress.steps.push_back(*current);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].done) {
      done.steps.push_back(i);
    } else if (i != current) {
      todo.steps.push_back(i);
    }
  }
  std::vector<StepGroup> out;
  for (auto* g : {&progress, &todo, &done})
    if (!g->steps.empty()) out.push_back(std::move(*g));
  return out;
}

}  // namespace step_rows
