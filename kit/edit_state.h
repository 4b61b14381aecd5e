#pragma once
// The editing model shared by the text input and the multi-line editor: a rope, a selection,
// motion by characters, words and lines, undo and redo with grouping, and the input method's
// marked (composing) range. No drawing here; the views map positions to pixels.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/rope.h"

namespace kit {

struct Selection {
  std::size_t anchor = 0, head = 0;  // byte offsets; the head is where the caret is
  std::size_t start() const { return anchor < head ? anchor : head; }
  std::size_t end() const { return anchor < head ? head : anchor; }
  bool empty() const { return anchor == head; }
  bool reversed() const { return head < anchor; }
  bool operator==(const Selection&) const = default;
};

struct ByteRange {
  std::size_t start = 0, end = 0;
  bool operator==(const ByteRange&) const = default;
};

// What an edit was, for undo grouping: runs of typing or of deleting merge into one step.
enum class EditKind : uint8_t { Other, Typing, DeleteBackward, DeleteForward, Composition };

class EditState {
 public:
  explicit EditState(bool multiline = false) : multiline_(multiline) {}

  const Rope& rope() const { return rope_; }
  std::string text() const { return rope_.to_string(); }
  bool multiline() const { return multiline_; }
  // Bumped on every change of the text.
  uint64_t version() const { return version_; }

  // Replaces the whole text, as the program sets it: the caret goes to the end and the undo
  // history starts afresh.
  void set_text(std::string_view text);

  // ---- selection
  const Selection& selection() const { return selection_; }
  void select(std::size_t anchor, std::size_t head);
  // Moves the caret; with `extend` the anchor stays.
  void move_to(std::size_t offset, bool extend);
  void select_all() { select(0, rope_.size()); }
  std::string selected_text() const { return rope_.slice(selection_.start(), selection_.end() - selection_.start()); }

  // ---- positions
  std::size_t prev_word_start(std::size_t offset) const;
  std::size_t next_word_end(std::size_t offset) const;
  ByteRange word_at(std::size_t offset) const;
  std::size_t line_start_of(std::size_t offset) const { return rope_.line_start(rope_.point_for_offset(offset).line); }
  std::size_t line_end_of(std::size_t offset) const { return rope_.line_end(rope_.point_for_offset(offset).line); }
  ByteRange line_at(std::size_t offset) const;

  // ---- motion (the editors bind keys to these)
  void move_left(bool extend);
  void move_right(bool extend);
  void move_word_left(bool extend);
  void move_word_right(bool extend);
  void move_line_start(bool extend) { move_to(line_start_of(selection_.head), extend); }
  void move_line_end(bool extend) { move_to(line_end_of(selection_.head), extend); }

  // ---- edits; all refused (false) when read-only
  void set_read_only(bool r) { read_only_ = r; }
  bool read_only() const { return read_only_; }
  // Replaces the selection (or `range`) with `text`; the caret lands after it.
  bool insert(std::string_view text, EditKind kind = EditKind::Typing);
  bool replace(ByteRange range, std::string_view text, EditKind kind = EditKind::Other);
  bool backspace();
  bool delete_forward();
  bool delete_word_backward();
  bool delete_word_forward();
  bool delete_to_line_start();

  // ---- undo
  bool undo();
  bool redo();
  bool can_undo() const { return !undo_.empty(); }
  bool can_redo() const { return !redo_.empty(); }
  // The next edit starts a new undo step (a click, a motion, a focus change).
  void break_undo_group() { merge_ = false; }

  // ---- input method composition: the marked text sits in the buffer, underlined
  const std::optional<ByteRange>& marked() const { return marked_; }
  // Replaces `range` (the marked text, else the selection) with composing text and marks it;
  // `caret` is the caret inside the new text, in bytes from its start.
  bool set_marked(std::optional<ByteRange> range, std::string_view text, std::optional<ByteRange> inner_selection);
  void unmark() { marked_.reset(); }

  // Text as this field keeps it: a single-line field turns line breaks into spaces.
  std::string sanitize(std::string_view text) const;

 private:
  struct Step {
    std::size_t offset = 0;
    std::string removed, inserted;
    Selection before, after;
    EditKind kind = EditKind::Other;
  };
  bool apply(ByteRange range, std::string_view text, EditKind kind, Selection after);
  enum class CharClass : uint8_t { Space, Word, Punct, Newline };
  CharClass class_at(std::size_t offset) const;

  Rope rope_;
  Selection selection_;
  std::optional<ByteRange> marked_;
  std::vector<Step> undo_, redo_;
  bool merge_ = false;
  bool multiline_;
  bool read_only_ = false;
  uint64_t version_ = 0;
};

}  // namespace kit
