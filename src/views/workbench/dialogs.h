#pragma once
// The workbench's renames on the shared prompt dialog: the request runs in the background and a
// failure keeps the dialog open with the text, the failure words first.
#include <functional>
#include <optional>
#include <string>

#include "api/client.h"
#include "views/dialogs/dialogs.h"

namespace views::workbench {

// PATCH `path` with {"name": text}; a failure reads "{failure words}: {reason}".
dialogs::Submit rename_submit(api::ApiClient client, std::string path, std::string failure_words);

}  // namespace views::workbench
