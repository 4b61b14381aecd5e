#pragma once
// The runners settings page: this host's runner manager switch, one card per runner host with its
// runners (state, labels, current job, start / stop / restart / take over / remove, the log), the
// add-runner form of each host and the form that adds a host. The page keeps the hub's runners
// overview current (at once, then on each "runners" change or every 15 s) and never edits it: every
// change goes to the hub, and the reload that follows shows the result.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "api/client.h"
#include "api/records/runners.h"
#include "gui/app.h"
#include "gui/element.h"
#include "json/value.h"

namespace kit {
class TextEditor;
}

namespace runners_settings {

inline constexpr const char* kSshPlaceholder = "ci-box";

// One host's open add-runner form.
struct AddRunnerForm {
  gui::Entity<kit::TextEditor> repo_input, name_input, labels_input, cpu_input, memory_input;
  std::vector<gui::Subscription> subscriptions;
  std::optional<std::string> error;                  // the last failed add request
  std::optional<std::vector<std::string>> warnings;  // a success that came with warnings
  bool ephemeral = false;
  bool registering = false;
  std::uint64_t generation = 0;  // a form closed and opened again is another form to an answer
};

class RunnersSettings {
 public:
  static gui::Entity<RunnersSettings> make(gui::App& cx, api::ApiClient api, gui::WindowId window);
  RunnersSettings(api::ApiClient api, gui::WindowId window);

  gui::AnyElement render(gui::Window& window, gui::Context<RunnersSettings>& cx);

  // ---- actions (main thread)
  void set_manager(bool enabled, gui::Context<RunnersSettings>& cx);
  void forget_host(const std::string& id, const std::string& name, gui::Context<RunnersSettings>& cx);
  void remove_runner(const api::RunnerSummary& runner, bool github_only, gui::Context<RunnersSettings>& cx);
  // action: "start", "stop", "restart" or "take-over"; nothing while the runner is busy.
  void runner_action(const api::RunnerSummary& runner, const std::string& action, gui::Context<RunnersSettings>& cx);
  // The add-host click: reads the form and sends it when the destination is valid.
  void submit_host(gui::Context<RunnersSettings>& cx);
  void add_host(std::optional<std::string> ssh, std::optional<std::string> run_as, gui::Context<RunnersSettings>& cx);
  void choose_where(bool over_ssh, bool was_current, gui::Context<RunnersSettings>& cx);
  // The add-runner forms.
  void toggle_runner_form(const std::string& host_id, gui::Context<RunnersSettings>& cx);
  void close_runner_form(const std::string& host_id, gui::Context<RunnersSettings>& cx);
  void set_ephemeral(const std::string& host_id, bool on, gui::Context<RunnersSettings>& cx);
  void submit_runner(const std::string& host_id, gui::Context<RunnersSettings>& cx);
  void add_runner(const std::string& host_id, json::Value body, gui::Context<RunnersSettings>& cx);
  // The confirmations of a runner row and a host card.
  void confirm_remove_runner(const api::RunnerSummary& runner, const api::RunnerHostSummary& host, gui::Window& window,
                             gui::Context<RunnersSettings>& cx);
  void confirm_forget_host(const api::RunnerHostRef& host, gui::Window& window, gui::Context<RunnersSettings>& cx);

  // The destination typed, when the form needs one, and whether it may be sent.
  std::string ssh_text(gui::App& cx) const;
  bool destination_ok(gui::App& cx) const;

  // ---- what the page holds (read by the render and by tests)
  api::ApiClient api;
  gui::WindowId window;
  std::optional<api::RunnersOverview> overview;
  bool load_failed = false;
  std::set<std::string> busy;  // runner keys with a write under way
  std::map<std::string, AddRunnerForm> forms;
  bool manager_busy = false;
  bool adding_host = false;
  std::optional<std::string> add_host_error;
  bool host_over_ssh = true;
  gui::Entity<kit::TextEditor> ssh_input, run_as_input;
  std::uint32_t loads = 0;  // answers applied, failed ones included (tests)
  std::uint64_t form_generations = 0;  // the last generation given to an opened form

 private:
  // Runs a hub write for the page and its window: `finish` first, then a failure notice
  // "{label}: …", then the runners topic moves so the overview reloads.
  template <class Finish>
  void run_action(std::string label, std::function<api::Result<void>(const api::ApiClient&)> request, Finish finish,
                  gui::Context<RunnersSettings>& cx);
  void start_loading(gui::Context<RunnersSettings>& cx);

  gui::AnyElement manager_section(gui::Context<RunnersSettings>& cx);
  gui::AnyElement hosts_section(gui::Context<RunnersSettings>& cx);
  gui::AnyElement add_host_section(gui::Context<RunnersSettings>& cx);
  gui::AnyElement host_card(const api::RunnerHostSummary& host, const std::string& manager_id, gui::Context<RunnersSettings>& cx);
  gui::AnyElement runner_row(const api::RunnerSummary& runner, const api::RunnerHostSummary& host, const std::string& manager_id,
                             bool last, gui::Context<RunnersSettings>& cx);
  gui::AnyElement runner_form(const std::string& host_id, const AddRunnerForm& form, gui::Context<RunnersSettings>& cx);

  gui::Task<void> load_task_;
  std::vector<gui::Subscription> subscriptions_;
};

// The note line of the page's empty and failure messages: 12 px in fg-subtle, 1 rem above and below.
gui::AnyElement note_line(const std::string& text);
// The three placeholder rows "runner-0" to "runner-2" shown while the overview loads.
std::vector<gui::AnyElement> loading_rows();
// A 240 px box holding `input`, its border in the danger colour when `invalid`.
gui::AnyElement input_cell(const gui::Entity<kit::TextEditor>& input, const std::string& id, bool invalid);
// One 26 px icon button of a runner row: "runner-{action}-{key}", half transparent while busy.
gui::Div action_button(const std::string& key, bool busy, const std::string& action, const std::string& icon,
                       const std::string& label);

}  // namespace runners_settings
