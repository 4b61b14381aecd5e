#pragma once
// The read-only dialog of an archived conversation's last status note.
#include <optional>
#include <vector>

#include "api/records/progress.h"
#include "views/dialogs/dialogs.h"

namespace dialogs {

struct ArchivedConversation {
  gui::SharedString title;
  std::vector<gui::SharedString> summary;
  std::vector<api::ConversationStep> steps;
  std::vector<gui::SharedString> files_written;
  std::optional<gui::SharedString> space;  // none: the space was removed
  std::optional<gui::SharedString> branch;
  std::optional<gui::SharedString> last_action;
  WindowAction open_space;  // empty: no "Open its space"
  WindowAction resume;      // empty: no "Resume"
};

void show_archived_conversation(gui::Window& w, gui::App& cx, ArchivedConversation conversation);

}  // namespace dialogs
