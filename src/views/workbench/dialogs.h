#pragma once
// The workbench's renames on the shared prompt dialog. A tab's closes at once and a failure becomes
// a notice; a pane's stays open until the hub took the name and shows a failure in the dialog.
#include <functional>
#include <optional>
#include <string>

#include "api/client.h"
#include "api/records/tab.h"
#include "views/dialogs/dialogs.h"

namespace views::workbench {

// PATCH `path` with {"name": text}; the answer must read as the tab.
dialogs::Submit rename_submit(api::ApiClient client, std::string path);

// The one dialog that renames a tab, from its strip, the sidebar, the canvas or a listing: it tells
// what an empty name falls back to; `done` runs once the hub answered.
dialogs::PromptOptions rename_tab_dialog(api::ApiClient client, const api::TabSummary& tab, dialogs::WindowAction done);

}  // namespace views::workbench
