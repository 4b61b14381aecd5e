#pragma once
// The end of a file view's save: the hub's answer to the write. A conflict (the file changed on
// disk) asks whether to overwrite; any other failure is a window notification; a success moves
// the pane's draft onto the written text, still marked unsaved when the user typed meanwhile,
// and has the hub colour the text afresh.
#include <functional>
#include <string>

#include "api/failure.h"
#include "api/records/file_source.h"
#include "gui/app.h"

namespace file_save {

// What finishing a save reads and writes of the file view that saved.
struct SavingView {
  std::string pane;  // the pane's id: the key of its draft
  std::string path;  // the file the view shows
  std::string text;  // the file text the view holds
  bool saving = false;
  bool highlight_requested = false;  // the once-per-view guard of the colouring request
};

// The view's own steps. Both are called on the UI thread; `save_overwriting` from the conflict
// dialog, later, so it must hold the view weakly.
struct ViewActions {
  std::function<void(gui::Window&, gui::App&)> save_overwriting;
  std::function<void(gui::App&)> request_highlight;
};

void finish_save(SavingView& view, const ViewActions& actions, const api::Result<api::FileSaveResult>& result,
                 const std::string& written, gui::Window& window, gui::App& cx);

}  // namespace file_save
