/*
 * Builds the rename prompt for a tab and pairs it with a submit callback that sends the typed text
 * to the hub and turns the answer into success or an error.
 */
#include "views/workbench/dialogs.h"

#include "api/client_impl.h"
#include "json/json.h"
#include "views/workbench/menus.h"

namespace views::workbench {

dialogs::Submit rename_submit(api::ApiClient client, std::string path) {
  // The callback owns its client and path, because it runs after this function has returned.
  return [client = std::move(client), path = std::move(path)](std::string text) -> api::Result<void> {
    // The answer is the renamed tab; one that does not read is a failure like any other.
    auto r = client.send_json_for<api::TabSummary>("PATCH", path, json::Value::object({{"name", text}}));
    if (r) return {};
    return r.take_error();
  };
}

dialogs::PromptOptions rename_tab_dialog(api::ApiClient client, const api::TabSummary& tab, dialogs::WindowAction done) {
  // The id is percent-encoded since it becomes one segment of the path.
  auto prompt = dialogs::PromptOptions::make("Rename tab", rename_submit(std::move(client), "/api/tabs/" + api::percent_encode(tab.id)))
                    .with_placeholder(gui::SharedString(automatic_tab_name(tab).text))
                    .with_value(gui::SharedString(tab.name.value_or("")))
                    .with_confirm_label("Rename")
                    .with_hint(gui::SharedString(rename_tab_description(tab)))
                    .with_select_all()
                    .with_apply_now("Tab name not saved", {})
                    .with_done(std::move(done));
  // Restore is offered only for a tab with a name of its own.
  if (tab.name) prompt.clear_label = gui::SharedString("Restore");
  return prompt;
}

}  // namespace views::workbench
