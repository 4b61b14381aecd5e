#pragma once
// Text fields: the single-line text input and the multi-line editor (text areas whose rows grow
// between a minimum and a maximum, and the code editor with line numbers and outside highlights).
// One view type serves all three; the options pick the shape.
//
//   auto name = kit::TextEditor::make(cx, kit::EditorOptions::input("Name"));
//   sub = cx.subscribe(name, [](Me& me, auto, const kit::EditorEvent& e, auto& cx) {...});
//
// Keys arrive as actions in the "Input" key context (kit::init binds them), text and composition
// through the window's input handler.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/action.h"
#include "gui/window.h"
#include "kit/edit_state.h"

namespace kit {

namespace input {
// The six standard actions.
GUI_ACTION(input, Cut);
GUI_ACTION(input, Copy);
GUI_ACTION(input, Paste);
GUI_ACTION(input, Undo);
GUI_ACTION(input, Redo);
GUI_ACTION(input, SelectAll);
// Motion and deletion.
GUI_ACTION(input, MoveLeft);
GUI_ACTION(input, MoveRight);
GUI_ACTION(input, MoveUp);
GUI_ACTION(input, MoveDown);
GUI_ACTION(input, SelectLeft);
GUI_ACTION(input, SelectRight);
GUI_ACTION(input, SelectUp);
GUI_ACTION(input, SelectDown);
GUI_ACTION(input, MoveWordLeft);
GUI_ACTION(input, MoveWordRight);
GUI_ACTION(input, SelectWordLeft);
GUI_ACTION(input, SelectWordRight);
GUI_ACTION(input, MoveLineStart);
GUI_ACTION(input, MoveLineEnd);
GUI_ACTION(input, SelectLineStart);
GUI_ACTION(input, SelectLineEnd);
GUI_ACTION(input, MoveDocStart);
GUI_ACTION(input, MoveDocEnd);
GUI_ACTION(input, SelectDocStart);
GUI_ACTION(input, SelectDocEnd);
GUI_ACTION(input, PageUp);
GUI_ACTION(input, PageDown);
GUI_ACTION(input, Backspace);
GUI_ACTION(input, Delete);
GUI_ACTION(input, DeleteWordBackward);
GUI_ACTION(input, DeleteWordForward);
GUI_ACTION(input, DeleteToLineStart);
GUI_ACTION(input, Enter);
GUI_ACTION(input, SecondaryEnter);
GUI_ACTION(input, Newline);
GUI_ACTION(input, Tab);
}  // namespace input

// Registers the input actions and binds their keys in the "Input" key context.
void init_text_input(gui::App& cx);

enum class InputSize : uint8_t { Small, Medium, Large };

// A colour for a byte range of the text, supplied from outside (a syntax highlighter).
struct HighlightRun {
  std::size_t start = 0, end = 0;
  gui::Hsla color;
  bool operator==(const HighlightRun&) const = default;
};

struct EditorEvent {
  enum class Kind : uint8_t { Change, Enter, Focus, Blur };
  Kind kind = Kind::Change;
  bool secondary = false;  // Enter with the secondary modifier (ctrl)
  bool operator==(const EditorEvent&) const = default;
};

struct EditorOptions {
  bool multiline = false;
  gui::SharedString placeholder;
  // One bullet per character; copy and cut are refused.
  bool masked = false;
  bool disabled = false;
  bool read_only = false;
  InputSize size = InputSize::Medium;
  // Drawn without the kit's border, background and inner padding, for a field set in a frame of
  // its caller's.
  bool frameless = false;
  // A single-line field's own height, in place of its size preset's.
  std::optional<gui::Pixels> height;
  // Text areas: the rows shown grow with the text between these. max_rows 0: fill the parent.
  std::size_t min_rows = 1, max_rows = 1;
  // Code mode: monospace text and (when set) line numbers.
  bool code = false;
  bool line_numbers = false;
  bool soft_wrap = true;
  // Multi-line: Enter breaks the line (ctrl-Enter sends Enter); otherwise Enter sends Enter and
  // shift-Enter breaks the line.
  bool newline_on_enter = true;
  // The text size and row height; by default the size preset's (or, in code mode, the theme's
  // monospace size and one and a half times it).
  std::optional<gui::Pixels> font_size, line_height;
  gui::FontWeight font_weight = gui::FontWeight::Normal;

