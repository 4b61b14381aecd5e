#pragma once
// The workbench's renames on the shared prompt dialog: the request runs in the background and a
// failure keeps the dialog open with the text, the failure words first.
#include <functional>
#include <optional>
#include <string>

#include "api/client.h"
#include "api/records/tab.h"
#include "views/dialogs/dialogs.h"

namespace views::workbench {

// PATCH `path` with {"name": text}; a failure reads "{failure words}: {reason}".
dialogs::Submit rename_submit(api::ApiClient client, std::string path, std::string failure_words);

// The one dialog that renames a tab, from its strip, the sidebar, the canvas or a listing: it tells
// what an empty name falls back to; `done` runs after a save.
dialogs::PromptOptions rename_tab_dialog(api::ApiClient client, const api::TabSummary& tab, dialogs::WindowAction done);

}  // namespace views::workbench
