#pragma once
// The live editors of files open for editing in workbench panes, kept for the application's life
// so that a rebuilt file view takes over the same editor (its unsaved text and undo history), and
// the panes the workbench wants opened straight in edit mode. One application global, created by
// the first write; reads of a missing global answer as if it were empty. Main thread only.
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "gui/app.h"

namespace kit {
class TextEditor;
}

namespace file_drafts {

struct FileDraft {
  std::string path;       // the file the draft answers for
  std::string base_text;  // the text as last loaded or saved
  gui::Entity<kit::TextEditor> editor;
  double base_mtime_ms = 0;
  bool modified = false;
};

struct FileDrafts {
  std::unordered_map<std::string, FileDraft> drafts;  // by pane id
  std::unordered_set<std::string> editing_requests;
};

std::optional<FileDraft> get(const gui::App& cx, const std::string& pane, const std::string& path);
void set(gui::App& cx, const std::string& pane, std::optional<FileDraft> draft);
void set_modified(gui::App& cx, const std::string& pane, bool modified);
// Whether the pane holds edits not saved: closing it would lose them. An editor whose text equals
// the file loses nothing.
bool has_unsaved(const gui::App& cx, const std::string& pane);
void request_editing(gui::App& cx, const std::string& pane);
bool take_editing_request(gui::App& cx, const std::string& pane);
void discard_panes(gui::App& cx, const std::vector<std::string>& panes);

}  // namespace file_drafts
