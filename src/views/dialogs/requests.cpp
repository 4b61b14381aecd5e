/*
 * Builds the prompts that ask for a model name, a due date or a dashboard title, together with the
 * work each does on confirm. The model prompt sends nothing itself and hands the name to a
 * callback, while the other two call the hub from their submit function and report a failure as
 * the returned result. The lambdas own what they capture, because they run long after the function
 * that made them has returned.
 */
#include "views/dialogs/requests.h"

#include "api/client.h"
#include "api/records/dashboard.h"
#include "api/records/issue_write.h"
#include "api/records/tab.h"
#include "state/prompt_checks.h"
#include "base/unicode_text.h"

namespace dialogs {

namespace {

constexpr std::string_view kBadModel = "A model name has no spaces or shell characters.";
constexpr std::string_view kBadDate = "Write the date as YYYY-MM-DD, like 2026-12-01.";

// A PATCH whose answer must read as `Record`.
template <class Record>
api::Result<void> patch(const api::ApiClient& client, const std::string& path, json::Value body) {
  auto answer = client.send_json("PATCH", path, body);
  if (!answer) return answer.take_error();
  if (!answer->has_value()) return api::Failure("PATCH " + path + " answered nothing");
  auto record = Record::from_value(**answer);
  if (!record) return api::Failure(record.error().message);
  return {};
}

}  // namespace

PromptOptions model_prompt(std::optional<std::string> current, std::string_view tool_name,
                           std::function<void(std::optional<std::string>, gui::Window&, gui::App&)> set_model) {
  // Nothing goes to the hub: the check holds a bad name in the dialog, and a good one applies at once.
  auto options = PromptOptions::make("Model", [](std::string) -> api::Result<void> { return {}; });
  return std::move(options)
      .with_check([](std::string_view text) -> std::optional<std::string> {
        // Blank text passes here because it is a real choice: it stands for no model name. Only
        // text that is neither blank nor a valid name gets the message.
        if (model_name::check(text) || unicode_text::trim(text).empty()) return std::nullopt;
        return std::string(kBadModel);
      })
      .with_placeholder("deepseek/deepseek-chat")
      .with_value(gui::SharedString(current.value_or("")))
      .with_confirm_label("Use model")
      .with_hint(gui::SharedString("Any model " + std::string(tool_name) + " takes, as it names it (provider/model for most)."))
      .with_apply_now("Model not set",
                      [set_model = std::move(set_model)](const std::string& text, gui::Window& w, gui::App& cx) {
                        auto name = model_name::check(text);
                        // Repeats the test of the check above, so a bad name never reaches
                        // `set_model`. Blank text goes on with an empty `name`.
                        if (!name && !unicode_text::trim(text).empty()) return;
                        if (set_model) set_model(name, w, cx);
                      })
      .with_select_all();
}

PromptOptions due_date_prompt(std::shared_ptr<const api::ApiClient> client, std::string issue_id, std::optional<std::string> current,
                              WindowAction reload) {
  auto options = PromptOptions::make("Due date", [client, issue_id](std::string text) -> api::Result<void> {
    api::IssuePatch p;
    // Blank text sends an explicit removal rather than a patch with the field left unset. The text
    // "2026-12-01" takes the other branch and is parsed to a day.
    if (unicode_text::trim(text).empty()) {
      p.due_date = api::IssuePatch::Removed{};
    } else {
      auto day = due_date::parse(text);
      // Returns before the request, so an unreadable day never reaches the hub.
      if (!day) return api::Failure(std::string(kBadDate));
      p.due_date = *day;
    }
    auto r = client->patch_issue(issue_id, p);
    if (!r) return r.take_error();
    return {};
  });
  return std::move(options)
      .with_placeholder("YYYY-MM-DD")
      .with_value(gui::SharedString(current.value_or("")))
      .with_confirm_label("Set")
      .with_hint("A day as YYYY-MM-DD; empty clears it.")
      .with_done(std::move(reload));
}

Submit rename_dashboard_submit(std::shared_ptr<const api::ApiClient> client, std::string dashboard, std::function<void()> changed) {
  return [client, dashboard, changed](std::string text) {
    auto r = patch<api::Dashboard>(*client, "/api/dashboards/" + api::percent_encode(dashboard), json::Value::object({{"title", text}}));
    // Views waiting on dashboards reload either way, so a failure shows the unchanged title.
    if (changed) changed();
    return r;
  };
}

PromptOptions rename_dashboard_prompt(std::shared_ptr<const api::ApiClient> client, std::string dashboard, std::string title,
                                      std::function<void()> changed, WindowAction done) {
  return PromptOptions::make("Rename dashboard", rename_dashboard_submit(std::move(client), std::move(dashboard), std::move(changed)))
      .with_value(gui::SharedString(std::move(title)))
      .with_confirm_label("Rename")
      .with_select_all()
      .with_done(std::move(done));
}

}  // namespace dialogs
