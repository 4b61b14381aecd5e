#pragma once
// The kit's root view, around each window's own root: it draws the window's content, then the
// dialog layer (a stack of modal dialogs and sheets), popovers and the notification list.
//
//   auto root = kit::Root::make(cx, gui::AnyView(workbench));   // the window's root view
//   kit::root_of(window)->update(cx, [](kit::Root& r, auto& c) { r.push_notification("Saved", c); });
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "gui/window.h"

namespace kit {

namespace dialog {
GUI_ACTION(dialog, Cancel);
GUI_ACTION(dialog, FocusNext);
GUI_ACTION(dialog, FocusPrevious);
}  // namespace dialog

// Registers the dialog actions and binds Escape in the "Dialog" (and "Popover") context, Tab and
// shift-Tab in "Dialog".
void init_dialogs(gui::App& cx);

// A dialog's content, built afresh on every draw.
struct DialogContent {
  // Text in the kit's title style, or the caller's own element; empty: no title row.
  gui::AnyElement title;
  gui::AnyElement body;
  gui::AnyElement footer;  // empty: no footer row
  // Tab moves through every tab stop drawn inside the dialog, in tree order, and never leaves it;
  // these handles stand in until the dialog has been drawn once.
  std::vector<gui::FocusHandle> focus_order = {};
  // This frame's width, in place of the one the dialog was opened with (a zoom that changed).
  std::optional<gui::Pixels> width = std::nullopt;
  // Asked first by Escape, wherever the focus is in the dialog: true when the content took it
  // (closed a menu of its own), and the dialog stays open.
  std::function<bool(gui::Window&, gui::App&)> on_cancel = {};
  // The field the dialog is typed into: whenever the focus would rest on the dialog itself (a
  // press on its frame or padding), it goes back there, so typing and the field's keys go on.
  // Unset: the dialog keeps it.
  std::optional<gui::FocusHandle> home_focus = std::nullopt;
};
using DialogBuilder = std::function<DialogContent(gui::Window&, gui::App&)>;

enum class DialogPlacement : uint8_t { Center, SheetRight, SheetBottom };

struct DialogOptions {
  // Unset: the kit's 480 px at the theme's scale.
  std::optional<gui::Pixels> width = std::nullopt;
  DialogPlacement placement = DialogPlacement::Center;
  bool close_on_overlay_click = false;
  // The kit's own close button ("dialog-close") at the top right corner.
  bool close_button = true;
};

// Names one opened dialog for as long as the root lives; 0 names none. A request made for a
// dialog keeps its id and closes it by that id, so that an answer arriving after the user closed
// it (and perhaps opened another) closes nothing else.
using DialogId = uint64_t;

class Root {
 public:
  static gui::Entity<Root> make(gui::App& cx, gui::AnyView content);
  explicit Root(gui::AnyView content) : content_(std::move(content)) {}

  // ---- dialogs (also sheets): the top one has focus, takes keys, closes with Escape
  DialogId open_dialog(DialogOptions options, DialogBuilder build, gui::Window& w, gui::Context<Root>& cx);
  DialogId open_sheet(gui::Pixels width, DialogBuilder build, gui::Window& w, gui::Context<Root>& cx) {
    return open_dialog({width, DialogPlacement::SheetRight, true}, std::move(build), w, cx);
  }
  // Closes the top dialog (the user's Escape, a dialog's own Cancel).
  void close_dialog(gui::Window& w, gui::Context<Root>& cx);
  // What would give the focus back to `from` (a surface that is going) gives it to `to` instead.
  void hand_on_focus(gui::FocusId from, std::optional<gui::FocusId> to);
  // Closes dialog `id` wherever it is in the stack; false, and nothing changes, when it is no
  // longer open.
  bool close_dialog(DialogId id, gui::Window& w, gui::Context<Root>& cx);
  bool dialog_open(DialogId id) const;
  std::size_t dialog_count() const { return dialogs_.size(); }

  // ---- popovers: content at a point, closed by a click outside or Escape
  void open_popover(gui::SharedString id, gui::Point<gui::Pixels> at, std::function<gui::AnyElement(gui::Window&, gui::App&)> build,
                    gui::Window& w, gui::Context<Root>& cx);
  void close_popover(gui::Window& w, gui::Context<Root>& cx);
  bool popover_open() const { return popover_.has_value(); }

  // ---- notifications: plain text toasts that stack and time out
  void push_notification(gui::SharedString text, gui::Context<Root>& cx,
                         std::chrono::milliseconds timeout = std::chrono::milliseconds(4000));
  // A notification that a later one with the same key replaces in place, its time restarted, so a
  // repeated step (a zoom key held down) shows one card, not a pile.
  void push_notification(gui::SharedString key, gui::SharedString text, gui::Context<Root>& cx,
                         std::chrono::milliseconds timeout = std::chrono::milliseconds(4000));
  std::vector<gui::SharedString> notifications() const;
  // The notifications stand clear above these elements while a frame draws one of them reaching
  // into the notifications' column: a program's own pile of cards in the same corner, a banner
  // along the bottom.
  void keep_notifications_above(std::vector<gui::SharedString> element_ids) { above_ = std::move(element_ids); }

  gui::AnyElement render(gui::Window& w, gui::Context<Root>& cx);

 private:
  struct Dialog {
    uint64_t id;
    DialogOptions options;
    DialogBuilder build;
    gui::FocusHandle focus;
    std::optional<gui::FocusId> restore;
  };
  struct Popover {
    gui::SharedString id;
    gui::Point<gui::Pixels> at;
    std::function<gui::AnyElement(gui::Window&, gui::App&)> build;
    gui::FocusHandle focus;
    std::optional<gui::FocusId> restore;
  };
  struct Toast {
    uint64_t id;
    gui::SharedString key;  // empty: never replaced
    gui::SharedString text;
    gui::Task<void> expiry;
    bool fading = false;
  };
  gui::AnyView content_;
  std::vector<Dialog> dialogs_;
  std::optional<Popover> popover_;
  std::vector<Toast> toasts_;
  std::vector<gui::SharedString> above_;
  float above_top_ = -1;         // the highest top edge in the way in the last such frame; -1: none
  bool above_measured_ = false;  // measured since the notifications appeared
  uint64_t next_id_ = 1;
};

// The kit root of a window whose root view is one.
std::optional<gui::Entity<Root>> root_of(gui::Window& w);

// The same operations on a window's kit root; false (0) when the window has none.
DialogId open_dialog(gui::Window& w, gui::App& cx, DialogOptions options, DialogBuilder build);
// Closes the window's topmost dialog: only for the top dialog's own controls, never from an answer.
bool close_dialog(gui::Window& w, gui::App& cx);
// Closes dialog `id`; false when it is no longer open (or the window has no root).
bool close_dialog(gui::Window& w, gui::App& cx, DialogId id);
bool dialog_open(gui::Window& w, gui::App& cx, DialogId id);
// A menu that opened a dialog and went: the dialog gives the focus back where the menu would have.
void hand_on_focus(gui::Window& w, gui::App& cx, gui::FocusId from, std::optional<gui::FocusId> to);
bool push_notification(gui::Window& w, gui::App& cx, gui::SharedString text,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(4000));
bool push_notification(gui::Window& w, gui::App& cx, gui::SharedString key, gui::SharedString text,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(4000));

}  // namespace kit
