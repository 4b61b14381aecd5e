#pragma once
// The workbench's one-line prompt (rename a pane or a tab): a title, a description, a field and a
// confirm button. The request runs in the background; a failure keeps the dialog open with its text.
#include <functional>
#include <string>

#include "api/failure.h"
#include "gui/window.h"

namespace views::workbench {

struct PromptOptions {
  std::string id;  // element prefix: "{id}-input", "{id}-confirm", "{id}-error"
  std::string title;
  std::string description;
  std::string placeholder;
  std::string initial;
  std::string confirm_label;
  std::string failure_text;
  // Runs on the background executor with the entered text.
  std::function<api::Result<void>(const std::string&)> submit;
  // A second button that submits an empty text; none when empty.
  std::string secondary_label;
  // Runs on the main thread after a successful submit.
  std::function<void(gui::App&)> after_save;
};

// Stands in for the shared prompt dialog until it is swapped in.
void open_prompt(gui::Window& w, gui::App& cx, PromptOptions prompt);

}  // namespace views::workbench
