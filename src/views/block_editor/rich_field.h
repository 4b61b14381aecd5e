#pragma once
// The editable text of one block: a `rich::RichText` drawn with its marks styled, a caret and a
// selection, typed text and input-method composition from the window, the mouse, its own undo
// history, and events to its owner for the keys it cannot act on alone (Enter splits a block,
// Backspace at the start merges one, Tab indents...). The block editor makes one per block; the
// chat composer can host one on its own:
//
//   auto field = views::RichField::make(cx, rich::RichText("hi"), views::RichFieldStyle{});
//   sub = cx.subscribe(field, [](Me& me, auto, const views::RichFieldEvent& e, auto& cx) {...});
//
// Keys are actions in the "RichField" key context; `RichField::register_keys` binds them once.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/action.h"
#include "gui/app.h"
#include "gui/element.h"
#include "gui/window.h"
#include "state/block_editor/rich.h"

namespace rich_field {
GUI_ACTION(rich_field, Left);
GUI_ACTION(rich_field, Right);
GUI_ACTION(rich_field, WordLeft);
GUI_ACTION(rich_field, WordRight);
GUI_ACTION(rich_field, Home);
GUI_ACTION(rich_field, End);
GUI_ACTION(rich_field, Up);
GUI_ACTION(rich_field, Down);
GUI_ACTION(rich_field, SelectLeft);
GUI_ACTION(rich_field, SelectRight);
GUI_ACTION(rich_field, SelectWordLeft);
GUI_ACTION(rich_field, SelectWordRight);
GUI_ACTION(rich_field, SelectHome);
GUI_ACTION(rich_field, SelectEnd);
GUI_ACTION(rich_field, SelectUp);
GUI_ACTION(rich_field, SelectDown);
GUI_ACTION(rich_field, SelectAll);
GUI_ACTION(rich_field, Backspace);
GUI_ACTION(rich_field, WordBackspace);
GUI_ACTION(rich_field, Delete);
GUI_ACTION(rich_field, Enter);
GUI_ACTION(rich_field, Newline);
GUI_ACTION(rich_field, Submit);
GUI_ACTION(rich_field, Bold);
GUI_ACTION(rich_field, Italic);
GUI_ACTION(rich_field, Code);
GUI_ACTION(rich_field, Strike);
GUI_ACTION(rich_field, Undo);
GUI_ACTION(rich_field, Redo);
GUI_ACTION(rich_field, Copy);
GUI_ACTION(rich_field, Cut);
GUI_ACTION(rich_field, Paste);
GUI_ACTION(rich_field, Indent);
GUI_ACTION(rich_field, Outdent);
GUI_ACTION(rich_field, Escape);
GUI_ACTION(rich_field, WriteWithAi);
}  // namespace rich_field

namespace views {

// Pure text steps shared by the field's actions (offsets are UTF-8 byte offsets).
namespace rich_text {
std::size_t char_before(std::string_view text, std::size_t offset);
std::size_t char_after(std::string_view text, std::size_t offset);
// Clamped to the text and moved back to the start of the character it falls in.
std::size_t clamp_offset(std::string_view text, std::size_t offset);
// Letters and digits, in and outside ASCII; everything else (space, punctuation, "_") separates.
bool is_word_char(char32_t c);
std::size_t word_start(std::string_view text, std::size_t offset);
std::size_t word_end(std::string_view text, std::size_t offset);
}  // namespace rich_text

enum class MenuKey : std::uint8_t { Up = 0, Down = 1, Accept = 2, Dismiss = 3, SlashErased = 4 };

struct RichFieldEvent {
  enum class Kind : std::uint8_t {
    Changed, Enter, BackspaceAtStart, UpFromTop, DownFromBottom, Indent, Escape, OpenLink,
    Focused, Blurred, Submit, WriteWithAi, MenuKey
  };
  RichFieldEvent() = default;
  explicit RichFieldEvent(Kind k) : kind(k) {}
  Kind kind = Kind::Changed;
  std::uint64_t offset = 0;  // Enter: the caret
  float x = 0;               // UpFromTop, DownFromBottom: the caret's x from the text's left edge
  bool outdent = false;      // Indent
  std::string target;        // OpenLink
  views::MenuKey key = views::MenuKey::Up;
  bool operator==(const RichFieldEvent&) const = default;
};

struct RichFieldStyle {
  float font_size = 15;
  float line_height = 24;
  float font_weight = 400;  // 400 body, 600 headings
  std::optional<gui::Hsla> text_color;  // none: the palette's "fg"
  // Code and table text: monospace, no marks, no shortcuts.
  bool plain = false;
};

struct FieldSnapshot {
  rich::RichText content;
  std::pair<std::size_t, std::size_t> selection;
};

class RichField;
// The field the keys act on, for an owner that takes its fields' keys: the focused one, or none
// when the focus is elsewhere (the action then goes on up).
using RichFieldTarget = std::function<std::optional<gui::Entity<RichField>>(gui::Window&, gui::App&)>;

class RichField {
 public:
  using Event = RichFieldEvent;
  struct Laid;

  static constexpr std::size_t kUndoLimit = 200;

