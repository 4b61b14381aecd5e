/*
 * Finishes a save once the hub has answered. Failure leaves the draft as it is and tells the user,
 * while success rebases the draft on the written text and asks for fresh highlighting.
 */
#include "views/documents/file_save.h"

#include "gui/window.h"
#include "kit/root.h"
#include "kit/text_editor.h"
#include "state/documents/file_drafts.h"
#include "views/dialogs/dialogs.h"

namespace file_save {

void finish_save(SavingView& view, const ViewActions& actions, const api::Result<api::FileSaveResult>& result,
                 const std::string& written, gui::Window& window, gui::App& cx) {
  view.saving = false;
  if (!result.ok()) {
    if (result.error().is_status(409)) {
      // Copied because the dialog runs its callback after this function has returned, when the
      // `actions` reference may no longer be valid.
      auto again = actions.save_overwriting;
      dialogs::confirm(window, cx, "Overwrite the file?",
                       "It changed on disk since you opened it (an agent may have written it). Saving replaces those "
                       "changes with yours.",
                       "Overwrite", [again](gui::Window& w, gui::App& app) {
                         if (again) again(w, app);
                       });
    } else {
      kit::push_notification(window, cx, api::failure_text("File not saved", result.error()));
    }
    window.refresh();
    return;
  }
  // Only a draft based on the text the view holds is this save's: one loaded again since is not.
  if (auto draft = file_drafts::get(cx, view.pane, view.path); draft && draft->base_text == view.text) {
    std::string now = draft->editor.read(cx).text();
    draft->base_text = written;
    draft->base_mtime_ms = result.value().mtime_ms;
    // Compared with what was written, not with the old base: if "ab" was saved and the editor now
    // holds "abc", the draft stays modified.
    draft->modified = now != written;
    file_drafts::set(cx, view.pane, std::move(*draft));
  }
  // Cleared before the request, since a set flag means that the colouring was already asked for.
  view.highlight_requested = false;
  if (actions.request_highlight) actions.request_highlight(cx);
  window.refresh();
}

}  // namespace file_save
