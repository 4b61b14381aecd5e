#pragma once
// The prompts that ask the hub for one change: the model of a launch, the due date of an issue,
// and the names of tabs and dashboards. (The issue page's "Link a URL" and the workbench's
// "Rename pane" are their own.)
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "views/dialogs/dialogs.h"

namespace api {
class ApiClient;
}

namespace dialogs {

// "Model": apply-first; a valid name (or an empty text, the tool's default) reaches `set_model` at
// once, an invalid one changes nothing and shows "Model not set: …".
PromptOptions model_prompt(std::optional<std::string> current, std::string_view tool_name,
                           std::function<void(std::optional<std::string>, gui::Window&, gui::App&)> set_model);

// "Due date": checks the day and patches the issue; an empty text clears the due date.
PromptOptions due_date_prompt(std::shared_ptr<const api::ApiClient> client, std::string issue_id, std::optional<std::string> current,
                              WindowAction reload);

// The rename of a dashboard; the text goes to the hub exactly as typed (a tab's rename is the
// workbench's). `changed` runs after the request, succeeded or not (the callers wake the "dashboards" topic).
Submit rename_dashboard_submit(std::shared_ptr<const api::ApiClient> client, std::string dashboard, std::function<void()> changed);

// The prompt around it.
PromptOptions rename_dashboard_prompt(std::shared_ptr<const api::ApiClient> client, std::string dashboard, std::string title,
                                      std::function<void()> changed, WindowAction done);

}  // namespace dialogs
