#pragma once
// The live view a pane shows: a terminal or a chat from the shared pool, or, where no live view
// exists, the pane's kind and title.
#include <map>
#include <string>
#include <vector>

#include "api/records/tab.h"
#include "gui/window.h"
#include "views/file_view/file_view.h"

namespace views::workbench {

class Workbench;

// The file views of a workbench's panes by "{pane}:{path}:{scheme}", and the signature of the
// agents behind the files the active tab shows (a change has every view fetch again).
struct FileViewSlots {
  struct Slot {
    gui::Entity<file_view::FileView> view;
    gui::Subscription keep_open;
  };
  std::map<std::string, Slot> views;
  std::string signature;
};

// Looks the pane's view up in the pool (creating it when missing), binds a terminal to the pane
// and, for the focused pane with a focus pending, moves the keyboard there after this update.
gui::AnyElement pane_view(Workbench& me, const api::TabSummary& tab, const api::PaneSummary& pane, gui::Window& w,
                          gui::Context<Workbench>& cx);
// The pool keys the frame shows: the active tab's non-file panes, none while the canvas is shown.
// Also lets go of the file views of panes no tab holds any more.
std::vector<std::string> wanted_view_keys(const Workbench& me, const api::TabSummary* tab);

}  // namespace views::workbench