  static gui::Entity<RichField> make(gui::App& cx, rich::RichText content, RichFieldStyle style);
  // Binds the field's keys in the "RichField" context; once, at start-up.
  static void register_keys(gui::App& app);
  // The field's key actions on an element: the field's own, or, on an element around many
  // fields, once for all of them (set_keys_from_owner on each).
  static void register_actions(gui::Div& d, RichFieldTarget target);

  RichField(rich::RichText content, RichFieldStyle style, gui::FocusHandle focus);

  const rich::RichText& content() const { return content_; }
  std::pair<std::size_t, std::size_t> selection() const { return selection_; }
  bool reversed() const { return reversed_; }
  std::size_t caret() const { return reversed_ ? selection_.first : selection_.second; }
  const RichFieldStyle& style() const { return style_; }
  bool plain() const { return style_.plain; }
  const gui::FocusHandle& focus_handle() const { return focus_; }
  std::size_t undo_depth() const { return undo_.size(); }
  // The element id of the field's text container: "rich-field-{entity id}".
  std::string element_id() const { return id_; }

  // Set by the owner while its slash or mention menu belongs to this field.
  bool menu_open = false;
  void set_menu_open(bool open) { menu_open = open; }
  void set_placeholder(std::string p, gui::Context<RichField>& cx);
  void set_show_selection_unfocused(bool show, gui::Context<RichField>& cx);
  void set_style(RichFieldStyle style, gui::Context<RichField>& cx);
  // The owner binds the keys around its fields (register_actions), so that a frame binds them
  // once and not once for each field drawn.
  void set_keys_from_owner(bool owner) { keys_from_owner_ = owner; }

  // Editing.
  void insert_text(std::size_t start, std::size_t end, std::string_view text, bool typing, gui::Context<RichField>& cx);
  // Replaces everything without an undo step or a Changed event (loading).
  void set_content(rich::RichText content, gui::Context<RichField>& cx);
  // Replaces everything as one undo step, without a Changed event (the owner already knows).
  void replace_content(rich::RichText content, gui::Context<RichField>& cx);
  void toggle_mark(const rich::InlineMark& mark, gui::Context<RichField>& cx);
  void undo(gui::Context<RichField>& cx);
  void redo(gui::Context<RichField>& cx);
  void copy(gui::App& app) const;
  void cut(gui::Context<RichField>& cx);
  void paste(gui::Context<RichField>& cx);

  // Selection; focuses the field.
  void select_range(std::size_t start, std::size_t end, gui::Window& w, gui::Context<RichField>& cx);

  // Input method (ranges in UTF-16 units).
  void commit_text(std::optional<std::pair<std::size_t, std::size_t>> range, std::string_view text, gui::Context<RichField>& cx);
  void compose_text(std::optional<std::pair<std::size_t, std::size_t>> range, std::string_view text,
                    std::optional<std::pair<std::size_t, std::size_t>> selected, gui::Context<RichField>& cx);

  // Geometry of the last frame (none before the first draw).
  std::optional<std::size_t> offset_for_position(gui::Point<gui::Pixels> p) const;
  std::pair<std::size_t, std::size_t> line_start_offset() const;
  // The offset one visual row below (down) or above the caret at its x, and that x; none at the edge.
  std::optional<std::pair<std::size_t, float>> line_offset(bool down) const;
  // The offset at x (from the text's left edge) on the first or the last visual row; none
  // before the first draw.
  std::optional<std::size_t> offset_at_row_x(bool last_row, float x) const;
  // The caret's x from the text's left edge (0 without layout).
  float caret_x() const;
  std::optional<gui::Bounds<gui::Pixels>> bounds_of_offset(std::size_t offset) const;
  // Whether the last layout was made from the text the field holds now (an edit since the last
  // frame leaves positions of the text before it).
  bool laid_out_current() const;

  gui::AnyElement render(gui::Window& w, gui::Context<RichField>& cx);

  // Used by the key actions.
  void collapse_to(std::size_t p, gui::Context<RichField>& cx);
  void extend_to(std::size_t p, gui::Context<RichField>& cx);
  void select_all(gui::Context<RichField>& cx);
  void emit(RichFieldEvent e, gui::Context<RichField>& cx) { cx.emit(std::move(e)); }
  void on_mouse_down(const gui::MouseDownEvent& e, gui::Window& w, gui::Context<RichField>& cx);
  void on_mouse_move(gui::Point<gui::Pixels> at, gui::Context<RichField>& cx);

 private:
  void push_undo(bool typing);
  void changed(gui::Context<RichField>& cx);
  std::size_t utf16_to_byte(std::size_t u) const;

  rich::RichText content_;
  RichFieldStyle style_;
  gui::FocusHandle focus_;
  std::string id_;
  std::string placeholder_;
  std::optional<std::pair<std::size_t, std::size_t>> composition_;
  std::vector<FieldSnapshot> undo_, redo_;
  std::pair<std::size_t, std::size_t> selection_{0, 0};
  bool reversed_ = false, plain_next_ = false, selecting_ = false, typing_run_ = false;
  bool show_selection_unfocused_ = false;
  bool keys_from_owner_ = false;
  std::shared_ptr<Laid> laid_;
  std::shared_ptr<gui::PlatformInputHandler> handler_;
  friend class RichFieldHandler;
};

}  // namespace views
