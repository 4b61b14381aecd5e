#pragma once
// The program's shared modal dialogs, on one frame: the alert, the confirmation, the details
// dialog and the prompt that asks for one line of text. Each is opened by one call; answers
// reach the caller through its callbacks, on the main thread, after the dialog has closed.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/failure.h"
#include "gui/window.h"
#include "kit/root.h"
#include "kit/text_editor.h"

namespace dialogs {

using WindowAction = std::function<void(gui::Window&, gui::App&)>;

// One message and "OK".
void alert(gui::Window& w, gui::App& cx, gui::SharedString message);
// A title, a message, "Cancel" and the confirm button; `on_confirm` runs once, only on confirm.
void confirm(gui::Window& w, gui::App& cx, gui::SharedString title, gui::SharedString message, gui::SharedString confirm_label,
             WindowAction on_confirm);

struct DetailRow {
  gui::SharedString label;
  gui::SharedString value;
};
// Label and value rows with "Copy details" (puts `copy_text` on the clipboard) and "Close".
void show_details(gui::Window& w, gui::App& cx, gui::SharedString title, std::vector<DetailRow> rows, gui::SharedString copy_text);

// ---- the prompt

// The caller's work with the text: runs on the background executor with its own copy.
using Submit = std::function<api::Result<void>(std::string text)>;
using Apply = std::function<void(const std::string& text, gui::Window&, gui::App&)>;
// Why the text cannot be used (none: it can); asked on every change and before a submit, which
// it holds back while the dialog stays open with the user's text.
using Check = std::function<std::optional<std::string>(std::string_view text)>;

struct ApplyNow {
  gui::SharedString failure_words;  // "Group name not saved"
  Apply apply;                      // changes the view at once
};

struct PromptOptions {
  gui::SharedString title;
  gui::SharedString placeholder;
  gui::SharedString value;
  gui::SharedString confirm_label = "Save";
  std::optional<gui::SharedString> hint;
  std::optional<gui::SharedString> clear_label;
  // Present: close at once, apply, submit in the background and report a failure as a notice.
  std::optional<ApplyNow> apply_now;
  std::shared_ptr<const Submit> submit;
  std::shared_ptr<const WindowAction> done;
  std::shared_ptr<const Check> check;
  bool select_all = false;

  static PromptOptions make(gui::SharedString title, Submit submit);
  PromptOptions&& with_placeholder(gui::SharedString p) && { placeholder = std::move(p); return std::move(*this); }
  PromptOptions&& with_value(gui::SharedString v) && { value = std::move(v); return std::move(*this); }
  PromptOptions&& with_confirm_label(gui::SharedString l) && { confirm_label = std::move(l); return std::move(*this); }
  PromptOptions&& with_hint(gui::SharedString h) && { hint = std::move(h); return std::move(*this); }
  PromptOptions&& with_clear_label(gui::SharedString l) && { clear_label = std::move(l); return std::move(*this); }
  PromptOptions&& with_apply_now(gui::SharedString failure_words, Apply apply) && {
    apply_now = ApplyNow{std::move(failure_words), std::move(apply)};
    return std::move(*this);
  }
  PromptOptions&& with_done(WindowAction d) && { done = std::make_shared<const WindowAction>(std::move(d)); return std::move(*this); }
  PromptOptions&& with_select_all(bool s = true) && { select_all = s; return std::move(*this); }
  PromptOptions&& with_check(Check c) && { check = std::make_shared<const Check>(std::move(c)); return std::move(*this); }
};

// The prompt's state while it is open.
struct PromptState {
  std::optional<std::string> error;
  gui::Entity<kit::TextEditor> input;
  bool busy = false;
  gui::Subscription enter;  // Enter in the input submits
  kit::DialogId dialog = 0;  // an answer once the user closed it closes nothing
};

void open_prompt(PromptOptions options, gui::Window& w, gui::App& cx);
// The one path behind Enter, "prompt-submit" (`text` none: the input's text) and "prompt-clear"
// (the empty text). Ignored while a submit runs.
void submit_prompt(const gui::Entity<PromptState>& state, const PromptOptions& options, std::optional<std::string> text,
                   gui::Window& w, gui::App& cx);

}  // namespace dialogs
