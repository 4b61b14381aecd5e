// A host's add-runner form: six rows, checked as the user types, and the buttons under them.
#include "kit/controls.h"
#include "kit/text_editor.h"
#include "state/settings/runners.h"
#include "views/settings/rows.h"
#include "views/settings/runners_settings.h"
#include "views/ui/common.h"

namespace runners_settings {

using gui::px;
using gui::rems;
using ui::zpx;
using Ctx = gui::Context<RunnersSettings>;
using Weak = gui::WeakEntity<RunnersSettings>;

// Draws the open form from `form` and the current text of its inputs. Nothing is stored here: the
// validity flags are worked out again on each draw, and every change goes through a page method
// that gets the host's id.
gui::AnyElement RunnersSettings::runner_form(const std::string& host_id, const AddRunnerForm& form, Ctx& cx) {
  const auto& p = ui::pal();
  gui::App& app = cx.app();
  Weak weak = cx.weak_entity();
  std::string repo = input_text(form.repo_input.read(app).text());
  // Each limit is parsed against its own maximum, and the result is used twice: it reddens that
  // cell's border and it blocks the submit button.
  bool cpu_bad = parse_limit(form.cpu_input.read(app).text(), kCpuLimitMax).is_invalid();
  bool memory_bad = parse_limit(form.memory_input.read(app).text(), kMemoryLimitMax).is_invalid();
  // Warnings block sending because they mean the add already went through: the form stays only to
  // show them, and a second send would repeat the request. `registering` blocks a second click
  // while the first request is under way.
  bool sendable = is_repository(repo) && !cpu_bad && !memory_bad && !form.registering && !form.warnings;

  auto block = gui::div().flex().flex_col().border_b(px(1)).border_color(ui::with_alpha(p.line, 0.6f));
  // An empty repository keeps the normal border, so a freshly opened form does not start out red;
  // the cell turns red once something is typed that is not a repository.
  block.child(settings::setting_row("Repository", "A private repository your gh login administers (owner/name)",
                                    input_cell(form.repo_input, "runner-repo-" + host_id, !repo.empty() && !is_repository(repo)), false));
  block.child(settings::setting_row("Name", "Empty: the host and the repository's name", input_cell(form.name_input, "runner-name-" + host_id, false),
                                    false));
  block.child(settings::setting_row("Labels", "Comma separated; self-hosted, Linux and the arch's come with it",
                                    input_cell(form.labels_input, "runner-labels-" + host_id, false), false));
  block.child(settings::setting_row(
      "Ephemeral", "One job, then the manager registers it again with a clean work dir",
      kit::switch_toggle(app, gui::SharedString("runner-ephemeral-" + host_id), form.ephemeral,
                         [weak, host_id](bool on, gui::Window&, gui::App& a) {
                           // The handler captures the host's id and not `form`, which refers to an
                           // entry of the page's `forms` map and may be erased before the click
                           // comes.
                           weak.update(a, [&](RunnersSettings& me, Ctx& c) { me.set_ephemeral(host_id, on, c); });
                         }),
      false));
  block.child(settings::setting_row("CPU limit", "Percent of one CPU (200 is two); empty for none. Builds always run at low priority",
                                    input_cell(form.cpu_input, "runner-cpu-" + host_id, cpu_bad), false));
  block.child(settings::setting_row("Memory limit", "Percent of the host's memory; empty for none. Docker jobs are not limited by these",
                                    input_cell(form.memory_input, "runner-memory-" + host_id, memory_bad), false));

  auto buttons = gui::div().flex().flex_row().justify_end().gap(rems(0.5f));
  // After a success with warnings there is nothing left to cancel, so the same button reads
  // "Done"; in both cases it closes the form.
  buttons.child(kit::Button(gui::SharedString("runner-cancel-" + host_id), gui::SharedString(std::string(form.warnings ? "Done" : "Cancel")))
                    .variant(kit::ButtonVariant::Ghost)
                    .text_color(p.fg_subtle)
                    .on_click([weak, host_id](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                      weak.update(a, [&](RunnersSettings& me, Ctx& c) { me.close_runner_form(host_id, c); });
                    })
                    .build(app));
  buttons.child(kit::Button(gui::SharedString("runner-submit-" + host_id), gui::SharedString(std::string(form.registering ? "Registering\u2026" : "Add runner")))
                    .variant(kit::ButtonVariant::Primary)
                    .disabled(!sendable)
                    .on_click([weak, host_id](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                      weak.update(a, [&](RunnersSettings& me, Ctx& c) { me.submit_runner(host_id, c); });
                    })
                    .build(app));
  auto submit = gui::div().flex().flex_col().gap(rems(0.5f)).py(rems(1)).child(std::move(buttons));
  std::optional<std::pair<std::string, gui::Hsla>> message;
  // One message at most: an error hides the warnings of an earlier answer. The warnings are not in
  // the danger colour, since the runner was added.
  if (form.error) message.emplace(*form.error, p.danger);
  else if (form.warnings) message.emplace(added_message(*form.warnings), p.fg_subtle);
  // Without a message no element is added, so the column's gap leaves no empty space under the
  // buttons.
  if (message)
    submit.child(gui::div()
                     .id(gui::SharedString("runner-message-" + host_id))
                     .text_size(zpx(12))
                     .text_color(message->second)
                     .child(gui::SharedString(message->first)));
  block.child(std::move(submit));
  return block;
}

}  // namespace runners_settings
