#include "views/workbench/dialogs.h"

#include "json/json.h"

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

}  // namespace views::workbench