  static EditorOptions input(gui::SharedString placeholder = {});
  static EditorOptions text_area(std::size_t min_rows, std::size_t max_rows, gui::SharedString placeholder = {});
  static EditorOptions code_editor();
};

class TextEditor {
 public:
  using Event = EditorEvent;
  struct Shared;

  static gui::Entity<TextEditor> make(gui::App& cx, EditorOptions options);
  TextEditor(EditorOptions options, gui::FocusHandle focus);

  std::string text() const { return state().text(); }
  const Rope& rope() const { return state().rope(); }
  // Programmatic changes emit a Change event too.
  void set_text(std::string_view text, gui::Context<TextEditor>& cx);
  void clear(gui::Context<TextEditor>& cx) { set_text("", cx); }
  void set_placeholder(gui::SharedString p, gui::Context<TextEditor>& cx);
  void set_disabled(bool d, gui::Context<TextEditor>& cx);
  void set_read_only(bool r, gui::Context<TextEditor>& cx);
  void set_masked(bool m, gui::Context<TextEditor>& cx);
  void set_soft_wrap(bool w, gui::Context<TextEditor>& cx);
  void set_highlights(std::vector<HighlightRun> runs, gui::Context<TextEditor>& cx);
  void set_text_size(std::optional<gui::Pixels> font_size, std::optional<gui::Pixels> line_height, gui::Context<TextEditor>& cx);
  void set_line_numbers(bool on, gui::Context<TextEditor>& cx);
  void set_height(std::optional<gui::Pixels> height, gui::Context<TextEditor>& cx);
  void set_font_weight(gui::FontWeight weight, gui::Context<TextEditor>& cx);
  const EditorOptions& options() const;

  const EditState& state() const;
  EditState& state_mut();
  void select(std::size_t anchor, std::size_t head, gui::Context<TextEditor>& cx);
  const gui::FocusHandle& focus_handle() const { return focus_; }
  void focus(gui::Window& w) const { w.focus(focus_); }

  // The first buffer line shown (multi-line), and the horizontal scroll.
  std::size_t scroll_top_line() const;
  gui::Pixels scroll_x() const;
  void scroll_to_line(std::size_t line, gui::Context<TextEditor>& cx);

  // Runs an edit or motion on the state; emits Change when the text changed.
  template <class F>
  void edit(gui::Context<TextEditor>& cx, F&& f) {
    uint64_t before = state().version();
    f(state_mut());
    after_edit(before, cx);
  }

  gui::AnyElement render(gui::Window& w, gui::Context<TextEditor>& cx);

 private:
  void after_edit(uint64_t version_before, gui::Context<TextEditor>& cx);
  void move_vertically(int rows, bool extend, gui::Context<TextEditor>& cx);
  void copy(gui::App& cx, bool cut, gui::Context<TextEditor>* ecx);
  void paste(gui::Context<TextEditor>& cx, bool primary);
  void enter(bool secondary, bool shift, gui::Context<TextEditor>& cx);
  void on_mouse_down(const gui::MouseDownEvent& e, gui::Window& w, gui::Context<TextEditor>& cx);
  void on_mouse_drag(gui::Point<gui::Pixels> at, gui::Context<TextEditor>& cx);
  void publish_primary(gui::App& cx);

  std::shared_ptr<Shared> shared_;
  gui::FocusHandle focus_;
  std::shared_ptr<gui::PlatformInputHandler> handler_;
  bool selecting_ = false;
  int click_count_ = 0;
};

}  // namespace kit
