#pragma once
// The library search: a dialog with one field over the items that match it, walked with the
// arrow keys and picked with Enter or a click. Picking closes the dialog and hands over the item.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "api/records/library.h"
#include "gui/window.h"
#include "kit/text_editor.h"

namespace library {

using OnPick = std::function<void(const api::LibraryItem&, gui::Window&, gui::App&)>;

class LibrarySearch {
 public:
  std::vector<api::LibraryItem> items;
  std::string query;
  gui::Entity<kit::TextEditor> input;
  std::unordered_map<std::string, std::string> labels;  // conversation id to agent label
  OnPick on_pick;
  std::size_t selected = 0;
  gui::Subscription subscription;
  gui::ScrollHandle scroll;  // the result list's, for its scrollbar
  bool focused_once = false;
  gui::WindowId window{};

  // Builds the field and the view and opens the dialog.
  static gui::Entity<LibrarySearch> open(std::vector<api::LibraryItem> items, std::unordered_map<std::string, std::string> labels,
                                         OnPick on_pick, gui::Window& w, gui::App& cx);

  // The highlighted position for `count` matches.
  std::size_t highlighted(std::size_t count) const;
  void move_selection(int delta, std::size_t count, gui::Context<LibrarySearch>& cx);
  gui::AnyElement render(gui::Window& w, gui::Context<LibrarySearch>& cx);
};

// Picks the result at `index` of the current matches: closes the dialog and runs on_pick.
void pick_result(gui::Entity<LibrarySearch> view, std::size_t index, gui::Window& w, gui::App& cx);

// "Pull & merge requests, files, commits…", or with "Updates to review" in studio mode.
std::string search_placeholder(bool studio);

}  // namespace library
