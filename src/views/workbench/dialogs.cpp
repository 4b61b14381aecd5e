#include "views/workbench/dialogs.h"

#include "json/json.h"
#include "views/workbench/menus.h"

namespace views::workbench {

dialogs::Submit rename_submit(api::ApiClient client, std::string path, std::string failure_words) {
  return [client = std::move(client), path = std::move(path), words = std::move(failure_words)](std::string text) -> api::Result<void> {
    auto r = client.send_json("PATCH", path, json::Value::object({{"name", text}}));
    if (r) return {};
    api::Failure f = r.take_error();
    f.message = api::failure_text(words, f);
    return f;
  };
}

dialogs::PromptOptions rename_tab_dialog(api::ApiClient client, const api::TabSummary& tab, dialogs::WindowAction done) {
  auto prompt = dialogs::PromptOptions::make("Rename tab", rename_submit(std::move(client), "/api/tabs/" + api::percent_encode(tab.id),
                                                                          "Tab name not saved"))
                    .with_placeholder(gui::SharedString(automatic_tab_name(tab).text))
                    .with_value(gui::SharedString(tab.name.value_or("")))
                    .with_confirm_label("Rename")
                    .with_hint(gui::SharedString(rename_tab_description(tab)))
                    .with_select_all()
                    .with_done(std::move(done));
  if (tab.name) prompt.clear_label = gui::SharedString("Restore");
  return prompt;
}

}  // namespace views::workbench
